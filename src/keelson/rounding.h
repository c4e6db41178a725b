// The till's one rounding rule for money and quantities: whole-number
// division rounded half away from zero, the same for negative amounts.
#pragma once

#include <cstdint>

// A product such as price × thousandths or amount × weight is formed in this
// wide type, so it cannot overflow before it is divided back down.
using WideInt = __int128;

// numerator ÷ denominator, rounded half away from zero (-2.5 gives -3).
// The denominator must not be 0.
constexpr std::int64_t roundedDiv(WideInt numerator, WideInt denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  const WideInt magnitude = numerator < 0 ? -numerator : numerator;
  const WideInt rounded = (2 * magnitude + denominator) / (2 * denominator);
  return static_cast<std::int64_t>(numerator < 0 ? -rounded : rounded);
}

// numerator ÷ denominator rounded towards minus infinity; denominator above 0.
constexpr std::int64_t flooredDiv(WideInt numerator, WideInt denominator) {
  WideInt quotient = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --quotient;
  return static_cast<std::int64_t>(quotient);
}

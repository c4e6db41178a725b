/*
 * Builds count lines from thousandths and compares counted with expected, in whole units and,
 * where kept, in thousandths.
 */
#include "features/stock/domain/count_line.h"

#include <utility>

#include "keelson/catalogue/sale_unit.h"

CountLine CountLine::keyed(std::int64_t countedMilli, std::int64_t expectedMilli, QString name, QString productId,
                           bool keepMilli) {
  CountLine line;
  line.productId = std::move(productId);
  line.name = std::move(name);
  line.expected = wholeUnits(expectedMilli);
  line.counted = wholeUnits(countedMilli);
  if (keepMilli) {
    line.expectedMilli = expectedMilli;
    line.countedMilli = countedMilli;
  }
  return line;
}

std::optional<std::int64_t> CountLine::varianceMilli() const {
  if (!countedMilli) return std::nullopt;
  // Without expected thousandths the whole units are scaled up: 3 expected and 2750 counted give
  // 2750 - 3000 = -250.
  return *countedMilli - expectedMilli.value_or(expected * 1000);
}

bool CountLine::matches() const {
  const std::optional<std::int64_t> milli = varianceMilli();
  return variance() == 0 && (!milli || *milli == 0);
}

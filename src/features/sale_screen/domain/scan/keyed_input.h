// What staff key into the product box besides codes: a price (digits alone
// carry two implied decimals, digits with a point are read as written), and
// the number pad's keys, including the multiplier for the next item.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The largest amount that may be keyed anywhere on the sale screen.
inline constexpr std::int64_t kMostKeyedPence = 999'999;

// 1 to 6 digits, or digits, a point and 1 or 2 digits.
[[nodiscard]] bool isKeyedPrice(const QString& text);
// The pence the text stands for ("250" is 250, "2.5" is 250, "12." is 1200);
// none for anything else.
[[nodiscard]] std::optional<std::int64_t> penceKeyed(const QString& text);
// penceKeyed of the trimmed text, but none below 1 penny.
[[nodiscard]] std::optional<std::int64_t> keyedPrice(const QString& text);

// What one number-pad key asks of the screen, given the product box's text.
struct PadStep {
  enum class Kind {
    setText,        // the box takes `text`
    clear,          // the box empties, the keyed payment amount and the multiplier reset
    submit,         // `text` is handed on as a code
    setMultiplier,  // the next item counts `multiplier` times; the box empties
    warn,           // `text` is a warning; the box keeps its text
    nothing,
  };
  Kind kind = Kind::nothing;
  QString text{};
  int multiplier = 1;

  bool operator==(const PadStep&) const = default;
};

// Keys: "0" to "9", "00", ".", "back", "clear", "enter" and "times".
[[nodiscard]] PadStep padStep(const QString& boxText, const QString& key);

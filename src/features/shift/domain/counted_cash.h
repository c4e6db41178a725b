// A drawer counted by denomination: staff key the money each note or coin
// makes up (forty pounds in twenties), and the count works out the pieces and
// whether every amount is a whole number of its denomination.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

#include "features/shift/domain/shift.h"

struct CountedCash {
  // Every keyed amount, whether or not it is a whole number of its denomination.
  std::int64_t totalPence = 0;
  // Pieces of each denomination whose amount is a positive whole number of it.
  CashCount counts{};
  // True when every keyed amount is a whole number of its denomination; an
  // empty count is complete.
  bool complete = true;

  bool operator==(const CountedCash&) const = default;

  // `amounts` holds the money text keyed for each denomination (absent or
  // empty: nothing keyed); text that does not read as money counts as 0.
  [[nodiscard]] static CountedCash of(const QList<qint64>& denominations, const QMap<qint64, QString>& amounts);
};

// The text a starting amount is keyed as: whole units alone when there are no
// pence ("40"), else with two decimals ("12.50"); nothing for 0 or less.
[[nodiscard]] QString startingAmountText(std::int64_t pence);

// Whether a keyed amount is a whole number of its denomination (an empty or
// unreadable text is not a problem in itself: it counts as nothing).
[[nodiscard]] bool fitsDenomination(const QString& amountText, qint64 denomination);

// How far a count screen's thin progress bar is filled: (step + 1) / steps,
// kept within 0..1; empty when there are no steps.
[[nodiscard]] double countProgressFill(int step, int steps);

// The results grid as its view draws it, and the taps it passes back: the
// words of every cell already chosen (busy and missing cells included), which
// cells may be tapped, and whether each column's "Use all" takes anything.
#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "features/product_check/domain/check_results.h"

// Empty when there is no grid. Otherwise "rows" (key, label) and "columns"
// (side, title, heading (the title, marked while checking), busy, useAllLabel,
// useAllEnabled, and "cells" in row order:
// key, text, used, quiet, tappable).
QVariantMap resultsForView(const std::optional<CheckBothResults>& results);

// The form the grid is drawn on, which takes what staff tap.
class CheckAnswerTaker {
 public:
  virtual void takeName(const QString& name) = 0;
  virtual void takeCategory(const Department& category) = 0;
  virtual void takePrice(std::int64_t pence) = 0;
  // The side's VAT or ID check, worked out from its answer.
  virtual void takeRule(const QString& side, BothRow row) = 0;
  // Every useful value of the side's answer.
  virtual void takeAll(const QString& side) = 0;

 protected:
  ~CheckAnswerTaker() = default;
};

// Hands the cell's value to the taker, unless its column is checking or the
// cell is a placeholder; true when it did.
bool takeCell(const std::optional<CheckBothResults>& results, const QString& side, const QString& rowKey,
              CheckAnswerTaker& taker);
// Has the taker take the column's "Use all" when it would take something;
// true when it did.
bool takeColumn(const std::optional<CheckBothResults>& results, const QString& side, CheckAnswerTaker& taker);

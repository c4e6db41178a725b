// The results grid as its view draws it, and the taps it passes back: the
// words of every cell already chosen (busy and missing cells included), which
// cells may be tapped, and whether each column's "Use all" takes anything.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "features/product_check/domain/check_results.h"

// Empty when there is no grid. Otherwise "rows" (key, label) and "columns"
// (side, title, heading (the title, marked while checking), busy, hasUseAll
// (false for the shop's own column), useAllLabel, useAllEnabled, and "cells"
// in row order: key, text, used, quiet, tappable).
QVariantMap resultsForView(const std::optional<CheckBothResults>& results);

// The form the grid is drawn on, which takes what staff tap.
class CheckAnswerTaker {
 public:
  virtual void takeName(const QString& name) = 0;
  virtual void takeCategory(const Department& category) = 0;
  virtual void takePrice(std::int64_t pence) = 0;
  // The side's VAT or ID check, worked out from its answer; for the category
  // row, the side's category made as a new category of the shop.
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

// The height of every line of the grid (header, rows and "Use all") on a
// screen `canvasHeight` design pixels high: the rows share what the rest of
// the form leaves, within a touch-friendly 34 to 46.
int resultsLineHeight(double canvasHeight, int rows);
// The height of a box of rows that scroll: the screen less `reserve`, never
// taller than the rows need nor shorter than `minimum` (or the rows, when
// they need less).
double scrollingRowsHeight(double canvasHeight, double reserve, double minimum, double natural);

// The sizes above, for the grid and the online details panel.
class CheckResultsSizes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE [[nodiscard]] int lineHeight(double canvasHeight, int rows) const {
    return resultsLineHeight(canvasHeight, rows);
  }
  // The grid's scrolled rows at line height `line`.
  Q_INVOKABLE [[nodiscard]] double gridRowsHeight(double canvasHeight, int line, int rows) const;
  // The online details panel's scrolled rows.
  Q_INVOKABLE [[nodiscard]] double detailRowsHeight(double canvasHeight, int rows) const;
};

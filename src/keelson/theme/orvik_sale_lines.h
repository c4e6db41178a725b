// How the orvik sale screen shows the sale in progress: each basket line's
// colours and borders by its state, the words and sizes of the search row
// and line headings, and the texts of the totals block.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/theme/orvik_style.h"

struct OrvikLineState {
  bool needsPrice = false;
  bool voided = false;
  bool selected = false;
  bool reduced = false;
  bool promoted = false;
  bool odd = false;
  bool overLimit = false;
  bool hasNote = false;
  bool stepper = false;  // the row shows a quantity stepper
  std::optional<QColor> colour;
  std::optional<QColor> noteColour;
};

struct OrvikLineLook {
  bool waiting = false;   // needs a price and is not voided
  bool inverted = false;  // light text on the dark selection
  QColor text;
  QColor note;
  QColor background;
  // A full frame (waiting lines), or else a bottom line and, for the modern
  // look's selected line, a bar on the left edge.
  double frameWidth = 0;
  QColor frame;
  QColor bottomLine;
  double leftBar = 0;
  QColor leftBarColour;
  double height = 50;
  std::optional<QColor> strike;  // voided lines are struck through in this colour
  QColor quantity;
  int quantityWeight = 500;
  std::optional<QColor> quantityPill;  // an over-limit count on an inverted row without a stepper
  QColor total;

  bool operator==(const OrvikLineLook&) const = default;
};

[[nodiscard]] OrvikLineLook orvikLineLook(const OrvikStyle& style, const OrvikLineState& state);

// The four cells of the heading and of every line: the name takes what the
// fixed quantity (148), price (110) and total (120) columns leave.
struct OrvikCellColumns {
  double nameX = 0, nameWidth = 0;
  double quantityX = 0, priceX = 0, totalX = 0;
  static constexpr double quantityWidth = 148, priceWidth = 110, totalWidth = 120, padding = 16;

  bool operator==(const OrvikCellColumns&) const = default;
};
[[nodiscard]] OrvikCellColumns orvikCellColumns(double rowWidth);

// The headings over the lines, in the look's case.
[[nodiscard]] QStringList orvikLineHeadings(const OrvikStyle& style);

// The customer and product labels of the search row and their size.
[[nodiscard]] double orvikQuantityRowLabelSize(double rowWidth);
[[nodiscard]] QString orvikCustomerLabel(const OrvikStyle& style);
[[nodiscard]] QString orvikBarcodeLabel(const OrvikStyle& style);
// "2 ×" while a multiplier above 1 waits; empty otherwise.
[[nodiscard]] QString orvikQuantityText(int quantity);

// "1 item", "0 items", "3 items".
[[nodiscard]] QString orvikItemCountText(int count);

struct OrvikTotalsTexts {
  QString totalLabel;
  QString total;
  QString rightLabel;
  QString right;
  bool change = false;  // the right half shows the change, not what is left to pay
  QString items;
  QString tendered;

  bool operator==(const OrvikTotalsTexts&) const = default;
};

// The totals block: TOTAL beside LEFT TO PAY while money is owed, else
// beside CHANGE. The classic look writes its total without the currency sign.
[[nodiscard]] OrvikTotalsTexts orvikTotalsTexts(const OrvikStyle& style, qint64 totalPence, qint64 changePence,
                                                int itemCount, qint64 tenderedPence,
                                                std::optional<qint64> leftToPayPence);

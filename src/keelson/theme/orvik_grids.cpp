/*
 * Lays out the Orvik screens' key grids, fits quick key names into their keys and builds a few
 * short texts. The department and quick key grids share three-column geometry: rowHeight picks a
 * key height for a target number of rows, and flowing or place turns indexes into rectangles. Word
 * fitting takes its measuring function as a parameter, so the search for a size does not depend on
 * a font; orvikWordWidth supplies one based on real font metrics. Everything is computed from the
 * arguments and no layout is kept between calls.
 */
#include "keelson/theme/orvik_grids.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "keelson/format/shop_time.h"

namespace {
constexpr double kGap = 8;
constexpr double kMargin = kOrvikGridMargin;
constexpr double kKeypadGap = 10;
constexpr double kMinKeyHeight = 56;

double columnWidth(double width) { return (width - 2 * kMargin - 2 * kGap) / 3; }

// Shares the height left after margins and gaps among the rows. On a low screen the 56 px minimum
// wins, and the rows then add up to more than the height.
double rowHeight(double height, int rows) {
  return std::max(kMinKeyHeight, (height - 2 * kMargin - (rows - 1) * kGap) / rows);
}

QRectF place(int column, int row, double keyWidth, double keyHeight) {
  return {kMargin + column * (keyWidth + kGap), kMargin + row * (keyHeight + kGap), keyWidth, keyHeight};
}

// Keys flowing in rows of three, scrolling when more rows are needed than fit.
OrvikGridLayout flowing(int count, double width, double keyHeight, int fitRows) {
  OrvikGridLayout grid;
  grid.keyWidth = columnWidth(width);
  grid.keyHeight = keyHeight;
  // Rounds up to whole rows of three: 7 keys need 3. A negative count is treated as zero, and the
  // loop below then places nothing.
  const int needed = (std::max(count, 0) + 2) / 3;
  grid.rows = needed;
  grid.scrolls = needed > fitRows;
  for (int i = 0; i < count; ++i) grid.places.append(place(i % 3, i / 3, grid.keyWidth, keyHeight));
  grid.contentHeight = 2 * kMargin + needed * keyHeight + std::max(needed - 1, 0) * kGap;
  return grid;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
}  // namespace

OrvikGridLayout orvikDepartmentGrid(int count, double width, double height) {
  // Past a thousand rows the grid shows no more keys.
  OrvikGridLayout grid = flowing(std::min(count, 3000), width, rowHeight(height, 4), 4);
  // At least four rows are laid out so a short list keeps full-height keys.
  grid.rows = std::clamp(grid.rows, 4, 1000);
  // The height is worked out again because the row count may just have been raised. Five keys need
  // 2 rows but report 4, while `scrolls` keeps the answer flowing gave for the rows needed.
  grid.contentHeight = 2 * kMargin + grid.rows * grid.keyHeight + (grid.rows - 1) * kGap;
  return grid;
}

// Returns fifteen places, row by row from the top left, so callers must match keys to them in that
// order. The floors of zero prevent negative sizes in a tiny area; unlike the other grids there is
// no minimum key height.
QList<QRectF> orvikKeypadPlaces(double width, double height) {
  const double keyWidth = std::max(0.0, (width - 2 * kMargin - 2 * kKeypadGap) / 3);
  const double keyHeight = std::max(0.0, (height - 2 * kMargin - 4 * kKeypadGap) / 5);
  QList<QRectF> places;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 3; ++column)
      places.append(
          {kMargin + column * (keyWidth + kKeypadGap), kMargin + row * (keyHeight + kKeypadGap), keyWidth, keyHeight});
  return places;
}

// Counted after upper-casing because that can lengthen a name: "ß" becomes "SS".
double orvikDepartmentWordSize(const QString& name) { return name.toUpper().size() > 6 ? 21 : 30; }

OrvikGridLayout orvikQuickKeyGrid(int count, double width, double height) {
  // Testing the width first avoids dividing by zero before the first layout.
  const bool portrait = width > 0 && height / width > 1.2;
  const int rows = portrait ? 7 : 4;
  const double keyHeight = rowHeight(height, rows);
  // The portrait arrangement has 7 × 3 = 21 places. A longer list flows from the top instead,
  // which also keeps the row computed below from going negative.
  if (!portrait || count > 3 * rows) return flowing(count, width, keyHeight, rows);

  // The first twelve keys fill the bottom four rows from the top down; the
  // rest fill the rows above them from the bottom up, so the keys used most
  // stay within reach.
  OrvikGridLayout grid;
  grid.keyWidth = columnWidth(width);
  grid.keyHeight = keyHeight;
  grid.rows = rows;
  for (int i = 0; i < count; ++i) {
    // Keys 0 to 2 go to row 3 and key 11 to row 6, the bottom. Key 12 starts row 2, and key 20
    // lands in row 0.
    const int row = i < 12 ? i / 3 + 3 : 2 - (i - 12) / 3;
    grid.places.append(place(i % 3, row, grid.keyWidth, keyHeight));
  }
  grid.contentHeight = 2 * kMargin + rows * keyHeight + (rows - 1) * kGap;
  return grid;
}

namespace {

// How many lines the words fill at `size`, broken only between words.
int linesFilled(const QStringList& words, double width, int size, const WordWidth& measure) {
  int lines = 0;
  QString line;
  for (const QString& word : words) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (line.isEmpty() || measure(longer, size) + 6 <= width) {
      line = longer;
      continue;
    }
    ++lines;
    line = word;
  }
  // The last line is still open when the loop ends and is added here; no words at all count as
  // zero lines.
  return line.isEmpty() ? lines : lines + 1;
}

}  // namespace

// Finds the largest type in two passes: first sizes 22 down to 14 with at most two lines, then 22
// down to 9 with as many lines as the height holds.
OrvikQuickKeyWords orvikQuickKeyWords(const QString& text, double width, double height, const WordWidth& measure) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = text.split(space, Qt::SkipEmptyParts);
  const auto wordsFit = [&](int size) {
    double widest = 0;
    for (const QString& word : words) widest = std::max(widest, measure(word, size));
    return widest + 6 <= width;
  };
  const auto linesThatFit = [height](int size) {
    return std::max(1, static_cast<int>(std::floor(height / (size * kOrvikQuickKeyLineHeight))));
  };
  // Two lines read best; past them a name would be cut inside a word, so it
  // takes more lines, and smaller type, before that.
  for (int size = 22; size > 13; --size) {
    if (wordsFit(size) && linesFilled(words, width, size, measure) <= 2) return {size, 2};
  }
  constexpr int kSmallest = 9;
  // Starts again at 22 because more lines are now allowed, so a tall key can show three lines in
  // larger type instead of shrinking.
  for (int size = 22; size >= kSmallest; --size) {
    if (!wordsFit(size)) continue;
    const int lines = linesFilled(words, width, size, measure);
    // At least two lines are reported even when the words fill one.
    if (lines <= linesThatFit(size)) return {size, std::max(2, lines)};
  }
  // No size kept each word whole, so the smallest is used with as many lines as the height holds.
  return {kSmallest, std::max(2, linesThatFit(kSmallest))};
}

// The style is captured by copy, so the returned function stays valid after the caller's style is
// gone.
WordWidth orvikWordWidth(const OrvikStyle& style) {
  return [style](const QString& word, int size) {
    return QFontMetricsF(style.ui(size, std::nullopt, 700).font()).horizontalAdvance(word);
  };
}

QString orvikTimeOf(const QDateTime& time) {
  return twoDigits(time.time().hour()) + QLatin1Char(':') + twoDigits(time.time().minute());
}

QString orvikDateOf(const QDateTime& time) {
  const QDate date = time.date();
  return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
         QString::number(date.year());
}

// Parts are collected first so the separator appears only between two of them; with neither name
// nor shift start the result is empty.
QString orvikLeadFor(const OrvikStyle& style, const QString& name, std::optional<Instant> shiftStart) {
  QStringList parts;
  if (!name.isEmpty()) parts.append(name);
  if (shiftStart) {
    const QDateTime start = shopTime(*shiftStart).toQDateTime();
    parts.append(QStringLiteral("Shift started ") + orvikDateOf(start) + QLatin1Char(' ') + orvikTimeOf(start));
  }
  return parts.join(style.classic ? QStringLiteral(" - ") : QStringLiteral("  \u00B7  "));
}

// Splits at the last space, so "Cash Drawer Open" becomes "Cash Drawer" and "Open". The two halves
// are not measured again, and a single word stays whole even when it is wider than the room.
QStringList orvikTopWordLines(const QString& label, double room,
                              const std::function<double(const QString&)>& lineWidth) {
  const qsizetype split = label.lastIndexOf(QLatin1Char(' '));
  if (lineWidth(label) <= room || split < 0) return {label};
  return {label.left(split), label.mid(split + 1)};
}

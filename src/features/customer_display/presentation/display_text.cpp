/*
 * Shortens item names by measured text width and adds up row heights, as free functions that keep
 * no state between calls.
 */
#include "features/customer_display/presentation/display_text.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include "keelson/widgets/office/middle_ellipsis.h"

namespace {

// Counts characters as a reader sees them, so a letter with combining accents is one;
// toNextBoundary() gives -1 at the end of the text.
int graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

}  // namespace

QString quantityMark(qint64 qty) { return qty > 1 ? QStringLiteral(" × %1").arg(qty) : QString(); }

QString fittedItemName(const QString& name, const QString& mark, const QFont& font, double width) {
  if (width < 0) return name;
  const QFontMetricsF metrics(font);
  const double room = width - metrics.horizontalAdvance(mark);
  const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; };
  if (fits(name)) return name;
  // The largest count of characters whose cut still fits, by halving.
  int low = 0;
  // The whole name has already failed to fit, so the search starts one character below its full
  // count.
  int high = graphemes(name) - 1;
  int best = 0;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (fits(middleEllipsisCut(name, middle))) {
      best = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // If no cut fits, best is still 0 and the shortest cut is returned.
  return middleEllipsisCut(name, best);
}

QList<double> itemRowBottoms(const QVariantList& rows) {
  QList<double> bottoms;
  double y = 0;
  for (const QVariant& row : rows) {
    const bool saving = row.toMap().value(QStringLiteral("saving")).toBool();
    // Saving rows add height but no entry: item, saving, item gives 46 and 128.
    y += saving ? kSavingRowHeight : kItemRowHeight;
    if (!saving) bottoms.append(y);
  }
  return bottoms;
}

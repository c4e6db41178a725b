/*
 * Shortens a text by taking characters out of its middle and putting an ellipsis there. Both
 * public functions first list where each character starts and then cut only at those places. One
 * cuts to a given count, the other searches for the largest count whose cut still fits the width.
 */
#include "keelson/widgets/office/middle_ellipsis.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QVector>

namespace {
// Where each user-perceived character starts, and the text's end.
QVector<qsizetype> graphemeBoundaries(const QString& text) {
  QVector<qsizetype> boundaries{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) boundaries.append(finder.position());
  if (boundaries.last() != text.size()) boundaries.append(text.size());
  return boundaries;
}

// `boundaries` holds one entry more than there are characters, so entry i is where character i
// starts. With 7 characters and n = 5, "abcdefg" keeps 3 in front and 2 behind: "abc…fg".
QString cutAt(const QString& text, const QVector<qsizetype>& boundaries, int n) {
  const int characters = static_cast<int>(boundaries.size()) - 1;
  if (n >= characters) return text;
  const int headCount = (n + 1) / 2;
  const int tailCount = n / 2;
  QString head = text.left(boundaries[headCount]);
  QString tail = text.mid(boundaries[characters - tailCount]);
  while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
  while (!tail.isEmpty() && tail.front().isSpace()) tail.remove(0, 1);
  return head + kEllipsis + tail;
}
}  // namespace

QString middleEllipsisCut(const QString& text, int n) { return cutAt(text, graphemeBoundaries(text), std::max(0, n)); }

QString middleEllipsisFit(const QString& text, const QFont& font, double width) {
  const QFontMetricsF metrics(font);
  const auto fits = [&](const QString& candidate) { return metrics.horizontalAdvance(candidate) <= width; };
  if (width < 0 || fits(text)) return text;
  const QVector<qsizetype> boundaries = graphemeBoundaries(text);
  int low = 0;
  // The whole text is already known not to fit, so the search starts one character below it.
  int high = static_cast<int>(boundaries.size()) - 2;  // characters − 1
  while (low < high) {
    // Rounding up matters: with low 3 and high 4, rounding down would try 3 again and the loop
    // would never end.
    const int mid = (low + high + 1) / 2;
    if (fits(cutAt(text, boundaries, mid)))
      low = mid;
    else
      high = mid - 1;
  }
  // A count of 0 is not measured, so the bare ellipsis comes back even when it is wider than
  // `width`.
  return cutAt(text, boundaries, low);
}

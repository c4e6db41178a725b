/*
 * Works out what a back office table shows as plain values, keeping no state. The pager takes the
 * offset of the first row shown, counted from 0, and hands its arrows offsets of the same kind,
 * while its texts count from 1. Column widths are shared out from the room given, and the initial
 * and pill colours depend only on their argument.
 */
#include "features/back_office/domain/bo_paging.h"

#include <algorithm>
#include <cmath>

BoPagerFace boPagerFace(int start, int shown, int total, int pageSize) {
  BoPagerFace face;
  // A page size below 1 counts as 1, so the divisions below never divide by zero.
  const int size = std::max(1, pageSize);
  // Rounds up: 13 rows at 6 a page give 2 + 1 = 3 pages. No rows still make one page.
  face.pages = std::max(1, total / size + (total % size > 0 ? 1 : 0));
  face.current = start / size + 1;
  face.showing = total == 0 ? QStringLiteral("Nothing to show")
                            : QStringLiteral("Showing %1\u2013%2 of %3").arg(start + 1).arg(start + shown).arg(total);
  face.position = QStringLiteral("%1 / %2").arg(face.current).arg(face.pages);
  face.previousEnabled = face.current > 1;
  face.nextEnabled = face.current < face.pages;
  face.previousStart = std::max(0, start - size);
  // Not held to the total: at start 12 of 13 rows this is 18, so a caller must go by nextEnabled.
  face.nextStart = start + size;
  return face;
}

bool boFooterHasPager(int total) { return total > kBoPageSize; }

QString boFooterShowing(int total) { return QStringLiteral("Showing 1\u2013%1 of %1").arg(total); }

QList<double> boColumnWidths(const QList<BoColumnSize>& columns, double room) {
  QList<double> widths;
  if (columns.isEmpty()) return widths;
  // Gaps lie only between columns. With room 324, one column fixed at 100 and flexes 1 and 1.5,
  // 324 − 24 − 100 = 200 is shared as 10 and 15 of 25, giving 80 and 120.
  double free = room - 12.0 * static_cast<double>(columns.size() - 1);
  long shares = 0;
  for (const BoColumnSize& column : columns) {
    if (column.width)
      free -= *column.width;
    else
      shares += std::lround(column.flex * 10);
  }
  // Fixed columns wider than the room leave the others 0, not a negative width.
  free = std::max(0.0, free);
  for (const BoColumnSize& column : columns) {
    if (column.width)
      widths << *column.width;
    else
      widths << (shares > 0 ? free * static_cast<double>(std::lround(column.flex * 10)) / static_cast<double>(shares)
                            : 0.0);
  }
  return widths;
}

QString boInitialOf(const QString& title) {
  const QString trimmed = title.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // A letter outside the basic plane is two code units; keep them together.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

BoPillColours boPillColours(BoPillKind kind) {
  switch (kind) {
    case BoPillKind::plain:
      return {QStringLiteral("#E7E6E1"), QStringLiteral("#4F4F4A")};
    case BoPillKind::green:
      return {QStringLiteral("#D7F0DF"), QStringLiteral("#14622F")};
    case BoPillKind::amber:
      return {QStringLiteral("#FBEBC6"), QStringLiteral("#7A5200")};
    case BoPillKind::blue:
      return {QStringLiteral("#DCE8FB"), QStringLiteral("#1A4580")};
    case BoPillKind::purple:
      return {QStringLiteral("#E4D8F5"), QStringLiteral("#4A2780")};
  }
  // Reached only by a value outside the enum; a new kind needs its own case above.
  return {};
}

BoPillKind boPillKindNamed(const QString& name) {
  if (name == u"green") return BoPillKind::green;
  if (name == u"amber") return BoPillKind::amber;
  if (name == u"blue") return BoPillKind::blue;
  if (name == u"purple") return BoPillKind::purple;
  return BoPillKind::plain;
}

/*
 * Builds the rows and tables of the shift report as text padded for a 42-character line and
 * appends them to the caller's ReceiptLines. Small helpers cut, fill and join cells, the row
 * functions make one line of them, and the table functions total or arrange the figures they are
 * given and print them through both. Filling never shortens a text, so a cell keeps its column
 * only when it was cut first or is short enough. Nothing is remembered between calls: the order of
 * the calls is the order on paper.
 */
#include "keelson/shift_report/report_rows.h"

#include <QDate>

#include <algorithm>
#include <array>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace ShiftReport {

namespace {

QString rule() { return QString(kWidth, u'-'); }

// QString::left returns the whole text for a negative length, so the width is held at 0 or above
// to give an empty text instead.
QString cut(const QString& text, int width) { return text.left(std::max(width, 0)); }

// A text already longer than the width comes back unchanged, here and in fillLeft, so a long
// amount keeps all its digits and makes the row wider.
QString fillRight(const QString& text, int width) { return text.leftJustified(width, u' '); }
QString fillLeft(const QString& text, int width) { return text.rightJustified(width, u' '); }

void add(ReceiptLines& lines, const QString& text, bool bold = false) {
  lines.append(ReceiptLine(text, {.bold = bold}));
}

QString amount(Pence pence) { return formatPence(pence); }

// A row of the money in and out tables: a label column and a 13-character
// count-or-time and value, which pushes into the label only when too long.
QString columns(const QString& label, const QString& middle, const QString& value) {
  QString text = fillRight(middle, 5) + fillLeft(value, 8);
  // A time of 5 characters and a value of 8 fill the 13 exactly. With a value of 9 the padded text
  // is 14, so the two are joined again by one space into 15 characters and the label column
  // shrinks from 29 to 27.
  if (text.size() > 13) text = middle + u' ' + value;
  const int width = text.size() <= 13 ? 29 : kWidth - int(text.size());
  // Asking middleCut for one character less than the column keeps a space between the label and
  // the figures.
  return fillRight(middleCut(label, width - 1), width) + text;
}

// Prints a titled table with its total, or nothing when there are no rows. The caller passes the
// same `printed` to successive blocks: it puts a blank line between two blocks but none before the
// first, and an empty block leaves it unchanged.
void countedBlock(ReceiptLines& lines, bool& printed, const QString& title, const QList<PaidOutTotal>& rows,
                  const QString& totalTitle) {
  if (rows.isEmpty()) return;
  if (printed) add(lines, QString());
  printed = true;
  add(lines, title, true);
  add(lines, fillRight(QStringLiteral("Reason"), 29) + QStringLiteral("Txns    Value"));
  add(lines, rule());
  qint64 count = 0;
  Pence pence = 0;
  for (const PaidOutTotal& row : rows) {
    add(lines, columns(row.name, QString::number(row.count), amount(row.pence)));
    count += row.count;
    pence += row.pence;
  }
  add(lines, rule());
  add(lines, columns(totalTitle, QString::number(count), amount(pence)), true);
}

// Counted less expected, with the sign written here and only the size of the difference formatted:
// 9950 counted against 10000 expected gives "-" and the text for 50 pence.
QString tillResult(const ZTillCash& till) {
  const Pence difference = till.countedPence - till.expectedPence;
  if (difference == 0) return QStringLiteral("Exact");
  return (difference > 0 ? u'+' : u'-') + amount(difference > 0 ? difference : -difference);
}

// A name over two lines of a by-staff column, broken at a space where one fits.
std::pair<QString, QString> nameLines(const QString& name, int width) {
  // The name must be shorter than the column, not just equal to it, so that right-aligning it
  // leaves a space in front.
  if (name.size() < width) return {name, QString()};
  // The break may fall at index width - 1 at the latest, which keeps the first line below the
  // width. At width 12, "Assistant Manager" breaks at index 9 into "Assistant" and "Manager";
  // without a usable space the first 11 characters are split off.
  qsizetype at = name.lastIndexOf(u' ', width - 1);
  if (at <= 0) at = width - 1;
  QString first = name.left(at);
  QString second = name.mid(at).trimmed();
  if (first.size() >= width) first = first.left(width - 1);
  // There is no third line, so the rest of a very long name is dropped.
  if (second.size() >= width) second = second.left(width - 1);
  return {first, second};
}

// A count and its money in one cell, closed up when the spaced form would touch the column before
// it. At width 12, a count of 12 with a 6-character amount takes 11 characters and stays spaced;
// with a 7-character amount it would take 12, so it becomes "12/" and the amount. A count of 0
// hides the money.
QString both(qint64 count, Pence pence, int width) {
  if (count == 0) return QStringLiteral("0");
  const QString spaced = QString::number(count) + QStringLiteral(" / ") + amount(pence);
  if (spaced.size() < width) return spaced;
  return QString::number(count) + u'/' + amount(pence);
}

}  // namespace

// The label gives way, never the value: a 6-character value leaves 35 for the label, and 35 + 1 +
// 6 = 42. At 41 characters no label is left, and a longer value runs past the line.
QString _cols(const QString& label, const QString& value) {
  const int width = std::max(kWidth - 1 - int(value.size()), 0);
  return fillRight(cut(label, width), width) + u' ' + value;
}

void lr(ReceiptLines& lines, const QString& label, const QString& value, bool bold) {
  // An empty value always takes the single row, so no blank second line is printed for it.
  if (value.isEmpty() || label.size() + 1 + value.size() <= kWidth) {
    add(lines, _cols(label, value), bold);
    return;
  }
  add(lines, cut(label, kWidth), bold);
  add(lines, fillLeft(value, kWidth), bold);
}

// Only the first cell can lose text; a figure wider than its cell pushes the row past 42 instead
// of losing digits. The same holds for c4.
void c3(ReceiptLines& lines, const QString& a, const QString& b, const QString& c, bool bold) {
  add(lines, fillRight(cut(a, 25), 25) + fillLeft(b, 6) + fillLeft(c, 11), bold);
}

void c4(ReceiptLines& lines, const QString& a, const QString& b, const QString& c, const QString& d, bool bold) {
  add(lines, fillRight(cut(a, 16), 16) + fillLeft(b, 5) + fillLeft(c, 10) + fillLeft(d, 11), bold);
}

QString vatRow(const QString& a, const QString& b, const QString& c, const QString& d) {
  return fillRight(a, 6) + fillLeft(b, 12) + fillLeft(c, 12) + fillLeft(d, 12);
}

// Seconds are dropped, not rounded: 14:03:59 prints as 14:03.
QString _time(Instant at) {
  const auto wall = std::chrono::floor<std::chrono::minutes>(shopTime(at).wall);
  const std::chrono::hh_mm_ss clock{wall - std::chrono::floor<std::chrono::days>(wall)};
  return QStringLiteral("%1:%2")
      .arg(clock.hours().count(), 2, 10, QChar(u'0'))
      .arg(clock.minutes().count(), 2, 10, QChar(u'0'));
}

QString _dateTime(Instant at) {
  // The month names are fixed here, so the report reads the same whatever the system's language.
  static const std::array<const char*, 12> months{"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                  "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                  "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
  const QDate date = shopTime(at).date();
  return QStringLiteral("%1 %2 %3 %4")
      .arg(date.day())
      .arg(QLatin1String(months.at(date.month() - 1)))
      .arg(date.year())
      .arg(_time(at));
}

// Compares calendar dates in shop time, so two moments a minute apart on either side of midnight
// are different days.
bool _sameDay(Instant a, Instant b) { return shopTime(a).date() == shopTime(b).date(); }

QString _count(qint64 n) { return n < 1 ? QString() : QStringLiteral(" (%1)").arg(n); }

// No count with 500 pence gives an empty text, no count with 0 pence gives " (0)", and 3 with 500
// pence gives " (3)".
QString _countOf(qint64 n, Pence pence) { return (n != 0 || pence < 1) ? QStringLiteral(" (%1)").arg(n) : QString(); }

void _tillCash(ReceiptLines& lines, const QList<ZTillCash>& tills, bool ownCount) {
  Pence expected = 0;
  Pence counted = 0;
  Pence floatLeft = 0;
  Pence safeDrops = 0;
  Pence shortBy = 0;
  Pence overBy = 0;
  for (const ZTillCash& till : tills) {
    expected += till.expectedPence;
    counted += till.countedPence;
    floatLeft += till.floatLeftPence;
    safeDrops += till.safeDropPence;
    // Short and over are added up apart so that tills cannot cancel each other out: one 300 short
    // and another 500 over print as both figures, not as 200 over.
    if (till.countedPence < till.expectedPence) shortBy += till.expectedPence - till.countedPence;
    if (till.countedPence > till.expectedPence) overBy += till.countedPence - till.expectedPence;
  }
  const auto tillName = [](const QString& name) { return fillRight(cut(name, 9), 9); };
  const QString noCell(11, u' ');
  if (!ownCount) {
    add(lines, QString());
    add(lines, fillRight(QStringLiteral("Till"), 9) + fillLeft(QStringLiteral("Should be"), 11) +
                   fillLeft(QStringLiteral("Counted"), 11) + fillLeft(QStringLiteral("Result"), 11));
    for (const ZTillCash& till : tills) {
      add(lines, tillName(till.tillName) + fillLeft(amount(till.expectedPence), 11) +
                     fillLeft(amount(till.countedPence), 11) + fillLeft(tillResult(till), 11));
    }
    add(lines, rule());
    add(lines,
        fillRight(QStringLiteral("ALL"), 9) + fillLeft(amount(expected), 11) + fillLeft(amount(counted), 11) + noCell,
        true);
    if (shortBy > 0) add(lines, _cols(QStringLiteral("  Short"), amount(shortBy)));
    if (overBy > 0) add(lines, _cols(QStringLiteral("  Over"), amount(overBy)));
  }
  add(lines, QString());
  // One till, or a report with its own count, needs only the totals; otherwise a second table
  // shows the float and safe drops till by till.
  if (tills.size() < 2 || ownCount) {
    add(lines, _cols(tills.size() == 1 ? QStringLiteral("Float left in till") : QStringLiteral("Float left in tills"),
                     amount(floatLeft)));
    if (safeDrops > 0) add(lines, _cols(QStringLiteral("Safe drops earlier"), amount(safeDrops)));
  } else {
    add(lines, fillRight(QStringLiteral("Till"), 9) + fillLeft(QStringLiteral("Float left"), 11) +
                   fillLeft(QStringLiteral("Safe drops"), 11) + noCell);
    for (const ZTillCash& till : tills) {
      add(lines, tillName(till.tillName) + fillLeft(amount(till.floatLeftPence), 11) +
                     fillLeft(amount(till.safeDropPence), 11) + noCell);
    }
    add(lines, rule());
    add(lines,
        fillRight(QStringLiteral("ALL"), 9) + fillLeft(amount(floatLeft), 11) + fillLeft(amount(safeDrops), 11) +
            noCell,
        true);
  }
  // Earlier safe drops are no longer in the counted cash, so they are added back, and the float
  // stays behind: 50000 counted + 20000 dropped - 10000 float = 60000 pence.
  add(lines, _cols(QStringLiteral("CASH TO BANK OR SAFE"), amount(counted + safeDrops - floatLeft)), true);
}

// Paid outs arrive already totalled, while `moves` is split here: a move not marked as a safe drop
// is listed as paid in. Safe drops keep one row each, in the order given. With nothing to show, no
// line is added.
void _moneyInAndOut(ReceiptLines& lines, const QList<MoneyMove>& moves, const QList<PaidOutTotal>& paidOuts) {
  bool printed = false;
  countedBlock(lines, printed, QStringLiteral("PAID OUT"), paidOuts, QStringLiteral("TOTAL PAID OUT"));
  QList<std::pair<QString, Pence>> paidIns;
  QList<MoneyMove> drops;
  for (const MoneyMove& move : moves) {
    if (move.safeDrop) {
      drops.append(move);
    } else {
      paidIns.append({move.what, move.pence});
    }
  }
  countedBlock(lines, printed, QStringLiteral("PAID IN"), PaidOutTotal::addUp(paidIns),
               QStringLiteral("TOTAL PAID IN"));
  if (drops.isEmpty()) return;
  if (printed) add(lines, QString());
  add(lines, QStringLiteral("SAFE DROP"), true);
  add(lines, fillRight(QStringLiteral("Can number"), 29) + QStringLiteral("Time    Value"));
  add(lines, rule());
  Pence total = 0;
  for (const MoneyMove& drop : drops) {
    QString can = drop.reference.value_or(QString()).trimmed();
    // A missing or blank reference, or exactly this wording, is no can number and prints as "-".
    if (can.isEmpty() || can == QStringLiteral("End of shift")) can = QStringLiteral("-");
    add(lines, columns(can, _time(drop.at), amount(drop.pence)));
    total += drop.pence;
  }
  add(lines, rule());
  lr(lines, QStringLiteral("TOTAL"), amount(total), true);
}

void _byStaff(ReceiptLines& lines, const QList<StaffFigures>& staff,
              const std::function<QString(const QString&)>& nameOf, bool z) {
  for (qsizetype start = 0; start < staff.size(); start += 2) {
    const QList<StaffFigures> block = staff.mid(start, 2);
    // The label column takes 18, so two people get 12 each and a person alone in the last block
    // gets 24; both come to 42.
    const int width = block.size() == 1 ? 24 : 12;
    if (start > 0) add(lines, QString());
    const auto row = [&](const QString& label, const std::function<QString(const StaffFigures&)>& cell,
                         bool bold = false) {
      // A label above 18 characters would push the figures right, which is why the drawer row
      // below is split over two lines.
      QString text = fillRight(label, 18);
      for (const StaffFigures& person : block) text += fillLeft(cell(person), width);
      add(lines, text, bold);
    };
    bool twoLineName = false;
    // One wrapped name is enough to print the second name row; the other person's cell in it stays
    // blank.
    for (const StaffFigures& person : block) twoLineName |= !nameLines(nameOf(person.staffId), width).second.isEmpty();
    row(QString(), [&](const StaffFigures& p) { return nameLines(nameOf(p.staffId), width).first; });
    if (twoLineName) row(QString(), [&](const StaffFigures& p) { return nameLines(nameOf(p.staffId), width).second; });
    row(QStringLiteral("Customers served"), [](const StaffFigures& p) { return QString::number(p.sales); });
    if (z) row(QStringLiteral("Money taken"), [](const StaffFigures& p) { return amount(p.netPence); });
    row(QStringLiteral("Void line"), [&](const StaffFigures& p) { return both(p.lineVoids, p.lineVoidPence, width); });
    row(QStringLiteral("Price typed in"), [&](const StaffFigures& p) { return both(p.typed, p.typedPence, width); });
    row(QStringLiteral("Price reduced"), [&](const StaffFigures& p) { return both(p.reduced, p.reducedPence, width); });
    row(QStringLiteral("Price override"), [&](const StaffFigures& p) { return both(p.raised, p.raisedPence, width); });
    row(QStringLiteral("Void transaction"), [&](const StaffFigures& p) { return both(p.voids, p.voidPence, width); });
    row(QStringLiteral("Refund, receipt"),
        [&](const StaffFigures& p) { return both(p.receipt, p.receiptPence, width); });
    row(
        QStringLiteral("Refund, NO receipt"), [&](const StaffFigures& p) { return both(p.none, p.nonePence, width); },
        true);
    row(QStringLiteral("Discounts"), [&](const StaffFigures& p) { return both(p.discounts, p.discountPence, width); });
    row(QStringLiteral("Wastage"), [&](const StaffFigures& p) { return both(p.wastage, p.wastagePence, width); });
    add(lines, QStringLiteral("Drawer opened,"));
    row(QStringLiteral("  no sale"), [](const StaffFigures& p) { return QString::number(p.noSales); });
  }
}

}  // namespace ShiftReport

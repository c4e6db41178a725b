// The fixed-width rows and tables the X and Z shift report is made of: two-,
// three- and four-column rows, the VAT row, the report's time and date texts,
// count suffixes, and the till cash, money in and out and by-staff tables.
// Every width is in characters of the report's 42-column line.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "keelson/cash/shift_totals.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_line.h"

namespace ShiftReport {

inline constexpr int kWidth = 42;

// One till's cash at a Z, as the Z close screen counted it.
struct ZTillCash {
  QString tillName{};
  Pence expectedPence = 0;
  Pence countedPence = 0;
  Pence floatLeftPence = 0;  // left in the till for the next day
  Pence safeDropPence = 0;   // already taken to the safe that day

  bool operator==(const ZTillCash&) const = default;
};

// The label cut or filled so that one space and the value end at column 42.
[[nodiscard]] QString _cols(const QString& label, const QString& value);
// A label with its value ending at column 42; when both do not fit, the label
// on one line and the value right-aligned on the next.
void lr(ReceiptLines& lines, const QString& label, const QString& value, bool bold = false);
// Cells of 25, 6 and 11 characters; the first is cut, the others right-aligned.
void c3(ReceiptLines& lines, const QString& a, const QString& b, const QString& c, bool bold = false);
// Cells of 16, 5, 10 and 11 characters; the first is cut, the others right-aligned.
void c4(ReceiptLines& lines, const QString& a, const QString& b, const QString& c, const QString& d, bool bold = false);
// A rate column of 6 and three amount columns of 12; nothing is cut.
[[nodiscard]] QString vatRow(const QString& a, const QString& b, const QString& c, const QString& d);

// "14:03" in shop time.
[[nodiscard]] QString _time(Instant at);
// "5 JANUARY 2025 14:03" in shop time.
[[nodiscard]] QString _dateTime(Instant at);
[[nodiscard]] bool _sameDay(Instant a, Instant b);
// " (n)", or nothing below 1.
[[nodiscard]] QString _count(qint64 n);
// " (n)", except that a count of 0 beside money shows no count at all.
[[nodiscard]] QString _countOf(qint64 n, Pence pence);

// The cash of the tills a Z closes. `ownCount` is set when the report carries
// its own count, so the per-till results were shown elsewhere.
void _tillCash(ReceiptLines& lines, const QList<ZTillCash>& tills, bool ownCount);
// The paid out, paid in and safe drop blocks of the money moves shown.
void _moneyInAndOut(ReceiptLines& lines, const QList<MoneyMove>& moves, const QList<PaidOutTotal>& paidOuts);
// Each member of staff's figures, two people side by side.
void _byStaff(ReceiptLines& lines, const QList<StaffFigures>& staff,
              const std::function<QString(const QString&)>& nameOf, bool z);

}  // namespace ShiftReport

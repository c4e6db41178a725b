// The X and Z shift report as printable lines: the figures of a shift, a
// till's day or the whole shop's day, written in plain shop language in
// numbered sections, always 42 columns wide. Pure: the same inputs always give
// the same lines, so a stored report prints again exactly as it first did.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/cash/shift_totals.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/shift_report/report_rows.h"

// What the report needs besides the figures and the count. The sections,
// order, shop details and hidden items come from the X or Z variant of the
// till settings' report options; none means the settings could not be read.
struct ShiftReadOptions {
  std::optional<QMap<qint64, int>> denominationCounts{};  // notes and coins counted: value in pence to count
  bool countsAtX = false;                                 // the shop counts cash at the X that ends a shift
  // The cash due at the count, read before a safe drop taken at the same X.
  std::optional<Pence> expectedAtCountPence{};
  // "empty_cash_lines", "part_payments", "paid_in", "paid_out", "safe_drop", "empty_hours".
  QSet<QString> hidden{};
  Instant openedAt{};
  std::optional<QStringList> order{};
  std::optional<Pence> safeDropLimitPence{};
  std::optional<QSet<QString>> sections{};  // none prints every section
  bool shiftOpen = false;                   // an X taken while the shift carries on
  ReceiptShop shop{};
  std::optional<QSet<QString>> shopDetails{};  // "logo", "address", "phone", "vat"; none: address and VAT
  std::optional<QString> runBy{};
  QHash<QString, QString> staffNames{};
  QList<ShiftReport::ZTillCash> tillCash{};  // the tills this Z closes; empty on an X
  int tillNumber = 1;
  std::optional<qint64> xNumber{};
  std::optional<qint64> zNumber{};  // given only for a Z
  // A report of the training till prints its number in the practice form.
  bool training = false;
};

// Whether a line's text is the report's title ("X REPORT", "X REPORT (SHIFT
// END)" or "Z REPORT (DAY END)"): a copy's mark goes right under it.
[[nodiscard]] bool isShiftReadTitle(const QString& text);

// The report's lines: a Z when a Z number is given, else an X.
[[nodiscard]] ReceiptLines shiftRead(const ShiftTotals& totals, const std::optional<QString>& approvedBy, Instant now,
                                     bool cardProblemOpen, int cardProblemCount,
                                     const std::optional<Pence>& countedPence, const ShiftReadOptions& options);

// The X and Z report as the till builds, stores and prints it: the shift's
// figures laid out with everything else the report needs from around the till
// (the shop's details and logo, staff names, card problems from the device
// log's day files, a card payment still waiting, the report settings), numbered
// and kept as the record the shift repository stores, then printed on the
// receipt printer.
#pragma once

#include <QHash>
#include <QList>
#include <QQuickItem>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/shift/domain/printed_shift_report.h"
#include "features/shift/domain/shift.h"
#include "keelson/cash/shift_totals.h"
#include "keelson/cash/till_settings.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/shift_report/report_rows.h"

class DeviceLog;

// What the report reads from the rest of the till and the one step it asks of
// it; the session implements it once.
class ShiftReadSources {
 public:
  virtual ~ShiftReadSources() = default;
  // The shop's receipt details; without them there is no report.
  virtual QCoro::Task<ReceiptShop> receiptShop() = 0;
  // The logo of the shop's receipt design, or none.
  virtual QCoro::Task<std::optional<QString>> designLogo() = 0;
  // The shop's staff of the site: id to the name a report prints.
  virtual QCoro::Task<QHash<QString, QString>> staffNames(QString siteId) = 0;
  // A card payment in flight, or one called off with no final answer yet.
  virtual QCoro::Task<bool> cardPaymentWaiting() = 0;
  // Prints the lines on the receipt printer under the job's title; true when
  // it printed. A failure is the printer's to tell staff.
  virtual QCoro::Task<bool> printLines(QQuickItem* context, ReceiptLines lines, QString title) = 0;
};

// What a report is built from besides the totals.
struct ShiftReadRequest {
  QString staffId{};
  QString shiftId{};
  std::optional<std::int64_t> countedPence{};
  std::optional<CashCount> count{};
  std::optional<QString> approvedById{};
  bool countsAtX = true;
  std::optional<std::int64_t> expectedAtCountPence{};
  bool shiftOpen = false;
  QList<ShiftReport::ZTillCash> tillCash{};
  // One of the two is given: a Z when the Z number is.
  std::optional<std::int64_t> xNumber{};
  std::optional<std::int64_t> zNumber{};
  // The shift's opening time when the totals do not carry one.
  std::optional<Instant> shiftOpenedAt{};
};

class ShiftReadBuilder {
 public:
  // `deviceLog` may be none (a till without one has no card problems to count).
  ShiftReadBuilder(ShiftReadSources& sources, DeviceLog* deviceLog, std::optional<TillIdentity> till,
                   std::optional<TillSettings> settings);

  // Gathers, lays out and numbers the report. Only the shop's receipt
  // details are needed; every other piece that cannot be read is reported and
  // left out.
  QCoro::Task<PrintedShiftReport> build(ShiftTotals totals, ShiftReadRequest request);
  // The report's lines alone, as `build` lays them out.
  QCoro::Task<ReceiptLines> lines(ShiftTotals totals, ShiftReadRequest request, Instant printedAt);

 private:
  QCoro::Task<int> cardProblems(Instant since);

  ShiftReadSources& _sources;
  DeviceLog* _deviceLog;
  std::optional<TillIdentity> _till;
  std::optional<TillSettings> _settings;
};

// Prints a built report under "X " or "Z " and its number; a failed print
// shows `printFailedNote` as a warning when one is given. Nothing when the
// screen has gone. True when it printed.
QCoro::Task<bool> printBuiltShiftRead(QQuickItem* context, ShiftReadSources& sources, PrintedShiftReport report,
                                      std::optional<QString> printFailedNote = std::nullopt);

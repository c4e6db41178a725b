// The one store of what happens to the cash drawer between opening the till
// and the Z: shifts, hand-overs and X counts, cash movements, X and Z numbers
// and stored report copies, the shop-wide Z as this till sees it, and the
// shop's reasons, voucher tender, suppliers and till settings as the cash
// screens need them. Screens and the router see only this interface; the
// composition root picks the till database's or the demo shop's.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/domain/printed_shift_report.h"
#include "features/shift/domain/reason_kind.h"
#include "features/shift/domain/shift.h"
#include "keelson/cash/cash_counting.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/cash/handover_kind.h"
#include "keelson/cash/shift_totals.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_settings.h"
#include "keelson/cash/till_supplier.h"
#include "keelson/cash/voucher_tender.h"
#include "keelson/platform/clock.h"
#include "keelson/pos_template/layout_item.h"
#include "keelson/receipt/till_journal_entry.h"

// A live read of the shift records: it calls its listener with every new value
// until it is destroyed. The first value may arrive before the call that made
// the watch returns.
class ShiftWatch : public QObject {
 public:
  using QObject::QObject;
};

template <typename T>
using ShiftListener = std::function<void(const T&)>;
// Told of a failed read; the watch goes on and answers again at the next change.
using ShiftErrorListener = std::function<void(const std::exception_ptr&)>;

// Cash taken from the drawer to the safe at a count: how much, and the
// reference (the number of the can it goes into).
struct SafeDrop {
  std::int64_t pence = 0;
  QString reference{};

  bool operator==(const SafeDrop&) const = default;
};

// The named options of a hand-over or count.
struct HandoverOptions {
  std::optional<std::int64_t> countedPence{};  // none when uncounted
  std::optional<CashCount> counts{};
  bool endShift = false;  // close the shift and open the next at the same instant
  std::optional<std::int64_t> floatLeftPence{};
  HandoverKind kind = HandoverKind::handover;
  std::optional<SafeDrop> safeDrop{};
  std::optional<QString> safeDropApprovedBy{};
  std::optional<std::int64_t> shiftExpectedPence{};  // the shift's own expected cash
};

// The options of a cash movement beyond its amount, people, reason and type.
struct CashMovementOptions {
  std::optional<QString> expenseCategoryId{};
  std::optional<QString> reasonId{};
  std::optional<QString> reference{};
  std::optional<QString> supplierId{};
};

// A shift opened with a float other than expected, and why.
struct FloatReason {
  std::optional<QString> id{};
  QString text{};

  bool operator==(const FloatReason&) const = default;
};

// Everything the Z close of one till records.
struct ZClose {
  QString closedBy{};
  std::optional<QString> approvedBy{};
  std::int64_t countedCashPence = 0;
  std::optional<CashCount> count{};
  QStringList earlierShiftIds{};  // the till's earlier shifts of the day
  std::int64_t expectedCashPence = 0;
  std::int64_t floatLeftPence = 0;
  QStringList storeZShiftIds{};  // the shifts a shop-wide Z covers, this one first
  std::int64_t zNumber = 0;
  PrintedShiftReport report{};
};

// The named options of the figures.
struct TotalsOptions {
  // Include the till's earlier shifts since its last Z.
  bool day = false;
  // The other tills of a shop-wide Z: their shifts, earlier shifts and floats join in.
  QList<StoreZTill> others{};
  // Of the earlier shifts, keep only the ones that traded on the shift's own shop day.
  bool sameDayOnly = false;
  // Also the printed report's extra figures: payments taken, hours, refunds
  // by department and tallies.
  bool slip = false;
};

class ShiftRepository {
 public:
  virtual ~ShiftRepository() = default;

  // --- The open shift ---

  // The till's open shift, or none (also when the till is not enrolled).
  virtual QCoro::Task<std::optional<Shift>> currentShift() = 0;
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchOpenShift(ShiftListener<std::optional<Shift>> onShift,
                                                                   ShiftErrorListener onError = {}) = 0;
  // The cloud's open shift of this till, or none; the caller bounds the wait.
  virtual QCoro::Task<std::optional<Shift>> cloudOpenShift() = 0;
  // Opens a shift with the float, or answers the shift already open and writes
  // nothing. `reopenedFrom` and its approver name a shift closed today.
  virtual QCoro::Task<Shift> openShift(QString openedBy, std::int64_t floatPence,
                                       std::optional<CashCount> floatCount = std::nullopt,
                                       std::optional<FloatReason> floatReason = std::nullopt,
                                       std::optional<QString> reopenedFrom = std::nullopt,
                                       std::optional<QString> reopenApprovedBy = std::nullopt) = 0;
  // The shift closed today that may be reopened, or none.
  virtual QCoro::Task<std::optional<QString>> closedTodayShiftId() = 0;
  // The same, answered again whenever the till's shifts change (a Z made
  // elsewhere, a shift synced down). The day is the shop day the watch began in.
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchClosedToday(ShiftListener<std::optional<QString>> onClosed,
                                                                     ShiftErrorListener onError = {}) = 0;
  // The float left in the drawer at the till's last close that left one.
  virtual QCoro::Task<std::optional<std::int64_t>> lastFloatLeftPence() = 0;
  // The till's own float, when it has one above zero.
  virtual QCoro::Task<std::optional<std::int64_t>> tillFloatPence() = 0;

  // --- Hand-overs, counts and the Z close ---

  // Records a count or hand-over; with `endShift` answers the next shift. A
  // shift no longer open keeps the count and throws ShiftClosedElsewhereException.
  virtual QCoro::Task<std::optional<Shift>> recordHandover(Shift shift, std::int64_t expectedCashPence, QString staffId,
                                                           HandoverOptions options = {}) = 0;
  // Answers the slip number, or none.
  virtual QCoro::Task<std::optional<QString>> recordCashMovement(std::int64_t amountPence,
                                                                 std::optional<QString> approvedBy,
                                                                 std::optional<QString> reason, QString shiftId,
                                                                 QString staffId, CashMovementType type,
                                                                 CashMovementOptions options = {}) = 0;
  // The Z close of one till.
  virtual QCoro::Task<void> closeShift(Shift shift, ZClose close) = 0;

  // --- X and Z numbers and stored reports ---

  // The number the next X report will carry; recordXRead takes it, so a report
  // that is never recorded uses no number.
  virtual QCoro::Task<std::int64_t> nextXNumber() = 0;
  // The number the next Z will carry; nothing is taken.
  virtual QCoro::Task<std::int64_t> nextZNumber() = 0;
  // Records an X read with its report and takes the report's X number with it.
  virtual QCoro::Task<void> recordXRead(PrintedShiftReport report, bool shiftOpen) = 0;
  // The till's stored copies printed at or after `since`, newest first.
  virtual QCoro::Task<QList<PrintedShiftReport>> printedReports(Instant since, bool z) = 0;

  // --- Figures ---

  virtual QCoro::Task<ShiftTotals> totals(Shift shift, TotalsOptions options = {}) = 0;

  // --- Where the till's day stands ---

  // The till's earlier shifts since its last Z that an X count ended, oldest first.
  virtual QCoro::Task<QStringList> earlierShiftIds(Shift shift) = 0;
  // The shift's last X count, when nothing has happened since.
  virtual QCoro::Task<std::optional<XCount>> usableXCount(Shift shift) = 0;
  virtual QCoro::Task<bool> xDoneSince(Shift shift) = 0;
  // An X or Z count started and not finished: xStarted or zStarted, or none.
  virtual QCoro::Task<std::optional<TillJournalEvent>> unfinishedCount(Shift shift) = 0;
  virtual QCoro::Task<bool> cloudSaysXMissing(Shift shift) = 0;
  // Whether the float still has to be counted after an X count.
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchFloatDue(QString shiftId, ShiftListener<bool> onDue,
                                                                  ShiftErrorListener onError = {}) = 0;
  // Who did that X count (empty text when nobody is recorded), or none.
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchXBy(QString shiftId,
                                                             ShiftListener<std::optional<QString>> onStaff,
                                                             ShiftErrorListener onError = {}) = 0;

  // --- The shop-wide Z ---

  virtual QCoro::Task<bool> isMasterTill() = 0;
  virtual QCoro::Task<int> otherTillCount() = 0;
  virtual QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString> shiftId = std::nullopt) = 0;
  virtual QCoro::Task<QList<StoreZTill>> storeZTills() = 0;
  virtual QCoro::Task<StoreZCloseAnswer> closeStoreZ(std::optional<QString> approvedBy, Instant closedAt,
                                                     QString closedBy, QList<StoreZClose> tills, QString zShiftId) = 0;
  // Keeps the cloud's first answer to the shift's shop-wide close beside the
  // Z's start, in one write, so that every later attempt at this Z (another
  // dialog, or the till started again after it stopped) closes the day over
  // the tills the cloud closed instead of asking again.
  virtual QCoro::Task<void> keepStoreZAnswer(Shift shift, QString staffId, StoreZCloseAnswer answer) = 0;
  // The answer kept for the shift's Z, or none while the cloud has not answered.
  virtual QCoro::Task<std::optional<StoreZCloseAnswer>> keptStoreZAnswer(Shift shift) = 0;
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchClosedByStoreZ(
      QString shiftId, ShiftListener<std::optional<ClosedByStoreZ>> onClosed, ShiftErrorListener onError = {}) = 0;
  // Journals a close made elsewhere, once.
  virtual QCoro::Task<void> recordClosedByStoreZ(Shift shift, ClosedByStoreZ closed) = 0;

  // --- Reasons, tenders, suppliers and settings ---

  // The shop's active reasons of the kind, in the shop's order.
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchReasons(ReasonKind kind,
                                                                 ShiftListener<QList<CashReason>> onList,
                                                                 ShiftErrorListener onError = {}) = 0;
  // The tenders the till must not offer.
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchHiddenTenders(ShiftListener<QSet<TenderKind>> onSet,
                                                                       ShiftErrorListener onError = {}) = 0;
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchVoucherTender(ShiftListener<VoucherTender> onTender,
                                                                       ShiftErrorListener onError = {}) = 0;
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchSuppliers(ShiftListener<QList<TillSupplier>> onList,
                                                                   ShiftErrorListener onError = {}) = 0;
  virtual QCoro::Task<TillSupplier> addSupplier(std::optional<QString> approvedBy, QString name, QString staffId) = 0;
  virtual QCoro::Task<CashCounting> cashCounting() = 0;
  [[nodiscard]] virtual std::unique_ptr<ShiftWatch> watchTillSettings(ShiftListener<TillSettings> onSettings,
                                                                      ShiftErrorListener onError = {}) = 0;
};

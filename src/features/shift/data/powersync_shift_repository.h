// The shift records in the till database. Every recording operation is one
// write transaction that checks the shift's state, takes its numbers, writes
// its rows and appends its till journal rows, so a refusal or a failure leaves
// nothing behind and uses no number. The cloud is asked only through the calls
// it is given, and a question the cloud cannot answer never fails the caller
// unless the caller must tell its refusals apart (the shop-wide Z close).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/db/sync/sql_context.h"
#include "core/till/till_identity.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/shift/data/shift_lists.h"
#include "features/shift/data/shift_repository.h"

class SyncDatabase;

class PowerSyncShiftRepository final : public ShiftRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  // The identity is read afresh at every call; the calls outlive the records.
  PowerSyncShiftRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity, ShiftCloudCalls calls);

  // Operations that need the till fail with StateError "This till is not
  // enrolled" without an identity; currentShift and watchOpenShift answer none.

  QCoro::Task<std::optional<Shift>> currentShift() override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchOpenShift(ShiftListener<std::optional<Shift>> onShift,
                                                           ShiftErrorListener onError = {}) override;
  QCoro::Task<std::optional<Shift>> cloudOpenShift() override;
  QCoro::Task<Shift> openShift(QString openedBy, std::int64_t floatPence,
                               std::optional<CashCount> floatCount = std::nullopt,
                               std::optional<FloatReason> floatReason = std::nullopt,
                               std::optional<QString> reopenedFrom = std::nullopt,
                               std::optional<QString> reopenApprovedBy = std::nullopt) override;
  QCoro::Task<std::optional<QString>> closedTodayShiftId() override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchClosedToday(ShiftListener<std::optional<QString>> onClosed,
                                                             ShiftErrorListener onError = {}) override;
  QCoro::Task<std::optional<std::int64_t>> lastFloatLeftPence() override;
  QCoro::Task<std::optional<std::int64_t>> tillFloatPence() override;

  // A hand-over of a shift that is no longer open (a shop-wide Z or the back
  // office closed it): one that ends the shift writes nothing and answers the
  // till's open shift, if any; one that leaves it open keeps the count and is
  // refused with ShiftException.
  QCoro::Task<std::optional<Shift>> recordHandover(Shift shift, std::int64_t expectedCashPence, QString staffId,
                                                   HandoverOptions options = {}) override;
  QCoro::Task<std::optional<QString>> recordCashMovement(std::int64_t amountPence, std::optional<QString> approvedBy,
                                                         std::optional<QString> reason, QString shiftId,
                                                         QString staffId, CashMovementType type,
                                                         CashMovementOptions options = {}) override;
  // A Z close of a shift that is already closed is refused with ShiftException
  // and writes nothing, so its Z number stays unused.
  QCoro::Task<void> closeShift(Shift shift, ZClose close) override;

  QCoro::Task<std::int64_t> nextXNumber() override;
  QCoro::Task<std::int64_t> nextZNumber() override;
  QCoro::Task<void> recordXRead(PrintedShiftReport report, bool shiftOpen) override;
  QCoro::Task<QList<PrintedShiftReport>> printedReports(Instant since, bool z) override;

  QCoro::Task<ShiftTotals> totals(Shift shift, TotalsOptions options = {}) override;

  QCoro::Task<QStringList> earlierShiftIds(Shift shift) override;
  QCoro::Task<std::optional<XCount>> usableXCount(Shift shift) override;
  QCoro::Task<bool> xDoneSince(Shift shift) override;
  QCoro::Task<std::optional<TillJournalEvent>> unfinishedCount(Shift shift) override;
  QCoro::Task<bool> cloudSaysXMissing(Shift shift) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchFloatDue(QString shiftId, ShiftListener<bool> onDue,
                                                          ShiftErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchXBy(QString shiftId, ShiftListener<std::optional<QString>> onStaff,
                                                     ShiftErrorListener onError = {}) override;

  QCoro::Task<bool> isMasterTill() override;
  QCoro::Task<int> otherTillCount() override;
  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString> shiftId = std::nullopt) override;
  QCoro::Task<QList<StoreZTill>> storeZTills() override;
  QCoro::Task<StoreZCloseAnswer> closeStoreZ(std::optional<QString> approvedBy, Instant closedAt, QString closedBy,
                                             QList<StoreZClose> tills, QString zShiftId) override;
  QCoro::Task<void> keepStoreZAnswer(Shift shift, QString staffId, StoreZCloseAnswer answer) override;
  QCoro::Task<std::optional<StoreZCloseAnswer>> keptStoreZAnswer(Shift shift) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchClosedByStoreZ(QString shiftId,
                                                                ShiftListener<std::optional<ClosedByStoreZ>> onClosed,
                                                                ShiftErrorListener onError = {}) override;
  QCoro::Task<void> recordClosedByStoreZ(Shift shift, ClosedByStoreZ closed) override;

  [[nodiscard]] std::unique_ptr<ShiftWatch> watchReasons(ReasonKind kind, ShiftListener<QList<CashReason>> onList,
                                                         ShiftErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchHiddenTenders(ShiftListener<QSet<TenderKind>> onSet,
                                                               ShiftErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchVoucherTender(ShiftListener<VoucherTender> onTender,
                                                               ShiftErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchSuppliers(ShiftListener<QList<TillSupplier>> onList,
                                                           ShiftErrorListener onError = {}) override;
  QCoro::Task<TillSupplier> addSupplier(std::optional<QString> approvedBy, QString name, QString staffId) override;
  QCoro::Task<CashCounting> cashCounting() override;
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchTillSettings(ShiftListener<TillSettings> onSettings,
                                                              ShiftErrorListener onError = {}) override;

  // Stores a built report as the copy that goes up with the upload and the
  // copy kept on this PC for 30 days, dropping older kept copies; answers the
  // id of the copy that goes up. Runs inside the caller's transaction.
  static QCoro::Task<QString> insertReport(SqlContext& tx, TillIdentity identity, PrintedShiftReport report,
                                           std::optional<nlohmann::ordered_json> figures,
                                           std::optional<QStringList> shiftIds, bool shiftOpen, Instant now);
  // The Z figures of the shifts: sales, refunds, voids, payments, cash
  // movements and loyalty figures (and cancelled sales for a single shift).
  static QCoro::Task<nlohmann::ordered_json> zFigures(SqlContext& tx, QStringList shiftIds);

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;
  [[nodiscard]] std::optional<TillIdentity> identity() const;
  // The shop's lists over the same database and identity, telling the cloud
  // of new suppliers through the given call.
  [[nodiscard]] ShiftLists lists() const;
  // The cloud's open shift within 3 seconds; failures are the caller's.
  QCoro::Task<std::optional<Shift>> cloudOpenShiftWithinLimit();

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  ShiftCloudCalls _calls;
};

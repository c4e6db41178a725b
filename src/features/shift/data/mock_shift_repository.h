// The shift records of the demo shop, kept in the shared demo store for
// demos and training mode: shifts, hand-overs and X counts, cash movements and
// their slips, X and Z numbers and kept reports, and the demo shop's reasons,
// suppliers and settings. It keeps nothing of its own, so what the in-memory
// sale repository records shows in its figures. There is no cloud and no till
// identity: nothing here is refused for want of an enrolled till.
#pragma once

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

#include "features/shift/data/shift_repository.h"

class MockStore;

class MockShiftRepository : public ShiftRepository {
 public:
  // `training` gives cash slips the practice numbering of the till `tillId` / `tillNumber`.
  explicit MockShiftRepository(std::shared_ptr<MockStore> store, bool training = false,
                               QString tillId = QStringLiteral("till-1"), int tillNumber = 1);
  // The till is the enrolled one that `tillId` reads, or "till-1" before the
  // till is enrolled: its held sales are the ones counted in its figures.
  MockShiftRepository(std::shared_ptr<MockStore> store, std::function<std::optional<QString>()> tillId);

  // Like the till database, opening a shift while one is open answers the
  // open one; a Z close or a hand-over of a shift already closed is refused
  // or answered as there.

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

  QCoro::Task<std::optional<Shift>> recordHandover(Shift shift, std::int64_t expectedCashPence, QString staffId,
                                                   HandoverOptions options = {}) override;
  QCoro::Task<std::optional<QString>> recordCashMovement(std::int64_t amountPence, std::optional<QString> approvedBy,
                                                         std::optional<QString> reason, QString shiftId,
                                                         QString staffId, CashMovementType type,
                                                         CashMovementOptions options = {}) override;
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

 private:
  // The staff id of the X count whose float is still to be counted, or none.
  [[nodiscard]] std::optional<QString> xBy(const QString& shiftId) const;
  // Whether a sale, a cash movement other than a no sale or (when asked) a
  // refund happened on the shift after the time.
  // The id of the till these records belong to.
  [[nodiscard]] QString ownTillId() const;
  [[nodiscard]] bool tradedSince(const QString& shiftId, Instant at, bool refunds) const;
  // The demo shop's list of reasons of the kind.
  [[nodiscard]] static QList<CashReason> MockStore::*reasonsOf(ReasonKind kind);
  [[nodiscard]] std::unique_ptr<ShiftWatch> watchList(QList<CashReason> MockStore::*list,
                                                      ShiftListener<QList<CashReason>> onList);

  // The cloud's answers to each shift's shop-wide close, for as long as the
  // demo till runs.
  QHash<QString, StoreZCloseAnswer> _keptAnswers;
  std::shared_ptr<MockStore> _store;
  bool _training;
  QString _tillId;
  int _tillNumber;
  std::function<std::optional<QString>()> _enrolledTillId;
};

// The figures of a shift worked out from the demo store, as the till database
// works them out from the same records.
[[nodiscard]] ShiftTotals demoShiftTotals(const MockStore& store, const Shift& shift, const QStringList& earlier,
                                          const TotalsOptions& options);

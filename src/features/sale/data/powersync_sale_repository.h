// The sale store over the till database. Each recording is one write
// transaction that takes its numbers, writes its rows, reads a sale or
// refund back for its digest and appends the hash-chained journal row, so a
// failure leaves no row and uses no number. Sales, refunds, parked sales and
// the till journal go up to the cloud; the shift journal, kept void sales,
// receipt prints and shop adds stay on the till.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/db/sync/sql_context.h"
#include "core/db/sync/sql_row.h"
#include "core/till/till_identity.h"
#include "features/sale/data/sale_repository.h"

#include "features/sale/data/receipt_history_reads.h"
#include "features/sale/data/receipt_settings_read.h"
#include "features/sale/data/sale_read_back.h"

class SyncDatabase;

class PowerSyncSaleRepository final : public SaleRepository {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  PowerSyncSaleRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity);

  // Every operation that needs the till fails with StateError "This till is
  // not enrolled" without an identity.
  QCoro::Task<SaleRecord> recordSale(BasketPtr basket, std::optional<QString> heldSaleId, QList<SalePaidOut> paidOuts,
                                     QString shiftId, QString staffId, QList<Tender> tenders) override;
  // The payment method is not used: the payments say how the money goes back.
  QCoro::Task<ReturnRecord> recordReturn(QString approvedBy, QList<RefundLine> lines, PaymentMethod method,
                                         std::optional<SaleRecord> sale, std::optional<QList<PaymentRecord>> payments,
                                         QString reason, QString shiftId, QString staffId) override;
  QCoro::Task<void> park(BasketPtr basket, std::optional<QString> approvedBy, QList<CashLine> cashLines,
                         std::optional<QString> label, std::optional<QString> reason, std::optional<QString> reasonId,
                         QString shiftId, QString staffId) override;
  QCoro::Task<HeldSale> resume(QString heldSaleId, std::optional<QString> approvedBy, QString shiftId,
                               QString staffId) override;
  QCoro::Task<void> voidHeld(QString heldSaleId, QString staffId, QList<TillJournalEntry> items,
                             TillJournalEntry voidEntry) override;
  QCoro::Task<void> logTransactionVoid(TillJournalEntry voidEntry, QList<TillJournalEntry> items) override;
  // A `voidItem` entry alone has no journal kind: it fails and stores nothing.
  QCoro::Task<void> logJournal(TillJournalEntry entry) override;
  QCoro::Task<void> recordSafeDropLimit(TillJournalEntry entry) override;
  QCoro::Task<void> recordReceiptPrinted(TillJournalEntry entry,
                                         std::optional<QString> printKey = std::nullopt) override;
  QCoro::Task<void> markPrinted(QString printKey) override;

  QCoro::Task<QString> nextReceiptNumber() override;
  QCoro::Task<qint64> receiptPrints(QString printKey) override;
  // Kept lines that cannot be read are reported; the void comes back without lines.
  QCoro::Task<QList<VoidSaleRecord>> voidSalesSince(Instant since) override;

  QCoro::Task<MilliByLine> refundedMilli(QString saleId) override;
  QCoro::Task<RefundedSoFar> refundedPence(QString saleId) override;
  QCoro::Task<void> keepCardLegGiven(CardLegGiven leg) override;
  QCoro::Task<QList<CardLegGiven>> cardLegsGiven(QString saleId) override;

  [[nodiscard]] std::unique_ptr<SaleWatch> watchParked(SaleListener<QList<HeldSale>> onList,
                                                       SaleErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<SaleWatch> watchParkedCount(SaleListener<qint64> onCount,
                                                            SaleErrorListener onError = {}) override;

  // Read back through the readers below, one to one.
  QCoro::Task<std::optional<SaleRecord>> saleById(QString id) override;
  QCoro::Task<std::optional<SaleRecord>> saleByReceipt(std::optional<QString> receiptNumber,
                                                       std::optional<QString> receiptToken) override;
  QCoro::Task<QList<SaleRecord>> findSales(int limit, QString text) override;
  QCoro::Task<QList<SaleRecord>> lookUpSales(SaleLookup lookup, int limit) override;
  QCoro::Task<bool> hasCardPayment(QString providerRef) override;
  QCoro::Task<QList<HistoryReceipt>> recentReceipts(int count) override;
  QCoro::Task<QList<HistoryReceipt>> receiptsToday() override;
  QCoro::Task<std::optional<HistoryReceipt>> latestReceiptOnTill() override;
  QCoro::Task<QList<WastageSlipRecord>> wastageSlipsSince(Instant since) override;
  QCoro::Task<QList<CashSlipRecord>> cashSlipsSince(Instant since) override;
  // The shop's template, else the default design.
  QCoro::Task<ReceiptDesign> receiptDesign() override;
  QCoro::Task<ReceiptPrint> receiptPrint() override;
  QCoro::Task<int> receiptListCount() override;
  QCoro::Task<ButtonLook> buttonLook() override;
  QCoro::Task<QSet<QString>> exemptTaxRateIds() override;

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;
  // The shared journal writer: the `till_journal` row, a `shift_journal` row
  // for shift events, and the audit row, inside the caller's transaction.
  QCoro::Task<void> _journal(SqlContext& tx, TillJournalEntry entry) const;
  // The items, the void entry and the kept void sale of a whole-sale void.
  QCoro::Task<void> _storeVoid(SqlContext& tx, TillJournalEntry voidEntry, QList<TillJournalEntry> items) const;
  // The open `held_sales` row, or a SaleException when it was recalled or cancelled.
  static QCoro::Task<SqlRow> _openHeldRow(SqlContext& tx, QString heldSaleId);

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  // Held by pointer: the history reader keeps a reference to the sale reader.
  std::unique_ptr<SaleReadBack> _reads;
  std::unique_ptr<ReceiptHistoryReads> _history;
  std::unique_ptr<ReceiptSettingsRead> _settings;
};

// True for the journal events the shift's own tallies count (every event but
// sign-ins and -outs, approvals, age checks, receipt prints, safe-drop
// warnings and training).
[[nodiscard]] bool isShiftEvent(TillJournalEvent event);
// A held sale read from its `held_sales` row. Throws when `basket` is not a JSON object.
[[nodiscard]] HeldSale heldSaleOfRow(const SqlRow& row);

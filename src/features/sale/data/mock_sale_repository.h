// The sale store of the demo shop, kept in the in-memory demo store: sales,
// refunds, parked sales, voids and the till journal, numbered by counting
// what is kept. It takes no numbers from the till's counters, keeps no
// digests or receipt tokens and needs no enrolled till; an operation either
// fails before it changes anything or completes. The same refund limits hold
// as in the till database. Nothing survives a restart.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/sale/data/sale_repository.h"
#include "keelson/receipt/slip_numbering.h"

class MockStore;

class MockSaleRepository final : public SaleRepository {
 public:
  // The demo till is till 1 and numbers receipts "1-00001"; the training one
  // takes the enrolled till's number and practice numbers of shop "P0000".
  explicit MockSaleRepository(std::shared_ptr<MockStore> store, bool training = false, int tillNumber = 1);
  // Sales are held under the enrolled till's id that `tillId` reads (none
  // before the till is enrolled), so the Z finds them as this till's.
  MockSaleRepository(std::shared_ptr<MockStore> store, std::function<std::optional<QString>()> tillId);

  QCoro::Task<SaleRecord> recordSale(BasketPtr basket, std::optional<QString> heldSaleId, QList<SalePaidOut> paidOuts,
                                     QString shiftId, QString staffId, QList<Tender> tenders) override;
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
  // Neither of these makes watchers read again.
  QCoro::Task<void> logTransactionVoid(TillJournalEntry voidEntry, QList<TillJournalEntry> items) override;
  QCoro::Task<void> logJournal(TillJournalEntry entry) override;
  // Kept in the journal like any other entry.
  QCoro::Task<void> recordSafeDropLimit(TillJournalEntry entry) override;
  QCoro::Task<void> recordReceiptPrinted(TillJournalEntry entry,
                                         std::optional<QString> printKey = std::nullopt) override;
  QCoro::Task<void> markPrinted(QString printKey) override;

  QCoro::Task<QString> nextReceiptNumber() override;
  // The journal's receipt-printed entries of that sale id and the prints
  // counted under that key.
  QCoro::Task<qint64> receiptPrints(QString printKey) override;
  QCoro::Task<QList<VoidSaleRecord>> voidSalesSince(Instant since) override;

  QCoro::Task<MilliByLine> refundedMilli(QString saleId) override;
  QCoro::Task<RefundedSoFar> refundedPence(QString saleId) override;
  QCoro::Task<void> keepCardLegGiven(CardLegGiven leg) override;
  QCoro::Task<QList<CardLegGiven>> cardLegsGiven(QString saleId) override;

  [[nodiscard]] std::unique_ptr<SaleWatch> watchParked(SaleListener<QList<HeldSale>> onList,
                                                       SaleErrorListener onError = {}) override;
  [[nodiscard]] std::unique_ptr<SaleWatch> watchParkedCount(SaleListener<qint64> onCount,
                                                            SaleErrorListener onError = {}) override;

  QCoro::Task<std::optional<SaleRecord>> saleById(QString id) override;
  // Kept sales have no receipt token: only the number finds them.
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
  QCoro::Task<ReceiptDesign> receiptDesign() override;
  QCoro::Task<ReceiptPrint> receiptPrint() override;
  QCoro::Task<int> receiptListCount() override;
  QCoro::Task<ButtonLook> buttonLook() override;
  QCoro::Task<QSet<QString>> exemptTaxRateIds() override;

 private:
  [[nodiscard]] QString receiptNumberFor(qint64 sequence) const;
  // A kept sale as read back: its cashback-charge lines marked and its void flag set.
  [[nodiscard]] SaleRecord readBack(const SaleRecord& sale) const;
  // The kept refunds as history entries, each with its sale's receipt number when that sale is kept.
  [[nodiscard]] QList<HistoryReceipt> refundEntries() const;
  [[nodiscard]] QList<HistoryReceipt> salesAndRefunds() const;
  // Appends the items and the void entry to the journal and keeps the void sale.
  void storeVoid(const TillJournalEntry& voidEntry, const QList<TillJournalEntry>& items);
  // Takes the open held sale out of the store, or refuses with a SaleException.
  HeldSale takeHeld(const QString& heldSaleId);

  std::shared_ptr<MockStore> _store;
  int _tillNumber;
  std::function<std::optional<QString>()> _tillId;
  std::optional<SlipNumbering> _numbering;
  // One entry per print counted by key.
  QList<QString> _printKeys;
};

// A sale store for tests of the open sale: it passes every call on to a real
// store, and can hold chosen operations until the test releases them, or
// fail them, to show what the open sale does while a write is in flight or
// after it failed.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>

#include "features/sale/data/sale_repository.h"

// Passes sale store calls on to a wrapped store, with a gate in front of the operations that tests
// need to stop or break. A gated call first awaits gate(), which notes its name, suspends it while
// the name is in held, and throws if the name is in failing; the wrapped store is reached after
// that. Suspended calls wait in _waiting until release() resumes them. The names are plain strings
// that must match the ones passed to gate(), so a misspelt name holds or fails nothing.
class GatedSaleRepository final : public SaleRepository {
 public:
  explicit GatedSaleRepository(std::shared_ptr<SaleRepository> inner) : _inner(std::move(inner)) {}

  // Operations (by name, such as "recordSale") held until release, or failing.
  QSet<QString> held;
  // Looked at after the hold, not before it, so a test can hold a call, add its name here and then
  // release it to see a write fail late. A call that fails here never reaches the wrapped store.
  QSet<QString> failing;
  // Every gated call, in order.
  QStringList calls;

  // Lets the held calls of the operation go on, at once.
  void release(const QString& operation) {
    // The name goes out of held before anything is resumed, so a resumed caller that starts the
    // same operation again passes straight through instead of waiting for a second release.
    held.remove(operation);
    // Taking the whole list out first keeps the loop valid: a resumed call may start another held
    // operation, which appends to _waiting while this loop is still running.
    QList<QPair<QString, std::coroutine_handle<>>> waiting = std::exchange(_waiting, {});
    for (const auto& [name, handle] : waiting) {
      if (name == operation) {
        // The caller runs on inside this call until it next suspends or ends, so its effects can
        // already be visible when release() returns.
        handle.resume();
      } else {
        // A call held under another name goes back to waiting for its own release.
        _waiting.append({name, handle});
      }
    }
  }

  // The arguments are taken by value, so they live in the coroutine's frame and are still valid
  // when a held call goes on long after the caller's own variables have gone.
  QCoro::Task<SaleRecord> recordSale(BasketPtr basket, std::optional<QString> heldSaleId, QList<SalePaidOut> paidOuts,
                                     QString shiftId, QString staffId, QList<Tender> tenders) override {
    co_await gate(QStringLiteral("recordSale"));
    co_return co_await _inner->recordSale(basket, heldSaleId, paidOuts, shiftId, staffId, tenders);
  }

  QCoro::Task<ReturnRecord> recordReturn(QString approvedBy, QList<RefundLine> lines, PaymentMethod method,
                                         std::optional<SaleRecord> sale, std::optional<QList<PaymentRecord>> payments,
                                         QString reason, QString shiftId, QString staffId) override {
    co_await gate(QStringLiteral("recordReturn"));
    co_return co_await _inner->recordReturn(approvedBy, lines, method, sale, payments, reason, shiftId, staffId);
  }

  QCoro::Task<void> park(BasketPtr basket, std::optional<QString> approvedBy, QList<CashLine> cashLines,
                         std::optional<QString> label, std::optional<QString> reason, std::optional<QString> reasonId,
                         QString shiftId, QString staffId) override {
    co_await gate(QStringLiteral("park"));
    co_await _inner->park(basket, approvedBy, cashLines, label, reason, reasonId, shiftId, staffId);
  }

  // This is the store operation that brings back a parked sale. It has nothing to do with resuming
  // a held coroutine, which is what release() does.
  QCoro::Task<HeldSale> resume(QString heldSaleId, std::optional<QString> approvedBy, QString shiftId,
                               QString staffId) override {
    co_await gate(QStringLiteral("resume"));
    co_return co_await _inner->resume(heldSaleId, approvedBy, shiftId, staffId);
  }

  QCoro::Task<void> voidHeld(QString heldSaleId, QString staffId, QList<TillJournalEntry> items,
                             TillJournalEntry voidEntry) override {
    co_await gate(QStringLiteral("voidHeld"));
    co_await _inner->voidHeld(heldSaleId, staffId, items, voidEntry);
  }

  QCoro::Task<void> logTransactionVoid(TillJournalEntry voidEntry, QList<TillJournalEntry> items) override {
    co_await gate(QStringLiteral("logTransactionVoid"));
    co_await _inner->logTransactionVoid(voidEntry, items);
  }

  QCoro::Task<void> logJournal(TillJournalEntry entry) override {
    co_await gate(QStringLiteral("logJournal"));
    co_await _inner->logJournal(entry);
  }

  // Forwarded without a gate: putting this name in held or failing has no effect, and the call
  // does not appear in calls. The same goes for the other methods that simply return the wrapped
  // store's result.
  QCoro::Task<void> recordSafeDropLimit(TillJournalEntry entry) override { return _inner->recordSafeDropLimit(entry); }

  QCoro::Task<void> recordReceiptPrinted(TillJournalEntry entry,
                                         std::optional<QString> printKey = std::nullopt) override {
    return _inner->recordReceiptPrinted(entry, printKey);
  }

  QCoro::Task<void> markPrinted(QString printKey) override { return _inner->markPrinted(printKey); }

  QCoro::Task<QString> nextReceiptNumber() override { return _inner->nextReceiptNumber(); }

  QCoro::Task<qint64> receiptPrints(QString printKey) override { return _inner->receiptPrints(printKey); }

  QCoro::Task<QList<VoidSaleRecord>> voidSalesSince(Instant since) override { return _inner->voidSalesSince(since); }

  QCoro::Task<MilliByLine> refundedMilli(QString saleId) override { return _inner->refundedMilli(saleId); }

  QCoro::Task<RefundedSoFar> refundedPence(QString saleId) override { return _inner->refundedPence(saleId); }
  // Gated like the sale writes, so a test can stop or fail the keeping of a card leg, while
  // reading the legs back below is passed straight on.
  QCoro::Task<void> keepCardLegGiven(CardLegGiven leg) override {
    co_await gate(QStringLiteral("keepCardLegGiven"));
    co_await _inner->keepCardLegGiven(leg);
  }
  QCoro::Task<QList<CardLegGiven>> cardLegsGiven(QString saleId) override { return _inner->cardLegsGiven(saleId); }

  std::unique_ptr<SaleWatch> watchParked(SaleListener<QList<HeldSale>> onList,
                                         SaleErrorListener onError = {}) override {
    return _inner->watchParked(onList, onError);
  }

  std::unique_ptr<SaleWatch> watchParkedCount(SaleListener<qint64> onCount, SaleErrorListener onError = {}) override {
    return _inner->watchParkedCount(onCount, onError);
  }

  // A lookup that is gated too, unlike the other reads here, so a test can keep a caller waiting
  // for a sale or make the lookup fail.
  QCoro::Task<std::optional<SaleRecord>> saleById(QString id) override {
    co_await gate(QStringLiteral("saleById"));
    co_return co_await _inner->saleById(id);
  }

  QCoro::Task<std::optional<SaleRecord>> saleByReceipt(std::optional<QString> receiptNumber,
                                                       std::optional<QString> receiptToken) override {
    return _inner->saleByReceipt(receiptNumber, receiptToken);
  }

  QCoro::Task<QList<SaleRecord>> findSales(int limit, QString text) override { return _inner->findSales(limit, text); }

  QCoro::Task<QList<SaleRecord>> lookUpSales(SaleLookup lookup, int limit) override {
    return _inner->lookUpSales(lookup, limit);
  }

  QCoro::Task<bool> hasCardPayment(QString providerRef) override { return _inner->hasCardPayment(providerRef); }

  QCoro::Task<QList<HistoryReceipt>> recentReceipts(int count) override { return _inner->recentReceipts(count); }

  QCoro::Task<QList<HistoryReceipt>> receiptsToday() override { return _inner->receiptsToday(); }

  QCoro::Task<std::optional<HistoryReceipt>> latestReceiptOnTill() override { return _inner->latestReceiptOnTill(); }

  QCoro::Task<QList<WastageSlipRecord>> wastageSlipsSince(Instant since) override {
    return _inner->wastageSlipsSince(since);
  }

  QCoro::Task<QList<CashSlipRecord>> cashSlipsSince(Instant since) override { return _inner->cashSlipsSince(since); }

  QCoro::Task<ReceiptDesign> receiptDesign() override { return _inner->receiptDesign(); }

  QCoro::Task<ReceiptPrint> receiptPrint() override { return _inner->receiptPrint(); }

  QCoro::Task<int> receiptListCount() override { return _inner->receiptListCount(); }

  QCoro::Task<ButtonLook> buttonLook() override { return _inner->buttonLook(); }

  QCoro::Task<QSet<QString>> exemptTaxRateIds() override { return _inner->exemptTaxRateIds(); }

 private:
  // The awaiter behind gate(). It suspends when the operation is held at that moment and leaves
  // the coroutine's handle with the repository; otherwise the call continues without suspending.
  struct Hold {
    GatedSaleRepository* repository;
    QString operation;
    bool await_ready() const { return !repository->held.contains(operation); }
    // The name is stored beside the handle so that release() can pick out the calls of one
    // operation. Several calls of the same operation can wait together.
    void await_suspend(std::coroutine_handle<> handle) { repository->_waiting.append({operation, handle}); }
    void await_resume() const {}
  };

  QCoro::Task<> gate(QString operation) {
    // Noted before the hold, so calls shows an operation that has been started even while it is
    // still held, and also one that is about to fail.
    calls << operation;
    Hold hold{this, operation};
    co_await hold;
    // The exception leaves through the awaiting store method to its caller, as an error from a
    // real write would. For example, "park" in failing gives "cannot park".
    if (failing.contains(operation)) throw std::runtime_error(("cannot " + operation).toStdString());
  }

  // These handles do not own their coroutines. The task of a held call must therefore stay alive
  // until release(), or resuming the handle would touch a destroyed frame.
  QList<QPair<QString, std::coroutine_handle<>>> _waiting;

  std::shared_ptr<SaleRepository> _inner;
};

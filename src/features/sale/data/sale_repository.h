// The one store of what the till sells: completed sales with their lines and
// payments, refunds, parked sales, voids, the till journal and receipt
// prints. Every recording operation is written whole or not at all, with its
// numbers and its row in the till's hash-chained journal.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/button_look.h"
#include "features/sale/domain/cash_line.h"
#include "features/sale/domain/held_sale.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/card_leg_given.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/payment_record.h"
#include "keelson/receipt/receipt_design.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/refunded_so_far.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_lookup.h"
#include "keelson/receipt/sale_receipt.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/tender.h"
#include "keelson/receipt/till_journal_entry.h"
#include "keelson/receipt/void_sale_record.h"

// A live read of the sale store: it calls its listener with every new value
// until it is destroyed. The first value may arrive before the call that
// made the watch returns.
class SaleWatch : public QObject {
 public:
  using QObject::QObject;
};

template <typename T>
using SaleListener = std::function<void(const T&)>;
// Told of a failed read; the watch goes on and answers again at the next change.
using SaleErrorListener = std::function<void(const std::exception_ptr&)>;

class SaleRepository {
 public:
  virtual ~SaleRepository() = default;

  // --- Recording: each is one write transaction ---

  // Stores the paid basket as a sale with its receipt number, and the
  // paid-outs taken with it; links the held sale it was recalled from.
  virtual QCoro::Task<SaleRecord> recordSale(BasketPtr basket, std::optional<QString> heldSaleId,
                                             QList<SalePaidOut> paidOuts, QString shiftId, QString staffId,
                                             QList<Tender> tenders) = 0;
  // Stores a refund of `sale` (none for a refund without a receipt). Refuses
  // with a SaleException a voided sale or more than is left to refund. Card
  // legs kept given among `payments` (by payment id) become this refund's.
  virtual QCoro::Task<ReturnRecord> recordReturn(QString approvedBy, QList<RefundLine> lines, PaymentMethod method,
                                                 std::optional<SaleRecord> sale,
                                                 std::optional<QList<PaymentRecord>> payments, QString reason,
                                                 QString shiftId, QString staffId) = 0;
  // Parks the basket's live lines with the cash lines kept beside the sale;
  // a basket with no live line parks nothing.
  virtual QCoro::Task<void> park(BasketPtr basket, std::optional<QString> approvedBy, QList<CashLine> cashLines,
                                 std::optional<QString> label, std::optional<QString> reason,
                                 std::optional<QString> reasonId, QString shiftId, QString staffId) = 0;
  // Recalls an open held sale. The basket comes back under a new sale id, so
  // a sale recalled on two tills before either hears of the other still
  // becomes two different sales; the held sale's id is the link between them.
  virtual QCoro::Task<HeldSale> resume(QString heldSaleId, std::optional<QString> approvedBy, QString shiftId,
                                       QString staffId) = 0;
  // Cancels an open held sale and stores its void.
  virtual QCoro::Task<void> voidHeld(QString heldSaleId, QString staffId, QList<TillJournalEntry> items,
                                     TillJournalEntry voidEntry) = 0;
  // Stores the void of a whole open sale: its items, the void and the kept void sale.
  virtual QCoro::Task<void> logTransactionVoid(TillJournalEntry voidEntry, QList<TillJournalEntry> items) = 0;
  virtual QCoro::Task<void> logJournal(TillJournalEntry entry) = 0;
  // A safe-drop warning (`safeDropNear` or `safeDropOver`).
  virtual QCoro::Task<void> recordSafeDropLimit(TillJournalEntry entry) = 0;
  // Counts a print under `printKey` (the entry's sale id when none is given)
  // and stores the `receiptPrinted` entry.
  virtual QCoro::Task<void> recordReceiptPrinted(TillJournalEntry entry,
                                                 std::optional<QString> printKey = std::nullopt) = 0;
  // Counts a print with no journal entry.
  virtual QCoro::Task<void> markPrinted(QString printKey) = 0;

  // --- Numbers and prints ---

  // The receipt number the next sale will take, unless another sale is saved first.
  virtual QCoro::Task<QString> nextReceiptNumber() = 0;
  virtual QCoro::Task<qint64> receiptPrints(QString printKey) = 0;
  // This till's kept void sales at or after `since`, oldest first.
  virtual QCoro::Task<QList<VoidSaleRecord>> voidSalesSince(Instant since) = 0;

  // Keeps a card leg the card side approved, before anything else is done
  // with it; a leg whose reference is kept already stays as it was.
  virtual QCoro::Task<void> keepCardLegGiven(CardLegGiven leg) = 0;

  // --- What a refund may still take ---

  // Thousandths refunded so far by sale line id; lines never refunded are absent.
  virtual QCoro::Task<MilliByLine> refundedMilli(QString saleId) = 0;
  // Card legs kept given count as refunded to card.
  virtual QCoro::Task<RefundedSoFar> refundedPence(QString saleId) = 0;
  // The card legs of the sale kept given that no stored refund holds yet,
  // oldest first.
  virtual QCoro::Task<QList<CardLegGiven>> cardLegsGiven(QString saleId) = 0;

  // --- Parked sales of the whole shop ---

  // The open held sales, newest first, at most 100.
  [[nodiscard]] virtual std::unique_ptr<SaleWatch> watchParked(SaleListener<QList<HeldSale>> onList,
                                                               SaleErrorListener onError = {}) = 0;
  // How many held sales are open, however many the list shows.
  [[nodiscard]] virtual std::unique_ptr<SaleWatch> watchParkedCount(SaleListener<qint64> onCount,
                                                                    SaleErrorListener onError = {}) = 0;

  // --- Reading sales and refunds back ---

  virtual QCoro::Task<std::optional<SaleRecord>> saleById(QString id) = 0;
  // By receipt number when one is given, else by receipt token.
  virtual QCoro::Task<std::optional<SaleRecord>> saleByReceipt(std::optional<QString> receiptNumber,
                                                               std::optional<QString> receiptToken) = 0;
  // At most `limit` sales whose receipt number holds `text`, newest first.
  virtual QCoro::Task<QList<SaleRecord>> findSales(int limit, QString text) = 0;
  // At most `limit` sales in the lookup's window, nearest to its time first.
  virtual QCoro::Task<QList<SaleRecord>> lookUpSales(SaleLookup lookup, int limit) = 0;
  virtual QCoro::Task<bool> hasCardPayment(QString providerRef) = 0;

  // --- Receipt history and back-office slips ---

  virtual QCoro::Task<QList<HistoryReceipt>> recentReceipts(int count) = 0;
  virtual QCoro::Task<QList<HistoryReceipt>> receiptsToday() = 0;
  virtual QCoro::Task<std::optional<HistoryReceipt>> latestReceiptOnTill() = 0;
  virtual QCoro::Task<QList<WastageSlipRecord>> wastageSlipsSince(Instant since) = 0;
  virtual QCoro::Task<QList<CashSlipRecord>> cashSlipsSince(Instant since) = 0;

  // --- The shop's receipt settings (its details are the shop's own rows) ---

  virtual QCoro::Task<ReceiptDesign> receiptDesign() = 0;
  virtual QCoro::Task<ReceiptPrint> receiptPrint() = 0;
  virtual QCoro::Task<int> receiptListCount() = 0;
  virtual QCoro::Task<ButtonLook> buttonLook() = 0;
  virtual QCoro::Task<QSet<QString>> exemptTaxRateIds() = 0;
};

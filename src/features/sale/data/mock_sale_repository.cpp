/*
 * Keeps the demo till's sales, refunds, held sales, voids and journal as lists in a shared
 * MockStore. A write builds its record and appends it to the lists it concerns; those that
 * announce a change call the store's changed() last, so that watchers read the finished state.
 * readBack sets the voided mark and the cashback charge marks anew each time a stored sale is
 * read. Receipt numbers follow from the length of the sales list. A held sale is added by park and
 * leaves through takeHeld, which both resume and voidHeld use.
 */
#include "features/sale/data/mock_sale_repository.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/demo/mock_store.h"
#include "features/sale/domain/refund_rules.h"
#include "features/sale/domain/sale_exception.h"
#include "features/sale/domain/sale_record_builder.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/pos_template/key_tint.h"

namespace {

HeldSale heldSaleOf(const DemoHeldSale& kept) {
  return HeldSale{kept.id,         kept.tillId,    kept.staffId, kept.label,
                  kept.totalPence, kept.itemCount, kept.heldAt,  kept.basket};
}

std::int64_t milliOf(const SaleLineRecord& line) {
  // A line without thousandths counts its whole units: 3 becomes 3000. The cast comes before the
  // multiplication so that it is done in 64 bits.
  return line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
}

// Oldest first; entries of the same time keep their order.
template <typename T, typename At>
QList<T> since(const QList<T>& kept, Instant from, At at) {
  // An entry exactly at the start time is kept. The caller passes a function that reads the time,
  // since the record types name that member differently.
  QList<T> found;
  for (const T& item : kept)
    if (at(item) >= from) found << item;
  std::stable_sort(found.begin(), found.end(), [&](const T& a, const T& b) { return at(a) < at(b); });
  return found;
}

WastageSlipRecord wastageRecordOf(const DemoWastageSlip& slip) {
  return WastageSlipRecord{slip.id,    int(slip.number), slip.slipNumber, slip.occurredAt,
                           slip.lines, slip.staffId,     slip.approvedBy};
}

}  // namespace

MockSaleRepository::MockSaleRepository(std::shared_ptr<MockStore> store, bool training, int tillNumber)
    : _store(std::move(store)), _tillNumber(tillNumber) {
  // Without training the numbering stays empty, and receipt numbers come from the till number
  // instead.
  if (training) _numbering = TrainingNumbering(QStringLiteral("P0000"), QStringLiteral("till-1"), tillNumber);
}

MockSaleRepository::MockSaleRepository(std::shared_ptr<MockStore> store, std::function<std::optional<QString>()> tillId)
    : MockSaleRepository(std::move(store)) {
  // Kept as a function and called at each park, so a till id that changes later is picked up
  // without a new repository.
  _tillId = std::move(tillId);
}

QString MockSaleRepository::receiptNumberFor(qint64 sequence) const {
  return _numbering ? _numbering->receipt(sequence) : receiptNumber(_tillNumber, sequence);
}

SaleRecord MockSaleRepository::readBack(const SaleRecord& sale) const {
  // Works on a copy and recomputes both marks from the current departments and voided ids, so a
  // sale voided after it was stored shows as voided on its next read.
  QList<DepartmentTriple> departments;
  for (const Department& department : std::as_const(_store->departments))
    departments << DepartmentTriple{department.id, department.name, department.parentId};
  const QList<QString> charge = cashbackChargeIds(departments);
  SaleRecord marked = sale.markCashbackCharge(QSet<QString>(charge.begin(), charge.end()));
  marked.voided = _store->voidedSaleIds.contains(sale.id);
  return marked;
}

QList<HistoryReceipt> MockSaleRepository::refundEntries() const {
  QList<HistoryReceipt> entries;
  for (const ReturnRecord& refund : std::as_const(_store->returns)) {
    HistoryReceipt entry;
    entry.refund = refund;
    // The receipt number stays unset when the refund names no sale or names one the store does not
    // hold.
    if (refund.originalSaleId) {
      for (const SaleRecord& sale : std::as_const(_store->sales)) {
        if (sale.id != *refund.originalSaleId) continue;
        entry.originalReceipt = sale.receiptNumber;
        break;
      }
    }
    entries << entry;
  }
  return entries;
}

QList<HistoryReceipt> MockSaleRepository::salesAndRefunds() const {
  QList<SaleRecord> sales;
  for (const SaleRecord& sale : std::as_const(_store->sales)) sales << readBack(sale);
  return historyOf(sales, refundEntries());
}

QCoro::Task<SaleRecord> MockSaleRepository::recordSale(BasketPtr basket, std::optional<QString>,
                                                       QList<SalePaidOut> paidOuts, QString shiftId, QString staffId,
                                                       QList<Tender> tenders) {
  MockStore& store = *_store;
  // The first sale gets 1. nextReceiptNumber counts the same way, so the two must change together
  // or the number shown ahead will not be the one given.
  const qint64 sequence = store.sales.size() + 1;
  const Instant soldAt = tillNow();
  SaleRecord record = buildSaleRecord(*basket, _numbering, soldAt, sequence, shiftId, staffId, tenders, _tillNumber);

  if (!paidOuts.isEmpty()) {
    QList<PaidOutRecord> taken;
    for (const SalePaidOut& paidOut : paidOuts) taken << PaidOutRecord{paidOut.amountPence, paidOut.reason};
    // Done before the record is copied into the store, so that the kept sale and the returned one
    // both carry the paid outs.
    record = record.withPaidOuts(taken);
    // Money left the drawer since the shift's X count, so it no longer stands for the Z.
    store.xCounts.remove(shiftId);
    for (const SalePaidOut& paidOut : paidOuts) {
      DemoCashMovement movement;
      movement.shiftId = shiftId;
      movement.staffId = staffId;
      movement.type = CashMovementType::paidOut;
      movement.amountPence = paidOut.amountPence;
      movement.reasonId = paidOut.reasonId;
      movement.reason = paidOut.reason;
      movement.expenseCategoryId = paidOut.categoryId;
      movement.at = soldAt;
      store.cashMovements << movement;
    }
  }

  // The kept copy carries what its stock cost, for the shift's margins.
  QList<SaleLineRecord> costed;
  for (const SaleLineRecord& line : std::as_const(record.lines)) {
    if (!line.tracksStock) {
      costed << line;
      continue;
    }
    const auto product = store.products.constFind(line.productId);
    // A product the store does not know, or one without a cost, is costed at 0 rather than
    // refused.
    const std::int64_t cost = product == store.products.constEnd() ? 0 : product->shopCostPence.value_or(0);
    costed << line._copyWith(line.cashbackCharge, priceOf(cost, milliOf(line)));
  }
  // Only the kept copy has the costs added above; the caller gets the record without them.
  store.sales << record.withLines(costed);

  for (const SaleLineRecord& line : std::as_const(record.lines)) {
    if (!line.tracksStock) continue;
    const std::int64_t milli = milliOf(line);
    store.moveStock(line.productId, -wholeUnits(milli), -milli);
  }
  store.changed();
  co_return record;
}

QCoro::Task<ReturnRecord> MockSaleRepository::recordReturn(QString, QList<RefundLine> lines, PaymentMethod,
                                                           std::optional<SaleRecord> sale,
                                                           std::optional<QList<PaymentRecord>> payments, QString reason,
                                                           QString shiftId, QString staffId) {
  MockStore& store = *_store;
  // The check comes before anything is stored, so an exception from it leaves the store as it was.
  // A refund without its sale has no limits to check against.
  if (sale) {
    QList<ReturnRecord> before;
    for (const ReturnRecord& refund : std::as_const(store.returns))
      if (refund.originalSaleId == sale->id) before << refund;
    checkRefundLimits(*sale, store.voidedSaleIds.contains(sale->id), refundedMilliOf(before), lines);
  }
  const qint64 sequence = store.returns.size() + 1;
  const ReturnRecord record =
      buildReturnRecord(lines, _numbering, tillNow(), sale, payments, reason, sequence, shiftId, staffId, _tillNumber);
  store.returns << record;
  for (const PaymentRecord& payment : record.payments) {
    // The return now carries this payment, so its card leg must go: refundedPence adds up returns
    // and legs, and would count the money twice.
    store.cardLegsGiven.removeIf([&](const CardLegGiven& leg) { return leg.payment.id == payment.id; });
  }

  // A kit comes back to stock through its parts only.
  for (const ReturnItemRecord& item : record.items) {
    if (!item.line.tracksStock || item.line.isKit) continue;
    store.moveStock(item.line.productId, wholeUnits(item.line.milli()), item.line.milli());
  }
  store.changed();
  co_return record;
}

QCoro::Task<void> MockSaleRepository::park(BasketPtr basket, std::optional<QString> approvedBy,
                                           QList<CashLine> cashLines, std::optional<QString>,
                                           std::optional<QString> reason, std::optional<QString> reasonId,
                                           QString shiftId, QString staffId) {
  if (basket->liveLines().empty()) co_return;
  MockStore& store = *_store;
  const QString heldId = newId();
  const Instant at = tillNow();
  // A subtotal of 1000 less a discount of 150 is held as 850; the journal entry and the held sale
  // carry the same total.
  const std::int64_t total = basket->subtotalPence() - basket->discountPence();

  TillJournalEntry hold;
  hold.event = TillJournalEvent::hold;
  hold.shiftId = shiftId;
  hold.staffId = staffId;
  hold.occurredAt = at;
  hold.approvedBy = approvedBy;
  // Ties the basket's own id to the held id. A later recall names the same held id, so the two
  // entries can be matched.
  hold.saleId = basket->id;
  hold.heldSaleId = heldId;
  hold.amountPence = total;
  hold.reasonId = reasonId;
  hold.reason = reason;
  store.journal << hold;

  // Voided lines are dropped before writing, so a recalled basket does not bring them back.
  OrderedJson document = basket->withoutVoided()->toHeldJson();
  if (const std::optional<OrderedJson> cash = heldCashLines(cashLines)) document["cashLines"] = *cash;
  // Without an enrolled till the sale is held under the name the demo's shift records give their till.
  const QString tillId = (_tillId ? _tillId() : std::nullopt).value_or(QStringLiteral("till-1"));
  // Put at the front, so watchers see the latest held sale first.
  store.heldSales.prepend(
      DemoHeldSale{heldId, tillId, staffId, std::nullopt, total, basket->itemCount(), at, std::move(document)});
  store.changed();
}

HeldSale MockSaleRepository::takeHeld(const QString& heldSaleId) {
  QList<DemoHeldSale>& held = _store->heldSales;
  const auto found =
      std::find_if(held.begin(), held.end(), [&](const DemoHeldSale& sale) { return sale.id == heldSaleId; });
  // Each held sale can be taken once: a second recall or void of the same id ends here.
  if (found == held.end()) throw SaleException(QStringLiteral("This held sale was already recalled or cancelled."));
  // Copied before the erase, which makes the iterator invalid. The caller has to announce the
  // change, as this method does not.
  HeldSale taken = heldSaleOf(*found);
  held.erase(found);
  return taken;
}

QCoro::Task<HeldSale> MockSaleRepository::resume(QString heldSaleId, std::optional<QString> approvedBy, QString shiftId,
                                                 QString staffId) {
  HeldSale held = takeHeld(heldSaleId);
  // Each recall becomes a sale of its own; the held sale's id is the link.
  const QString saleId = newId();
  // The document still has the id the basket had when it was held; the recalled sale must carry
  // the new one, the same as in the journal entry below.
  held.basket["id"] = jsonText(saleId);

  TillJournalEntry recall;
  recall.event = TillJournalEvent::recall;
  recall.shiftId = shiftId;
  recall.staffId = staffId;
  recall.occurredAt = tillNow();
  recall.approvedBy = approvedBy;
  recall.saleId = saleId;
  recall.heldSaleId = heldSaleId;
  recall.amountPence = held.totalPence;
  _store->journal << recall;
  _store->changed();
  co_return held;
}

void MockSaleRepository::storeVoid(const TillJournalEntry& voidEntry, const QList<TillJournalEntry>& items) {
  MockStore& store = *_store;
  // The item entries go into the journal ahead of the void they belong to, and the void record's
  // lines are built from the same entries.
  store.journal << items;
  store.journal << voidEntry;
  VoidSaleRecord kept;
  kept.occurredAt = voidEntry.occurredAt;
  kept.staffId = voidEntry.staffId.value_or(QString());
  kept.approvedBy = voidEntry.approvedBy;
  // Thousandths become whole items by integer division: 3000 gives 3 and 2500 gives 2. A missing
  // quantity gives 0.
  kept.itemCount = voidEntry.quantityMilli.value_or(0) / 1000;
  kept.amountPence = voidEntry.amountPence.value_or(0);
  kept.reason = voidEntry.reason;
  kept.lines = VoidSaleLine::fromEntries(items);
  store.voidSales << kept;
}

QCoro::Task<void> MockSaleRepository::voidHeld(QString heldSaleId, QString, QList<TillJournalEntry> items,
                                               TillJournalEntry voidEntry) {
  // The held sale itself is not needed, only its removal; an id that is gone throws here, before
  // the void is stored.
  takeHeld(heldSaleId);
  storeVoid(voidEntry, items);
  _store->changed();
  co_return;
}

QCoro::Task<void> MockSaleRepository::logTransactionVoid(TillJournalEntry voidEntry, QList<TillJournalEntry> items) {
  storeVoid(voidEntry, items);
  co_return;
}

QCoro::Task<void> MockSaleRepository::logJournal(TillJournalEntry entry) {
  _store->journal << entry;
  co_return;
}

QCoro::Task<void> MockSaleRepository::recordSafeDropLimit(TillJournalEntry entry) {
  _store->journal << entry;
  co_return;
}

QCoro::Task<void> MockSaleRepository::recordReceiptPrinted(TillJournalEntry entry, std::optional<QString> printKey) {
  _store->journal << entry;
  // receiptPrints adds up these keys and the journal's print entries, so a key equal to the sale
  // id of a print entry would count one print twice.
  if (printKey) _printKeys << *printKey;
  co_return;
}

QCoro::Task<void> MockSaleRepository::markPrinted(QString printKey) {
  _printKeys << printKey;
  co_return;
}

// Only looks ahead: no number is reserved, so two calls with no sale between them give the same
// one.
QCoro::Task<QString> MockSaleRepository::nextReceiptNumber() { co_return receiptNumberFor(_store->sales.size() + 1); }

QCoro::Task<qint64> MockSaleRepository::receiptPrints(QString printKey) {
  qint64 prints = _printKeys.count(printKey);
  for (const TillJournalEntry& entry : std::as_const(_store->journal))
    if (entry.event == TillJournalEvent::receiptPrinted && entry.saleId == printKey) ++prints;
  co_return prints;
}

QCoro::Task<QList<VoidSaleRecord>> MockSaleRepository::voidSalesSince(Instant from) {
  co_return since(_store->voidSales, from, [](const VoidSaleRecord& v) { return v.occurredAt; });
}

QCoro::Task<MilliByLine> MockSaleRepository::refundedMilli(QString saleId) {
  QList<ReturnRecord> refunds;
  for (const ReturnRecord& refund : std::as_const(_store->returns))
    if (refund.originalSaleId == saleId) refunds << refund;
  co_return refundedMilliOf(refunds);
}

QCoro::Task<RefundedSoFar> MockSaleRepository::refundedPence(QString saleId) {
  RefundedSoFar so;
  for (const ReturnRecord& refund : std::as_const(_store->returns)) {
    if (refund.originalSaleId != saleId) continue;
    for (const PaymentRecord& payment : refund.payments) {
      if (payment.method == PaymentMethod::card) {
        so.cardPence += payment.amountPence;
        const QString reference = payment.card ? payment.card->providerRef.value_or(QString()) : QString();
        // A card payment without a reference is in the total but in no entry by reference, so the
        // entries can add up to less than cardPence.
        if (!reference.isEmpty()) so.cardByReference[reference] += payment.amountPence;
      }
      if (payment.method == PaymentMethod::voucher) so.voucherPence += payment.amountPence;
      if (payment.method == PaymentMethod::cash) so.cashPence += payment.amountPence;
    }
  }
  // Legs given but not yet part of a stored return count as refunded too: 500 in returns and a leg
  // of 300 make 800.
  for (const CardLegGiven& leg : std::as_const(_store->cardLegsGiven)) {
    if (leg.saleId != saleId) continue;
    so.cardPence += leg.payment.amountPence;
    const QString reference = leg.payment.card ? leg.payment.card->providerRef.value_or(QString()) : QString();
    if (!reference.isEmpty()) so.cardByReference[reference] += leg.payment.amountPence;
  }
  co_return so;
}

QCoro::Task<void> MockSaleRepository::keepCardLegGiven(CardLegGiven leg) {
  MockStore& store = *_store;
  // The reference identifies a leg, so keeping the same one again changes nothing and announces
  // nothing.
  for (const CardLegGiven& kept : std::as_const(store.cardLegsGiven))
    if (kept.reference == leg.reference) co_return;
  store.cardLegsGiven << leg;
  store.changed();
}

QCoro::Task<QList<CardLegGiven>> MockSaleRepository::cardLegsGiven(QString saleId) {
  QList<CardLegGiven> legs;
  for (const CardLegGiven& leg : std::as_const(_store->cardLegsGiven))
    if (leg.saleId == saleId) legs << leg;
  co_return legs;
}

std::unique_ptr<SaleWatch> MockSaleRepository::watchParked(SaleListener<QList<HeldSale>> onList, SaleErrorListener) {
  auto watch = std::make_unique<SaleWatch>();
  // The reader captures the store rather than this repository, and the store's watch becomes a
  // child of the returned one, so deleting that ends both.
  const std::shared_ptr<MockStore> store = _store;
  std::function<QList<HeldSale>()> read = [store] {
    QList<HeldSale> held;
    for (const DemoHeldSale& sale : std::as_const(store->heldSales)) held << heldSaleOf(sale);
    return held;
  };
  store->watch<QList<HeldSale>>(std::move(read), std::move(onList)).release()->setParent(watch.get());
  return watch;
}

std::unique_ptr<SaleWatch> MockSaleRepository::watchParkedCount(SaleListener<qint64> onCount, SaleErrorListener) {
  auto watch = std::make_unique<SaleWatch>();
  const std::shared_ptr<MockStore> store = _store;
  std::function<qint64()> read = [store] { return qint64(store->heldSales.size()); };
  store->watch<qint64>(std::move(read), std::move(onCount)).release()->setParent(watch.get());
  return watch;
}

QCoro::Task<std::optional<SaleRecord>> MockSaleRepository::saleById(QString id) {
  for (const SaleRecord& sale : std::as_const(_store->sales))
    if (sale.id == id) co_return readBack(sale);
  co_return std::nullopt;
}

QCoro::Task<std::optional<SaleRecord>> MockSaleRepository::saleByReceipt(std::optional<QString> number,
                                                                         std::optional<QString> token) {
  for (const SaleRecord& sale : std::as_const(_store->sales)) {
    // Either value is enough, and the earliest stored sale that matches is taken. With neither
    // given, no sale matches.
    if ((number && sale.receiptNumber == *number) || (token && sale.receiptToken == *token)) co_return readBack(sale);
  }
  co_return std::nullopt;
}

QCoro::Task<QList<SaleRecord>> MockSaleRepository::findSales(int limit, QString text) {
  QString squeezed;
  // Spaces are dropped, so "00 12" looks for "0012". An empty text is contained in each number and
  // so gives the last recorded sales up to the limit.
  for (const QChar c : text)
    if (!c.isSpace()) squeezed += c;
  QList<SaleRecord> found;
  const QList<SaleRecord>& sales = _store->sales;
  for (auto sale = sales.crbegin(); sale != sales.crend() && found.size() < limit; ++sale)
    if (sale->receiptNumber.contains(squeezed)) found << readBack(*sale);
  co_return found;
}

QCoro::Task<QList<SaleRecord>> MockSaleRepository::lookUpSales(SaleLookup lookup, int limit) {
  QList<SaleRecord> matched;
  for (const SaleRecord& sale : std::as_const(_store->sales)) {
    // The start is included and the end is not, so adjoining windows do not show a sale twice.
    const bool inWindow = sale.soldAt >= lookup.from && sale.soldAt < lookup.to;
    if (inWindow && (!lookup.amountPence || sale.totalPence == *lookup.amountPence)) matched << sale;
  }
  // Newest first, or the nearest to the searched time first; later sales
  // come first among equals.
  std::reverse(matched.begin(), matched.end());
  if (lookup.at) {
    const Instant at = *lookup.at;
    const auto distance = [at](const SaleRecord& sale) {
      // The smaller time is taken from the larger, so sales 10 minutes before and 10 minutes after
      // the searched time are equally near.
      return sale.soldAt < at ? at - sale.soldAt : sale.soldAt - at;
    };
    std::stable_sort(matched.begin(), matched.end(),
                     [&](const SaleRecord& a, const SaleRecord& b) { return distance(a) < distance(b); });
  } else {
    std::stable_sort(matched.begin(), matched.end(),
                     [](const SaleRecord& a, const SaleRecord& b) { return a.soldAt > b.soldAt; });
  }
  QList<SaleRecord> found;
  for (const SaleRecord& sale : std::as_const(matched)) {
    // The limit is applied after sorting, so it keeps the best matches, and readBack runs only for
    // those returned.
    if (found.size() >= limit) break;
    found << readBack(sale);
  }
  co_return found;
}

QCoro::Task<bool> MockSaleRepository::hasCardPayment(QString providerRef) {
  for (const SaleRecord& sale : std::as_const(_store->sales))
    for (const PaymentRecord& payment : sale.payments)
      if (payment.card && payment.card->providerRef == providerRef) co_return true;
  co_return false;
}

QCoro::Task<QList<HistoryReceipt>> MockSaleRepository::recentReceipts(int count) {
  QList<HistoryReceipt> history = salesAndRefunds();
  if (count > 0) {
    // The latest entries are taken from the end of the history: of 12 entries and a count of 10,
    // the first 2 are dropped. The reverse below then puts the last one first.
    if (history.size() > count) history = history.mid(history.size() - count);
  } else {
    const Instant from = tillNow() - std::chrono::seconds(86'400);
    history = since(history, from, [](const HistoryReceipt& entry) { return entry.at(); });
  }
  std::reverse(history.begin(), history.end());
  co_return history;
}

QCoro::Task<QList<HistoryReceipt>> MockSaleRepository::receiptsToday() {
  // Starts at the beginning of the shop's day and not 24 hours back, and stays oldest first, where
  // recentReceipts turns its list round.
  co_return since(salesAndRefunds(), shopDayStart(tillNow()), [](const HistoryReceipt& entry) { return entry.at(); });
}

QCoro::Task<std::optional<HistoryReceipt>> MockSaleRepository::latestReceiptOnTill() {
  QList<SaleRecord> sales;
  for (const SaleRecord& sale : std::as_const(_store->sales)) sales << readBack(sale);
  QList<HistoryReceipt> others;
  for (const CashSlipRecord& slip : std::as_const(_store->cashSlips)) {
    HistoryReceipt entry;
    entry.cashSlip = slip;
    others << entry;
  }
  for (const DemoWastageSlip& slip : std::as_const(_store->wastageSlips)) {
    HistoryReceipt entry;
    entry.wastage = wastageRecordOf(slip);
    others << entry;
  }
  // Cash and wastage slips join the history only here, so a slip can be the answer as well as a
  // sale or a refund.
  const QList<HistoryReceipt> history = historyOf(sales, refundEntries(), others);
  if (history.isEmpty()) co_return std::nullopt;
  co_return history.last();
}

QCoro::Task<QList<WastageSlipRecord>> MockSaleRepository::wastageSlipsSince(Instant from) {
  QList<WastageSlipRecord> slips;
  for (const DemoWastageSlip& slip : std::as_const(_store->wastageSlips)) slips << wastageRecordOf(slip);
  co_return since(slips, from, [](const WastageSlipRecord& slip) { return slip.at; });
}

QCoro::Task<QList<CashSlipRecord>> MockSaleRepository::cashSlipsSince(Instant from) {
  co_return since(_store->cashSlips, from, [](const CashSlipRecord& slip) { return slip.at; });
}

QCoro::Task<ReceiptDesign> MockSaleRepository::receiptDesign() { co_return ReceiptDesign{}; }

QCoro::Task<ReceiptPrint> MockSaleRepository::receiptPrint() { co_return ReceiptPrint(_store->receiptPrint); }

QCoro::Task<int> MockSaleRepository::receiptListCount() { co_return 10; }

QCoro::Task<ButtonLook> MockSaleRepository::buttonLook() { co_return ButtonLook::photo; }

// The id must stay the same as that of the exempt rate in MockCatalogueRepository::taxRates.
QCoro::Task<QSet<QString>> MockSaleRepository::exemptTaxRateIds() {
  // The demo catalogue's exempt rate.
  co_return QSet<QString>{QStringLiteral("tax-exempt")};
}

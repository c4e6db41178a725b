// What every sale store promises, run against the till database's store and
// the demo shop's in-memory one alike: a sale reads back by id and by receipt
// number; refunds add up per line and per payment method and never take more
// than was sold, across refunds or within one; a voided sale cannot be
// refunded; parked sales are listed, counted, recalled once under a new sale
// id and can be voided; the journal keeps what it is given; receipt prints
// are counted by key; the receipt history reaches back a day or to the
// shop's midnight; a look-up finds sales in its window, nearest its time.
// Numbers and times are each store's own, so they are only compared with
// what the same store said before.
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/data/sale_db_fixture.h"
#include "features/sale/domain/sale_exception.h"
#include "keelson/format/shop_time.h"
#include "support/store_contract.h"

namespace {

// One sale store and the few things a test does to it from outside.
class StoreUnderTest {
 public:
  // Tests hold a store through a pointer to this base, so the destructor must be virtual for the
  // database or the memory behind it to be released.
  virtual ~StoreUnderTest() = default;
  // The repository belongs to the store; a test that keeps the reference must keep the store as
  // long.
  virtual SaleRepository& sales() = 0;
  virtual FakeClock& clock() = 0;
  // The back office voids a completed sale.
  virtual void voidSale(const QString& saleId) = 0;
  // The journal's events in the order they were kept.
  [[nodiscard]] virtual QStringList journalEvents() const = 0;
};

// Passes everything on to one SaleShop. A void is written straight to sale_voids as a row and not
// through the repository, and journal events come back as the text stored in the event column.
class DatabaseStore final : public StoreUnderTest {
 public:
  SaleRepository& sales() override { return _shop.sales; }
  FakeClock& clock() override { return _shop.clock; }
  void voidSale(const QString& saleId) override {
    _shop.till.keep("sale_voids", "void-" + saleId, {{"sale_id", saleId}, {"till_id", "till-1"}});
  }
  [[nodiscard]] QStringList journalEvents() const override {
    QStringList events;
    for (const QJsonObject& row : _shop.journal()) events << row.value("event").toString();
    return events;
  }

 private:
  SaleShop _shop;
};

// Works on a MockStore shared with its repository, so an id added to the voided ones is seen by
// the next repository call. The journal holds event values here, not text, and toText turns them
// into the words the database rows hold, which lets one expected list serve both stores.
class MemoryStore final : public StoreUnderTest {
 public:
  SaleRepository& sales() override { return _sales; }
  FakeClock& clock() override { return _clock; }
  void voidSale(const QString& saleId) override { _store->voidedSaleIds.insert(saleId); }
  [[nodiscard]] QStringList journalEvents() const override {
    QStringList events;
    for (const TillJournalEntry& entry : std::as_const(_store->journal)) events << toText(entry.event);
    return events;
  }

 private:
  // Declared first, so it is in place before the store and the repository are built and goes after
  // them. _store must likewise stay above _sales, which is built from it.
  FakeClock _clock;
  std::shared_ptr<MockStore> _store = std::make_shared<MockStore>();
  MockSaleRepository _sales{_store};
};

// Each call makes a new store. Whatever is not the database kind gets the one in memory.
std::unique_ptr<StoreUnderTest> storeOf(const QString& kind) {
  if (isDatabase(kind)) return std::make_unique<DatabaseStore>();
  return std::make_unique<MemoryStore>();
}

// Three teas at 250 and 1.2 kg of cheese at 1000 a kilo: 1950.
BasketPtr teaAndCheese(const QString& id = QStringLiteral("sale-1")) {
  // The basket's id becomes the id of the sale, as the look-up test relies on, so a test that
  // sells twice has to pass a second id.
  return basketOf({countedLine("l1", saleProduct("tea", 250), 3), weighedLine("l2", saleProduct("cheese", 1000), 1200)},
                  id);
}

SaleRecord sell(SaleRepository& sales, const BasketPtr& basket, const QList<Tender>& tenders) {
  return awaitTask(sales.recordSale(basket, std::nullopt, {}, "shift-1", "staff-1", tenders));
}

ReturnRecord refund(SaleRepository& sales, const SaleRecord& sale, const QList<RefundLine>& lines,
                    const std::optional<QList<PaymentRecord>>& payments = std::nullopt) {
  // When no payments are given the whole refund goes out in the method named here, cash: a refund
  // of 1000 then adds 1000 to the cash refunded.
  return awaitTask(
      sales.recordReturn("boss", lines, PaymentMethod::cash, sale, payments, "Faulty", "shift-1", "staff-1"));
}

// Gives the message of a refused refund, or empty text when it went through; such a refund is then
// really stored and shows in the totals checked after it. Another kind of exception is not caught
// here and fails the test.
QString refusal(SaleRepository& sales, const SaleRecord& sale, const QList<RefundLine>& lines) {
  try {
    refund(sales, sale, lines);
  } catch (const SaleException& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

QString recallRefusal(SaleRepository& sales, const QString& heldId) {
  try {
    awaitTask(sales.resume(heldId, std::nullopt, "shift-1", "staff-2"));
  } catch (const SaleException& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

TillJournalEntry entryOf(TillJournalEvent event, Instant at) {
  TillJournalEntry entry;
  entry.event = event;
  entry.shiftId = QStringLiteral("shift-1");
  entry.staffId = QStringLiteral("staff-1");
  entry.occurredAt = at;
  return entry;
}

}  // namespace

class TestSaleRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  // Fills the kind column, so that the test below runs once against each kind of store.
  void saleReadsBackByIdAndReceipt_data() { addStoreKinds(); }
  void saleReadsBackByIdAndReceipt() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const BasketPtr basket = teaAndCheese();
    const QList<Tender> tenders{Tender::cash(500, 500), Tender::byCard(1450, CardDetails{"dojo", "ref-9"})};

    // Asked for before the sale, the number must be the one the sale then gets, and afterwards the
    // next one offered must differ.
    const QString preview = awaitTask(sales.nextReceiptNumber());
    const SaleRecord sale = sell(sales, basket, tenders);
    QCOMPARE(sale.receiptNumber, preview);
    QCOMPARE(sale.totalPence, 1950);
    QVERIFY(awaitTask(sales.nextReceiptNumber()) != preview);

    const std::optional<SaleRecord> byId = awaitTask(sales.saleById(sale.id));
    QVERIFY(byId);
    QCOMPARE(byId->receiptNumber, sale.receiptNumber);
    QCOMPARE(byId->totalPence, 1950);
    QCOMPARE(byId->soldAt, sale.soldAt);
    // Lines come back in the order they were sold, even within one millisecond.
    QCOMPARE(byId->lines.size(), 2);
    for (int i = 0; i < sale.lines.size(); ++i) {
      const SaleLineRecord& line = sale.lines.at(i);
      const SaleLineRecord& read = byId->lines.at(i);
      QCOMPARE(read.id, line.id);
      QCOMPARE(read.productId, line.productId);
      QCOMPARE(read.quantity, line.quantity);
      QCOMPARE(read.quantityMilli, line.quantityMilli);
      QCOMPARE(read.totalPence, line.totalPence);
    }
    QCOMPARE(byId->payments.size(), 2);
    QVERIFY(!byId->voided);

    const std::optional<SaleRecord> byReceipt = awaitTask(sales.saleByReceipt(sale.receiptNumber, std::nullopt));
    QVERIFY(byReceipt);
    QCOMPARE(byReceipt->id, sale.id);
    QVERIFY(!awaitTask(sales.saleByReceipt(QStringLiteral("no-such-receipt"), std::nullopt)));
    QVERIFY(!awaitTask(sales.saleById(QStringLiteral("no-such-sale"))));

    // A number typed with spaces still finds the sale.
    const QString spaced = " " + sale.receiptNumber.left(2) + " " + sale.receiptNumber.mid(2) + " ";
    // A number such as 1-00001 is typed here as " 1- 00001 ", with a space at both ends and one
    // after the second character.
    const QList<SaleRecord> found = awaitTask(sales.findSales(10, spaced));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).id, sale.id);

    QVERIFY(awaitTask(sales.hasCardPayment(QStringLiteral("ref-9"))));
    QVERIFY(!awaitTask(sales.hasCardPayment(QStringLiteral("ref-0"))));
  }

  void refundsAddUpPerLineAndMethod_data() { addStoreKinds(); }
  void refundsAddUpPerLineAndMethod() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    const SaleLineRecord& tea = sale.lines.at(0);
    const SaleLineRecord& cheese = sale.lines.at(1);

    const PaymentRecord card{"pay-1", PaymentMethod::card, 500, std::nullopt, std::nullopt, CardDetails{"dojo"}, 0};
    // Two teas, 500 in all, go back to the card; the second refund gives no payments, so its tea
    // at 250 and 0.75 kilo of cheese at 750 go out as 1000 in cash.
    const ReturnRecord first = refund(sales, sale, {RefundLine::fromSale(sale, tea, 2000)}, QList<PaymentRecord>{card});
    const ReturnRecord second =
        refund(sales, sale, {RefundLine::fromSale(sale, tea, 1000), RefundLine::fromSale(sale, cheese, 750)});
    QCOMPARE(first.returnSeq + 1, second.returnSeq);
    QCOMPARE(second.originalSaleId, sale.id);
    QCOMPARE(second.totalPence, 1000);

    // Tea adds up over both refunds, 2000 and 1000 thousandths, and cheese appears with its weight
    // in the same unit.
    QCOMPARE(awaitTask(sales.refundedMilli(sale.id)), (MilliByLine{{tea.id, 3000}, {cheese.id, 750}}));
    // The card payment carried no reference, so it counts in the card total of 500 without an
    // entry per card.
    QCOMPARE(awaitTask(sales.refundedPence(sale.id)), (RefundedSoFar{500, 0, 1000}));
    // A sale the store does not know gives empty totals, not an error.
    QCOMPARE(awaitTask(sales.refundedMilli(QStringLiteral("other-sale"))), MilliByLine{});
    QCOMPARE(awaitTask(sales.refundedPence(QStringLiteral("other-sale"))), RefundedSoFar{});
  }

  // A card refund is counted against the card payment it went back to, so
  // the next refund knows what each card has left.
  void cardRefundsAddUpPerCardPayment_data() { addStoreKinds(); }
  void cardRefundsAddUpPerCardPayment() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    const SaleLineRecord& tea = sale.lines.at(0);
    const auto toCard = [](const char* id, std::int64_t pence, std::optional<QString> reference) {
      return PaymentRecord{.id = QString::fromLatin1(id),
                           .method = PaymentMethod::card,
                           .amountPence = pence,
                           .card = CardDetails{.provider = QStringLiteral("dojo"), .providerRef = reference}};
    };
    refund(sales, sale, {RefundLine::fromSale(sale, tea, 1000)}, QList<PaymentRecord>{toCard("r1", 250, "P1")});
    refund(sales, sale, {RefundLine::fromSale(sale, tea, 1000)},
           QList<PaymentRecord>{toCard("r2", 100, "P2"), toCard("r3", 150, "P1")});
    refund(sales, sale, {RefundLine::fromSale(sale, tea, 1000)}, QList<PaymentRecord>{toCard("r4", 250, {})});

    // P1 got 250 and 150, so 400, and P2 got 100. The last 250 named no card payment: it counts in
    // the total of 750 but appears under neither reference, so the map adds up to 500.
    const RefundedSoFar so = awaitTask(sales.refundedPence(sale.id));
    QCOMPARE(so.cardPence, 750);
    QCOMPARE(so.cardByReference,
             (QMap<QString, std::int64_t>{{QStringLiteral("P1"), 400}, {QStringLiteral("P2"), 100}}));
  }

  // A card leg kept given counts as refunded to card from the moment it is
  // kept, is kept once however often it is offered, and leaves the list of
  // legs still to store when a refund takes it among its payments.
  void aCardLegGivenCountsUntilARefundTakesIt_data() { addStoreKinds(); }
  void aCardLegGivenCountsUntilARefundTakesIt() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    CardDetails card{"dojo"};
    card.providerRef = QStringLiteral("P1");
    card.last4 = QStringLiteral("1111");
    const CardLegGiven leg{
        .reference = QStringLiteral("leg-ref-1"),
        .saleId = sale.id,
        .refundOf = QStringLiteral("sale-pay-1"),
        .payment = PaymentRecord{
            .id = QStringLiteral("leg-pay-1"), .method = PaymentMethod::card, .amountPence = 500, .card = card}};
    awaitTask(sales.keepCardLegGiven(leg));
    // The same leg offered again with another payment id. Its reference is unchanged, so the store
    // must take it as already kept; the list below holds the first one alone.
    CardLegGiven again = leg;
    again.payment.id = QStringLiteral("leg-pay-2");
    awaitTask(sales.keepCardLegGiven(again));

    QCOMPARE(awaitTask(sales.cardLegsGiven(sale.id)), QList<CardLegGiven>{leg});
    QCOMPARE(awaitTask(sales.cardLegsGiven(QStringLiteral("other-sale"))), QList<CardLegGiven>{});
    // No refund is stored yet, but the leg has been given, so it already reduces what is left to
    // give back.
    QCOMPARE(awaitTask(sales.refundedPence(sale.id)),
             (RefundedSoFar{.cardPence = 500, .cardByReference = {{QStringLiteral("P1"), 500}}}));

    // Three teas cost 750: the 500 of the leg and 250 in cash.
    const PaymentRecord cash{.id = QStringLiteral("cash-1"), .method = PaymentMethod::cash, .amountPence = 250};
    const ReturnRecord record = refund(sales, sale, {RefundLine::fromSale(sale, sale.lines.at(0), 3000)},
                                       QList<PaymentRecord>{leg.payment, cash});
    QCOMPARE(record.payments.first(), leg.payment);
    // The leg has moved from the list into the refund's payments. It must be counted in one place
    // at a time: the card total stays 500 and does not become 1000.
    QVERIFY(awaitTask(sales.cardLegsGiven(sale.id)).isEmpty());
    QCOMPARE(awaitTask(sales.refundedPence(sale.id)),
             (RefundedSoFar{.cardPence = 500, .cashPence = 250, .cardByReference = {{QStringLiteral("P1"), 500}}}));
  }

  void noMoreIsRefundedThanWasSold_data() { addStoreKinds(); }
  void noMoreIsRefundedThanWasSold() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    const SaleLineRecord& tea = sale.lines.at(0);
    // The refusal is compared word for word, so both stores must use the same text.
    const QString tooMuch = "Item tea: more than is left to refund on this receipt.";

    // Two lines of one refund that take 2 + 2 of the 3 sold.
    QCOMPARE(refusal(sales, sale, {RefundLine::fromSale(sale, tea, 2000), RefundLine::fromSale(sale, tea, 2000)}),
             tooMuch);
    // Each line alone would fit in the 3000 sold, so the check has to add up the lines of one
    // refund. The refusal takes the whole refund: nothing of the first line may stay behind.
    QCOMPARE(awaitTask(sales.refundedMilli(sale.id)), MilliByLine{});

    const ReturnRecord first = refund(sales, sale, {RefundLine::fromSale(sale, tea, 2000)});
    // 1000 is left after the first refund, so another 2000 is too much though it is less than was
    // sold.
    QCOMPARE(refusal(sales, sale, {RefundLine::fromSale(sale, tea, 2000)}), tooMuch);
    QCOMPARE(awaitTask(sales.refundedMilli(sale.id)), (MilliByLine{{tea.id, 2000}}));

    // The refused refunds took no number.
    const ReturnRecord last = refund(sales, sale, {RefundLine::fromSale(sale, tea, 1000)});
    QCOMPARE(last.returnSeq, first.returnSeq + 1);
    QCOMPARE(refusal(sales, sale, {RefundLine::fromSale(sale, tea, 1000)}), tooMuch);
    QCOMPARE(awaitTask(sales.refundedMilli(sale.id)), (MilliByLine{{tea.id, 3000}}));
  }

  void voidedSaleIsNotRefunded_data() { addStoreKinds(); }
  void voidedSaleIsNotRefunded() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    // The sale record in hand was made before the void and does not know of it, so the refusal has
    // to come from what the store holds, not from the record passed in.
    store->voidSale(sale.id);

    QVERIFY(awaitTask(sales.saleById(sale.id))->voided);
    QCOMPARE(refusal(sales, sale, {RefundLine::fromSale(sale, sale.lines.at(0), 1000)}),
             "This sale was voided, so there is nothing to refund.");
    QCOMPARE(awaitTask(sales.refundedMilli(sale.id)), MilliByLine{});
    QCOMPARE(awaitTask(sales.refundedPence(sale.id)), RefundedSoFar{});
  }

  void parkedSalesAreRecalledOnce_data() { addStoreKinds(); }
  void parkedSalesAreRecalledOnce() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const Instant start = store->clock().pcNow();

    // Empty until a watcher reports, which keeps "not yet told" apart from a count of 0.
    std::optional<QList<HeldSale>> list;
    std::optional<qint64> count;
    // The watches are declared after the variables their callbacks write to, so they are gone
    // first when the test ends.
    const auto listWatch = sales.watchParked([&list](const QList<HeldSale>& held) { list = held; });
    const auto countWatch = sales.watchParkedCount([&count](const qint64& n) { count = n; });
    // Reports may come a little after the change, so the macro keeps the event loop running until
    // the value fits or the time is up.
    QTRY_COMPARE(count, 0);

    // What is left is 2 teas at 250 and a jam at 300: 800 in all and 3 pieces, on two lines.
    const BasketPtr basket =
        basketOf({countedLine("l1", saleProduct("tea", 250), 2), countedLine("l2", saleProduct("jam", 300), 1),
                  countedLine("l3", saleProduct("gone", 400), 1)})
            ->voidLine("l3");
    // A basket whose lines are all voided parks nothing.
    awaitTask(sales.park(basket->voidLine("l1")->voidLine("l2"), std::nullopt, {}, std::nullopt, std::nullopt,
                         std::nullopt, "shift-1", "staff-1"));
    // voidLine gives back a new basket, so the voids in the call above did not touch this one and
    // it still has its tea and jam.
    awaitTask(sales.park(basket, QStringLiteral("boss"), {}, std::nullopt, QStringLiteral("Fetching money"),
                         QStringLiteral("hr-money"), "shift-1", "staff-1"));
    // One and not two, which shows that the emptied basket was not kept.
    QTRY_COMPARE(count, 1);
    QTRY_COMPARE(list->size(), 1);
    const HeldSale parked = list->front();
    QCOMPARE(parked.totalPence, 800);
    QCOMPARE(parked.itemCount, 3);
    QCOMPARE(parked.staffId, "staff-1");
    // The voided third line is not parked with the others. size() of the JSON array gives a
    // size_t, and QCOMPARE wants both sides of one type.
    QCOMPARE(parked.basket["lines"].size(), size_t(2));

    // The minute gives the two parked sales different times, which the order of the list below
    // depends on.
    store->clock().advance(std::chrono::minutes(1));
    awaitTask(sales.park(basketOf({countedLine("m1", saleProduct("milk", 135), 1)}, "sale-2"), std::nullopt, {},
                         std::nullopt, std::nullopt, std::nullopt, "shift-1", "staff-1"));
    QTRY_COMPARE(count, 2);
    QTRY_COMPARE(list->size(), 2);
    QCOMPARE(list->front().totalPence, 135);  // newest first
    const QString newerId = list->front().id;

    const HeldSale recalled = awaitTask(sales.resume(parked.id, std::nullopt, "shift-1", "staff-2"));
    QCOMPARE(recalled.id, parked.id);
    QCOMPARE(recalled.totalPence, 800);
    // The recall is a sale of its own, linked by the held sale's id.
    const QString newSaleId = QString::fromStdString(recalled.basket["id"].get<std::string>());
    QVERIFY(!newSaleId.isEmpty() && newSaleId != "sale-1");
    QTRY_COMPARE(count, 1);

    const QString gone = "This held sale was already recalled or cancelled.";
    QCOMPARE(recallRefusal(sales, parked.id), gone);
    // Once recalled, a sale can no longer be cancelled either. The empty entry passed here must
    // leave no trace in the journal checked at the end.
    QVERIFY_THROWS_EXCEPTION(SaleException, awaitTask(sales.voidHeld(parked.id, "staff-2", {}, TillJournalEntry{})));

    TillJournalEntry voidEntry = entryOf(TillJournalEvent::transactionVoid, store->clock().pcNow());
    voidEntry.heldSaleId = newerId;
    voidEntry.amountPence = 135;
    voidEntry.quantityMilli = 1000;
    // This entry sets no quantity, yet the void's line is expected with 1000, which is one piece.
    TillJournalEntry item = entryOf(TillJournalEvent::voidItem, store->clock().pcNow());
    item.name = QStringLiteral("Item milk");
    item.amountPence = 135;
    awaitTask(sales.voidHeld(newerId, "staff-3", {item}, voidEntry));
    QTRY_COMPARE(count, 0);
    QTRY_COMPARE(list->size(), 0);
    QCOMPARE(recallRefusal(sales, newerId), gone);

    const QList<VoidSaleRecord> voids = awaitTask(sales.voidSalesSince(start));
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids.at(0).itemCount, 1);
    QCOMPARE(voids.at(0).amountPence, 135);
    QCOMPARE(voids.at(0).lines, (QList<VoidSaleLine>{{"Item milk", 1000, 135}}));

    // Neither the emptied basket nor the refused calls left an event, and the voided item comes
    // before the void it belongs to.
    QCOMPARE(store->journalEvents(), (QStringList{"hold", "hold", "recall", "void_item", "transaction_void"}));
  }

  void journalKeepsWhatItIsGiven_data() { addStoreKinds(); }
  void journalKeepsWhatItIsGiven() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const Instant start = store->clock().pcNow();

    awaitTask(sales.logJournal(entryOf(TillJournalEvent::drawerOpened, start)));
    awaitTask(sales.recordSafeDropLimit(entryOf(TillJournalEvent::safeDropNear, start)));
    TillJournalEntry voidEntry = entryOf(TillJournalEvent::transactionVoid, start);
    voidEntry.saleId = QStringLiteral("open-sale");
    voidEntry.amountPence = 700;
    voidEntry.quantityMilli = 2000;
    voidEntry.approvedBy = QStringLiteral("boss");
    voidEntry.reason = QStringLiteral("Keyed by mistake");
    TillJournalEntry first = entryOf(TillJournalEvent::voidItem, start);
    first.name = QStringLiteral("Tea");
    first.quantityMilli = 1000;
    first.amountPence = 250;
    TillJournalEntry second = entryOf(TillJournalEvent::voidItem, start);
    second.name = QStringLiteral("Jam");
    second.amountPence = 450;
    // The whole void is passed first and its items second, but the journal keeps the items first.
    awaitTask(sales.logTransactionVoid(voidEntry, {first, second}));

    QCOMPARE(store->journalEvents(),
             (QStringList{"drawer_opened", "safe_drop_near", "void_item", "void_item", "transaction_void"}));
    // The entries carry start itself as their time, so the bound includes the instant it names.
    const QList<VoidSaleRecord> voids = awaitTask(sales.voidSalesSince(start));
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids.at(0).staffId, "staff-1");
    QCOMPARE(voids.at(0).approvedBy, "boss");
    QCOMPARE(voids.at(0).itemCount, 2);
    QCOMPARE(voids.at(0).amountPence, 700);
    QCOMPARE(voids.at(0).reason, "Keyed by mistake");
    QCOMPARE(voids.at(0).lines, (QList<VoidSaleLine>{{"Tea", 1000, 250}, {"Jam", 1000, 450}}));
    // Only voids at or after the instant.
    QCOMPARE(awaitTask(sales.voidSalesSince(start + std::chrono::seconds(1))).size(), 0);
  }

  void receiptPrintsAreCountedByKey_data() { addStoreKinds(); }
  void receiptPrintsAreCountedByKey() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord sale = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));

    TillJournalEntry printed = entryOf(TillJournalEvent::receiptPrinted, store->clock().pcNow());
    printed.saleId = sale.id;
    awaitTask(sales.recordReceiptPrinted(printed));
    QCOMPARE(awaitTask(sales.receiptPrints(sale.id)), 1);
    // A second way to count a print: it is given the key alone and adds to the same count as the
    // journal entry.
    awaitTask(sales.markPrinted(sale.id));
    QCOMPARE(awaitTask(sales.receiptPrints(sale.id)), 2);

    // This test makes no refund with this id; prints are counted for the key as given.
    awaitTask(sales.markPrinted(QStringLiteral("refund-7")));
    QCOMPARE(awaitTask(sales.receiptPrints(QStringLiteral("refund-7"))), 1);
    QCOMPARE(awaitTask(sales.receiptPrints(QStringLiteral("never-printed"))), 0);
    // Checks that the event is there and not how often, so a store is free to write one for
    // markPrinted or not.
    QVERIFY(store->journalEvents().contains("receipt_printed"));
  }

  void recentReceiptsReachBackADay_data() { addStoreKinds(); }
  void recentReceiptsReachBackADay() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord old = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    store->clock().advance(std::chrono::hours(25));
    const SaleRecord recent = sell(sales, teaAndCheese("sale-2"), paidInCash(teaAndCheese()));
    store->clock().advance(std::chrono::minutes(1));
    // The refund is dated now, so it belongs to the last day although its sale does not.
    const ReturnRecord refunded = refund(sales, old, {RefundLine::fromSale(old, old.lines.at(0), 1000)});

    // With no count, the last 24 hours, newest first; a refund names its sale's receipt.
    const QList<HistoryReceipt> day = awaitTask(sales.recentReceipts(0));
    QCOMPARE(day.size(), 2);
    QCOMPARE(day.at(0).refund->id, refunded.id);
    QCOMPARE(day.at(0).originalReceipt, old.receiptNumber);
    QCOMPARE(day.at(1).sale->id, recent.id);

    // With a count, that many of the newest, however old.
    const QList<HistoryReceipt> all = awaitTask(sales.recentReceipts(5));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(2).sale->id, old.id);
    QCOMPARE(awaitTask(sales.recentReceipts(1)).size(), 1);

    const std::optional<HistoryReceipt> latest = awaitTask(sales.latestReceiptOnTill());
    QVERIFY(latest && latest->refund);
    QCOMPARE(latest->refund->id, refunded.id);
  }

  void receiptsTodayStartAtTheShopsMidnight_data() { addStoreKinds(); }
  void receiptsTodayStartAtTheShopsMidnight() {
    QFETCH(QString, kind);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord yesterday = sell(sales, teaAndCheese(), paidInCash(teaAndCheese()));
    // Moves the clock to half an hour past the shop's midnight. From a sale at 15:00 that is 9 and
    // a half hours, so the sale is less than a day old and must still be left out.
    store->clock().advance(shopDayEnd(yesterday.soldAt) - yesterday.soldAt + std::chrono::minutes(30));
    const SaleRecord today = sell(sales, teaAndCheese("sale-2"), paidInCash(teaAndCheese()));
    store->clock().advance(std::chrono::minutes(1));
    const ReturnRecord refunded =
        refund(sales, yesterday, {RefundLine::fromSale(yesterday, yesterday.lines.at(0), 1000)});

    // Oldest first, refunds among the sales.
    const QList<HistoryReceipt> receipts = awaitTask(sales.receiptsToday());
    QCOMPARE(receipts.size(), 2);
    QCOMPARE(receipts.at(0).sale->id, today.id);
    QCOMPARE(receipts.at(1).refund->id, refunded.id);
  }

  void aLookUpFindsSalesInItsWindowNearestItsTime_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("atMinutes");  // after the first sale; -1 for no time
    QTest::addColumn<int>("toMinutes");  // the window's end after the first sale
    QTest::addColumn<qint64>("amount");  // 0 for any
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("found");
    // Sales a, b and c are made at minutes 0, 10 and 30, for 1950, 250 and 1950.
    addStoreRows("newest first", -1, 31, qint64(0), 10, QStringList{"sale-c", "sale-b", "sale-a"});
    // From minute 11, b is 1 minute away, a 11 and c 19.
    addStoreRows("nearest the time first", 11, 31, qint64(0), 10, QStringList{"sale-b", "sale-a", "sale-c"});
    addStoreRows("as many as asked for", 11, 31, qint64(0), 2, QStringList{"sale-b", "sale-a"});
    addStoreRows("of one total", 11, 31, qint64(1950), 10, QStringList{"sale-a", "sale-c"});
    // Sale c is made at minute 30, just where this window ends, so it stays out; the other rows
    // end at 31 to take it in.
    addStoreRows("up to the window's end", -1, 30, qint64(0), 10, QStringList{"sale-b", "sale-a"});
  }
  void aLookUpFindsSalesInItsWindowNearestItsTime() {
    QFETCH(QString, kind);
    QFETCH(int, atMinutes);
    QFETCH(int, toMinutes);
    QFETCH(qint64, amount);
    QFETCH(int, limit);
    QFETCH(QStringList, found);
    const auto store = storeOf(kind);
    SaleRepository& sales = store->sales();
    const SaleRecord first = sell(sales, teaAndCheese("sale-a"), paidInCash(teaAndCheese("sale-a")));
    store->clock().advance(std::chrono::minutes(10));
    const BasketPtr oneTea = basketOf({countedLine("l1", saleProduct("tea", 250), 1)}, "sale-b");
    sell(sales, oneTea, paidInCash(oneTea));
    store->clock().advance(std::chrono::minutes(20));
    sell(sales, teaAndCheese("sale-c"), paidInCash(teaAndCheese("sale-c")));

    SaleLookup lookup;
    // The first sale lies exactly at the start of the window and still has to be found.
    lookup.from = first.soldAt;
    lookup.to = first.soldAt + std::chrono::minutes(toMinutes);
    // Minus one leaves the time unset, and an amount of 0 leaves the amount unset, so the store
    // searches without them.
    if (atMinutes >= 0) lookup.at = first.soldAt + std::chrono::minutes(atMinutes);
    if (amount > 0) lookup.amountPence = amount;
    QCOMPARE(idsOf(awaitTask(sales.lookUpSales(lookup, limit))), found);
  }
};

QTEST_GUILESS_MAIN(TestSaleRepositoryContract)
#include "tst_sale_repository_contract.moc"

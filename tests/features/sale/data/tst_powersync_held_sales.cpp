// Parked sales in a real till database: parking stores the live lines and
// journals the hold; a recall comes back as a new sale linked to the held
// sale and cannot happen twice; the shop's list of parked sales is capped
// while its count is not.
#include <QTest>

#include "features/sale/data/sale_db_fixture.h"
#include "features/sale/domain/sale_exception.h"

namespace {

// Adds a basket with known sums to the shop: 2 teas at 250 and 1 jam at 300 make 800 pence and 3
// items. The third line, at 400, is voided and must not show in any total.
struct HeldShop : SaleShop {
  BasketPtr basket =
      basketOf({countedLine("l1", saleProduct("tea", 250), 2), countedLine("l2", saleProduct("jam", 300), 1),
                countedLine("l3", saleProduct("gone", 400), 1)})
          ->voidLine("l3");

  // Parks the current basket and returns the id of the row with the latest held_at. Use the
  // returned id where that time tells the rows apart.
  QString park(const QList<CashLine>& cash = {}) {
    awaitTask(sales.park(basket, QStringLiteral("boss"), cash, std::nullopt, QStringLiteral("Customer went to the car"),
                         QStringLiteral("r-car"), "shift-1", "staff-1"));
    return *till.rows("SELECT id FROM held_sales ORDER BY held_at DESC LIMIT 1").at(0).text(u"id");
  }
  // Returns the message of the refusal, or an empty string if the recall went through, in which
  // case the held sale is now used up. Other kinds of exception are passed on and fail the test.
  QString recallRefusal(const QString& heldId) {
    try {
      awaitTask(sales.resume(heldId, std::nullopt, "shift-1", "staff-2"));
    } catch (const SaleException& error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }
};

// Keeps the latest value a watch delivered. The optional tells "nothing heard yet" from an empty
// list or a count of 0.
template <typename T>
struct Heard {
  std::optional<T> last;
  void operator()(const T& value) { last = value; }
};

}  // namespace

class TestPowerSyncHeldSales : public QObject {
  Q_OBJECT

 private slots:
  void parkStoresTheLiveLinesAndJournalsTheHold() {
    HeldShop shop;
    const QString heldId = shop.park({CashLine{CashMovementType::paidOut, 200, "r-1", "cat-1", "Milk", std::nullopt}});

    const SqlRow row = shop.till.rows("SELECT * FROM held_sales").at(0);
    QCOMPARE(row.text(u"till_id"), "till-1");
    QCOMPARE(row.text(u"staff_id"), "staff-1");
    QVERIFY(row.isNull(u"label"));
    // 500 for the teas and 300 for the jam. Neither the voided 400 nor the paid-out 200 changes
    // the total.
    QCOMPARE(row.integer(u"total_pence"), 800);
    const HeldSale held = heldSaleOfRow(row);
    // Items are counted by quantity, 2 + 1, while the stored basket has two lines, since the
    // voided one is left out.
    QCOMPARE(held.itemCount, 3);
    QCOMPARE(held.basket["lines"].size(), size_t(2));
    QCOMPARE(held.basket["cashLines"].size(), size_t(1));

    const QJsonObject journal = shop.journal().at(0);
    QCOMPARE(journal.value("event").toString(), "hold");
    QCOMPARE(journal.value("held_sale_id").toString(), heldId);
    QCOMPARE(journal.value("sale_id").toString(), "sale-1");
    QCOMPARE(journal.value("approved_by").toString(), "boss");
    QCOMPARE(journal.value("reason").toString(), "Customer went to the car");
    QCOMPARE(journal.value("reason_id").toString(), "r-car");
    QCOMPARE(journal.value("amount_pence").toInteger(), 800);
    QCOMPARE(shop.till.count("SELECT count(*) FROM shift_journal WHERE event = 'hold' AND amount_pence = 800"), 1);
    QCOMPARE(shop.till.rows("SELECT kind FROM till_transactions").at(0).text(u"kind"), "hold");

    // Without paid-ins or paid-outs the document has no "cashLines".
    shop.park();
    // Both sales are in the table now, so the first is excluded by its id to get at the second.
    QVERIFY(!heldSaleOfRow(shop.till.rows("SELECT * FROM held_sales WHERE id != ?", {heldId}).at(0))
                 .basket.contains("cashLines"));
  }

  void parkingNothingWritesNothing() {
    HeldShop shop;
    // With l3 voided from the start, no live line is left. voidLine returns a new basket, so the
    // result has to be assigned back.
    shop.basket = shop.basket->voidLine("l1")->voidLine("l2");
    awaitTask(shop.sales.park(shop.basket, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "s", "m"));
    QCOMPARE(shop.count("held_sales"), 0);
    QCOMPARE(shop.journal().size(), 0);
  }

  void recallIsANewSaleAndHappensOnce() {
    HeldShop shop;
    const QString heldId = shop.park();

    const HeldSale held = awaitTask(shop.sales.resume(heldId, std::nullopt, "shift-1", "staff-2"));
    QCOMPARE(held.id, heldId);
    QCOMPARE(held.totalPence, 800);
    // The recalled basket is a sale of its own: another till recalling the
    // same held sale before hearing of this recall makes a different sale.
    const QString newSaleId = QString::fromStdString(held.basket["id"].get<std::string>());
    QVERIFY(newSaleId != "sale-1");
    const SqlRow row = shop.till.rows("SELECT * FROM held_sales").at(0);
    QCOMPARE(row.text(u"resumed_by"), "staff-2");
    QCOMPARE(row.text(u"resumed_till_id"), "till-1");
    QVERIFY(!row.isNull(u"resumed_at"));
    // Entry 0 is the hold written by park, so the recall is entry 1.
    const QJsonObject recall = shop.journal().at(1);
    QCOMPARE(recall.value("event").toString(), "recall");
    QCOMPARE(recall.value("sale_id").toString(), newSaleId);
    QCOMPARE(recall.value("held_sale_id").toString(), heldId);

    const QString gone = "This held sale was already recalled or cancelled.";
    QCOMPARE(shop.recallRefusal(heldId), gone);
    QVERIFY_THROWS_EXCEPTION(SaleException, awaitTask(shop.sales.voidHeld(heldId, "staff-2", {}, TillJournalEntry{})));
    // Still the hold and the recall: the refused recall and the refused void left no entries
    // behind.
    QCOMPARE(shop.journal().size(), 2);

    // The completed sale links back to the held sale.
    auto recalled = std::make_shared<Basket>(*shop.basket->withoutVoided());
    // The copy still carries the parked basket's id. It must take the id given at recall before it
    // is recorded, or the link checked below would not point to the new sale.
    recalled->id = newSaleId;
    awaitTask(shop.sales.recordSale(recalled, heldId, {}, "shift-1", "staff-2", paidInCash(recalled)));
    QCOMPARE(shop.till.rows("SELECT sale_id FROM held_sales").at(0).text(u"sale_id"), newSaleId);
  }

  void voidingAParkedSaleCancelsIt() {
    HeldShop shop;
    const QString heldId = shop.park();
    TillJournalEntry voidEntry;
    voidEntry.event = TillJournalEvent::transactionVoid;
    voidEntry.staffId = "staff-1";
    voidEntry.heldSaleId = heldId;
    voidEntry.amountPence = 800;
    // Thousandths of an item, so 3000 stands for the basket's 3 items.
    voidEntry.quantityMilli = 3000;
    voidEntry.occurredAt = shop.clock.pcNow();
    TillJournalEntry item;
    item.event = TillJournalEvent::voidItem;
    item.name = "Item tea";

    awaitTask(shop.sales.voidHeld(heldId, "staff-3", {item}, voidEntry));

    const SqlRow row = shop.till.rows("SELECT * FROM held_sales").at(0);
    QCOMPARE(row.text(u"cancelled_by"), "staff-3");
    QCOMPARE(row.text(u"cancelled_at"), isoNow(voidEntry.occurredAt));
    // The count of 3 is that of the whole parked sale, not of the item entries, of which just one
    // is passed in.
    QCOMPARE(shop.till.count("SELECT count(*) FROM void_sales WHERE item_count = 3"), 1);
    // A cancelled sale is refused with the same words as one already recalled.
    QCOMPARE(shop.recallRefusal(heldId), "This held sale was already recalled or cancelled.");
  }

  void parkedListIsCappedButItsCountIsNot() {
    HeldShop shop;
    QList<QPair<QString, QJsonObject>> rows;
    // One more row than the list may show, a minute apart so that the order is certain. The number
    // is padded to three digits, and the rows alternate between two tills because the list is the
    // whole shop's.
    for (int i = 0; i < 101; ++i) {
      const QString at = isoNow(shop.clock.pcNow() + std::chrono::minutes(i));
      rows.append({QStringLiteral("held-%1").arg(i, 3, 10, QLatin1Char('0')),
                   QJsonObject{{"till_id", i % 2 ? "till-2" : "till-1"}, {"held_at", at}, {"total_pence", i}}});
    }
    shop.till.keepAll("held_sales", rows);
    // Already recalled, so it must appear in neither the list nor the count.
    shop.till.keep("held_sales", "recalled", {{"held_at", isoNow(shop.clock.pcNow())}, {"resumed_at", "x"}});

    // Declared before the watches, whose callbacks write to them by reference, so they are
    // destroyed after the watches.
    Heard<QList<HeldSale>> list;
    Heard<qint64> count;
    const auto listWatch = shop.sales.watchParked([&list](const QList<HeldSale>& held) { list(held); });
    const auto countWatch = shop.sales.watchParkedCount([&count](const qint64& n) { count(n); });
    QTRY_VERIFY(list.last && count.last);
    // Newest first and cut at 100: held-100 leads, held-001 closes the list and held-000, the
    // oldest, falls off, while the count still says 101.
    QCOMPARE(list.last->size(), 100);
    QCOMPARE(list.last->front().id, "held-100");
    QCOMPARE(list.last->back().id, "held-001");
    QCOMPARE(*count.last, 101);

    // A recall on another till arriving through sync drops out of both.
    shop.till.keep("held_sales", "held-100",
                   {{"held_at", isoNow(shop.clock.pcNow() + std::chrono::minutes(100))}, {"resumed_at", "y"}});
    // Once held-100 is recalled, held-000 to held-099 are left, so the count is 100 and held-099
    // moves to the front.
    QTRY_COMPARE(*count.last, 100);
    QTRY_COMPARE(list.last->front().id, "held-099");
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncHeldSales)
#include "tst_powersync_held_sales.moc"

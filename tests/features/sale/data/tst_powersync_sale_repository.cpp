// Sales in a real till database: a sale writes its row, lines, stock
// movements, shop adds, payments, paid-outs and journal row together, and the
// journal vouches for what was stored; a failure part-way or a sale that
// reads back differently keeps nothing and uses no number; weighed and
// returned lines move stock by the rounding rule.
#include <QJsonObject>
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "core/db/heartbeat/heartbeat_answer.h"
#include "core/till/till_store.h"
#include "features/sale/data/sale_db_fixture.h"
#include "keelson/receipt/slip_numbering.h"
#include "keelson/storage/memory_local_store.h"

using Json = nlohmann::ordered_json;

// Each test sells through the repository and then reads the tables directly, so a wrong row cannot
// hide behind the returned record. Most use SaleShop, whose till is already enrolled; the last two
// build the repository themselves because they need control over the identity it is given. Two
// tests put a trigger on a storage table to make a sale go wrong in the middle of its writes.
class TestPowerSyncSaleRepository : public QObject {
  Q_OBJECT

 private slots:
  void saleWritesEveryTable() {
    SaleShop shop;
    // "ranged" is on the shop's list; "new" is only in the organisation's
    // catalogue; "dept" is a department key's product.
    shop.till.keep("products", "ranged", {{"name", "Ranged"}});
    shop.till.keep("products", "new", {{"name", "New"}});
    shop.till.keep("products", "dept", {{"name", "Dept"}, {"department_item", 1}});
    shop.till.keep("site_products", "sp-1", {{"site_id", "site-1"}, {"product_id", "ranged"}});
    // Two sales are on hold but just "held-1" is handed to recordSale, so the second one shows
    // that no other held sale gets marked.
    shop.till.keep("held_sales", "held-1", {{"site_id", "site-1"}, {"held_at", "2025-03-09T11:00:00.000Z"}});
    shop.till.keep("held_sales", "held-2", {{"site_id", "site-1"}, {"held_at", "2025-03-09T11:00:00.000Z"}});

    // A product without a price of its own is priced at the till.
    BasketLine keyed = countedLine("l3", saleProduct("new", 0), 1);
    keyed.product.pricePence.reset();
    keyed.unitPricePence = 150;
    // The basket comes to 600 + 150 + 617 + 99 = 1466 pence; the weighed line is 1.234 kg at 500 a
    // kilo. The false on "dept" turns stock tracking off for that line.
    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("ranged", 200), 3), keyed,
                                       weighedLine("l2", saleProduct("new", 500), 1234),
                                       countedLine("l4", saleProduct("dept", 99, false), 1)});
    const std::int64_t total = basket->totalPence();
    // The card takes what the 1000 in cash leaves, here 466, so the tenders add up to the total
    // exactly. The paid-outs are not part of that sum.
    const QList<Tender> tenders{Tender::cash(1000, 1000), Tender::byCard(total - 1000, CardDetails{"dojo", "ref-9"})};
    // One paid-out carries a reference and an approver and the other has neither, so both forms
    // are stored.
    const QList<SalePaidOut> paidOuts{SalePaidOut{300, "r-milk", "cat-1", "Milk", "boss"},
                                      SalePaidOut{200, std::nullopt, "cat-2", "Window cleaner", std::nullopt}};

    const SaleRecord record =
        awaitTask(shop.sales.recordSale(basket, QStringLiteral("held-1"), paidOuts, "shift-1", "staff-1", tenders));

    QCOMPARE(record.id, "sale-1");
    QCOMPARE(record.receiptNumber, "3-00001");
    QCOMPARE(record.paidOuts, (QList<PaidOutRecord>{{300, "Milk"}, {200, "Window cleaner"}}));
    // The first half guards the second: the size is read just when there is a token.
    QVERIFY(record.receiptToken && record.receiptToken->size() == 32);

    const SqlRow sale = shop.till.rows("SELECT * FROM sales").at(0);
    QCOMPARE(sale.text(u"site_id"), "site-1");
    QCOMPARE(sale.text(u"till_id"), "till-1");
    QCOMPARE(sale.text(u"receipt_number"), "3-00001");
    QCOMPARE(sale.integer(u"receipt_seq"), 1);
    QCOMPARE(sale.text(u"receipt_token"), record.receiptToken);
    QCOMPARE(sale.integer(u"total_pence"), total);
    QCOMPARE(sale.text(u"occurred_at"), isoNow(shop.clock.pcNow()));
    QCOMPARE(shop.count("sale_lines"), 4);
    // Only the line whose product had no price of its own counts as open price; the weighed line
    // of the same product does not.
    QCOMPARE(shop.till.count("SELECT count(*) FROM sale_lines WHERE open_price = 1"), 1);

    // Only lines that track stock move it.
    QCOMPARE(shop.till.count("SELECT count(*) FROM stock_movements WHERE type = 'sale' AND reference_id = 'sale-1'"),
             3);
    QCOMPARE(shop.till.count("SELECT count(*) FROM stock_movements WHERE product_id = 'dept'"), 0);

    // The unranged product joins the shop once, at its keyed price.
    const SqlRows adds = shop.till.rows("SELECT * FROM shop_adds");
    // Two lines sell "new", the keyed one at 150 and the weighed one at 500 a kilo, and they must
    // still make a single add.
    QCOMPARE(adds.size(), size_t(1));
    QCOMPARE(adds.at(0).text(u"product_id"), "new");
    QCOMPARE(adds.at(0).integer(u"price_pence"), 150);

    // Sorting by method puts "card" ahead of "cash", which the indexes below depend on.
    const SqlRows payments = shop.till.rows("SELECT * FROM sale_payments ORDER BY method");
    QCOMPARE(payments.size(), size_t(2));
    QCOMPARE(payments.at(0).text(u"method"), "card");
    QCOMPARE(payments.at(0).text(u"provider_ref"), "ref-9");
    // A card payment has no tendered amount, and that is kept as null, not as 0.
    QVERIFY(payments.at(0).isNull(u"tendered_pence"));
    QCOMPARE(payments.at(1).integer(u"tendered_pence"), 1000);
    QCOMPARE(payments.at(1).text(u"status"), "approved");

    QCOMPARE(shop.till.count("SELECT count(*) FROM held_sales WHERE id = 'held-1' AND sale_id = 'sale-1'"), 1);
    QCOMPARE(shop.till.count("SELECT count(*) FROM held_sales WHERE sale_id IS NOT NULL"), 1);

    // The sale's journal row comes first and vouches for the rows as stored;
    // each paid-out follows with its own row.
    const SqlRows journal = shop.till.rows("SELECT * FROM till_transactions ORDER BY seq");
    QCOMPARE(journal.size(), size_t(3));
    QCOMPARE(journal.at(0).text(u"kind"), "sale");
    QCOMPARE(journal.at(0).text(u"record_id"), "sale-1");
    QCOMPARE(journal.at(0).integer(u"amount_pence"), total);
    QCOMPARE(journal.at(0).text(u"content_hash"), shop.storedSaleDigest("sale-1"));
    QCOMPARE(journal.at(1).text(u"kind"), "paid_out");
    QCOMPARE(journal.at(2).text(u"kind"), "paid_out");
    QCOMPARE(shop.chain(), QString());
    // Largest amount first, so row 0 is the 300 pence paid-out with the approver.
    const SqlRows cash = shop.till.rows("SELECT * FROM cash_movements ORDER BY amount_pence DESC");
    QCOMPARE(cash.size(), size_t(2));
    QCOMPARE(cash.at(0).text(u"type"), "paid_out");
    QCOMPARE(cash.at(0).text(u"sale_id"), "sale-1");
    QCOMPARE(cash.at(0).text(u"approved_by"), "boss");
    QCOMPARE(cash.at(0).text(u"expense_category_id"), "cat-1");

    // Sold again, the new product is not added twice.
    shop.sell(basketOf({countedLine("m1", saleProduct("new", 500), 1)}, "sale-2"));
    QCOMPARE(shop.count("shop_adds"), 1);
  }

  void failurePartWayKeepsNothing() {
    SaleShop shop;
    // PowerSync shows its tables as views over storage tables, and SQLite takes no BEFORE INSERT
    // trigger on a view, so the trigger has to go on the storage table.
    const QString payments = clientSchema().find(u"sale_payments")->storageTable();
    shop.till.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); "
                                  "END")
                       .arg(payments));
    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("p", 200), 2)});

    // The payment insert fails and the error must reach the caller instead of being swallowed.
    QVERIFY_THROWS_EXCEPTION(std::exception, shop.sell(basket));

    // Every table a sale touches must be empty again, which needs all its writes to be in one
    // transaction. ps_crud is PowerSync's upload queue; a row left there would send part of a
    // refused sale to the server.
    for (const char* table : {"sales", "sale_lines", "stock_movements", "shop_adds", "sale_payments",
                              "till_transactions", "till_counter", "ps_crud"}) {
      QCOMPARE(shop.count(table), 0);
    }

    shop.till.exec("DROP TRIGGER refuse");
    // Asking for the next number does not use it up: the sale that follows gets the same one. The
    // same basket can be sold again because the failed try left no "sale-1" behind.
    const QString preview = awaitTask(shop.sales.nextReceiptNumber());
    QCOMPARE(preview, "3-00001");
    QCOMPARE(shop.sell(basket).receiptNumber, preview);
  }

  // A sale whose rows read back differently from the sale taken (here a
  // line's total changed under it) is refused, never kept with a wrong digest.
  void saleThatReadsBackDifferentlyIsRefused() {
    SaleShop shop;
    const QString lines = clientSchema().find(u"sale_lines")->storageTable();
    // The storage table holds each row as JSON in its data column, so the trigger changes the
    // total inside it. The line was sold for 2 x 200 = 400 pence and reads back as 1.
    shop.till.exec(QStringLiteral("CREATE TRIGGER tamper AFTER INSERT ON %1 BEGIN UPDATE %1 SET data = "
                                  "json_set(data, '$.total_pence', 1) WHERE id = NEW.id; END")
                       .arg(lines));

    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("p", 200), 2)});
    // Stays empty if the sale goes through, and then the comparison below fails. The message is
    // caught by hand because its wording is checked too.
    QString refusal;
    try {
      shop.sell(basket);
    } catch (const std::runtime_error& error) {
      refusal = QString::fromUtf8(error.what());
    }
    QCOMPARE(refusal, "The sale was not saved: it read back differently from the sale taken.");
    // The counter is in the list because a refused sale must not use up a receipt number.
    for (const char* table : {"sales", "sale_lines", "till_transactions", "till_counter"}) {
      QCOMPARE(shop.count(table), 0);
    }
  }

  void numbersFollowTheShopCode() {
    SaleShop shop;
    // The shop code comes from the site's row. Without that row the other tests get the short form
    // "3-00001".
    shop.till.keep("sites", "site-1", {{"name", "Corner Shop"}, {"shop_code", "A1234"}});
    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("p", 200), 1)});
    const QString preview = awaitTask(shop.sales.nextReceiptNumber());
    // The expected number is built with SlipNumbering, so this checks which shop code, till and
    // sequence go in, not how the text is laid out.
    QCOMPARE(preview, (SlipNumbering{"A1234", "till-1", 3}.receipt(1)));
    QCOMPARE(shop.sell(basket).receiptNumber, preview);
    QCOMPARE(awaitTask(shop.sales.nextReceiptNumber()), (SlipNumbering{"A1234", "till-1", 3}.receipt(2)));

    // A paid-out taken with a sale gets a cash slip number of its own.
    const BasketPtr next = basketOf({countedLine("l1", saleProduct("p", 200), 1)}, "sale-2");
    const QList<SalePaidOut> paidOut{SalePaidOut{150, std::nullopt, "cat-1", "Milk", std::nullopt}};
    awaitTask(shop.sales.recordSale(next, std::nullopt, paidOut, "shift-1", "staff-1", paidInCash(next)));
    const SqlRow cash = shop.till.rows("SELECT * FROM cash_movements").at(0);
    // Cash slips count separately from receipts: this sale takes receipt 2 while its paid-out
    // takes slip 1.
    QCOMPARE(cash.text(u"slip_number"), (SlipNumbering{"A1234", "till-1", 3}.slip(SlipKind::paidOut, 1)));
    QCOMPARE(cash.integer(u"slip_seq"), 1);
    // The paid-out carries the same time as its sale, not one read from the clock separately.
    QCOMPARE(cash.text(u"occurred_at"),
             shop.till.rows("SELECT occurred_at FROM sales WHERE id = 'sale-2'").at(0).text(u"occurred_at"));
  }

  // A movement holds two figures: the exact change in thousandths, and a whole-unit change rounded
  // with halves away from zero. So 1500 sold gives -2 and -1500, while 499 sold gives 0 and -499.
  void stockMovesByTheRoundingRule_data() {
    QTest::addColumn<int>("quantity");
    QTest::addColumn<qint64>("milli");  // 0 for a counted line
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<qint64>("deltaMilli");
    QTest::newRow("1.234 kg") << 1 << qint64(1234) << qint64(-1) << qint64(-1234);
    QTest::newRow("half a kilo rounds up") << 1 << qint64(500) << qint64(-1) << qint64(-500);
    QTest::newRow("just under half") << 1 << qint64(499) << qint64(0) << qint64(-499);
    QTest::newRow("one and a half") << 1 << qint64(1500) << qint64(-2) << qint64(-1500);
    QTest::newRow("three counted") << 3 << qint64(0) << qint64(-3) << qint64(-3000);
    // A negative quantity is a return inside a sale, so the signs turn and stock goes up.
    QTest::newRow("two brought back") << -2 << qint64(0) << qint64(2) << qint64(2000);
  }
  void stockMovesByTheRoundingRule() {
    QFETCH(int, quantity);
    QFETCH(qint64, milli);
    QFETCH(qint64, delta);
    QFETCH(qint64, deltaMilli);
    SaleShop shop;
    const Product tracked = saleProduct("tracked", 100);
    // A milli of 0 selects the counted line, so no row of the table can describe a weighed line of
    // nothing.
    const BasketLine line = milli ? weighedLine("l1", tracked, milli) : countedLine("l1", tracked, quantity);
    // A line that tracks no stock keeps the total above zero.
    shop.sell(basketOf({line, countedLine("l2", saleProduct("other", 1000, false), 1)}));

    const SqlRows moves = shop.till.rows("SELECT * FROM stock_movements");
    // One movement is expected in every case, also where the whole-unit change is 0, since the
    // thousandths still have to be recorded.
    QCOMPARE(moves.size(), size_t(1));
    QCOMPARE(moves.at(0).integer(u"quantity_delta"), delta);
    QCOMPARE(moves.at(0).integer(u"quantity_delta_milli"), deltaMilli);
    QCOMPARE(moves.at(0).text(u"staff_id"), "staff-1");
  }

  // A kit sells as one line with a child line for each part, and stock moves on the parts. Selling
  // one kit here stores three lines but a single movement, for part A: the kit itself moves
  // nothing, and part B does not track stock.
  void kitMovesStockThroughItsParts() {
    SaleShop shop;
    BasketLine kit = countedLine("k", saleProduct("kit", 300), 1);
    kit.product.isKit = true;
    kit.product.kitComponents = {
        KitComponent{.productId = "A", .name = "Part A", .quantity = 1, .pricePence = 100, .vatRate = 20},
        KitComponent{.productId = "B", .name = "Part B", .quantity = 2, .pricePence = 100, .vatRate = 0}};
    kit.product.kitComponents[1].trackStock = false;
    const SaleRecord record = shop.sell(basketOf({kit}));

    QCOMPARE(shop.till.count("SELECT count(*) FROM sale_lines WHERE is_kit = 1"), 1);
    QCOMPARE(shop.till.count("SELECT count(*) FROM sale_lines WHERE parent_line_id IS NOT NULL"), 2);
    const SqlRows moves = shop.till.rows("SELECT * FROM stock_movements");
    QCOMPARE(moves.size(), size_t(1));
    QCOMPARE(moves.at(0).text(u"product_id"), "A");
    const SqlRow journal = shop.till.rows("SELECT * FROM till_transactions").at(0);
    // The stored digest must also hold for a sale that has child lines.
    QCOMPARE(journal.text(u"content_hash"), shop.storedSaleDigest(record.id));
  }

  // A heartbeat answer with counters past what the till can number would
  // leave no receipt number to take: selling goes on as it was, also after a
  // restart.
  void aHostileCounterFromTheCloudLeavesSellingAsItWas() {
    TillDbFixture till;
    FakeClock clock;
    MemoryLocalStore local;
    TillStore store(local);
    awaitTask(store.save(saleTill(), QStringLiteral("credential")));
    // Shared by the two lambdas that follow: the heartbeat handler may replace it, and the
    // repository reads it through a function. A raised counter would therefore reach the next sale
    // without rebuilding the repository.
    std::optional<TillIdentity> identity = saleTill();
    HeartbeatAnswers answers{
        store, [&] { return identity; }, [&](TillIdentity raised) { identity = raised; }, nullptr, {}};
    PowerSyncSaleRepository sales{till.db, [&] { return identity; }};
    // Each call needs a new id, because the three sales go into the same database.
    const auto sell = [&](const QString& id) {
      const BasketPtr basket = basketOf({countedLine("l1", saleProduct("p", 200), 1)}, id);
      return awaitTask(sales.recordSale(basket, std::nullopt, {}, "shift-1", "staff-1", paidInCash(basket)));
    };
    QCOMPARE(sell("sale-1").receiptNumber, "3-00001");

    // Both counters are the largest signed 64-bit number. Taken over as they are, they would leave
    // no next value for a receipt or a journal row.
    awaitTask(
        answers.handle(Json::parse(R"({"counters":{"receiptSeq":9223372036854775807,"seq":9223372036854775807}})")));
    QCOMPARE(sell("sale-2").receiptNumber, "3-00002");
    // And after a restart, which reads the till as it was kept.
    identity = awaitTask(store.readIdentity());
    QCOMPARE(sell("sale-3").receiptNumber, "3-00003");
    // The journal sequence also carried on as 1, 2, 3, one for each sale.
    QCOMPARE(till.count("SELECT MAX(seq) FROM till_transactions"), 3);
    QCOMPARE(chainProblem(*till.db, QStringLiteral("till-1")), QString());
  }

  // With no identity there is no till to write for, so selling, parking, resuming and journalling
  // all throw StateError. Resuming does so even though "held-1" does not exist. The empty upload
  // queue shows that none of the four calls left a change to send.
  void notEnrolledWritesNothing() {
    TillDbFixture till;
    FakeClock clock;
    PowerSyncSaleRepository sales{till.db, [] { return std::optional<TillIdentity>(); }};
    const BasketPtr basket = basketOf({countedLine("l1", saleProduct("p", 200), 1)});
    QVERIFY_THROWS_EXCEPTION(StateError,
                             awaitTask(sales.recordSale(basket, std::nullopt, {}, "s", "m", paidInCash(basket))));
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(sales.park(basket, std::nullopt, {}, std::nullopt, std::nullopt,
                                                              std::nullopt, "s", "m")));
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(sales.resume("held-1", std::nullopt, "s", "m")));
    QVERIFY_THROWS_EXCEPTION(StateError,
                             awaitTask(sales.logJournal(TillJournalEntry::signIn(clock.pcNow(), "s", "m"))));
    QCOMPARE(till.count("SELECT count(*) FROM ps_crud"), 0);
    QCOMPARE(till.count("SELECT count(*) FROM shift_journal"), 0);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncSaleRepository)
#include "tst_powersync_sale_repository.moc"

// Ending the open sale against the till database: a completed sale stored
// under the basket's id, a failed save that leaves the sale whole to be
// completed again, parking with cash lines and recalling under a new id
// linked to the hold, voiding the open sale and a held sale, and wastage.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "open_sale_fixture.h"
#include "support/till_fixture.h"

namespace {

// Runs the open sale on the real repository over a till database, so results can be checked with
// SQL. till comes first because the repository is built from till.db, and sale comes last because
// it uses world.
struct TillSale {
  TillFixture till;
  OpenSaleWorld world{std::make_shared<PowerSyncSaleRepository>(
      till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); })};
  OpenSale sale{world};

  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) {
    // Returns the first column of the first row, so the query must yield at least one row, as a
    // count(*) does even when nothing matches.
    return awaitTask(till.db->get(sql, params)).at(0).toLongLong();
  }
  // The till journal rows queued for upload, oldest first.
  [[nodiscard]] QList<QJsonObject> journal() {
    QList<QJsonObject> rows;
    // Each ps_crud row wraps the change in JSON: type names the table and the inner data object
    // holds the columns. The filter keeps till_journal changes, and the inner object is what the
    // tests read.
    for (const SqlRow& row : awaitTask(till.db->getAll(
             "SELECT data FROM ps_crud WHERE json_extract(data, '$.type') = 'till_journal' ORDER BY id"))) {
      rows << QJsonDocument::fromJson(row.text(u"data")->toUtf8()).object().value("data").toObject();
    }
    return rows;
  }
  [[nodiscard]] QList<HeldSale> parked() {
    QList<HeldSale> list;
    bool answered = false;
    // The callback writes to locals by reference, and the watch stays in scope until the loop
    // ends. Events are pumped for up to five seconds; if no answer comes, the list is returned
    // empty and the size checks fail.
    auto watch = world.sales->watchParked([&](const QList<HeldSale>& held) {
      list = held;
      answered = true;
    });
    QDeadlineTimer deadline(5000);
    while (!answered && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return list;
  }
};

CashLine paidOut(std::int64_t pence) {
  return CashLine{.type = CashMovementType::paidOut, .amountPence = pence, .reason = QStringLiteral("Milk")};
}

}  // namespace

class TstOpenSaleEnds : public QObject {
  Q_OBJECT

 private slots:
  void completingStoresTheBasketUnderItsId() {
    TillSale t;
    t.world.stock(item("a", 250));
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    const QString saleId = *t.sale.basket()->id;
    // The first figure is the amount due and the second the cash handed over, so 500 given for 250
    // leaves 250 change.
    const CompletedSale done = awaitTask(t.sale.notifier.complete({Tender::cash(250, 500)}, {}));
    QCOMPARE(done.record.id, saleId);
    QCOMPARE(done.changePence(), 250);
    QVERIFY(t.sale.basket()->lines.empty());
    // One completed sale leads to one request to upload and one recorded sale in the context.
    QCOMPARE(t.sale.context.queued, 1);
    QCOMPARE(t.sale.context.recorded.size(), 1);
    QCOMPARE(t.count("SELECT count(*) FROM sales WHERE id = ?", {saleId}), 1);
    QVERIFY(!t.world.saved().has_value());
  }

  void completingNeedsAShiftAndAPerson_data() {
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("staff");
    QTest::newRow("no shift") << false << true;
    QTest::newRow("nobody") << true << false;
  }
  void completingNeedsAShiftAndAPerson() {
    QFETCH(bool, shift);
    QFETCH(bool, staff);
    TillSale t;
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    // The shift or the person is removed after the item is added, so there is a full basket to
    // lose. The refusal must leave it in place and store nothing.
    if (!shift) t.sale.context.shiftId.reset();
    if (!staff) t.sale.context.staff.reset();
    try {
      awaitTask(t.sale.notifier.complete({Tender::cash(250, 250)}, {}));
      QFAIL("completed without a shift and a person");
    } catch (const StateError& error) {
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No open shift or nobody signed in"));
    }
    QCOMPARE(t.count("SELECT count(*) FROM sales"), 0);
    QVERIFY(!t.sale.basket()->isEmpty());
  }

  void aFailedSaveLeavesTheSaleWholeToCompleteAgain() {
    TillSale t;
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    t.sale.notifier.setPendingQuantity(2);
    QCOMPARE(t.sale.notifier.add(item("b", 100)), AddOutcome::added);
    const BasketPtr before = t.sale.basket();
    const auto keptBefore = t.world.saved();
    QVERIFY(keptBefore.has_value());
    // Holding and failing the same call gives two stages: the save first hangs, so the busy state
    // can be tested, and then throws once it is released.
    t.world.sales->held << QStringLiteral("recordSale");
    t.world.sales->failing << QStringLiteral("recordSale");
    QCoro::Task<CompletedSale> completing = t.sale.notifier.complete({Tender::cash(450, 450)}, {});
    // While a sale is being saved, an add throws instead of returning an outcome. An item let in
    // here would be in the basket but not in the sale being stored.
    QVERIFY_THROWS_EXCEPTION(SaleBusyException, t.sale.notifier.add(item("c", 5)));
    t.world.sales->release(QStringLiteral("recordSale"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(completing));
    // The very same basket object is back, the busy state has ended and the kept copy is
    // unchanged, so neither the screen nor a restart would lose anything.
    QCOMPARE(t.sale.basket(), before);
    QVERIFY(!t.sale.notifier.busy());
    QCOMPARE(t.world.saved(), keptBefore);
    QCOMPARE(t.count("SELECT count(*) FROM sales"), 0);

    t.world.sales->failing.clear();
    const CompletedSale done = awaitTask(t.sale.notifier.complete({Tender::cash(450, 450)}, {}));
    // The retry stores the sale under the id it had before the failure. Two rows are expected for
    // three items, because the quantity of 2 sits on one line.
    QCOMPARE(done.record.id, *before->id);
    QCOMPARE(t.count("SELECT count(*) FROM sale_lines WHERE sale_id = ?", {*before->id}), 2);
  }

  void parkAndRecallKeepCashLinesAndLinkTheHold() {
    TillSale t;
    t.world.stock(item("a", 250));
    t.world.stock(item("b", 100));
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QCOMPARE(t.sale.notifier.add(item("b", 100)), AddOutcome::added);
    const QString parkedId = *t.sale.basket()->id;
    // The paid-out line travels with the held sale but is not part of its total: 250 + 100 gives
    // 350, and the 300 stays out of it.
    t.sale.cashLines.add(paidOut(300));
    awaitTask(t.sale.notifier.park(QStringLiteral("ann"), QStringLiteral("Forgot wallet")));
    QVERIFY(t.sale.basket()->lines.empty());
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    const QList<HeldSale> held = t.parked();
    QCOMPARE(held.size(), 1);
    QCOMPARE(held[0].totalPence, 350);

    const QList<QString> missing = awaitTask(t.sale.notifier.recall(held[0], QStringLiteral("ann")));
    QVERIFY(missing.isEmpty());
    QCOMPARE(t.sale.basket()->itemCount(), 2);
    // The recalled sale gets a new id, so recalledFrom() is what ties it to the hold. Completion
    // writes the new id to the hold's sale_id and then clears the link.
    QVERIFY(*t.sale.basket()->id != parkedId);
    QCOMPARE(t.sale.notifier.recalledFrom(), held[0].id);
    QCOMPARE(t.sale.cashLines.lines(), QList<CashLine>{paidOut(300)});

    const CompletedSale done = awaitTask(t.sale.notifier.complete({Tender::cash(350, 350)}, {}));
    QCOMPARE(t.count("SELECT count(*) FROM held_sales WHERE id = ? AND sale_id = ?", {held[0].id, done.record.id}), 1);
    QVERIFY(!t.sale.notifier.recalledFrom().has_value());
  }

  void recallingParksTheOpenSaleFirstAndNamesWhatIsGone() {
    TillSale t;
    t.world.stock(item("a", 250));
    Product gone = t.world.stock(item("gone", 100));
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QCOMPARE(t.sale.notifier.add(gone), AddOutcome::added);
    awaitTask(t.sale.notifier.park(std::nullopt));
    const HeldSale held = t.parked().at(0);
    // The product is deleted only after the sale is parked, so the hold still lists it while the
    // shop no longer sells it.
    gone.deleted = true;
    t.world.stock(gone);
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    const QList<QString> missing = awaitTask(t.sale.notifier.recall(held, std::nullopt));
    QCOMPARE(missing, QList<QString>{QStringLiteral("Item gone")});
    QCOMPARE(t.sale.basket()->itemCount(), 1);
    // Two sales have been parked by now. The recalled one is marked as resumed, so the one left
    // waiting is the basket that recall() parked to make room.
    QCOMPARE(t.count("SELECT count(*) FROM held_sales WHERE resumed_at IS NULL AND cancelled_at IS NULL"),
             1);  // the sale that was open
  }

  void parkingTakesOffTheCashbackCharge() {
    TillSale t;
    TillSettings settings;
    settings.cashbackChargePence = 50;
    settings.cashbackChargeDepartmentId = QStringLiteral("fees");
    t.sale.context.settings = settings;
    Department fees;
    fees.id = QStringLiteral("fees");
    fees.name = QStringLiteral("Fees");
    fees.active = true;
    t.world.shop->departments.insert(fees.id, fees);
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QVERIFY(awaitTask(t.sale.notifier.setCashbackCharge(true)));
    // The charge is really in the basket before parking, 250 + 50 = 300. The held total of 250
    // therefore shows it was taken off and not merely never added.
    QCOMPARE(t.sale.basket()->totalPence(), 300);
    awaitTask(t.sale.notifier.park(std::nullopt));
    QCOMPARE(t.parked().at(0).totalPence, 250);
  }

  void voidingTheSaleJournalsEachLine() {
    TillSale t;
    t.sale.notifier.setPendingQuantity(2);
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QCOMPARE(t.sale.notifier.add(item("b", 100)), AddOutcome::added);
    const QString saleId = *t.sale.basket()->id;
    awaitTask(
        t.sale.notifier.voidTransaction(QStringLiteral("boss"), QStringLiteral("Changed mind"), QStringLiteral("r1")));
    QVERIFY(t.sale.basket()->lines.empty());
    const QList<QJsonObject> journal = t.journal();
    // Two basket lines give two entries, and the void of the whole sale adds a third.
    QCOMPARE(journal.size(), 3);
    // The entry for the whole sale may be written before or after those for its lines, so either
    // end of the journal is accepted. It sums up the basket: 2 + 1 items as 3000 thousandths, and
    // 2 × 250 + 100 = 600.
    const QJsonObject voided = journal.last().value("event") == "transaction_void" ? journal.last() : journal.first();
    QCOMPARE(voided.value("name").toString(), QStringLiteral("3 items"));
    QCOMPARE(voided.value("quantity_milli").toInteger(), 3000);
    QCOMPARE(voided.value("amount_pence").toInteger(), 600);
    QCOMPARE(voided.value("sale_id").toString(), saleId);
    QCOMPARE(voided.value("reason").toString(), QStringLiteral("Changed mind"));
  }

  void voidingAHeldSaleDescribesLinesNoLongerSold() {
    TillSale t;
    t.world.stock(item("a", 250));
    Product loose = t.world.stock(item("loose", 333));
    loose.saleUnit = SaleUnit::kg;
    // Stocked a second time so that the shop holds the product as sold by the kilogram, matching
    // the copy that is added below with a weight of 1.5.
    t.world.stock(loose);
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    QCOMPARE(t.sale.notifier.add(loose, {.quantityMilli = 1500}), AddOutcome::added);
    const BasketPtr open = t.sale.basket();
    awaitTask(t.sale.notifier.park(std::nullopt));
    const HeldSale held = t.parked().at(0);
    // Taken off sale after the hold was made. The void must still journal its id, weight and
    // amount, although the line could no longer be recalled.
    loose.active = false;
    t.world.stock(loose);
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    const BasketPtr untouched = t.sale.basket();
    awaitTask(t.sale.notifier.voidHeldSale(held, std::nullopt, QStringLiteral("Walked off"), std::nullopt));
    // A new basket was open during the void of the held one. The same pointer afterwards shows
    // that voiding a hold leaves the open sale alone.
    QCOMPARE(t.sale.basket(), untouched);
    QCOMPARE(t.count("SELECT count(*) FROM held_sales WHERE resumed_at IS NULL AND cancelled_at IS NULL"), 0);
    QList<QJsonObject> items;
    for (const QJsonObject& row : t.journal()) {
      if (row.value("event") == "void_item") items << row;
    }
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1].value("product_id").toString(), QStringLiteral("loose"));
    QCOMPARE(items[1].value("quantity_milli").toInteger(), 1500);
    QCOMPARE(items[1].value("amount_pence").toInteger(), 500);  // 333 × 1.5 = 499.5
  }

  void wastageIsRecordedWithoutAShiftButNeedsReasons() {
    TillSale t;
    t.sale.context.shiftId.reset();
    t.sale.context.wastage = true;
    QCOMPARE(t.sale.notifier.add(item("a", 250)), AddOutcome::added);
    int recorded = 0;
    // Stands in for the wastage store: it counts the lines it is given and returns 7 as the record
    // number. It holds recorded by reference, so it must not outlive this test.
    auto record = [&recorded](std::optional<QString>, QList<WastageLine> lines, QString) -> QCoro::Task<int> {
      recorded += int(lines.size());
      co_return 7;
    };
    // The line has no waste reason yet, so the call is refused and the basket stays. The missing
    // shift is not the cause, since the later call succeeds without one.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(t.sale.notifier.recordWastage(std::nullopt, record)));
    QVERIFY(!t.sale.basket()->isEmpty());
    t.sale.notifier.setWaste(t.sale.basket()->lines[0]->id, 1, QStringLiteral("r1"), QStringLiteral("Damaged"));
    const auto [lines, number] = awaitTask(t.sale.notifier.recordWastage(QStringLiteral("boss"), record));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(number, 7);
    // A count of 1 also shows that the refused attempt never reached the callback; had it done so,
    // the line would have been counted twice.
    QCOMPARE(recorded, 1);
    QVERIFY(t.sale.basket()->lines.empty());
    QCOMPARE(t.sale.context.queued, 1);
  }
};

QTEST_GUILESS_MAIN(TstOpenSaleEnds)
#include "tst_open_sale_ends.moc"

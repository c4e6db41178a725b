// Editing the open sale: line ids, the sale cap and the keyed-price cap,
// quantities and voids with their journal entries, the buyer, age and price
// checks, promotions, and changes refused while the sale is being saved.
#include <QtTest>

#include "core/db/connector/sync_log.h"
#include "keelson/format/shop_time.h"
#include "open_sale_fixture.h"
#include "support/fake_clock.h"

namespace {

// Ends the sale the way named by the store operation that saves it.
QCoro::Task<> endSale(BasketNotifier& notifier, QString operation) {
  // The tender is exactly 100 pence because the calling test has sold one item at that price.
  if (operation == "recordSale") {
    QList<Tender> tenders;
    tenders << Tender::cash(100, 100);
    co_await notifier.complete(tenders, QList<SalePaidOut>());
  } else if (operation == "park") {
    co_await notifier.park(std::nullopt);
  } else if (operation == "logJournal") {
    // Voids the product "a" that the calling test added. As it is the sale's one line, this ends
    // the sale as well as journalling the line.
    co_await notifier.voidProduct(QStringLiteral("a"), std::nullopt);
  } else {
    // Any other name lands here; the test's table uses "logTransactionVoid" for it.
    co_await notifier.voidTransaction(std::nullopt, QStringLiteral("Changed mind"), std::nullopt);
  }
}

}  // namespace

// Each test builds its own clock, world and sale, so no basket or journal carries over between
// tests. The order matters: the sale keeps a reference to the world, so the world is declared
// first and destroyed after it. Tests drive the notifier directly, wait for its tasks with
// awaitTask, and then look at the basket and at the journal of the in-memory shop. Store failures
// and delays come from world.sales, and who is signed in and which promotions apply come from
// sale.context.
class TstBasketNotifier : public QObject {
  Q_OBJECT

 private slots:
  // A refused add still uses up a line id: "a" gets line-0, the item that is too big takes line-1
  // with it, and "b" becomes line-2. Ids are therefore unique within the sale but need not be
  // consecutive, so they must not be read as positions in the list.
  void lineIdsCountOnPastRefusedAdds() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    QCOMPARE(sale.notifier.add(item("big", 10'000'000)), AddOutcome::tooBig);
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    QCOMPARE(sale.basket()->lines.size(), 2u);
    QCOMPARE(sale.basket()->lines[0]->id, QStringLiteral("line-0"));
    QCOMPARE(sale.basket()->lines[1]->id, QStringLiteral("line-2"));
    QVERIFY(sale.basket()->id.has_value());
  }

  // The pricePence column is a price for "add" and "price", but the new quantity for "quantity". A
  // startPence of 0 means that no line is sold beforehand.
  void capsHoldAtTheirEdges_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("startPence");
    QTest::addColumn<qint64>("pricePence");
    QTest::addColumn<bool>("accepted");
    // 9,000,000 + 999,999 = 9,999,999 is the largest total accepted; one penny more, 10,000,000,
    // is refused.
    QTest::newRow("add to exactly the cap") << "add" << qint64(9'000'000) << qint64(999'999) << true;
    QTest::newRow("add a penny over the cap") << "add" << qint64(9'000'000) << qint64(1'000'000) << false;
    QTest::newRow("keyed price just under its cap") << "price" << qint64(0) << qint64(999'999) << true;
    // The sale is otherwise empty here, so this row and the one before show the limit on a single
    // keyed price: 999,999 passes and 1,000,000 does not.
    QTest::newRow("keyed price at its cap") << "price" << qint64(0) << qint64(1'000'000) << false;
    // The price alone is allowed, but 9,500,000 + 500,000 = 10,000,000 passes the sale cap. The
    // next row, a penny less, comes to 9,999,999 and is taken.
    QTest::newRow("keyed price passing the sale cap") << "price" << qint64(9'500'000) << qint64(500'000) << false;
    QTest::newRow("keyed price reaching the sale cap") << "price" << qint64(9'500'000) << qint64(499'999) << true;
    // 5,000,000 times 2 is 10,000,000 and refused, while 4,999,999 times 2 is 9,999,998 and fits.
    QTest::newRow("quantity passing the sale cap") << "quantity" << qint64(5'000'000) << qint64(2) << false;
    QTest::newRow("quantity within the cap") << "quantity" << qint64(4'999'999) << qint64(2) << true;
  }
  void capsHoldAtTheirEdges() {
    QFETCH(QString, operation);
    QFETCH(qint64, startPence);
    QFETCH(qint64, pricePence);
    QFETCH(bool, accepted);
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    // The price is given in the add options in place of the item's own 1 penny. Prices such as
    // 9,500,000 are accepted this way, so the limit on a keyed price belongs to setLinePrice and
    // not to add.
    if (startPence > 0)
      QCOMPARE(sale.notifier.add(item("start", 1), {.unitPricePence = startPence}), AddOutcome::added);
    const BasketPtr before = sale.basket();
    bool result = false;
    if (operation == "add") {
      result = sale.notifier.add(item("next", pricePence)) == AddOutcome::added;
    } else if (operation == "price") {
      Product open = item("open", 0);
      // A product without a price, unlike one priced at 0, is added as a line that waits for a
      // price to be keyed.
      open.pricePence.reset();
      QCOMPARE(sale.notifier.add(open), AddOutcome::added);
      const BasketPtr waiting = sale.basket();
      QVERIFY(waiting->lines.back()->priceNeeded);
      result = sale.notifier.setLinePrice(waiting->lines.back()->id, pricePence);
      // A refused price leaves the line waiting, so the cashier can key another one.
      if (!result) QCOMPARE(sale.basket(), waiting);
    } else {
      result = awaitTask(sale.notifier.setQuantity(before->lines.front()->id, int(pricePence)));
    }
    QCOMPARE(result, accepted);
    QVERIFY(sale.basket()->totalPence() <= BasketNotifier::kSaleCapPence);
    // The "price" rows are left out because adding the unpriced line has already changed the
    // basket since before was taken; they are compared with waiting instead.
    if (!accepted && operation != "price") QCOMPARE(sale.basket(), before);
  }

  // voidSelected takes one unit off a line of three, leaving two, and journals that one unit as
  // 1000 thousandths. The entry carries the approver passed in as well as the person signed in.
  void voidingOneUnitJournalsThatUnit() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    sale.notifier.setPendingQuantity(3);
    QCOMPARE(sale.notifier.add(item("a", 150)), AddOutcome::added);
    sale.notifier.select(sale.basket()->lines[0]->id);
    awaitTask(sale.notifier.voidSelected(QStringLiteral("boss")));
    QCOMPARE(sale.basket()->lines[0]->quantity, 2);
    QCOMPARE(sale.journal().size(), 1);
    const TillJournalEntry entry = sale.journal().at(0);
    QCOMPARE(entry.event, TillJournalEvent::lineVoid);
    QCOMPARE(entry.quantityMilli, 1000);
    QCOMPARE(entry.approvedBy, QStringLiteral("boss"));
    QCOMPARE(entry.saleId, sale.basket()->id);
    QCOMPARE(entry.staffId, QStringLiteral("ann"));
  }

  // voidProduct takes off the whole line, here two of "a" and then one of "b", unlike voidSelected
  // on a line of several. The second void leaves nothing to sell, so the sale is closed with a
  // transaction void after the two line entries, which makes three in the journal.
  void voidingTheLastLineClosesTheSaleOnce() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    sale.notifier.setPendingQuantity(2);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    QCOMPARE(sale.notifier.add(item("b", 40)), AddOutcome::added);
    const QString saleId = *sale.basket()->id;
    awaitTask(sale.notifier.voidProduct(QStringLiteral("a"), std::nullopt));
    awaitTask(sale.notifier.voidProduct(QStringLiteral("b"), std::nullopt));
    QVERIFY(sale.basket()->isEmpty());
    QCOMPARE(sale.basket()->lines.size(), 2u);  // still on screen, struck through
    QVERIFY(!sale.basket()->id.has_value());
    const QList<TillJournalEntry> journal = sale.journal();
    QCOMPARE(journal.size(), 3);
    QCOMPARE(journal.last().event, TillJournalEvent::transactionVoid);
    // Counts units, not lines: 2 of "a" and 1 of "b". The amount is 0 because each line was
    // already voided.
    QCOMPARE(journal.last().name, QStringLiteral("3 items"));
    QCOMPARE(journal.last().amountPence, 0);
    QCOMPARE(journal.last().saleId, saleId);
    QCOMPARE(journal.last().reason, QStringLiteral("Every item voided"));

    // The next item starts a new sale: the struck-through lines go, a fresh id is given, and the
    // journal stays at three entries, so the old sale is not closed a second time.
    QCOMPARE(sale.notifier.add(item("c", 10)), AddOutcome::added);
    QCOMPARE(sale.basket()->lines.size(), 1u);
    QVERIFY(sale.basket()->id.has_value());
    QVERIFY(*sale.basket()->id != saleId);
    QCOMPARE(sale.journal().size(), 3);
  }

  void aVoidThatCannotBeJournalledKeepsTheLine_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("nobody signed in") << false;
    QTest::newRow("journal write fails") << true;
  }
  // A void must not take goods off the sale without a trace. With nobody signed in or with the
  // journal write failing, the task throws and the basket is the same as before.
  void aVoidThatCannotBeJournalledKeepsTheLine() {
    QFETCH(bool, signedIn);
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    sale.notifier.select(sale.basket()->lines[0]->id);
    if (signedIn) {
      // The gate throws before the wrapped store is called, which is why the shop's journal is
      // still empty at the end.
      world.sales->failing << QStringLiteral("logJournal");
    } else {
      sale.context.staff.reset();
    }
    const BasketPtr before = sale.basket();
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(sale.notifier.voidSelected(std::nullopt)));
    QCOMPARE(sale.basket(), before);
    QVERIFY(sale.journal().isEmpty());
  }

  void addingIsHeldBackWhereTheSaleIsNotOpenToIt() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    // Two cases are compared with this basket: addAgain on a live line, which returns true yet
    // sells nothing more, and an add refused because the sale was left open by Bob.
    const BasketPtr before = sale.basket();
    // Selling again a line that is not voided changes nothing.
    QVERIFY(sale.notifier.addAgain(before->lines[0]->id, std::nullopt, 2));
    QCOMPARE(sale.basket(), before);
    // A sale left open by someone else takes no items until taken over.
    sale.leftOpen.set(LeftOpenSale{.owner = {QStringLiteral("bob"), QStringLiteral("Bob"), 0}});
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::leftOpen);
    QCOMPARE(sale.basket(), before);
  }

  // Addressing the voided line by its id sells the product again in the quantity given: 3 of "a"
  // and the untouched "b" make 4 items and 400 pence.
  void addAgainSellsAVoidedLineOnce() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    const QString voided = sale.basket()->lines[0]->id;
    awaitTask(sale.notifier.voidProduct(QStringLiteral("a"), std::nullopt));
    QVERIFY(sale.notifier.addAgain(voided, std::nullopt, 3));
    QCOMPARE(sale.basket()->itemCount(), 4);
    QCOMPARE(sale.basket()->totalPence(), 400);
  }

  // Values out of range are moved to the nearest allowed one instead of being refused: a pending
  // quantity is at least 1, and a waste quantity stays between 1 and 999.
  void numbersAreHeldInRange_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::newRow("pending 0") << "pending" << 0 << 1;
    QTest::newRow("pending -3") << "pending" << -3 << 1;
    QTest::newRow("pending 4") << "pending" << 4 << 4;
    QTest::newRow("waste 0") << "waste" << 0 << 1;
    QTest::newRow("waste 1000") << "waste" << 1000 << 999;
    QTest::newRow("waste 12") << "waste" << 12 << 12;
  }
  void numbersAreHeldInRange() {
    QFETCH(QString, what);
    QFETCH(int, asked);
    QFETCH(int, kept);
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    if (what == "pending") {
      QCOMPARE(sale.notifier.setPendingQuantity(asked)->pendingQuantity, kept);
      return;
    }
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    const QString lineId = sale.basket()->lines[0]->id;
    // The line is given its waste reason first, and setWasteQuantity then changes the quantity of
    // that line.
    sale.notifier.setWaste(lineId, 1, QStringLiteral("r1"), QStringLiteral("Damaged"));
    QCOMPARE(sale.notifier.setWasteQuantity(lineId, asked)->lines[0]->quantity, kept);
  }

  // Setting a staff buyer takes the customer off. Clearing the customer afterwards must not clear
  // the staff buyer.
  void aSaleHasOneKindOfBuyer() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    Customer customer;
    customer.id = QStringLiteral("c1");
    StaffBuyer colleague;
    colleague.id = QStringLiteral("s9");
    sale.notifier.setCustomer(customer);
    QVERIFY(sale.basket()->customer.has_value());
    sale.notifier.setStaffBuyer(colleague);
    QVERIFY(!sale.basket()->customer.has_value());
    QVERIFY(sale.basket()->staffBuyer.has_value());
    sale.notifier.setCustomer(std::nullopt);  // takes off only a customer
    QVERIFY(sale.basket()->staffBuyer.has_value());
  }

  void anOpenSaleKeepsItsPromotionsUntilTheFirstList() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    // No list at all differs from an empty list, which the fixture starts with. The item is sold
    // before any list has arrived, so the first one may still be applied to the open sale.
    sale.context.setPromotions(std::nullopt);  // still loading
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    Promotion first;
    first.id = QStringLiteral("p1");
    sale.context.setPromotions(QList<Promotion>{first});
    QCOMPARE(sale.basket()->promotions.size(), 1);  // the first list reaches the open sale
    Promotion second;
    second.id = QStringLiteral("p2");
    sale.context.setPromotions(QList<Promotion>{first, second});
    QCOMPARE(sale.basket()->promotions.size(), 1);  // later lists wait for the next item
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    QCOMPARE(sale.basket()->promotions.size(), 2);
  }

  // The notifier hands the basket the same promotion list from scan to scan
  // and works it out again only when the shop's list changes or one of its
  // promotions starts or ends: each of those reaches the next scan.
  void theNextScanPricesWithThePromotionsInForceThen() {
    // Item "a" is sold twice at the start and stays on the first line. The later scans of "b",
    // which no promotion covers, serve to make the notifier price the sale again at a new time or
    // with a new list.
    FakeClock clock;
    useClockDifference(std::chrono::seconds(0));
    OpenSaleWorld world;
    OpenSale sale(world);
    const Instant start = tillNow();
    Promotion pennyOff;
    pennyOff.id = QStringLiteral("off");
    pennyOff.name = QStringLiteral("Penny off");
    pennyOff.type = PromotionType::amountOff;
    pennyOff.value = 1;
    PromotionItem onA;
    onA.productId = QStringLiteral("a");
    pennyOff.items = {onA};
    pennyOff.endsAt = start + std::chrono::minutes(2);
    // Copied from pennyOff so that it covers the same item; its end must be cleared, or it would
    // stop at two minutes as well. In the second minute both promotions are in force.
    Promotion twoFor = pennyOff;
    twoFor.id = QStringLiteral("two");
    twoFor.type = PromotionType::multibuy;
    twoFor.buyQty = 2;
    twoFor.value = 150;
    twoFor.startsAt = start + std::chrono::minutes(1);
    twoFor.endsAt.reset();
    sale.context.setPromotions(QList<Promotion>{pennyOff, twoFor});
    // Gives the first line's promotion as id and pence saved, or an empty string without one.
    // "off:2" is one penny off each of two items.
    auto saving = [&] {
      const auto& promotion = sale.basket()->lines[0]->promotion;
      return promotion ? promotion->promotionId + u':' + QString::number(promotion->savingPence) : QString();
    };

    sale.notifier.add(item("a", 100));
    sale.notifier.add(item("a", 100));
    QCOMPARE(saving(), QStringLiteral("off:2"));
    // This copy shares the list's storage and keeps it alive, so an equal constData() afterwards
    // proves that the list was not rebuilt; a new list could not get the same address.
    const QList<Promotion> before = sale.basket()->promotions;
    sale.notifier.add(item("b", 100));
    // Nothing started or ended: the very same list.
    QCOMPARE(sale.basket()->promotions.constData(), before.constData());

    clock.advance(std::chrono::minutes(1));
    sale.notifier.add(item("b", 100));
    // Two at 100 sold for 150 saves 50, which beats the 2 pence of pennyOff although that is still
    // running.
    QCOMPARE(saving(), QStringLiteral("two:50"));
    clock.advance(std::chrono::minutes(1));
    sale.notifier.add(item("b", 100));
    // Two minutes in, pennyOff has ended, leaving twoFor as the one promotion on the basket.
    QCOMPARE(sale.basket()->promotions.size(), 1);

    // A new list of the same size from the shop reaches the next scan.
    Promotion cheaper = twoFor;
    cheaper.value = 120;
    sale.context.setPromotions(QList<Promotion>{pennyOff, cheaper});
    // The new list waits for the next scan. Then two for 120 saves 200 - 120 = 80.
    QCOMPARE(saving(), QStringLiteral("two:50"));
    sale.notifier.add(item("b", 100));
    QCOMPARE(saving(), QStringLiteral("two:80"));

    // So does a buyer whose group has its own price.
    Promotion forStaff = cheaper;
    // Two for 100 applies to the buyer group "colleague" and saves 100. Taking the staff buyer off
    // brings back the general price of 120, and so a saving of 80, without another scan.
    forStaff.groupValues = {{QStringLiteral("colleague"), 100}};
    sale.context.setPromotions(QList<Promotion>{forStaff});
    sale.notifier.setStaffBuyer(StaffBuyer{"s1", "Alex", 1234});
    sale.notifier.add(item("b", 100));
    QCOMPARE(saving(), QStringLiteral("two:100"));
    sale.notifier.setStaffBuyer(std::nullopt);
    QCOMPARE(saving(), QStringLiteral("two:80"));
  }

  // The second check has lower ages, 18 and 21, so 25 and 30 stay. Its true answer is still added
  // to what is known. A tobacco refusal, by contrast, can be taken back through
  // forgetTobaccoRefused.
  void ageAnswersOnlyRise() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    sale.notifier.idChecked(25, false, 30);
    sale.notifier.idChecked(18, true, 21);
    QCOMPARE(sale.basket()->ageChecked, 25);
    QCOMPARE(sale.basket()->lookedAge, 30);
    QVERIFY(sale.basket()->bornBanChecked);
    sale.notifier.rememberTobaccoRefused(true);
    QVERIFY(sale.basket()->bornBanRefused);
    sale.notifier.forgetTobaccoRefused();
    QVERIFY(!sale.basket()->bornBanRefused);
  }

  // With no sale open, the refusal gets an id of its own and two journal entries under it, the
  // refused item and then the void of that sale. With a sale open, the id of that sale is returned
  // and nothing more is journalled.
  void aRefusalOnAnEmptySaleIsJournalledAsASaleOfItsOwn() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    sale.notifier.setPendingQuantity(2);
    const auto refused = sale.notifier.saleForRefusal(item("wine", 700));
    QVERIFY(refused.has_value());
    // saleForRefusal returns the id directly, not a task to wait for, so pending events are
    // processed before the journal is read.
    QCoreApplication::processEvents();
    QCOMPARE(sale.journal().size(), 2);
    const TillJournalEntry line = sale.journal().at(0);
    const TillJournalEntry voided = sale.journal().at(1);
    QCOMPARE(voided.reason, QStringLiteral("ID refused"));
    // The two units come from the pending quantity set before the refusal.
    QCOMPARE(voided.name, QStringLiteral("2 items"));
    QCOMPARE(voided.saleId, refused);
    QCOMPARE(line.event, TillJournalEvent::voidItem);
    QCOMPARE(line.productId, QStringLiteral("wine"));
    QCOMPARE(line.saleId, refused);

    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    QCOMPARE(sale.notifier.saleForRefusal(item("wine", 700)), sale.basket()->id);
    QCOMPARE(sale.journal().size(), 2);
  }

  void ageChecksAreJournalledOnlyWithSomeoneAtTheTill() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    sale.notifier.logAgeCheck(item("wine", 700), 18, AgeCheckAnswer{.passed = true});
    // The last argument ties the check to the open sale; without it, as in the call before, the
    // entry has no sale id.
    sale.notifier.logAgeCheck(item("wine", 700), 18, AgeCheckAnswer{.passed = true}, true);
    sale.context.staff.reset();
    sale.notifier.logAgeCheck(item("wine", 700), 18, AgeCheckAnswer{.passed = true}, true);
    QCOMPARE(sale.journal().size(), 2);
    QCOMPARE(sale.journal().at(0).saleId, std::nullopt);
    QCOMPARE(sale.journal().at(1).saleId, sale.basket()->id);
    // With nobody signed in, logAgeCheck quietly writes nothing, whereas logPriceCheck throws.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(sale.notifier.logPriceCheck(item("wine", 700), std::nullopt)));
  }

  void changesAreRefusedWhileTheSaleIsBeingSaved_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("complete") << "recordSale";
    QTest::newRow("park") << "park";
    QTest::newRow("void") << "logTransactionVoid";
    QTest::newRow("line void") << "logJournal";
  }
  void changesAreRefusedWhileTheSaleIsBeingSaved() {
    QFETCH(QString, operation);
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    // Must be set before the sale is ended, since the store call looks at held as it starts.
    world.sales->held << operation;
    QSignalSpy busy(&sale.notifier, &BasketNotifier::busyChanged);
    // The task starts running at once and stops at the gate, so the notifier is already busy on
    // the next line. It is kept in a variable because it has to live until the release.
    QCoro::Task<> ending = endSale(sale.notifier, operation);
    QVERIFY(sale.notifier.busy());
    QCOMPARE(busy.size(), 1);
    // The refused add, park and complete must leave this basket as it is, since the write in
    // flight is saving it.
    const BasketPtr during = sale.basket();
    QVERIFY_THROWS_EXCEPTION(SaleBusyException, sale.notifier.add(item("b", 100)));
    QVERIFY_THROWS_EXCEPTION(SaleBusyException, awaitTask(sale.notifier.park(std::nullopt)));
    QVERIFY_THROWS_EXCEPTION(SaleBusyException,
                             awaitTask(sale.notifier.complete({Tender::cash(100, 100)}, QList<SalePaidOut>())));
    QCOMPARE(sale.basket(), during);
    // Also takes the name out of held, so later writes of the same operation are not stopped. The
    // second busyChanged comes when the notifier is free again.
    world.sales->release(operation);
    awaitTask(ending);
    QVERIFY(!sale.notifier.busy());
    QCOMPARE(busy.size(), 2);
    // Every way leaves no line to sell; a voided line stays on screen until the next item.
    QVERIFY(sale.basket()->isEmpty());
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    // 100 pence is the price of "b" alone, so nothing of the ended sale is carried into the new
    // one.
    QCOMPARE(sale.basket()->totalPence(), 100);
  }
};

// Runs the tests with a QCoreApplication and no GUI, which provides the event processing that the
// tests rely on.
QTEST_GUILESS_MAIN(TstBasketNotifier)
#include "tst_basket_notifier.moc"

// The open basket kept on the PC and sales left open: the copy follows each
// change, a restart brings the sale back for the same shift (never a sale
// already stored), and a sale left by one person shows as left open to the
// next until they take it over or void it.
#include <QtTest>

#include "keelson/format/shop_time.h"
#include "open_sale_fixture.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// A fresh OpenSale already has Ann signed in, so tests sign in kBob to change the person and need
// kAnn only for her return. The last argument comes back as the third field of SaleOwner, 11 for
// Ann.
const StaffMember kAnn = person(QStringLiteral("ann"), QStringLiteral("Ann Smith"), 11);
const StaffMember kBob = person(QStringLiteral("bob"), QStringLiteral("Bob Jones"), 12);

}  // namespace

class TstOpenBasketKept : public QObject {
  Q_OBJECT

 private slots:
  // Follows one copy through its life: written on the first add, rewritten on the second, removed
  // when the sale completes. The same world is read after each step, so a change that skipped the
  // save would show here.
  void theCopyFollowsTheSale() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    auto saved = world.saved();
    QVERIFY(saved.has_value());
    QCOMPARE(saved->shiftId, QStringLiteral("shift-1"));
    QCOMPARE(saved->owner, (SaleOwner{QStringLiteral("ann"), QStringLiteral("Ann Smith"), 11}));
    // The kept basket is JSON, so its id is compared as a std::string and not as the QString the
    // live basket holds.
    QCOMPARE(saved->basket["id"].get<std::string>(), sale.basket()->id->toStdString());
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    QCOMPARE(world.saved()->basket["lines"].size(), 2u);
    // Two items at 100 come to 200, so the tender covers the sale exactly and completion can go
    // through. Once the sale is stored, its copy has to go, or the next start would find a
    // finished sale.
    awaitTask(sale.notifier.complete({Tender::cash(200, 200)}, {}));
    QVERIFY(!world.saved().has_value());

    // Without an open shift nothing is kept.
    sale.context.shiftId.reset();
    QCOMPARE(sale.notifier.add(item("c", 100)), AddOutcome::added);
    QVERIFY(!world.saved().has_value());
  }

  void aRestartBringsTheSaleBackToItsOwner() {
    FakeClock clock;
    OpenSaleWorld world;
    QString saleId;
    {
      // The inner scope stands for the first run of the till. Leaving it destroys the OpenSale
      // while the world, which holds the copy and the stocked products, lives on for the second
      // run.
      OpenSale before(world);
      // The pending quantity applies to the next add and is then used up: 2 × 100 for item a plus
      // 1 × 40 for item b gives the 240 checked after the restore.
      before.notifier.setPendingQuantity(2);
      QCOMPARE(before.notifier.add(world.stock(item("a", 100))), AddOutcome::added);
      QCOMPARE(before.notifier.add(world.stock(item("b", 40))), AddOutcome::added);
      saleId = *before.basket()->id;
    }
    clock.advance(5min);
    OpenSale after(world);
    // restore() returns the names of products it could not bring back. Both items were put in
    // stock, so the list is empty, and the same person is signed in, so the sale returns as hers
    // and not as left open.
    QCOMPARE(awaitTask(after.notifier.restore()), QList<QString>{});
    QCOMPARE(after.basket()->id, saleId);
    QCOMPARE(after.basket()->totalPence(), 240);
    QCOMPARE(after.notifier.owner()->id, QStringLiteral("ann"));
    QVERIFY(!after.leftOpen.value().has_value());
    QVERIFY(!after.notifier.left().has_value());
  }

  void someoneElseSeesTheSaleLeftOpen_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("restart") << "restart" << int(LeftHow::restart);
    QTest::newRow("locked") << "lock" << int(LeftHow::lock);
    QTest::newRow("idle") << "idle" << int(LeftHow::idle);
    // Nobody signs out in this case: Bob signs in straight over Ann. With no lock or idle mark to
    // go by, the sale is expected to show LeftHow::restart, although the till did not stop.
    QTest::newRow("no sign-out") << "walked off" << int(LeftHow::restart);
  }
  void someoneElseSeesTheSaleLeftOpen() {
    QFETCH(QString, how);
    QFETCH(int, expected);
    FakeClock clock;
    OpenSaleWorld world;
    // Held in an optional so that the restart case can destroy the sale and build a new one on the
    // same world halfway through, while the other cases keep using the first one.
    std::optional<OpenSale> first(std::in_place, world);
    QCOMPARE(first->notifier.add(world.stock(item("a", 100))), AddOutcome::added);
    const Instant lastItem = tillNow();
    clock.advance(1min);
    // One minute after the last item, so the two times differ. For a sign-out or a walk-off this
    // is the moment of leaving, and the checks below can tell leftAt from lastItemAt.
    Instant leftAt = tillNow();
    if (how == "restart") {
      // The till stops; Bob is at the till when the sale comes back.
      first.reset();
      clock.advance(2min);
      first.emplace(world);
      first->context.signInAs(kBob);
      awaitTask(first->notifier.restore());
      // Nothing recorded the moment the till stopped, so the best known time is that of the copy,
      // which was last written when the item was added.
      leftAt = lastItem;  // the time of the last save
    } else if (how == "walked off") {
      first->context.signInAs(kBob);
    } else {
      // noteIdle() has to come before the sign-out, since it is what turns an ordinary lock into
      // LeftHow::idle. The two minutes that follow show that leftAt is the time of the sign-out
      // and not of Bob's sign-in.
      if (how == "idle") first->notifier.noteIdle();
      first->context.signInAs(std::nullopt);
      clock.advance(2min);
      first->context.signInAs(kBob);
    }
    const auto shown = first->leftOpen.value();
    QVERIFY(shown.has_value());
    QCOMPARE(shown->owner.id, QStringLiteral("ann"));
    QCOMPARE(int(*shown->leftHow), expected);
    QCOMPARE(shown->leftAt, leftAt);
    QCOMPARE(shown->lastItemAt, lastItem);
    QVERIFY(shown->startedAt.has_value());
    // Bob cannot sell into it, and Ann coming back takes it again.
    const BasketPtr held = first->basket();
    // The add is turned down through its return value and not by an exception. Comparing the
    // basket pointers then shows that the refusal did not even replace the basket with an equal
    // one.
    QCOMPARE(first->notifier.add(item("b", 100)), AddOutcome::leftOpen);
    QCOMPARE(first->basket(), held);
    // The owner needs no takeover: signing in is enough to clear the left-open state, both on
    // screen and in the kept copy.
    first->context.signInAs(kAnn);
    QVERIFY(!first->leftOpen.value().has_value());
    QVERIFY(!world.saved()->leftAt.has_value());
  }

  void takingOverMakesTheNewPersonTheOwner() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    // The age check of 25 is made while Ann serves. It must be gone after the takeover, so that it
    // does not count for Bob, who did not make it.
    QCOMPARE(sale.notifier.add(world.stock(item("a", 100)), {.ageChecked = 25}), AddOutcome::added);
    sale.context.signInAs(std::nullopt);
    sale.context.signInAs(kBob);
    QVERIFY(sale.leftOpen.value().has_value());
    awaitTask(sale.notifier.takeOverLeftOpen(QStringLiteral("boss")));
    QVERIFY(!sale.leftOpen.value().has_value());
    QVERIFY(!sale.basket()->ageChecked.has_value());
    // The takeover is journalled as a recall. It names Bob as the person acting and Ann in leftBy,
    // while "boss", passed to the call, is not the staffId of the entry.
    const TillJournalEntry recall = sale.journal().last();
    QCOMPARE(recall.event, TillJournalEvent::recall);
    QCOMPARE(recall.reason, QStringLiteral("Sale left open"));
    QCOMPARE(recall.leftBy, QStringLiteral("ann"));
    QCOMPARE(recall.staffId, QStringLiteral("bob"));
    QCOMPARE(recall.name, QStringLiteral("1 item"));
    const auto saved = world.saved();
    QCOMPARE(saved->owner->id, QStringLiteral("bob"));
    QVERIFY(!saved->leftAt.has_value());
    // With Bob as owner the same kind of add that was refused before the takeover goes through and
    // joins Ann's item in one basket.
    QCOMPARE(sale.notifier.add(item("b", 100)), AddOutcome::added);
    QCOMPARE(sale.basket()->itemCount(), 2);
  }

  void aFailedTakeOverLeavesTheSaleLeftOpen() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    sale.context.signInAs(kBob);
    // Makes the journal write throw. The takeover must not change the owner unless its entry is
    // written, so after the error the sale still belongs to Ann and still shows as left open.
    world.sales->failing << QStringLiteral("logJournal");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(sale.notifier.takeOverLeftOpen(std::nullopt)));
    QVERIFY(sale.leftOpen.value().has_value());
    QCOMPARE(sale.notifier.owner()->id, QStringLiteral("ann"));
  }

  void voidingASaleLeftOpenNamesWhoLeftIt() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale(world);
    QCOMPARE(sale.notifier.add(item("a", 100)), AddOutcome::added);
    sale.context.signInAs(kBob);
    awaitTask(sale.notifier.voidLeftOpen(QStringLiteral("boss"), QStringLiteral("Left open"), std::nullopt));
    QVERIFY(sale.basket()->lines.empty());
    QVERIFY(!sale.leftOpen.value().has_value());
    QVERIFY(!world.saved().has_value());
    const QList<TillJournalEntry> journal = sale.journal();
    // Searches by event because the journal may hold other entries around the void, and a fixed
    // position would tie the test to their order.
    const auto voided = std::find_if(journal.cbegin(), journal.cend(), [](const TillJournalEntry& e) {
      return e.event == TillJournalEvent::transactionVoid;
    });
    QVERIFY(voided != journal.cend());
    QCOMPARE(voided->leftBy, QStringLiteral("ann"));
  }

  void restoreLeavesOutWhatCannotComeBack_data() {
    QTest::addColumn<QString>("case_");
    QTest::newRow("earlier shift") << "shift";
    QTest::newRow("sale already stored") << "stored";
    QTest::newRow("items added meanwhile") << "added";
  }
  void restoreLeavesOutWhatCannotComeBack() {
    QFETCH(QString, case_);
    FakeClock clock;
    OpenSaleWorld world;
    BasketPtr open;
    {
      OpenSale before(world);
      QCOMPARE(before.notifier.add(world.stock(item("a", 100))), AddOutcome::added);
      // Keeps the basket alive after its OpenSale is gone, so that the stored case can record this
      // very sale under the same id.
      open = before.basket();
    }
    OpenSale after(world);
    // The shift has to change before restore() runs, because that is when the kept shift-1 is
    // compared with the current one.
    if (case_ == "shift") after.context.shiftId = QStringLiteral("shift-2");
    if (case_ == "stored") {
      // The till stopped after the sale was stored, before its copy here was cleared.
      awaitTask(world.inner->recordSale(open, std::nullopt, {}, QStringLiteral("shift-1"), QStringLiteral("ann"),
                                        {Tender::cash(100, 100)}));
    }
    // Holding saleById stops restore() partway, at its lookup of the stored sale. That opens a gap
    // in which an item can be added before the restore finishes.
    if (case_ == "added") world.sales->held << QStringLiteral("saleById");
    QCoro::Task<QList<QString>> restoring = after.notifier.restore();
    if (case_ == "added") {
      QCOMPARE(after.notifier.add(item("b", 7)), AddOutcome::added);
      world.sales->release(QStringLiteral("saleById"));
    }
    awaitTask(restoring);
    if (case_ == "added") {
      // Only the new item at 7 remains. The kept sale at 100 is neither merged in nor put over
      // what was rung up during the wait; either would change this total.
      QCOMPARE(after.basket()->totalPence(), 7);
    } else {
      QVERIFY(after.basket()->lines.empty());
      QVERIFY(!world.saved().has_value());
    }
  }

  void aSaleKeptWithoutItsOwnerIsNamedFromTheStaffList() {
    FakeClock clock;
    OpenSaleWorld world;
    BasketPtr open;
    {
      OpenSale before(world);
      QCOMPARE(before.notifier.add(world.stock(item("a", 100))), AddOutcome::added);
      open = before.basket();
    }
    const Instant savedAt = tillNow();
    // Overwrites the copy with one that has no owner details, just the staff id carl. restore()
    // then has to look up the name in staffNames and, having no number to go by, gives 0.
    awaitTask(world.kept->save(open, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("shift-1"),
                               QStringLiteral("carl")));
    OpenSale after(world);
    after.context.staffNames.insert(QStringLiteral("carl"), QStringLiteral("Carl Brown"));
    awaitTask(after.notifier.restore());
    const auto shown = after.leftOpen.value();
    QVERIFY(shown.has_value());
    QCOMPARE(shown->owner, (SaleOwner{QStringLiteral("carl"), QStringLiteral("Carl Brown"), 0}));
    QCOMPARE(shown->leftHow, LeftHow::restart);
    // Such a copy also lacks its own times, so both leftAt and lastItemAt fall back to when it was
    // saved. The clock is not moved, which lets both be compared with savedAt.
    QCOMPARE(shown->leftAt, savedAt);
    QCOMPARE(shown->lastItemAt, savedAt);
  }

  void restoreNamesProductsNoLongerSold() {
    FakeClock clock;
    OpenSaleWorld world;
    {
      OpenSale before(world);
      QCOMPARE(before.notifier.add(world.stock(item("a", 100))), AddOutcome::added);
      QCOMPARE(before.notifier.add(world.stock(item("b", 100))), AddOutcome::added);
    }
    // Stocking the product again under the same id replaces the active one. restore() reads the
    // product as it is now, so item b is named in the result and left out of the basket, while
    // item a still comes back.
    Product off = item("b", 100);
    off.active = false;
    world.stock(off);
    OpenSale after(world);
    QCOMPARE(awaitTask(after.notifier.restore()), QList<QString>{QStringLiteral("Item b")});
    QCOMPARE(after.basket()->itemCount(), 1);
  }

  void aCashbackChargeComesBackOnlyWithItsCardPayment_data() {
    QTest::addColumn<qint64>("onTheMachine");
    QTest::newRow("no card payment waiting") << qint64(0);
    QTest::newRow("card payment waiting") << qint64(2000);
  }
  // A charge on its own is worth bringing back only while a card payment is waiting. With 0 on the
  // machine both the line and the copy are dropped; with 2000 the charge line returns and the
  // cashback amount is taken from the machine.
  void aCashbackChargeComesBackOnlyWithItsCardPayment() {
    QFETCH(qint64, onTheMachine);
    FakeClock clock;
    OpenSaleWorld world;
    Department fees;
    fees.id = QStringLiteral("fees");
    fees.active = true;
    world.shop->departments.insert(fees.id, fees);
    TillSettings settings;
    settings.cashbackChargePence = 50;
    settings.cashbackChargeDepartmentId = QStringLiteral("fees");
    {
      OpenSale before(world);
      // withSale is false because there is no shopping in the basket. The charge has to stand
      // alone, and adding it creates a sale that is kept like any other.
      before.context.withSale = false;
      before.context.settings = settings;
      QVERIFY(awaitTask(before.notifier.setCashbackCharge(true)));
      QVERIFY(world.saved().has_value());
    }
    OpenSale after(world);
    after.context.withSale = false;
    after.context.settings = settings;
    after.context.onTheMachine = onTheMachine;
    awaitTask(after.notifier.restore());
    if (onTheMachine == 0) {
      QVERIFY(after.basket()->lines.empty());
      QVERIFY(!world.saved().has_value());
      QCOMPARE(after.context.cashback, 0);
    } else {
      QVERIFY(after.basket()->cashbackChargeLineId.has_value());
      QCOMPARE(after.context.cashback, onTheMachine);
    }
  }
};

QTEST_GUILESS_MAIN(TstOpenBasketKept)
#include "tst_open_basket_kept.moc"

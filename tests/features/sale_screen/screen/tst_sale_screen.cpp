// The sale screen drawn offscreen over the demo shop, driven as staff and a
// scanner would: scans in a burst (one unknown), ID checks for alcohol and for
// tobacco under the born-2009 rule, a product check that raises an age, and
// what the rest of the screen asks of it.
#include <QKeyEvent>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

class TestSaleScreen : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void threeCodesScannedInABurstOneUnknown() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QCOMPARE(desk.text("sale-panel-title"), QStringLiteral("Current sale"));
    QCOMPARE(desk.text("sale-item-count"), QStringLiteral("0 items"));
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    QSignalSpy quickAdd(desk.controller, &SaleScreenController::quickAddWanted);

    desk.scan(kMilk);
    desk.scan(kUnknown);
    desk.scan(kCola);

    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QTRY_VERIFY(!desk.controller->lookingUp());
    const QStringList lines{QStringLiteral("p4 × 1 £1.35"), QStringLiteral("p6 × 1 £1.45")};
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(desk.linesOnScreen(), lines);
    QCOMPARE(desk.basket->basket()->totalPence(), 280);
    QCOMPARE(desk.amount("basket-total"), QStringLiteral("£2.80"));
    QCOMPARE(desk.text("sale-item-count"), QStringLiteral("2 items"));
    QCOMPARE(desk.harness.find("charge-button")->property("label").toString(), QStringLiteral("Charge £2.80"));
    // Nothing the scanner sent stayed in the box.
    QCOMPARE(desk.text("search-field"), QString());

    // The unknown code is handed on as a barcode, for the product check to
    // tell staff what it finds; the screen says nothing of it.
    QCOMPARE(quickAdd.count(), 1);
    QCOMPARE(quickAdd.first().at(0).toString(), kUnknown);
    QCOMPARE(quickAdd.first().at(1).toBool(), true);
    QCOMPARE(desk.controller->lastToast(), QString());

    // Each look-up left one "scan" entry: two sales, one not found.
    QStringList outcomes;
    for (const DeviceLogEntry& entry : desk.container->read(deviceLogProvider)->entries())
      if (entry.op == QStringLiteral("scan")) outcomes << entry.code.value_or(QStringLiteral("sold"));
    QCOMPARE(outcomes, (QStringList{"sold", "not_found", "sold"}));
  }

  void aProductCheckThatRaisesAnAgeChecksIdAtOnce() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kCola);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    // The check makes cola 18+ while it is on the sale.
    auto check = [&]() -> QCoro::Task<> {
      Product cola = desk.basket->basket()->liveLines().front()->product;
      cola.ageRestricted = true;
      cola.minAge = 18;
      desk.basket->productSaved(cola, false);
      co_return;
    };
    auto run = desk.controller->productCheckOnSale(check);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.harness.click(QStringLiteral("refusal-reason-RefusalReason.noId"));
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("No ID, so this item was taken off the sale."));
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("refused")));
  }

  void alcoholAsksChallenge25OnceASale() {
    SaleDesk desk;
    // Kept in no department, the lager has no category.
    desk.store->products[QStringLiteral("p7")].departmentId.clear();
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    QCOMPARE(desk.text("age-heading"), QStringLiteral("Does the customer look 25 or over?"));
    const QString checking = desk.text("age-pill-name");
    // The demo lager has no category, so it is tagged by its age.
    QCOMPARE(desk.text("age-pill-tag"), QStringLiteral("18+"));
    // Eighteen years before the fake clock's day.
    QCOMPARE(desk.text("age-date-line"), QStringLiteral("Born on or before 09/03/2007"));
    QVERIFY(!desk.shows("age-born-note"));
    QVERIFY(desk.shows("refusal-reason-RefusalReason.noId"));
    QVERIFY(!desk.harness.find("born-later-IdShown.passport") ||
            !desk.harness.find("born-later-IdShown.passport")->isVisible());
    desk.harness.saveScreen(QStringLiteral("sale-screen-age-check"));
    QVERIFY(desk.controller->lookingUp());
    QCOMPARE(desk.controller->lineCount(), 0);

    // A code scanned while staff check ID waits its turn, and nothing of it reaches the box.
    desk.scan(kMilk);
    QCOMPARE(desk.controller->waitingScans(), 1);
    QCOMPARE(desk.text("search-field"), QString());

    desk.harness.click(QStringLiteral("id-shown-IdShown.looks25"));
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QCOMPARE(desk.linesInBasket(), (QStringList{"p7 × 1 £6.50", "p4 × 1 £1.35"}));
    QTRY_VERIFY(desk.harness.find("search-field")->hasActiveFocus());
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(checking, desk.basket->basket()->liveLines().front()->product.displayName());
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("passed")));
    QCOMPARE(desk.ageChecks().at(0).saleId, desk.basket->basket()->id);

    // A second 18+ item is covered by the pass.
    desk.scan(kWine);
    QTRY_COMPARE(desk.controller->lineCount(), 3);
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(desk.ageChecks().size(), 1);
  }

  void theCheckIsTaggedWithTheProductsCategory_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("bornBan");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("tobaccoColour");
    QTest::newRow("lager") << kLager << false << "ALCOHOL" << false;
    QTest::newRow("cigarettes under the born-2009 rule") << kTobacco << true << "TOBACCO" << true;
  }
  void theCheckIsTaggedWithTheProductsCategory() {
    QFETCH(QString, code);
    QFETCH(bool, bornBan);
    QFETCH(QString, tag);
    QFETCH(bool, tobaccoColour);
    SaleDesk desk;
    desk.store->products[QStringLiteral("p15")].bornBan = bornBan;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(code);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    QCOMPARE(desk.text("age-pill-tag"), tag);
    QCOMPARE(desk.controller->ageCheck()->tagIsTobacco(), tobaccoColour);
    if (!bornBan) desk.harness.saveScreen(QStringLiteral("sale-screen-age-check-tagged"));
  }

  void tobaccoRefusedForIdLeavesItsJournalRow() {
    SaleDesk desk;
    desk.store->products[QStringLiteral("p15")].bornBan = true;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);

    desk.scan(kTobacco);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    QCOMPARE(desk.text("age-heading"), QStringLiteral("Decline 09"));
    QCOMPARE(desk.text("age-date-line"), QStringLiteral("Born before 01/01/2009"));
    QVERIFY(desk.shows("age-born-note"));
    QVERIFY(desk.shows("born-later-IdShown.passport"));
    QVERIFY(desk.shows("born-later-note"));
    desk.harness.saveScreen(QStringLiteral("sale-screen-age-check-tobacco"));

    desk.harness.click(QStringLiteral("refusal-reason-RefusalReason.noId"));
    // A second tap before the dialog is gone changes nothing.
    desk.controller->ageCheck()->decide(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("No ID, so this item wasn’t added."));
    QCOMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QTRY_COMPARE(desk.ageChecks().size(), 1);
    const TillJournalEntry refused = desk.ageChecks().at(0);
    QCOMPARE(refused.outcome, std::optional<QString>(QStringLiteral("refused")));
    QCOMPARE(refused.productId, std::optional<QString>(QStringLiteral("p15")));
    QCOMPARE(refused.minAge, std::optional<int>(18));
    QCOMPARE(refused.saleId, desk.basket->basket()->id);

    // Tobacco stays refused on this sale, without asking again (scanned
    // after the double-scan window).
    desk.wait(600ms);
    desk.scan(kTobacco);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QVERIFY(!desk.shows("age-check-dialog"));
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("Tobacco was refused on this sale."));
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void anIdShowingBornIn2009Or18PlusRefusesOnlyTheTobacco() {
    SaleDesk desk;
    desk.store->products[QStringLiteral("p15")].bornBan = true;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    desk.scan(kTobacco);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.harness.click(QStringLiteral("born-later-IdShown.drivingLicence"));
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("This item wasn’t added."));
    // Refused, then passed for 18 on the same ID.
    QTRY_COMPARE(desk.ageChecks().size(), 2);
    QCOMPARE(desk.ageChecks().at(0).outcome, std::optional<QString>(QStringLiteral("refused")));
    QCOMPARE(desk.ageChecks().at(1).outcome, std::optional<QString>(QStringLiteral("passed")));

    // Alcohol then sells without a new check.
    desk.scan(kLager);
    QTRY_COMPARE(desk.controller->lineCount(), 2);
    QVERIFY(!desk.shows("age-check-dialog"));
  }

  void whatTheRestOfTheScreenAsks() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    SaleScreenController& screen = *desk.controller;

    // A paid out may be keyed beside a sale with lines, and only then.
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));
    desk.scan(kMilk);
    QTRY_COMPARE(screen.lineCount(), 1);
    QVERIFY(screen.paidOutBeside(CashMovementType::paidOut));
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidIn));
    screen.setPaying(true);
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));
    screen.setPaying(false);
    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    desk.container->read(cashLinesProvider)->add(paidIn);
    QVERIFY(!screen.paidOutBeside(CashMovementType::paidOut));

    QVERIFY(SaleScreenController::inWastage(QStringLiteral("void-line")));
    QVERIFY(SaleScreenController::inWastage(QStringLiteral("profile")));
    QVERIFY(!SaleScreenController::inWastage(QStringLiteral("park")));
    QVERIFY(!screen.refundShownOff(TillAction::refund));
  }

  void cashLinesGoWhenThePersonChanges() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    auto cashLines = desk.container->read(cashLinesProvider);
    auto staff = desk.container->read(currentStaffProvider);
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 300;
    cashLines->add(paidOut);

    StaffMember renamed = ann();
    renamed.name = QStringLiteral("Ann Jones");
    staff->set(renamed);
    QCOMPARE(cashLines->lines().size(), 1);

    StaffMember bob;
    bob.id = QStringLiteral("bob");
    bob.name = QStringLiteral("Bob Lee");
    staff->set(bob);
    QVERIFY(cashLines->lines().isEmpty());
  }

  void theArrowKeysMoveTheSelectionWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<int>>("moves");
    // Up, Down, then Down held so the keyboard repeats it.
    QTest::newRow("the product box has the focus") << QStringLiteral("box") << QList<int>{-1, 1, 1};
    QTest::newRow("nothing has the focus") << QStringLiteral("nothing") << QList<int>{-1, 1, 1};
    QTest::newRow("another box on the screen has it") << QStringLiteral("customer") << QList<int>{-1, 1, 1};
    QTest::newRow("a dialog over the screen has it") << QStringLiteral("dialog") << QList<int>{};
    QTest::newRow("paying") << QStringLiteral("paying") << QList<int>{};
    QTest::newRow("a sale left open by someone else") << QStringLiteral("left open") << QList<int>{};
  }

  void theArrowKeysMoveTheSelectionWhereverTheFocusIs() {
    QFETCH(QString, state);
    QFETCH(QList<int>, moves);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    QQuickItem* content = desk.harness.window()->contentItem();
    QQmlComponent other(&desk.harness.engine());
    other.setData("import QtQuick\nRectangle { width: 300; height: 40; TextInput { anchors.fill: parent } }", {});
    QScopedPointer<QQuickItem> box(qobject_cast<QQuickItem*>(other.create()));
    QVERIFY2(box, qPrintable(other.errorString()));
    if (state == u"nothing") {
      content->forceActiveFocus();
    } else if (state == u"customer") {
      // A text box of the screen's own, such as the customer box.
      box->setParentItem(desk.harness.find(QStringLiteral("sale-placed-items")));
      box->childItems().first()->forceActiveFocus();
    } else if (state == u"dialog") {
      // Dialogs are placed over the whole window, after the screen.
      box->setParentItem(content);
      box->childItems().first()->forceActiveFocus();
    } else if (state == u"paying") {
      desk.controller->setPaying(true);
    } else if (state == u"left open") {
      desk.container->read(leftOpenProvider)->set(LeftOpenSale{});
    }
    desk.harness.settle();

    QSignalSpy moved(desk.controller, &SaleScreenController::moveLineWanted);
    desk.harness.key(Qt::Key_Up);
    desk.harness.key(Qt::Key_Down);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(desk.harness.window(), &held);
    QList<int> steps;
    for (const QList<QVariant>& call : moved) steps << call.first().toInt();
    QCOMPARE(steps, moves);
    // The keys never type into the product box.
    QCOMPARE(desk.controller->searchText(), QString());
  }
};

QTEST_MAIN(TestSaleScreen)
#include "tst_sale_screen.moc"

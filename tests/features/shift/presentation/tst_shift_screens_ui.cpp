// The open-till screen and the change of cashier drawn offscreen in each of
// the till's looks and driven by their controls' names: keying a float,
// opening the till, the over-float question, the no-float picker, the float
// count after an X, and handing over, also of a shift closed elsewhere. Each
// case saves a picture for review.
#include <QTest>

#include "core/demo/mock_store.h"
#include "count_screen_fixture.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/presentation/cash_movement_controller.h"
#include "features/shift/presentation/cash_reason_picker.h"
#include "features/shift/presentation/change_cashier_controller.h"
#include "features/shift/presentation/close_question.h"
#include "features/shift/presentation/open_till_controller.h"
#include "features/shift/presentation/safe_drop_controller.h"
#include "keelson/format/money.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// The screen inside the look's scope, as the shell places every screen.
QByteArray screenIn(const QString& look, const QByteArray& type) {
  // The style is pasted into the QML as an expression, not as a quoted string: the standard look
  // gives undefined and "modern" gives Orvik.modern.
  const QByteArray style = look == "standard" ? "undefined" : "Orvik." + look.toLatin1();
  // The root passes open() on to the screen, so C++ can call it without knowing the type inside,
  // and hands its own controller property down. The height of 900 is also the limit that the test
  // with many denominations measures against.
  return "import QtQuick\nimport Vantrel\nimport Vantrel.Shift\n"
         "Item { id: root; width: 1440; height: 900; property var controller\n"
         "  function open() { screen.open() }\n"
         "  OrvikScope { anchors.fill: parent; style: " +
         style + "\n    " + type + " { id: screen; anchors.fill: parent; controller: root.controller } } }\n";
}

// Loads the view with its controller, which the harness then owns, and opens it.
bool openIn(QmlHarness& harness, const QByteArray& type, QObject* controller) {
  // On a failed load the function returns before the controller gets its parent, so the harness
  // does not own it then.
  if (!harness.load(screenIn("standard", type), {{"controller", QVariant::fromValue(controller)}})) return false;
  controller->setParent(harness.root());
  QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  return true;
}

// Members are built in the order they are declared, and that order matters: the fake clock is in
// place first, the store's reasons are cleared before the repository is made on it, and the
// session comes last because it works on the repository. In the tests the harness is declared
// after the Demo, so it goes first and takes the controller with it while the session still
// exists.
struct Demo {
  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  // The shop has no no-float reasons, so the picker asks for one typed.
  bool noReasons = (store->noFloatReasons.clear(), true);
  MockShiftRepository shifts{store};
  CountSession session{shifts};
  Demo() { session.till = sampleTillIdentity(); }
};

// A missing item gives a text that no screen shows, so a comparison fails with a readable message
// instead of following a null pointer.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The rows shared by the tests that run once in each look. The look also ends the name of the
// saved picture, so the three runs do not overwrite one another's.
void looks() {
  QTest::addColumn<QString>("look");
  QTest::newRow("standard") << "standard";
  QTest::newRow("classic") << "classic";
  QTest::newRow("modern") << "modern";
}

// The change of cashier shown in `look` over the demo's open shift, with £40
// in twenties keyed; none when the screen does not load.
ChangeCashierController* twentiesCounted(QmlHarness& harness, Demo& demo, const QString& look) {
  auto* controller = new ChangeCashierController(demo.session.inputs());
  if (!harness.load(screenIn(look, "ChangeCashierDialog"), {{"controller", QVariant::fromValue(controller)}})) {
    qWarning() << harness.errors();
    // The controller has no parent yet, so it has to be deleted here. After setParent below it
    // belongs to the root item, which is why the later failure returns without a delete.
    delete controller;
    return nullptr;
  }
  controller->setParent(harness.root());
  QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  if (!QTest::qWaitFor([&] { return harness.find("handover-denom-2000") != nullptr; })) return nullptr;
  harness.click("handover-denom-2000");
  // A field takes an amount in pence, not a number of notes: 4000 is £40.00, or two £20 notes.
  harness.type("4000");
  return controller;
}

}  // namespace

class TestShiftScreensUi : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void countingTheFloatAndOpeningTheTill_data() { looks(); }
  // The fields are keyed in pence: £60.00 in twenties, £7.00 in fives and £12.00 in pound coins.
  // £7.00 is no whole number of £5 notes, so that field shows a problem, yet its amount still
  // counts towards the £79.00. Corrected to £10.00 it makes £82.00, which the opened shift must
  // hold as 8200 pence.
  void countingTheFloatAndOpeningTheTill() {
    QFETCH(QString, look);
    Demo demo;
    auto* controller = new OpenTillController(demo.session.inputs());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn(look, "OpenTillScreen"), {{"controller", QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    harness.settle();
    QCOMPARE(textOf(harness.find("open-till-title")), "Open the till");
    QVERIFY(harness.find("float-count"));

    harness.click("denom-2000");
    harness.type("6000");
    harness.click("denom-500");
    harness.type("700");
    harness.click("denom-100");
    harness.type("1200");
    harness.click("open-till-card");  // a tap outside the fields settles them
    harness.settle();
    // The amount that does not fit is kept as it was keyed, so staff can see and correct it.
    QCOMPARE(controller->counter()->amountText(500), "7.00");
    QVERIFY(harness.find("denom-problem-500")->isVisible());
    QCOMPARE(textOf(harness.find("denom-count-2000")), "× 3");
    QCOMPARE(textOf(harness.find("float-amount")), "£79.00");
    harness.saveScreen("open-till-counting-" + look);

    harness.click("denom-500");
    // One backspace for each digit of 700; a digit left behind would join the 1000 typed next.
    harness.key(Qt::Key_Backspace);
    harness.key(Qt::Key_Backspace);
    harness.key(Qt::Key_Backspace);
    harness.type("1000");
    harness.settle();
    QCOMPARE(textOf(harness.find("float-amount")), "£82.00");
    harness.click("open-till");
    // Opening the till finishes some time after the click, so the shift is waited for and its
    // float read after that.
    QTRY_VERIFY(demo.session.current.value());
    QCOMPARE(demo.session.current.value()->floatPence, 8200);
  }

  void theOverFloatQuestionAndTheNoFloatPicker_data() { looks(); }
  // Two ways in which a press of the open button does not open the till at once. Four £50 notes
  // make £200.00 against a usual float of £100.00, so a question comes first, and "no" leaves the
  // till closed. With nothing counted a reason is asked for, and the till then opens with a float
  // of 0.
  void theOverFloatQuestionAndTheNoFloatPicker() {
    QFETCH(QString, look);
    Demo demo;
    auto* controller = new OpenTillController(demo.session.inputs());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn(look, "OpenTillScreen"), {{"controller", QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    harness.settle();

    harness.click("denom-5000");
    harness.type("20000");
    harness.click("open-till");
    harness.settle();
    QTRY_VERIFY(harness.find("over-float-yes") && harness.find("over-float-yes")->isVisible());
    QVERIFY(textOf(harness.find("over-float-text")).startsWith("Your till float is £100.00. You entered £200.00."));
    harness.saveScreen("open-till-over-float-" + look);
    harness.click("over-float-no");
    harness.settle();
    // Answering "no" must leave no shift behind, or the second half of the test would find one
    // already open.
    QVERIFY(!demo.session.current.value());

    // The £200.00 is taken off through the counter rather than by keys, so the next press finds no
    // cash counted.
    controller->counter()->select(0);
    controller->counter()->clear();
    harness.click("open-till");
    harness.settle();
    // With the shop's list of reasons emptied by Demo, the picker offers a field to type one in.
    QTRY_VERIFY(harness.find("no-float-reason-typed"));
    harness.click("no-float-reason-typed");
    harness.type("Banked");
    harness.settle();
    harness.saveScreen("open-till-no-float-" + look);
    harness.click("no-float-open");
    QTRY_VERIFY(demo.session.current.value());
    QCOMPARE(demo.session.current.value()->floatPence, 0);
  }

  void theFloatCountAfterAnX_data() { looks(); }
  // With a shift already current, the same screen counts a float instead of opening a till, as its
  // title shows. The £50.00 keyed differs from the shift's float of £100.00 and is still recorded,
  // as one hand-over under that shift's id.
  void theFloatCountAfterAnX() {
    QFETCH(QString, look);
    Demo demo;
    const Shift shift = awaitTask(demo.shifts.openShift("staff-0", 10'000));
    // Set before the controller is made, so that it starts on the open shift.
    demo.session.current.set(shift);
    auto* controller = new OpenTillController(demo.session.inputs());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn(look, "OpenTillScreen"), {{"controller", QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    harness.settle();
    QCOMPARE(textOf(harness.find("open-till-title")), "Count the float");
    harness.click("denom-1000");
    harness.type("5000");
    harness.settle();
    harness.saveScreen("open-till-float-after-x-" + look);
    harness.click("open-till");
    QTRY_COMPARE(demo.store->handovers.value(shift.id).size(), 1);
  }

  void reopeningAfterTheDaysZ_data() { looks(); }
  void reopeningAfterTheDaysZ() {
    QFETCH(QString, look);
    Demo demo;
    // Both settings are in the store before the controller is made: no float count after an X, and
    // a shift closed earlier. Together with no open shift they lead to the "Reopen till" button.
    demo.store->tillSettings.xFloatCount = false;
    demo.store->lastClosedShiftId = QStringLiteral("shift-z");
    auto* controller = new OpenTillController(demo.session.inputs());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn(look, "OpenTillScreen"), {{"controller", QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    // No button is pressed before this wait; the label and the note about the Z are read once the
    // attempt has ended.
    QTRY_VERIFY(controller->attemptEnded());
    harness.settle();
    QVERIFY(harness.find("z-done-today")->isVisible());
    QCOMPARE(harness.find("open-till")->property("label").toString(), "Reopen till");
    harness.saveScreen("open-till-reopen-" + look);
  }

  void changingTheCashier_data() { looks(); }
  // £40.00 in twenties from the helper and five 50p coins make £42.50. After the hand-over the
  // dialog closes with the result true.
  void changingTheCashier() {
    QFETCH(QString, look);
    Demo demo;
    demo.session.current.set(awaitTask(demo.shifts.openShift("staff-0", 10'000)));
    QmlHarness harness;
    ChangeCashierController* controller = twentiesCounted(harness, demo, look);
    QVERIFY(controller);
    harness.click("handover-denom-50");
    harness.type("250");
    harness.settle();
    QCOMPARE(textOf(harness.find("handover-amount")), "£42.50");
    harness.saveScreen("change-cashier-" + look);
    harness.click("hand-over");
    QTRY_VERIFY(controller->isClosed());
    QCOMPARE(controller->result(), std::optional<bool>(true));
  }

  // The shift was closed elsewhere while the drawer was counted: the dialog
  // stays with the count on it and says why nobody took over.
  void aHandOverOfAShiftClosedElsewhereIsRefusedOnTheCount() {
    Demo demo;
    const Shift shift = awaitTask(demo.shifts.openShift("staff-0", 10'000));
    demo.session.current.set(shift);
    QmlHarness harness;
    ChangeCashierController* controller = twentiesCounted(harness, demo, "standard");
    QVERIFY(controller);
    // Changed in the store alone and after the count: the session still holds the shift as open,
    // so the refusal has to come from the hand-over itself.
    demo.store->closedShiftIds.insert(shift.id);
    harness.click("hand-over");
    QTRY_VERIFY(!controller->busy());
    harness.settle();
    QVERIFY(!controller->isClosed());
    QCOMPARE(textOf(harness.find("handover-failure")),
             "This shift was closed on another till, so the till was not handed over. Your count is saved.");
    // The refusal leaves the two £20 notes counted, so staff need not count the drawer again.
    QCOMPARE(textOf(harness.find("handover-amount")), "£40.00");
    harness.saveScreen("change-cashier-shift-closed");
  }

  void pickingAReasonChip_data() { looks(); }
  void pickingAReasonChip() {
    QFETCH(QString, look);
    Demo demo;
    CashReason banked;
    banked.id = "r1";
    banked.name = "Float banked last night";
    CashReason short_;
    short_.id = "r2";
    short_.name = "No change in the safe";
    demo.store->noFloatReasons = {banked, short_};
    // The lists were replaced directly in the store, so it has to announce the change before the
    // session reads them again. The wait below makes sure that both reasons have arrived before
    // the picker is built on them.
    demo.store->changed();
    QTRY_VERIFY(demo.session.reasons.noFloatReasons()->reasons().size() == 2);
    auto* picker = new ReasonPicker(ReasonPickerUse::noFloat(), demo.session.reasons.noFloatReasons());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn(look, "ReasonDialog"), {{"controller", QVariant::fromValue(picker)}}),
             qPrintable(harness.errors()));
    picker->setParent(harness.root());
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    harness.click("no-float-reason-r2");
    harness.settle();
    harness.saveScreen("reason-picker-no-float-" + look);
    // A tapped chip does not close the picker straight away. The delay runs on the demo's fake
    // clock, so the picture can be taken with the choice still on screen, and advancing 150 ms
    // then closes the picker without a real wait.
    QVERIFY(!picker->isClosed());
    demo.clock.advance(150ms);
    QVERIFY(picker->isClosed());
    QCOMPARE(picker->answer()->name, "No change in the safe");
  }

  // The picker is opened for £24.50 paid out. Choosing the supplier button closes it at once, with
  // no clock to advance as there is after a reason chip.
  void pickingAPaidOutReason() {
    Demo demo;
    CashReason milk;
    milk.id = "r1";
    milk.name = "Milk for the shop";
    CashReason supplier;
    supplier.id = "r2";
    supplier.name = "Supplier payment";
    demo.store->paidOutReasons = {milk, supplier};
    demo.store->suppliers = {TillSupplier{"s1", "Dairy"}};
    demo.store->changed();
    QTRY_VERIFY(demo.session.reasons.paidOutReasons()->reasons().size() == 2 && demo.session.reasons.suppliers());
    auto* picker = new CashReasonPicker(2'450, CashMovementType::paidOut, demo.session.reasons);
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn("standard", "CashReasonDialog"), {{"controller", QVariant::fromValue(picker)}}),
             qPrintable(harness.errors()));
    picker->setParent(harness.root());
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    harness.saveScreen("cash-reason-paid-out");
    harness.click("cash-pick-supplier");
    QVERIFY(picker->isClosed());
    QVERIFY(picker->answer()->supplier);
  }

  // Each kind of cash movement through the dialog as staff key it, saved once
  // the main button allows it.
  void keyingACashMovement_data() {
    // The movement type travels through the table as a plain int and is cast back when the opening
    // is filled in. A payment to a supplier is no type of its own: it is paidOut with the supplier
    // flag set.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("shot");
    QTest::newRow("paid in") << int(CashMovementType::paidIn) << false << "cash-movement-paid-in";
    QTest::newRow("paid out") << int(CashMovementType::paidOut) << false << "cash-movement-paid-out";
    QTest::newRow("supplier") << int(CashMovementType::paidOut) << true << "cash-movement-supplier";
    QTest::newRow("safe drop") << int(CashMovementType::safeDrop) << false << "cash-movement-safe-drop";
    QTest::newRow("float top-up") << int(CashMovementType::floatTopUp) << false << "cash-movement-float-top-up";
  }
  void keyingACashMovement() {
    QFETCH(int, type);
    QFETCH(bool, supplier);
    QFETCH(QString, shot);
    Demo demo;
    CashReason tips;
    tips.id = "pi1";
    tips.name = "Tips jar";
    CashReason change;
    change.id = "pi2";
    change.name = "Change from the bank";
    demo.store->paidInReasons = {tips, change};
    // Emptied so that a paid out reason has to be typed; the wait below covers this list too, so
    // the dialog does not start on older reasons.
    demo.store->paidOutReasons = {};
    demo.store->suppliers = {TillSupplier{"s1", "Acme Wholesale"}, TillSupplier{"s2", "Bakery"}};
    demo.store->changed();
    demo.session.current.set(awaitTask(demo.shifts.openShift("staff-0", 10'000)));
    QTRY_VERIFY(demo.session.reasons.paidInReasons()->reasons().size() == 2 && demo.session.reasons.suppliers() &&
                demo.session.reasons.paidOutReasons()->reasons().isEmpty());
    CashMovementOpening opening;
    opening.type = CashMovementType(type);
    opening.approverId = QStringLiteral("manager-1");
    opening.supplier = supplier;
    auto* dialog = new CashMovementController(demo.session.inputs(), opening);
    QmlHarness harness;
    QVERIFY2(openIn(harness, "CashMovementDialog", dialog), qPrintable(harness.errors()));
    QCOMPARE(textOf(harness.find("dialog-title")), labelOf(opening.type));
    // The kinds differ in what has to be filled in before the amount. Paid in picks a listed
    // reason and adds a note; paid out types a reason, or finds the supplier by "ac", which
    // matches "Acme Wholesale" in spite of the capital, and adds a reference. The safe drop types
    // 123 without clicking a field first, so it relies on the focus the dialog starts with. A
    // float top-up needs nothing but the amount.
    switch (opening.type) {
      case CashMovementType::paidIn:
        harness.click("cash-reason-r:pi2");
        harness.click("cash-note");
        harness.type("Coins for the float");
        break;
      case CashMovementType::paidOut:
        if (supplier) {
          harness.click("cash-supplier");
          harness.type("ac");
          harness.settle();
          QVERIFY(harness.find("supplier-option-s1"));
          harness.click("supplier-option-s1");
          harness.click("cash-reference");
          harness.type("INV7");
          harness.click("cash-amount");
        } else {
          harness.click("cash-reason-typed");
          harness.type("Window cleaner");
        }
        break;
      case CashMovementType::safeDrop:
        harness.type("123");
        harness.click("cash-next");
        break;
      default:
        break;
    }
    // The amount goes to the controller key by key, whichever field has the focus: 1, 2, 0, 0 is
    // 1200 pence, or £12.00.
    for (const QString key : {"1", "2", "0", "0"}) dialog->key(key);
    harness.settle();
    harness.saveScreen(shot);
    QVERIFY(dialog->mainEnabled());
    harness.click("save-cash-movement");
    // A safe drop has one more step: saving shows the amount for a check, and the movement is
    // stored after "count-correct" is pressed. The other kinds close straight from the save
    // button.
    if (opening.type == CashMovementType::safeDrop) {
      QTRY_VERIFY(dialog->checkingAmount());
      harness.settle();
      harness.saveScreen(shot + "-check");
      harness.click("count-correct");
    }
    QTRY_VERIFY(dialog->isClosed());
    // Exactly one movement must be stored, so a save that ran twice would fail here.
    QCOMPARE(demo.store->cashMovements.size(), 1);
    QCOMPARE(demo.store->cashMovements.first().amountPence, 1200);
  }

  void addingANewSupplier() {
    Demo demo;
    demo.store->suppliers = {TillSupplier{"s1", "Acme Wholesale"}};
    demo.store->changed();
    demo.session.current.set(awaitTask(demo.shifts.openShift("staff-0", 10'000)));
    CashMovementOpening opening;
    opening.type = CashMovementType::paidOut;
    opening.supplier = true;
    auto* dialog = new CashMovementController(demo.session.inputs(), opening);
    QmlHarness harness;
    QVERIFY2(openIn(harness, "CashMovementDialog", dialog), qPrintable(harness.errors()));
    harness.click("cash-supplier");
    // The two spaces are deliberate: the new supplier form shows the name as typed, and the
    // supplier that is added has them reduced to one.
    harness.type("Hillside  Dairy");
    harness.click("new-supplier");
    harness.settle();
    QTRY_VERIFY(harness.find("new-supplier-name"));
    QCOMPARE(textOf(harness.find("new-supplier-name")), "Hillside  Dairy");
    harness.saveScreen("new-supplier");
    harness.click("add-supplier");
    QTRY_VERIFY(dialog->chosenSupplier());
    QCOMPARE(dialog->chosenSupplier()->name, "Hillside Dairy");
    harness.settle();
    QCOMPARE(textOf(harness.find("cash-supplier")), "Hillside Dairy");
  }

  // £350.00 was counted and £100.00 stays, so the drop starts at £250.00. The keys after
  // "safe-drop-next" set what stays, not what is dropped: 40000 is £400.00, more than was counted,
  // so a failure is shown. Deleting one digit leaves 4000, or £40.00 staying, and the drop becomes
  // £350.00 - £40.00 = £310.00.
  void droppingACountedDrawerToTheSafe() {
    auto* screen = new SafeDropController(35'000, 10'000);
    QmlHarness harness;
    QVERIFY2(openIn(harness, "SafeDropDialog", screen), qPrintable(harness.errors()));
    QCOMPARE(textOf(harness.find("safe-drop-stays-value")), "£100.00");
    QCOMPARE(textOf(harness.find("safe-drop-amount-value")), "£250.00");
    harness.type("31");
    harness.click("safe-drop-next");
    for (const QString key : {"4", "0", "0", "0", "0"}) screen->key(key);
    harness.settle();
    QVERIFY(harness.find("safe-drop-failure")->isVisible());
    harness.saveScreen("safe-drop-too-much");
    screen->key("del");
    harness.settle();
    QCOMPARE(textOf(harness.find("safe-drop-amount-value")), "£310.00");
    harness.saveScreen("safe-drop");
    harness.click("safe-drop-ok");
    QVERIFY(screen->isClosed());
    // The result holds the drop in pence together with the 31 typed on the first step.
    QCOMPARE(screen->result(), std::optional<SafeDropResult>(SafeDropResult{31'000, QStringLiteral("31")}));
  }

  void askingBeforeAStepThatCannotBeUndone() {
    // The label for going ahead is given by the caller, while "No" comes with the dialog.
    // Declining closes the question with yes() false.
    auto* question = new CloseQuestion(QStringLiteral("Do you want to perform end of day?"), QStringLiteral("Yes"));
    QmlHarness harness;
    QVERIFY2(openIn(harness, "CloseQuestionDialog", question), qPrintable(harness.errors()));
    QCOMPARE(harness.find("close-question-yes")->property("label").toString(), "Yes");
    QCOMPARE(harness.find("close-question-no")->property("label").toString(), "No");
    harness.saveScreen("close-question");
    harness.click("close-question-no");
    QVERIFY(question->isClosed());
    QVERIFY(!question->yes());
  }

  void aCountWithManyDenominationsStaysInTheWindow() {
    // The currency for formatting and the one in the till's locale are set separately, and both
    // are in place before the controller takes its inputs. init() puts the first one back before
    // the next test.
    useCurrency("EUR");
    Demo demo;
    demo.session.till->locale.currency = "EUR";
    auto* controller = new OpenTillController(demo.session.inputs());
    QmlHarness harness;
    QVERIFY2(harness.load(screenIn("standard", "OpenTillScreen"), {{"controller", QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    harness.settle();
    harness.click("denom-50000");
    // 100000 cents in the €500 field is two notes, €1,000.00, which also shows the thousands
    // separator.
    harness.type("100000");
    harness.settle();
    QQuickItem* card = harness.find("open-till-card");
    // The card's rectangle is mapped to scene coordinates, since its own start at 0 wherever it is
    // placed. A card taller than the 900 high window would run past the top or the bottom edge.
    const QRectF place = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    QVERIFY2(place.top() >= 0 && place.bottom() <= 900, qPrintable(QString::number(place.bottom())));
    QCOMPARE(textOf(harness.find("float-amount")), "€1,000.00");
    harness.saveScreen("open-till-counting-euro");
  }
};

// The test class is declared in this .cpp, so the moc output has to be included here for its slots
// to be found and linked.
QTEST_MAIN(TestShiftScreensUi)
#include "tst_shift_screens_ui.moc"

// The unit price and wastage line dialogs drawn offscreen over the demo shop
// and worked through their own boxes, keys and chips: the answer each gives
// reaches the open sale as the one change it stands for, and nothing when it
// is refused or closed. Each case saves a picture for review.
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "core/demo/mock_store.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/presentation/items/add_again_dialog.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "features/shift/data/mock_shift_repository.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/keyboard_inset.h"
#include "keelson/widgets/touch/touch_input_controller.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// An open sale over the demo shop, with the line editor and the shop's
// wastage reasons; approvals answer `approver` and are noted.
struct DemoLines final : LineEditingFake {
  FakeClock clock;
  // One shop stands behind the catalogue, the sales and the shifts, so a change to it is seen by
  // them all. Members are built in the order they are declared, so it has to come before the
  // repositories that take it.
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<MockCatalogueRepository> catalogue = std::make_shared<MockCatalogueRepository>(shop);
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(shop);
  MockShiftRepository shifts{shop};
  // Holds on to the shift repository declared just above, so the two must keep this order.
  ShiftReasonLists reasons{shifts};
  FakeOpenSaleContext context;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  // Built from the context, the cash lines and the left-open holder, which therefore have to be
  // declared earlier.
  BasketNotifier notifier{context, {sales, catalogue, nullptr}, cashLines, leftOpen};
  ScreenServicesFake steps;
  // Declared last because it uses nearly everything above; it is also the first to be destroyed.
  // Passing *this hands it the LineEditingFake base, which is already built at this point, so its
  // approval requests end up in this fixture's own fields.
  LineEditor editor{
      LineEditor::Services{.basket = &notifier, .catalogue = catalogue, .wasteReasons = reasons.wasteReasons()}, *this,
      steps};

  // The basket takes its promotions from the context and not from the shop, so they are copied
  // across before anything is sold.
  DemoLines() { context.promotionList = shop->promotions; }

  // Adds one unit and then sets the quantity, skipping that step for one since the add has already
  // done it. The id comes from the last line of the basket, so the product must be one that opens
  // a new line. The tests sell a single product each, which keeps that true.
  QString sell(const QString& productId, int quantity) {
    notifier.add(awaitTask(catalogue->productById(productId)).value());
    const QString id = notifier.basket()->lines.back()->id;
    if (quantity != 1) awaitTask(notifier.setQuantity(id, quantity));
    return id;
  }
};

// A missing item gives a text that no dialog shows, so the compare fails with a readable message
// and nothing is read through a null pointer.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// Compares in scene coordinates against the 1440 × 900 root that the tests load, so a dialog
// hanging over any of the four edges fails. The item must exist.
bool insideWindow(QQuickItem* item) {
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return box.left() >= 0 && box.top() >= 0 && box.right() <= 1440 && box.bottom() <= 900;
}

// Builds a root that opens the given dialog type as soon as it is complete. The controller reaches
// it through the root's dialog property, so the caller has to pass a "dialog" entry to the harness
// when loading; without it the dialog would have no controller to bind to.
QByteArray dialogOver(const QByteArray& type) {
  return "import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
         "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var dialog\n"
         "  " +
         type + " { controller: parent.dialog; Component.onCompleted: open() } }\n";
}

// Types a price into a unit's box the way a cashier does: a tap, then keys.
void keyPrice(QmlHarness& harness, const QString& box, const QString& digits, FakeClock& clock) {
  harness.click(box);
  harness.settle();
  for (const QChar c : digits) {
    harness.type(QString(c));
    // Moves the fake clock on by 120 ms for each key, so the typing has a spacing in time without
    // the test waiting for it.
    clock.advance(std::chrono::milliseconds(120));
  }
  harness.settle();
}

}  // namespace

// Each case follows the same path: sell a line in DemoLines, let the editor open a dialog, catch
// its controller from the signal, load the QML around that controller, then press keys and read
// the basket. Nothing is carried from one case to the next but process-wide state such as the
// currency and the keyboard inset.
class TestLineDialogsUi : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every case and every data row. The currency is shared by the whole process, and
  // the expected texts are written in pounds.
  void init() { resetCurrencyForTests(); }

  void aUnitPriceSavedSplitsTheLineAfterItsApproval_data() {
    QTest::addColumn<bool>("approved");
    QTest::newRow("approved") << true;
    QTest::newRow("refused") << false;
  }
  void aUnitPriceSavedSplitsTheLineAfterItsApproval() {
    QFETCH(bool, approved);
    DemoLines till;
    // An empty approver is how the fixture refuses. It must be set before Save is pressed, as that
    // is when the approval is asked for.
    if (!approved) till.approver = std::nullopt;
    const QString lineId = till.sell(QStringLiteral("p19"), 3);
    QSignalSpy opened(&till.editor, &LineEditor::unitPriceDialogOpened);
    till.editor.editLine(lineId);
    // Checked before the signal's argument is read, because opened[0] does not exist if no dialog
    // was opened.
    QCOMPARE(opened.count(), 1);
    auto* dialog = opened[0][0].value<UnitPriceDialogController*>();

    QmlHarness harness;
    QVERIFY2(harness.load(dialogOver("UnitPriceDialog"), {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(textOf(harness.find("unit-price-about")), "Line 1 · 3 units · standard price £3.29 each");
    QCOMPARE(textOf(harness.find("unit-price-preview-title")), "AFTER YOU SAVE");

    // The second unit is damaged: £2.99.
    keyPrice(harness, "unit-price-1", "299", till.clock);
    // Digits fill the box from the pence end, and the first key replaces the price that stood
    // there: 299 becomes 2.99 and is not added on to 3.29.
    QCOMPARE(textOf(harness.find("unit-price-1-input")), "2.99");
    QCOMPARE(harness.find("unit-tag-1")->property("text").toString(), "Price changed");
    QCOMPARE(harness.find("unit-tag-0")->property("text").toString(), "Standard price");
    QVERIFY(harness.find("unit-reset-1")->isVisible());
    QVERIFY(!harness.find("unit-reset-0")->isVisible());
    QCOMPARE(textOf(harness.find("unit-price-preview-title")), "AFTER YOU SAVE, THIS LINE SPLITS");
    QVERIFY(harness.find("unit-group-1"));
    // Two units stay at 329 and one goes to 299, so the dialog has to show 957 pence.
    QCOMPARE(textOf(harness.find("unit-price-total")), formatPence(329 * 2 + 299));
    QVERIFY(insideWindow(harness.find("unit-price-dialog")));
    harness.saveScreen(approved ? "line-unit-price-split" : "line-unit-price-refused");

    // Created only now, so that adding the item and setting its quantity do not count. What is
    // left is the change made by Save.
    QSignalSpy changes(&till.notifier, &BasketNotifier::changed);
    harness.click("unit-price-save");
    // Waits, since the request need not have arrived when the click returns. 299 is below the
    // standard 329, so the permission to reduce is the one needed.
    QTRY_COMPARE(till.asked, QStringList{"priceReduce"});
    std::int64_t total = 0;
    for (const BasketLinePtr& line : till.notifier.basket()->liveLines()) total += line->totalPence();
    if (approved) {
      // The split leaves one line of two units at 329 and one of a single unit at 299, 957 pence
      // in all. It must reach the basket as one change, so a listener never sees the sale half
      // split.
      QCOMPARE(till.notifier.basket()->liveLines().size(), size_t(2));
      QCOMPARE(total, 329 * 2 + 299);
      QCOMPARE(changes.count(), 1);
    } else {
      // A refusal leaves the line whole at 3 × 329 = 987 pence, and the basket does not even
      // report a change.
      QCOMPARE(till.notifier.basket()->liveLines().size(), size_t(1));
      QCOMPARE(total, 329 * 3);
      QCOMPARE(changes.count(), 0);
    }
  }

  void aUnitWithoutAPriceHoldsSaveBackAndTheToolsSayWhatIsMissing() {
    DemoLines till;
    const QString lineId = till.sell(QStringLiteral("p19"), 2);
    QSignalSpy opened(&till.editor, &LineEditor::unitPriceDialogOpened);
    till.editor.editLine(lineId);
    auto* dialog = opened[0][0].value<UnitPriceDialogController*>();
    QmlHarness harness;
    QVERIFY2(harness.load(dialogOver("UnitPriceDialog"), {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    harness.settle();

    // Ticks are checked before the price: with both missing, the words speak of the ticks. Once a
    // unit is ticked the missing price is named, and the focus goes to the box that needs it.
    harness.click("unit-price-apply");
    QCOMPARE(textOf(harness.find("unit-price-words")), "Tick the units first.");
    harness.click("unit-tick-0");
    harness.click("unit-price-apply");
    QCOMPARE(textOf(harness.find("unit-price-words")), "Enter a price first.");
    QVERIFY(harness.find("unit-price-bulk-input")->hasActiveFocus());

    // Emptying a box leaves the unit without a price: Save waits for one.
    harness.click("unit-price-0");
    // One Backspace after the tap clears the whole price and not just its last digit.
    harness.key(Qt::Key_Backspace);
    harness.settle();
    QCOMPARE(textOf(harness.find("unit-price-words")), "Enter a price above £0.00.");
    // The button stays on show and only its "acts" property tells that it would do nothing, so the
    // property is read and not the visibility.
    QVERIFY(!harness.find("unit-price-save")->property("acts").toBool());
    harness.saveScreen("line-unit-price-missing");

    // With the on-screen keyboard up the dialog takes its compact sizes and stands above it.
    QQuickItem* frame = harness.find("unit-price-dialog");
    // Kept for two comparisons: the compact dialog must be shorter than this, and the dialog must
    // come back to exactly this height.
    const qreal normalHeight = frame->height();
    KeyboardInset::instance()->setHeight(320);
    harness.settle();
    QVERIFY(frame->property("compact").toBool());
    QVERIFY(frame->height() < normalHeight);
    // A keyboard of 320 leaves 900 - 320 = 580 above it, so the lower edge of the dialog may not
    // pass 580.
    QVERIFY(frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())).bottom() <= 900 - 320);
    harness.saveScreen("line-unit-price-keyboard");
    // The inset is one object for the whole process. Setting it back to 0 tests the return to full
    // size and also keeps the keyboard from showing up in later cases.
    KeyboardInset::instance()->setHeight(0);
    harness.settle();
    QCOMPARE(frame->height(), normalHeight);

    // Reset all brings every unit back, so saving changes nothing.
    harness.click("unit-price-reset-all");
    QCOMPARE(textOf(harness.find("unit-price-0-input")), "3.29");
    // Reset all clears the ticks along with the prices: unit 0 was ticked further up.
    QVERIFY(!dialog->editor().ticked(0));
    QSignalSpy changes(&till.notifier, &BasketNotifier::changed);
    harness.click("unit-price-save");
    // All prices equal the standard one again, so Save finds no difference to have approved and
    // leaves the basket alone.
    QVERIFY(till.asked.isEmpty());
    QCOMPARE(changes.count(), 0);
  }

  // In touch mode each price box brings up the number pad with its own key:
  // "Next" moves on to the next unit, "Save" on the last unit saves (and
  // waits while a unit has no price), "Apply" prices the ticked units.
  void theNumberPadKeysMoveOnSaveAndApply() {
    DemoLines till;
    const QString lineId = till.sell(QStringLiteral("p19"), 3);
    QSignalSpy opened(&till.editor, &LineEditor::unitPriceDialogOpened);
    till.editor.editLine(lineId);
    auto* dialog = opened[0][0].value<UnitPriceDialogController*>();
    QmlHarness harness;
    QVERIFY2(
        harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                     "TouchInputHost { id: host; width: 1440; height: 900; inputMode: \"touch\"; property var dialog\n"
                     "  UnitPriceDialog { controller: host.dialog; Component.onCompleted: open() } }\n",
                     {{"dialog", QVariant::fromValue(dialog)}}),
        qPrintable(harness.errors()));
    harness.settle();
    // The host made by the QML owns the keyboard state and offers it as a property. It is read
    // here to learn when the pad is open.
    auto* keyboard = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    QVERIFY(keyboard);
    // The pad's own key, once the pad stands open for the box that has the focus.
    const auto padFor = [&](const QString& box) -> QQuickItem* {
      // Both conditions matter: the pad can still be open for the previous box while the focus
      // moves. On a timeout the null result turns into an empty face below, and the compare fails
      // there.
      if (!QTest::qWaitFor([&] { return keyboard->open() && harness.find(box + "-input")->hasActiveFocus(); }))
        return nullptr;
      harness.settle();
      // The pad slides in, and a click sent while it moves could miss its key.
      harness.finishAnimations();
      return harness.find(QStringLiteral("pad-tall"));
    };
    const auto face = [](QQuickItem* key) {
      return key ? key->property("modelData").toMap()[QStringLiteral("face")].toString() : QString();
    };
    // Presses the pad's own keys, named after their digit, so the route goes through the pad and
    // not through the hardware keyboard used by keyPrice.
    const auto tapDigits = [&](const QString& digits) {
      for (const QChar c : digits) {
        harness.click(QStringLiteral("pad-") + c);
        till.clock.advance(std::chrono::milliseconds(120));
      }
    };

    harness.click(QStringLiteral("unit-price-0"));
    QQuickItem* next = padFor(QStringLiteral("unit-price-0"));
    QCOMPARE(face(next), "Next");
    tapDigits(QStringLiteral("299"));
    QCOMPARE(textOf(harness.find("unit-price-0-input")), "2.99");
    harness.saveScreen("line-unit-price-pad");
    harness.click(next);
    QCOMPARE(face(padFor(QStringLiteral("unit-price-1"))), "Next");
    // Unit 1 is passed over without typing, so it keeps 3.29 and the pad moves on to the last
    // unit.
    harness.click(QStringLiteral("pad-tall"));

    // The last unit's key saves, but not while a unit has no price.
    QQuickItem* save = padFor(QStringLiteral("unit-price-2"));
    QCOMPARE(face(save), "Save");
    // Whatever each press removes, three are enough to leave this box without a price.
    harness.click(QStringLiteral("pad-back"));
    harness.click(QStringLiteral("pad-back"));
    harness.click(QStringLiteral("pad-back"));
    QCOMPARE(textOf(harness.find("unit-price-words")), "Enter a price above £0.00.");
    // The key stays on the pad but is marked as not acting. Pressing it next shows that it is
    // truly dead: no approval is asked for and the line stays whole.
    QCOMPARE(harness.find(QStringLiteral("pad-tall"))->property("modelData").toMap()[QStringLiteral("acts")].toString(),
             "never");
    harness.click(QStringLiteral("pad-tall"));
    QVERIFY(till.asked.isEmpty());
    QCOMPARE(till.notifier.basket()->liveLines().size(), size_t(1));
    // Puts the last unit back on its standard price. Only unit 0 now differs, at 2.99, so a single
    // approval is asked for and the sale ends with two lines.
    tapDigits(QStringLiteral("329"));
    harness.click(QStringLiteral("pad-tall"));
    QTRY_COMPARE(till.asked, QStringList{"priceReduce"});
    QCOMPARE(till.notifier.basket()->liveLines().size(), size_t(2));
  }

  void theBulkBoxPadKeyAppliesToTheTickedUnits() {
    DemoLines till;
    const QString lineId = till.sell(QStringLiteral("p19"), 3);
    QSignalSpy opened(&till.editor, &LineEditor::unitPriceDialogOpened);
    till.editor.editLine(lineId);
    auto* dialog = opened[0][0].value<UnitPriceDialogController*>();
    QmlHarness harness;
    QVERIFY2(
        harness.load("import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
                     "TouchInputHost { id: host; width: 1440; height: 900; inputMode: \"touch\"; property var dialog\n"
                     "  UnitPriceDialog { controller: host.dialog; Component.onCompleted: open() } }\n",
                     {{"dialog", QVariant::fromValue(dialog)}}),
        qPrintable(harness.errors()));
    harness.settle();
    auto* keyboard = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    harness.click(QStringLiteral("unit-tick-0"));
    // Units 0 and 2 are ticked and the one between them is not. A price that went to the first
    // units, or to a run of them, would be caught by unit 1 losing its 3.29.
    harness.click(QStringLiteral("unit-tick-2"));
    harness.click(QStringLiteral("unit-price-bulk"));
    // The pad opens some time after the tap, and its key can only be found once it is there.
    QTRY_VERIFY(keyboard->open());
    harness.settle();
    harness.finishAnimations();
    QCOMPARE(harness.find(QStringLiteral("pad-tall"))->property("modelData").toMap()[QStringLiteral("face")].toString(),
             "Apply");
    for (const QChar c : QStringLiteral("250")) {
      harness.click(QStringLiteral("pad-") + c);
      till.clock.advance(std::chrono::milliseconds(120));
    }
    harness.click(QStringLiteral("pad-tall"));
    QCOMPARE(textOf(harness.find("unit-price-0-input")), "2.50");
    QCOMPARE(textOf(harness.find("unit-price-1-input")), "3.29");
    QCOMPARE(textOf(harness.find("unit-price-2-input")), "2.50");
  }

  // A line dialog opened over the running screen is taken away by its
  // opener once answered: closing it must not try to destroy an item the
  // opener owns.
  void closingALineDialogLeavesItToItsOpener_data() {
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("close");
    QTest::newRow("unit price") << false << "UnitPriceDialog.qml"
                                << "unit-price-x";
    QTest::newRow("wastage line") << true << "WasteLineDialog.qml"
                                  << "waste-close";
  }
  void closingALineDialogLeavesItToItsOpener() {
    QFETCH(bool, wastage);
    QFETCH(QString, file);
    QFETCH(QString, close);
    // Turns any Qt warning that mentions "destroy" into a failure. It has to be set before the
    // dialog opens, since the warning would come while the dialog closes and nothing else here
    // would notice it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("destroy")));
    DemoLines till;
    const QString lineId = till.sell(wastage ? QStringLiteral("p2") : QStringLiteral("p19"), 3);
    // Decides which of the two dialogs editLine opens, so it has to be set before that call.
    till.inWastage = wastage;
    QObject* dialog = nullptr;
    // The two signals carry different controller types. Both are taken as a plain QObject, so the
    // rest of the test can treat the dialogs alike.
    connect(&till.editor, &LineEditor::unitPriceDialogOpened, this, [&](QObject* d) { dialog = d; });
    connect(&till.editor, &LineEditor::wasteLineDialogOpened, this, [&](QObject* d) { dialog = d; });
    till.editor.editLine(lineId);
    QVERIFY(dialog);
    // Uses the text form of the signal because only a QObject pointer is at hand; both controllers
    // offer finished().
    QSignalSpy finished(dialog, SIGNAL(finished()));
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nRectangle { width: 1440; height: 900 }\n"), qPrintable(harness.errors()));
    // A QPointer turns null when the item is deleted, which is what the last check waits for.
    const QPointer<QQuickItem> shown =
        openDialogOver(qobject_cast<QQuickItem*>(harness.root()),
                       QStringLiteral("Vantrel/SaleScreen/presentation/items/") + file, dialog, "the line dialog");
    QVERIFY(shown);
    // The test plays the opener here: the item is removed by this connection when the controller
    // finishes, and not by the dialog itself.
    connect(dialog, SIGNAL(finished()), shown.data(), SLOT(deleteLater()));
    harness.settle();
    harness.click(close);
    harness.settle();
    QCOMPARE(finished.count(), 1);
    // deleteLater acts only when the event loop runs again, so the item is still there right after
    // the click.
    QTRY_VERIFY(!shown);
  }

  // How many of a voided line to sell again: the quantity dialog's add-again
  // form starts at one and offers no void, no product check and no limit; it
  // answers the count chosen, or none when closed.
  void theAddAgainFormAnswersTheCountChosen_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<std::optional<int>>("count");
    QTest::newRow("two") << "apply-line" << std::optional<int>(2);
    QTest::newRow("closed") << "line-close" << std::optional<int>();
  }
  void theAddAgainFormAnswersTheCountChosen() {
    QFETCH(QString, press);
    QFETCH(std::optional<int>, count);
    DemoLines till;
    const QString lineId = till.sell(QStringLiteral("p19"), 1);
    till.notifier.select(lineId);
    // The form is meant for a line that is already voided, so the line is selected and voided
    // first.
    awaitTask(till.notifier.voidSelected(QStringLiteral("ann")));
    // A copy of the line, so the form works from its values at this moment.
    const BasketLine line = *till.notifier.basket()->lineById(lineId);
    QVERIFY(line.voided);
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel\nRectangle { width: 1440; height: 900; color: PosColor.canvas }\n"),
             qPrintable(harness.errors()));

    auto asking = showAddAgainDialog(qobject_cast<QQuickItem*>(harness.root()), line);
    harness.settle();
    QCOMPARE(textOf(harness.find("line-qty-field")), QStringLiteral("1"));
    QCOMPARE(harness.find("apply-line")->property("label").toString(), QStringLiteral("Add to sale"));
    // An item may be left out altogether or merely hidden; both count as not offered.
    for (const char* absent : {"line-void-quantity", "line-edit-product", "line-limit", "line-price-field"}) {
      QQuickItem* item = harness.find(QString::fromLatin1(absent));
      QVERIFY2(!item || !item->isVisible(), absent);
    }
    // Both rows raise the count to two. In the closed row the answer must still be none, so a
    // count that was chosen and then abandoned is not handed back.
    harness.click("line-qty-plus");
    harness.settle();
    QCOMPARE(textOf(harness.find("line-qty-field")), QStringLiteral("2"));
    if (count) harness.saveScreen("sale-line-add-again");
    // Changing the count answers nothing by itself; the task stays open until a button is pressed.
    QVERIFY(!asking.isReady());

    harness.click(press);
    QVERIFY(asking.isReady());
    QCOMPARE(awaitTask(asking), count);
    QTRY_VERIFY(!harness.find("line-qty-field"));
    // The form only reports a number. Selling again is left to whoever asked, so the old line is
    // still voided and untouched.
    QVERIFY(till.notifier.basket()->lineById(lineId)->voided);
  }

  void aWastageLineFollowsThePadAndTakesATappedReason() {
    DemoLines till;
    const QString lineId = till.sell(QStringLiteral("p2"), 5);
    till.inWastage = true;
    QSignalSpy opened(&till.editor, &LineEditor::wasteLineDialogOpened);
    till.editor.editLine(lineId);
    QCOMPARE(opened.count(), 1);
    auto* dialog = opened[0][0].value<WasteLineDialogController*>();

    QmlHarness harness;
    QVERIFY2(harness.load(dialogOver("WasteLineDialog"), {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    // The face is waited for before any box is read, as it may be settled only after the dialog
    // has been made.
    QTRY_COMPARE(dialog->face(), WasteLineDialogController::Face::chips);
    harness.settle();
    QCOMPARE(textOf(harness.find("waste-qty-field")), "5");
    // The first key replaces the 5 that stood there and the second is added behind it: 7, then 73.
    // One press of plus makes 74.
    dialog->key("7");
    dialog->key("3");
    harness.click("waste-qty-plus");
    QCOMPARE(textOf(harness.find("waste-qty-field")), "74");
    // The basket follows the pad at once.
    QCOMPARE(till.notifier.basket()->lineById(lineId)->quantity, 74);
    QVERIFY(insideWindow(harness.find("waste-line-dialog")));
    harness.saveScreen("line-waste-dialog");

    // Tapping a reason is the whole answer, with no separate button to press. The line keeps the
    // reason's id as well as its words.
    harness.click("waste-reason-wr-damaged");
    const BasketLinePtr line = till.notifier.basket()->lines.front();
    QCOMPARE(line->quantity, 74);
    QCOMPARE(line->wasteReasonId, std::optional<QString>("wr-damaged"));
    QCOMPARE(line->wasteReason, std::optional<QString>("Damaged"));
  }

  void withNoReasonsAWastageReasonIsTypedAndClosingKeepsTheQuantity() {
    DemoLines till;
    till.shop->wastageReasons.clear();
    // A fresh set of lists, made after the shop's reasons were cleared. The fixture's own editor
    // was built with the earlier lists, so the controller is made by hand below with these.
    ShiftReasonLists none{till.shifts};
    const QString lineId = till.sell(QStringLiteral("p2"), 2);
    till.notifier.setWaste(lineId, 2, QString(), QStringLiteral("Dropped"));
    // The quantity callback writes to the basket at every step, while the answer callback throws
    // its answer away. Whatever changes on the line in this case can therefore only have come
    // through the quantity.
    auto* dialog = new WasteLineDialogController(
        *till.notifier.basket()->lineById(lineId), none.wasteReasons(),
        [&](int quantity) { till.notifier.setWasteQuantity(lineId, quantity); }, [](std::optional<WasteLineAnswer>) {},
        &till.editor);
    QmlHarness harness;
    QVERIFY2(harness.load(dialogOver("WasteLineDialog"), {{"dialog", QVariant::fromValue(dialog)}}),
             qPrintable(harness.errors()));
    QTRY_COMPARE(dialog->face(), WasteLineDialogController::Face::typed);
    harness.settle();
    QCOMPARE(textOf(harness.find("waste-reason-typed")), "Dropped");
    // Blanks do not count as a reason, so the apply button stops acting although the box is not
    // empty.
    dialog->setTyped(QStringLiteral("   "));
    harness.settle();
    QVERIFY(!harness.find("waste-apply")->property("acts").toBool());
    harness.saveScreen("line-waste-typed");
    harness.click("waste-qty-plus");
    // Closing gives up the blank reason but not the quantity: plus had already written 2 + 1 = 3
    // to the basket, and the earlier reason is still on the line.
    harness.click("waste-close");
    const BasketLinePtr line = till.notifier.basket()->lineById(lineId);
    QCOMPARE(line->quantity, 3);
    QCOMPARE(line->wasteReason, std::optional<QString>("Dropped"));
  }
};

// The dialogs are real Qt Quick items, so these cases need a full GUI application.
QTEST_MAIN(TestLineDialogsUi)
#include "tst_line_dialogs_ui.moc"

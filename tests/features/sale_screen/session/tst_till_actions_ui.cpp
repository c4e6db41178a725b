// The action bar, the till Menu and the stop-wastage question on screen:
// entries and tiles by their keys, what wastage mode and permissions leave
// usable, taps that run the action, and screenshots for review.
#include <QQuickItem>
#include <QtTest>

#include "features/sale_screen/presentation/actions/amount_dialog_controller.h"
#include "features/sale_screen/presentation/actions/till_action_bar_controller.h"
#include "features/sale_screen/presentation/actions/till_menu_controller.h"
#include "support/qml_harness.h"
#include "till_actions_fixture.h"

namespace {

// Loads small QML scenes into a harness, acts on items found by their keys, and checks the result
// in the test world or in the task a dialog returned. The bar scene takes its controller as an
// initial property at load, while the screen scene is an empty page for dialogs to open over. A
// dialog test opens the dialog, settles, clicks, and awaits the task last, because the task has no
// answer until the click. Each test builds its own harness, so no screen state passes from one to
// the next.
const QByteArray kBar = R"(
import QtQuick
import Vantrel
import Vantrel.SaleScreen
Rectangle {
  width: 1440; height: 900
  color: PosColor.canvas
  required property TillActionBarController controller
  TillActionBar { objectName: "bar"; controller: parent.controller; x: 24; y: 780; width: 1100 }
}
)";

const QByteArray kScreen = R"(
import QtQuick
import Vantrel
Rectangle { objectName: "screen"; width: 1440; height: 900; color: PosColor.canvas }
)";

// Goes by the controller's order, not the order on screen, and drops an entry that has no item, so
// one comparison checks both which entries are drawn and their sequence.
QStringList barKeys(const QmlHarness& harness, const TillActionBarController& bar) {
  QStringList keys;
  for (const QVariant& entry : bar.entries()) {
    const QString key = entry.toMap().value(QStringLiteral("key")).toString();
    if (harness.find(key)) keys << key;
  }
  return keys;
}

// Presses the keypad key showing `text`.
void pressKey(QmlHarness& harness, const QString& text) {
  // Searches breadth first: the front item is tested and its children join the back of the queue,
  // so the key can sit at any depth under the keypad.
  QList<QQuickItem*> pending{harness.find(QStringLiteral("amount-keypad"))};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    // isVisible also takes hidden parents into account, so a matching key inside a hidden part is
    // passed over.
    if (item->isVisible() && item->property("keyText").toString() == text) {
      harness.press(item);
      harness.release(item);
      return;
    }
    pending << item->childItems();
  }
  // QFAIL records the failure and returns from this helper only; the calling test runs on with the
  // key unpressed.
  QFAIL(qPrintable(QStringLiteral("no key ") + text));
}

}  // namespace

class TstTillActionsUi : public QObject {
  Q_OBJECT

 private slots:
  void theBarShowsTheLayoutsEntriesAndRunsThem() {
    TillActionsWorld t;
    TillActionBarController bar(*t.actions, [] { return true; });
    QmlHarness harness;
    QVERIFY2(harness.load(kBar, {{"controller", QVariant::fromValue(&bar)}}), qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(barKeys(harness, bar),
             (QStringList{"bar-void-transaction", "bar-void-line", "bar-price-check", "bar-park", "bar-recall",
                          "bar-refund", "bar-receipt-history", "bar-profile", "bar-menu"}));
    QVERIFY(harness.find("held-dot"));
    harness.saveScreen("till-action-bar");

    t.sell("a", 250);
    t.reason = ActionReason{std::nullopt, QStringLiteral("Customer went to fetch cash")};
    harness.click("bar-park");
    // The tap starts work that ends later, so the sale is polled until it is empty before the
    // parked sales are counted.
    QTRY_VERIFY(t.sale.notifier.empty());
    QCOMPARE(t.parked().size(), 1);
  }

  void inWastageOnlyVoidLineAndProfileAnswer() {
    TillActionsWorld t;
    TillActionBarController bar(*t.actions, [] { return false; });
    QmlHarness harness;
    QVERIFY2(harness.load(kBar, {{"controller", QVariant::fromValue(&bar)}}), qPrintable(harness.errors()));
    // Wastage is switched on after the QML has loaded, so the bar is refreshed and settled before
    // its enabled states are read.
    t.wastage.set(WastageMode{QStringLiteral("mgr")});
    bar.refresh();
    harness.settle();
    QStringList usable;
    for (const QString& key : barKeys(harness, bar)) {
      // The lookup finds an item here because barKeys kept only keys that have one.
      if (harness.find(key)->isEnabled()) usable << key;
    }
    QCOMPARE(usable, (QStringList{"bar-void-line", "bar-profile"}));
    harness.saveScreen("till-action-bar-wastage");

    // This entry is not in the usable list, so the click must open nothing; settling gives a menu
    // opened by mistake time to show up in t.menus.
    harness.click("bar-menu");
    harness.settle();
    QVERIFY(t.menus.isEmpty());
  }

  // The Z tile needs the person's own permission; other guarded tiles ask
  // for another person's approval when the person may not do the step.
  void theMenuShowsWhatThePersonMayDo() {
    TillActionsWorld t;
    // With just noSale allowed, one menu shows three outcomes: no-sale is plain, paid-out is
    // marked as needing approval, and z-read is switched off.
    t.allowed = {QStringLiteral("noSale")};
    const QList<MenuAction> tiles = t.actions->doors().menuContents();
    const QSet<QString> ownOff = t.actions->doors().ownPermissionOff(tiles);
    QCOMPARE(ownOff, QSet<QString>{QStringLiteral("z-read")});

    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    // Holds t by reference, so the world has to outlive the menu that calls this.
    auto mayDo = [&t](QString step) { return t.allowed.contains(step); };
    auto chosen = showTillMenu(qobject_cast<QQuickItem*>(harness.root()), tiles, ownOff, mayDo);
    harness.settle();
    QVERIFY(harness.find("menu-x-read"));
    QVERIFY(!harness.find("menu-z-read")->isEnabled());
    // These two tiles are left out of the menu, unlike z-read, which is there but disabled.
    QVERIFY(!harness.find("menu-refund"));
    QVERIFY(!harness.find("menu-change-cashier"));
    // Both tiles contain the approval mark, and only its visibility differs.
    QVERIFY(!harness.find("menu-no-sale")->findChild<QQuickItem*>("needs-approval")->isVisible());
    QVERIFY(harness.find("menu-paid-out")->findChild<QQuickItem*>("needs-approval")->isVisible());
    QVERIFY(harness.find("menu-training-mode"));
    harness.saveScreen("till-menu");

    // Clicking the disabled tile must not finish the task. If it did, the await below would give
    // z-read instead of no-sale.
    harness.click("menu-z-read");
    harness.settle();
    harness.click("menu-no-sale");
    QCOMPARE(awaitTask(chosen), std::optional<QString>(QStringLiteral("no-sale")));
  }

  void theMenuClosedChoosesNothing() {
    TillActionsWorld t;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto chosen = showTillMenu(qobject_cast<QQuickItem*>(harness.root()), t.actions->doors().menuContents(), {}, {});
    harness.settle();
    harness.click("till-menu-close");
    // Closing finishes the task with an empty answer, so a caller waiting on the menu is released.
    QCOMPARE(awaitTask(chosen), std::nullopt);
  }

  void theAmountKeypadAnswersTheKeyedAmount() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto answer =
        showAmountDialog(qobject_cast<QQuickItem*>(harness.root()), QStringLiteral("Add to sale"), AmountKind::money,
                         QStringLiteral("Loose carrots"), QStringLiteral("Enter price"), false);
    harness.settle();
    // Digits fill in from the pence end: 1, 2, 5 makes 125 pence, shown as £1.25 and answered as
    // 125.
    for (const QString key : {"1", "2", "5"}) pressKey(harness, key);
    harness.settle();
    QCOMPARE(harness.find("amount-shown")->property("text").toString(), QStringLiteral("\u00a31.25"));
    harness.saveScreen("amount-keypad");
    harness.click("amount-confirm");
    QCOMPARE(awaitTask(answer), std::optional<std::int64_t>(125));
  }

  void stoppingWastageAsks_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stop");
    QTest::newRow("Stop") << "wastage-stop-confirm" << true;
    QTest::newRow("Close") << "wastage-stop-close" << false;
  }
  void stoppingWastageAsks() {
    QFETCH(QString, button);
    QFETCH(bool, stop);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto answer = askStopWastage(qobject_cast<QQuickItem*>(harness.root()));
    harness.settle();
    QVERIFY(harness.find("wastage-stop-confirm"));
    // Both rows show the same question, so one of them is enough for the picture.
    if (stop) harness.saveScreen("stop-wastage");
    harness.click(button);
    QCOMPARE(awaitTask(answer), stop);
  }
};

QTEST_MAIN(TstTillActionsUi)
#include "tst_till_actions_ui.moc"

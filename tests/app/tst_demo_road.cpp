// The demo till end to end in its own window: the owner approves the PC as a
// till, a member signs in, leaves the getting-started guide, counts a float
// and opens the till, and the till moves on to selling.
#include <QFile>
#include <QQuickItem>
#include <QTest>

#include "app/routes/pos_app.h"
#include "app/start/till_start.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "keelson/platform/app_folders.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

// Plays one long day on the demo till in a single test, through the real Main.qml and the names of
// its items. TillStart is handed to the window, the harness clicks and types, and the results are
// read from the app's location, the texts on show and the mock store. The stages must stay in
// order, as each uses what the last one left: the approved till, the signed-in cashier, the open
// shift, the sale that is refunded. Time is a fake clock that the test moves itself, so waits cost
// nothing. A missing item reads as empty text.
QString textOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->property("text").toString() : QString();
}

// The keypad's key showing `text`.
QQuickItem* padKey(QmlHarness& harness, const QString& text) {
  // The tree is walked level by level, since a keypad key is known by the text it shows and not by
  // a name.
  QList<QQuickItem*> pending{harness.find(QStringLiteral("stage"))};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    // Another item may carry the same text. A key must also be visible and have an action
    // property, which reads as invalid on items that lack one.
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

}  // namespace

class TestDemoRoad : public QObject {
  Q_OBJECT
 private slots:
  void aCashierSignsInAndOpensTheTillWithAFloat() {
    // The folder and clock are declared before the till and the harness, so they are destroyed
    // after them. Both are installed before TillStart is made, so the run keeps to a temporary
    // folder and to the test's time.
    TempAppFolder folder;
    setAppSupportDir(folder.path());
    FakeClock clock;
    installClock(&clock);
    StartOptions options;
    options.demo = true;
    TillStart start(options);
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    // The window is loaded with the start object before the till is started, so it is already up
    // while the start runs.
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));
    awaitTask(start.start());
    QVERIFY(start.running());
    harness.settle();
    // The clock moves first, so whatever falls due in that time happens before the screen settles.
    // A wait of zero only lets the screen catch up.
    auto settleAfter = [&](Millis wait) {
      clock.advance(wait);
      harness.settle();
    };

    // A PC that is no till yet: the owner approves it.
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    QTRY_VERIFY(harness.find(QStringLiteral("login-screen")));
    harness.click(QStringLiteral("auth-Email"));
    harness.type(MockAuthRepository::kDemoOwnerEmail);
    harness.click(QStringLiteral("auth-Password"));
    harness.type(MockAuthRepository::kDemoPassword);
    harness.click(QStringLiteral("sign-in"));
    // The mock answers after kDelay on the fake clock, so the next step's field would not come
    // without moving the time on.
    settleAfter(MockAuthRepository::kDelay);
    harness.click(QStringLiteral("two-step-code"));
    harness.type(MockAuthRepository::kDemoTwoStepCode);
    harness.click(QStringLiteral("two-step-continue"));
    settleAfter(MockAuthRepository::kDelay);
    // The shop's id is not fixed here. It is read from the login screen's controller, and the
    // first shop's id then names the item to click.
    const QVariantList shops = harness.find(QStringLiteral("login-screen"))
                                   ->property("controller")
                                   .value<QObject*>()
                                   ->property("shops")
                                   .toList();
    QVERIFY(!shops.isEmpty());
    harness.click("shop-" + shops.first().toMap().value("id").toString());
    settleAfter(MockAuthRepository::kDelay);
    harness.click(QStringLiteral("go-till"));
    settleAfter(Millis(0));

    // The till is set up: its staff sign in on the same screen.
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    // Approving the PC and staff sign-in share the /login location, so only the staff list tells
    // that the till is now set up.
    QVERIFY(harness.find(QStringLiteral("staff-select")));
    harness.saveScreen(QStringLiteral("road-staff-sign-in"));
    const StaffMember cashier = demoStaff().at(2);
    harness.click(QStringLiteral("staff-select"));
    harness.settle();
    harness.click("staff-select-" + cashier.id);
    harness.settle();
    // The PIN is clicked digit by digit. No confirm key follows: the last digit signs the cashier
    // in.
    for (const QChar key : MockStaffRepository::kDemoPin) {
      QQuickItem* item = padKey(harness, QString(key));
      QVERIFY(item);
      harness.click(item);
    }
    settleAfter(Millis(0));

    // A new till shows the getting-started guide once, first.
    QTRY_COMPARE(start.app()->location(), QStringLiteral("/getting-started"));
    harness.settle();
    QVERIFY(harness.find(QStringLiteral("getting-started")));
    QVERIFY(textOf(harness, "getting-started-till").endsWith(QStringLiteral("Till 1")));
    QCOMPARE(textOf(harness, "getting-started-printer-status"), QStringLiteral("Not set up"));
    harness.saveScreen(QStringLiteral("road-getting-started"));
    harness.click(QStringLiteral("getting-started-done"));
    harness.settle();

    // No shift yet: count the float into the drawer and open the till.
    QTRY_COMPARE(start.app()->location(), QStringLiteral("/open-till"));
    harness.settle();
    QCOMPARE(textOf(harness, "open-till-title"), QStringLiteral("Open the till"));
    // Each box takes the value in pence, not the number of notes: 6000 in twenties is three notes,
    // 1000 in fives is two, and together they make the £70.00 checked below.
    harness.click(QStringLiteral("denom-2000"));
    harness.type(QStringLiteral("6000"));
    harness.click(QStringLiteral("denom-500"));
    harness.type(QStringLiteral("1000"));
    harness.click(QStringLiteral("open-till-card"));
    harness.settle();
    QCOMPARE(textOf(harness, "float-amount"), QStringLiteral("£70.00"));
    harness.saveScreen(QStringLiteral("road-open-till"));
    harness.click(QStringLiteral("open-till"));
    QTRY_COMPARE(start.app()->location(), QStringLiteral("/sale"));
    harness.settle();
    harness.saveScreen(QStringLiteral("road-sale"));

    // A customer: two pints of milk scanned a second apart (a scanner's
    // double read comes quicker), a cola and a bag, paid with a £10 note.
    for (const char* code : {"5012345000046", "5012345000046", "5012345000060"}) {
      // Keys and Enter stand in for the scanner. The second that passes after each code keeps the
      // repeated milk from being taken for a double read.
      harness.type(QString::fromLatin1(code));
      harness.key(Qt::Key_Return);
      settleAfter(Millis(1000));
    }
    // The total's row may not be there yet. An empty string then fails the comparison, and
    // QTRY_COMPARE tries again.
    const auto total = [&harness] {
      QQuickItem* row = harness.find(QStringLiteral("basket-total"));
      return row ? row->property("amount").toString() : QString();
    };
    // Two pints at 135 make 270, and the cola's 145 brings it to 415. The bag adds 10 below, for
    // 425.
    QTRY_COMPARE(total(), QStringLiteral("£4.15"));
    // And a carrier bag from its quick key.
    QTRY_VERIFY(harness.find(QStringLiteral("product-p13")));
    harness.click(QStringLiteral("product-p13"));
    settleAfter(Millis(0));
    QTRY_COMPARE(total(), QStringLiteral("£4.25"));
    harness.saveScreen(QStringLiteral("road-sale-lines"));
    harness.click(QStringLiteral("charge-button"));
    settleAfter(Millis(0));
    harness.finishAnimations();
    QTRY_VERIFY(harness.find(QStringLiteral("note-1000")));
    harness.click(QStringLiteral("note-1000"));
    harness.saveScreen(QStringLiteral("road-payment"));
    harness.click(QStringLiteral("pay-cash"));
    settleAfter(Millis(0));
    // This is the store the demo till sells into, so the sale can be checked as recorded and not
    // only as shown.
    auto shop = start.container()->read(mockStoreProvider);
    // The sale must be there before first() is called on the list, so its arrival is waited for.
    QTRY_COMPARE(shop->sales.size(), 1);
    QCOMPARE(shop->sales.first().totalPence, 425);
    // The £10 note less the sale: 1000 - 425 = 575.
    QTRY_COMPARE(textOf(harness, "change-due"), QStringLiteral("£5.75"));
    harness.saveScreen(QStringLiteral("road-sale-done"));

    // The customer brings one pint back: a refund from the receipt's number.
    const SaleRecord sold = shop->sales.first();
    harness.click(QStringLiteral("bar-refund"));
    settleAfter(Millis(0));
    harness.finishAnimations();
    QTRY_VERIFY(harness.find(QStringLiteral("refund-search")));
    harness.click(QStringLiteral("refund-search"));
    harness.type(sold.receiptNumber);
    harness.key(Qt::Key_Return);
    settleAfter(Millis(0));
    QTRY_VERIFY(harness.find(QStringLiteral("refund-sale-") + sold.id));
    harness.click(QStringLiteral("refund-sale-") + sold.id);
    settleAfter(Millis(0));
    const QString milkLine = QStringLiteral("refund-line-") + sold.lines.at(0).id;
    QTRY_VERIFY(harness.find(milkLine + "-more"));
    // One press refunds one pint, so the return comes to 135 and not the 270 paid for both.
    harness.click(milkLine + "-more");
    harness.click(QStringLiteral("refund-reason-") + sold.lines.at(0).id + "-rr-mind");
    harness.settle();
    harness.saveScreen(QStringLiteral("road-refund"));
    harness.click(QStringLiteral("confirm-refund"));
    settleAfter(Millis(0));
    QTRY_COMPARE(shop->returns.size(), 1);
    QCOMPARE(shop->returns.first().totalPence, 135);

    // The till is shut down while its folder and clock are still in place. The clock is a local of
    // this test, so the installed pointer is cleared before it goes.
    start.shutDown();
    setAppSupportDir({});
    installClock(nullptr);
  }
};

QTEST_MAIN(TestDemoRoad)
#include "tst_demo_road.moc"

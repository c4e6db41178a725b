// The "Z report due" panel: it covers the screen only while a Z is due and
// no sale is under way, offers the Z only to those who may close the till
// (or says why the day closes elsewhere), and always lets the till be locked.
#include <QSignalSpy>
#include <QtTest>

#include "features/sale_screen/presentation/screen/z_due_panel.h"
#include "keelson/format/shop_time.h"

// Checks the controller behind the panel against a hand-set struct of facts, with no window drawn.
// Each test fills the struct, builds a controller over it and compares what the controller
// answers. Two tests use data rows: one for when the panel is shown, one for what it offers. The
// others change the facts after the controller is built, so they rely on it reading the struct
// again rather than keeping a copy. The struct therefore has to outlive the controller, which is
// why it is declared first in each test.
Q_DECLARE_METATYPE(ZRules)

using namespace std::chrono;

// The session as a test sets it: no Z due, an empty basket, the Z theirs to run.
struct Facts final : ZDueFacts {
  bool due = false;
  bool empty = true;
  bool savingSale = false;
  bool inWastage = false;
  std::optional<Shift> open;
  std::optional<int> till;
  ZRules zRules{};
  bool mayClose = false;

  [[nodiscard]] bool zDue() const override { return due; }
  [[nodiscard]] bool basketEmpty() const override { return empty; }
  [[nodiscard]] bool saving() const override { return savingSale; }
  [[nodiscard]] bool wastage() const override { return inWastage; }
  [[nodiscard]] std::optional<Shift> shift() const override { return open; }
  [[nodiscard]] std::optional<int> tillNumber() const override { return till; }
  [[nodiscard]] ZRules rules() const override { return zRules; }
  [[nodiscard]] bool mayCloseTill() const override { return mayClose; }
};

class TstZDuePanel : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test and data row. waitFor blocks until the zone is set, so no test formats
  // a time in the machine's own zone.
  void init() {
    resetShopTimeForTests();
    QCoro::waitFor(useTimeZone("Europe/London"));
  }
  void cleanup() { resetShopTimeForTests(); }

  void theLockWaitsForTheSaleToEnd_data() {
    QTest::addColumn<bool>("due");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<bool>("shown");
    // The one row that shows the panel. Each row below changes a single fact from it, so a failure
    // points to the condition that broke.
    QTest::newRow("due, nothing under way") << true << true << false << false << true;
    QTest::newRow("not due") << false << true << false << false << false;
    QTest::newRow("lines on the sale") << true << false << false << false << false;
    QTest::newRow("a paid sale saving") << true << true << true << false << false;
    QTest::newRow("wastage mode") << true << true << false << true << false;
  }
  void theLockWaitsForTheSaleToEnd() {
    QFETCH(bool, due);
    QFETCH(bool, empty);
    QFETCH(bool, saving);
    QFETCH(bool, wastage);
    QFETCH(bool, shown);
    Facts in;
    in.due = due;
    in.empty = empty;
    in.savingSale = saving;
    in.inWastage = wastage;
    ZDuePanelController panel(in);
    QCOMPARE(panel.shown(), shown);
  }

  // The panel follows its sources: a Z that falls due mid-sale locks the
  // screen only when the basket empties.
  void aZDueMidSaleLocksOnceTheBasketEmpties() {
    ValueNotifierOf<bool> due{false};
    ValueNotifierOf<bool> empty{false};
    Facts in;
    // Has to match the notifier's starting false. With the default of true, the panel would show
    // as soon as the Z falls due, and the first check would fail.
    in.empty = false;
    // Connected before the panel follows the same notifier. Qt calls slots in connection order, so
    // the fact is already new when the panel hears of the change.
    QObject::connect(&due, &ValueNotifier::changed, [&] { in.due = due.value(); });
    QObject::connect(&empty, &ValueNotifier::changed, [&] { in.empty = empty.value(); });
    ZDuePanelController panel(in);
    panel.follow(&due, SIGNAL(changed()));
    panel.follow(&empty, SIGNAL(changed()));
    due.set(true);
    QVERIFY(!panel.shown());
    empty.set(true);
    QVERIFY(panel.shown());
  }

  void whatThePanelOffers_data() {
    QTest::addColumn<ZRules>("rules");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<bool>("runShown");
    QTest::addColumn<bool>("runEnabled");
    QTest::addColumn<QString>("note");
    QTest::newRow("may run") << ZRules{} << true << true << true << QString();
    // Lacking the permission leaves the button in view but disabled, while the back office row
    // hides it even from someone who may close.
    QTest::newRow("no close-till permission") << ZRules{} << false << true << false << QString();
    QTest::newRow("this till's X first") << ZRules{false, true, std::nullopt} << true << true << true << QString();
    QTest::newRow("back office") << ZRules{false, false, QStringLiteral("Close the day from the back office.")} << true
                                 << false << false << QStringLiteral("Close the day from the back office.");
  }
  void whatThePanelOffers() {
    QFETCH(ZRules, rules);
    QFETCH(bool, mayClose);
    QFETCH(bool, runShown);
    QFETCH(bool, runEnabled);
    QFETCH(QString, note);
    Facts in;
    in.due = true;
    in.zRules = rules;
    in.mayClose = mayClose;
    ZDuePanelController panel(in);
    QCOMPARE(panel.runShown(), runShown);
    QCOMPARE(panel.runEnabled(), runEnabled);
    QCOMPARE(panel.note(), note);

    QSignalSpy run(&panel, &ZDuePanelController::runZWanted);
    QSignalSpy lock(&panel, &ZDuePanelController::lockWanted);
    // Called directly, with no button in between, so the controller itself must hold back the
    // signal when running is not enabled. Locking signals in every row.
    panel.runZ();
    panel.lock();
    QCOMPARE(run.size(), runEnabled ? 1 : 0);
    QCOMPARE(lock.size(), 1);
  }

  void theFactsOfTheShiftAndTill() {
    Shift shift;
    shift.openedAt = shopInstant(local_days(year(2025) / 1 / 14) + hours(8) + minutes(5));
    std::optional<Shift> open = shift;
    std::optional<int> till = 3;
    Facts in;
    in.due = true;
    ZDuePanelController panel(in);
    // Set after the panel is built and with no signal sent, so the texts must be worked out from
    // the facts at each call.
    in.open = open;
    in.till = till;
    QCOMPARE(panel.openedAt(), QStringLiteral("Tue 14 Jan, 8:05 AM"));
    QCOMPARE(panel.till(), QStringLiteral("Till 3"));
    in.open.reset();
    in.till.reset();
    QCOMPARE(panel.openedAt(), QString());
    QCOMPARE(panel.till(), QString());
  }
};

// Gives the tests a QCoreApplication without a GUI, enough for the event loop waitFor may need.
QTEST_GUILESS_MAIN(TstZDuePanel)
#include "tst_z_due_panel.moc"

// The Data tab over a real till database: the counts with their keys and
// ages, "Not on this PC" for a table that cannot be read, what waits to be
// sent, the barcode check, the counts read again every 5 s only while the tab
// shows, fetching missing products, and the rebuild: refused without a
// question, asked and logged when it starts, and reported as failed, never as
// done, when the sync side fails.
#include <QSignalSpy>
#include <QTest>

#include "core/db/till_db_fixture.h"
#include "features/hardware/presentation/data_panel.h"
#include "hardware_check_fixture.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Plays the sync side for the panel under test and steers how its work ends. Each call notes its
// name in `calls` before it can fail, so the list shows what the panel reached even when that step
// threw, and an empty list proves that the sync side was left alone. The tests set the two outcome
// fields before they start a fetch or a rebuild.
class FakeSync : public TillDataSync {
 public:
  QStringList calls;
  bool failClear = false;
  // True is handed back as caught up and false as stopped short of the end, so the one field
  // covers three outcomes.
  std::optional<bool> caughtUp = true;  // none: the catch-up fails

  QCoro::Task<void> disconnectAndClear() override {
    calls << QStringLiteral("clear");
    // Thrown inside a coroutine, so the error is kept in the task and comes out where the panel
    // awaits it, as a real failure would.
    if (failClear) throw std::runtime_error("clear failed");
    co_return;
  }
  QCoro::Task<void> reconnect() override {
    calls << QStringLiteral("reconnect");
    co_return;
  }
  QCoro::Task<bool> catchUpProducts() override {
    calls << QStringLiteral("catch up");
    if (!caughtUp) throw std::runtime_error("pull failed");
    co_return *caughtUp;
  }
};

// A panel over a fresh till database, online, with no sale open, answering
// the rebuild question as `yes` says.
struct Tab {
  // The fields below are built before this body runs, so the database, sync, session and log
  // already exist when the panel is handed them.
  Tab() {
    panel = std::make_unique<DataPanel>(DataPanel::Inputs{
        .data = std::make_shared<TillData>(till.db, sync), .sync = session, .sale = session, .log = log});
    // The tab's own question, answered once the panel waits for the answer.
    QObject::connect(
        panel.get(), &DataPanel::rebuildAsked, panel.get(),
        [this] {
          // Runs from the event loop in a later turn, so the count moves only while a test waits,
          // as `awaitTask` does on the rebuild. `yes` is read at that moment, which lets a test
          // set it after the Tab is built.
          ++questions;
          panel->answerRebuild(yes);
        },
        Qt::QueuedConnection);
  }

  // Shows the tab and waits for its first reading.
  void show() {
    // The first reading arrives through the event loop, hence the wait. Rows a test needs in that
    // reading must be in the database before this call.
    panel->show();
    QTRY_VERIFY(!panel->groups().isEmpty());
  }

  // Searches the rows of each group for `key`. An unknown key gives an empty map, whose values
  // read as "" and false, so check a text as well when expecting false.
  QVariantMap row(const QString& key) const {
    for (const QVariant& group : panel->groups()) {
      for (const QVariant& row : group.toMap().value("rows").toList()) {
        if (row.toMap().value("key").toString() == key) return row.toMap();
      }
    }
    return {};
  }

  FakeClock clock;
  TillDbFixture till;
  std::shared_ptr<FakeSync> sync = std::make_shared<FakeSync>();
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<DataTabSession> session = std::make_shared<DataTabSession>();
  // This and `saleOpen` refer into the session the panel also holds, so writing to them changes
  // what the panel sees. They must stay declared after `session`, and `session` must not be
  // pointed at another object.
  SyncSummary& summary = session->summary;
  bool& saleOpen = session->open;
  bool yes = true;
  int questions = 0;
  // Declared last so that it is destroyed first, taking the question's connection with it while
  // the fields that the connection uses are still alive.
  std::unique_ptr<DataPanel> panel;
};

}  // namespace

class TestDataPanel : public QObject {
  Q_OBJECT

 private slots:
  void showsWhatTheTillHolds() {
    Tab tab;
    // Pins the time that the ages below are counted from: products changed 90 s earlier, which
    // rounds down to 1 min, and site settings 25 h earlier, which rounds down to 1 d.
    tab.clock.setPcNow(*parseIso("2025-03-09T12:00:00Z"));
    tab.till.keep("products", "p1", {{"updated_at", "2025-03-09T11:58:30.000Z"}});
    tab.till.keep("site_settings", "s1", {{"updated_at", "2025-03-08T11:00:00.000Z"}});
    // Makes this one table unreadable. Its row must stay in the list and say so, while the other
    // tables are still counted.
    tab.till.exec("DROP VIEW departments");
    // One local insert is one change waiting to be sent, so `unsent()` reads 1 below.
    tab.till.exec("INSERT INTO cash_movements (id, amount_pence) VALUES ('c1', 500)");

    tab.show();

    QCOMPARE(tab.row("data-table-products").value("count").toString(), QStringLiteral("1"));
    QCOMPARE(tab.row("data-table-products").value("ago").toString(), QStringLiteral("updated 1 min ago"));
    QCOMPARE(tab.row("data-table-site_settings").value("ago").toString(), QStringLiteral("updated 1 d ago"));
    QCOMPARE(tab.row("data-table-departments").value("count").toString(), QStringLiteral("Not on this PC"));
    QVERIFY(tab.row("data-table-departments").value("missing").toBool());
    QCOMPARE(tab.row("data-known").value("label").toString(), QStringLiteral("Items"));
    QCOMPARE(tab.row("data-products").value("label").toString(), QStringLiteral("Sold in this shop"));
    QCOMPARE(tab.panel->unsent(), QStringLiteral("1"));
    // The session starts with no last sync and not live, which is worded as "Not yet".
    QCOMPARE(tab.panel->synced(), QStringLiteral("Not yet"));
  }

  void countsAreReadEveryFiveSecondsOnlyWhileShown() {
    Tab tab;
    tab.show();
    tab.till.exec("INSERT INTO cash_movements (id, amount_pence) VALUES ('c1', 500)");
    // The new row is already in the database, but at 4 s the panel still shows its first reading.
    // The next second completes the 5 s, and the count is then waited for because the reading is
    // asynchronous.
    tab.clock.advance(4s);
    QCOMPARE(tab.panel->unsent(), QStringLiteral("0"));
    tab.clock.advance(1s);
    QTRY_COMPARE(tab.panel->unsent(), QStringLiteral("1"));

    QVERIFY(tab.panel->readsCounts());
    tab.panel->hide();
    QVERIFY(!tab.panel->readsCounts());
    // Watches only from after `hide()`. Ten seconds would have held two more readings, so silence
    // shows that the timer stopped.
    QSignalSpy counted(tab.panel.get(), &DataPanel::countsChanged);
    tab.clock.advance(10s);
    QCOMPARE(counted.size(), 0);
    QVERIFY(!tab.panel->canFetch());
    QVERIFY(!tab.panel->canRebuild());
  }

  void checksABarcode() {
    Tab tab;
    tab.show();
    // Blank input is no barcode and must leave the list empty, while the spaces around the next
    // code must not stop it being checked.
    awaitTask(tab.panel->checkNow(QStringLiteral("   ")));
    QVERIFY(tab.panel->lines().isEmpty());
    awaitTask(tab.panel->checkNow(QStringLiteral(" 5000001 ")));
    const QVariantList lines = tab.panel->lines();
    // The lines come even though the database holds no such product; the first then says it was
    // not found.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).toMap().value("key").toString(), QStringLiteral("data-line-This shop"));
    QVERIFY(!lines.at(0).toMap().value("found").toBool());
  }

  void fetchingMissingProducts_data() {
    QTest::addColumn<int>("outcome");  // 1 caught up, 0 not to the end, -1 failed
    QTest::addColumn<QString>("note");
    QTest::newRow("caught up") << 1 << "Your products are up to date.";
    QTest::newRow("stopped short") << 0 << "Couldn’t finish. Try again.";
    QTest::newRow("failed") << -1 << "Couldn’t finish. Try again.";
  }
  void fetchingMissingProducts() {
    QFETCH(int, outcome);
    QFETCH(QString, note);
    Tab tab;
    // Turns the row's number into the fake's answer: 1 gives true, 0 gives false and -1 gives
    // none, which makes the catch-up throw.
    tab.sync->caughtUp = outcome < 0 ? std::nullopt : std::optional<bool>(outcome == 1);
    tab.show();
    // What the footer showed at each change while the fetch ran.
    QStringList footer;
    // Notes " off" only when both buttons are disabled, so "Fetching… off" proves that a rebuild
    // cannot be started during a fetch either. Connected before the fetch, as that state is gone
    // once it ends.
    connect(tab.panel.get(), &DataPanel::workChanged, this, [&] {
      footer << tab.panel->fetchText() + (tab.panel->canFetch() || tab.panel->canRebuild() ? " on" : " off");
    });
    awaitTask(tab.panel->fetchNow());
    QVERIFY2(footer.contains("Fetching… off"), qPrintable(footer.join(", ")));
    QCOMPARE(tab.panel->note(), note);
    QCOMPARE(tab.panel->fetchText(), QStringLiteral("Fetch missing products"));
    QVERIFY(tab.panel->canFetch() && tab.panel->canRebuild());
  }

  void aRebuildIsRefusedWithoutAQuestion_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("saleOpen");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QString>("note");
    // Each row breaks one condition and leaves the other two met, so its note can come only from
    // that check.
    QTest::newRow("offline") << false << false << false << "Connect to the internet first.";
    QTest::newRow("sale open") << true << true << false << "Finish or hold the sale first.";
    QTest::newRow("changes to send") << true << false << true << "Send the waiting sales first.";
  }
  void aRebuildIsRefusedWithoutAQuestion() {
    QFETCH(bool, online);
    QFETCH(bool, saleOpen);
    QFETCH(bool, waiting);
    QFETCH(QString, note);
    Tab tab;
    tab.summary.online = online;
    tab.saleOpen = saleOpen;
    if (waiting) tab.till.exec("INSERT INTO cash_movements (id, amount_pence) VALUES ('c1', 500)");
    tab.show();
    awaitTask(tab.panel->rebuildNow());
    QCOMPARE(tab.panel->note(), note);
    QCOMPARE(tab.questions, 0);
    // `yes` is true by default, so a question that slipped through would be agreed to and leave a
    // "clear" here.
    QVERIFY(tab.sync->calls.isEmpty());
    QVERIFY(tab.log->entries().empty());
  }

  void aRebuildIsAskedLoggedAndNeverReportedDoneWhenItFailed_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("failClear");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("logged");
    QTest::newRow("started") << true << false << "Downloading your data again." << true;
    QTest::newRow("failed") << true << true << "Couldn’t rebuild. Try again." << false;
    QTest::newRow("not wanted") << false << false << "" << false;
  }
  void aRebuildIsAskedLoggedAndNeverReportedDoneWhenItFailed() {
    QFETCH(bool, yes);
    QFETCH(bool, failClear);
    QFETCH(QString, note);
    QFETCH(bool, logged);
    Tab tab;
    tab.yes = yes;
    tab.sync->failClear = failClear;
    // Must be set before the rebuild runs. It also makes the test fail if the debug message never
    // comes.
    if (failClear) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("till data rebuild"));
    tab.show();
    awaitTask(tab.panel->rebuildNow());
    QCOMPARE(tab.questions, 1);
    QCOMPARE(tab.panel->note(), note);
    QCOMPARE(tab.panel->rebuildText(), QStringLiteral("Rebuild till data"));
    // Whether the rebuild started, failed or was declined, the button must be usable again.
    QVERIFY(tab.panel->canRebuild());
    // Only a rebuild that got started leaves an entry; a failed or declined one leaves the log
    // empty.
    QCOMPARE(!tab.log->entries().empty(), logged);
    if (logged) {
      const DeviceLogEntry& entry = tab.log->entries().back();
      QCOMPARE(entry.op, QStringLiteral("rebuild till data"));
      QVERIFY(entry.ok);
      QCOMPARE(entry.device, std::optional<QString>(QStringLiteral("Data")));
    }
  }
};

QTEST_MAIN(TestDataPanel)
#include "tst_data_panel.moc"

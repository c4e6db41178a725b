// The customer display link's pure rules: the display's command line, which
// requests may become the link, which monitor the display opens on, and when
// monitors count as listable.
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "features/customer_display/data/monitor_source.h"
#include "features/customer_display/data/process_customer_display.h"
#include "features/hardware/domain/monitor_info.h"
#include "support/task_wait.h"

namespace {

// Checks the link's rule functions by handing them plain values and comparing what comes back. In
// the table tests, a slot ending in _data declares typed columns and fills rows, and Qt Test then
// runs the slot of the same name once per row, where QFETCH reads the columns by name and type.
// The helpers here build the monitors, the key and the request heads those rows share. Two tests
// near the end leave the tables and ask the running application about its own screens, so they
// need a GUI application object.
MonitorInfo monitor(const QString& id, bool primary = false) {
  return MonitorInfo{.id = id, .width = 1920, .height = 1080, .primary = primary};
}

// Keeps the order of the ids, which the picking rule depends on, and marks as primary the entry
// whose id equals primaryId. If primaryId is not in the list, no entry is primary.
QList<MonitorInfo> monitors(const QStringList& ids, const QString& primaryId) {
  QList<MonitorInfo> list;
  for (const QString& id : ids) list << monitor(id, id == primaryId);
  return list;
}

// Shorter than a real key, which has 64 digits; the request check compares against whatever key it
// is given. The bad keys in the rows below are small edits of this one.
const QString kKey = QStringLiteral("0a1b2c3d4e5f");

// Builds a complete request head but without the closing blank line, so the check must accept a
// head that ends right after its last header value.
QByteArray upgradeTo(const QByteArray& target) {
  return "GET " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1:5000\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13";
}

}  // namespace

// Test columns hold their values through Qt's meta-type system, so the types are declared to it at
// file scope, ahead of the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(MonitorInfo)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDisplayLinkRules : public QObject {
  Q_OBJECT

 private slots:
  void theCommandLineNamesTheLinkAndTheMonitor_data() {
    QTest::addColumn<MonitorInfo>("shown");
    QTest::addColumn<QStringList>("arguments");
    // The key is never among them: it goes down the display's input.
    const QStringList link{"--customer-display", "--port=50123"};
    // Places are written with a decimal part even when whole (1920 becomes 1920.0), while sizes
    // stay integers.
    QTest::newRow("named, whole place")
        << MonitorInfo{.id = "HDMI-1", .width = 1920, .height = 1080, .name = "HDMI-1", .x = 1920, .y = 0}
        << link + QStringList{"--screen=HDMI-1", "--x=1920.0", "--y=0.0", "--w=1920", "--h=1080"};
    QTest::newRow("no name") << MonitorInfo{.id = "A", .width = 1024, .height = 768, .x = -1280, .y = 0}
                             << link + QStringList{"--x=-1280.0", "--y=0.0", "--w=1024", "--h=768"};
    // A name that is set but empty counts the same as no name: the --screen argument is left out
    // rather than sent blank.
    QTest::newRow("empty name") << MonitorInfo{.id = "A", .width = 800, .height = 600, .name = QString()}
                                << link + QStringList{"--x=0.0", "--y=0.0", "--w=800", "--h=600"};
    // The id and the name differ here, which shows that --screen carries the name, DP-2, and not
    // the id, B.
    QTest::newRow("fractional place")
        << MonitorInfo{.id = "B", .width = 1280, .height = 800, .name = "DP-2", .x = 1706.5, .y = 0.25}
        << link + QStringList{"--screen=DP-2", "--x=1706.5", "--y=0.25", "--w=1280", "--h=800"};
    // Guards the number format: Qt's default of six significant digits would turn 1000000 into
    // 1e+06, and full precision would spoil 0.1.
    QTest::newRow("far away") << MonitorInfo{.id = "C", .width = 1, .height = 1, .x = 1000000, .y = 0.1}
                              << link + QStringList{"--x=1000000.0", "--y=0.1", "--w=1", "--h=1"};
  }
  void theCommandLineNamesTheLinkAndTheMonitor() {
    QFETCH(MonitorInfo, shown);
    QFETCH(QStringList, arguments);
    // The lists are compared item by item, so the order of the arguments counts too.
    QCOMPARE(displayArguments(50123, shown), arguments);
  }

  // Too long to guess, and a new one each time.
  void aLinkKeyIs256RandomBits() {
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
      const QString key = newDisplayLinkKey();
      // 64 hex digits of 4 bits each make the 256 bits.
      QVERIFY2(key.contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))), qPrintable(key));
      seen.insert(key);
    }
    // A repeated key would not grow the set, so a size of 50 means that no two were alike.
    QCOMPARE(seen.size(), 50);
  }

  void onlyAnUpgradeWithTheKeyBecomesTheLink_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upgrade with the key") << upgradeTo("/?k=" + kKey.toLatin1()) << true;
    QTest::newRow("key among other items") << upgradeTo("/?a=1&k=" + kKey.toLatin1()) << true;
    // Header names and the upgrade tokens match in any case, and Connection may list several
    // tokens. This head also lacks Host and the Sec-WebSocket headers, so the check does not ask
    // for them.
    QTest::newRow("tokens in other cases and lists")
        << QByteArray("GET /?k=" + kKey.toLatin1() +
                      " HTTP/1.1\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade")
        << true;
    // This key differs only in its last digit, and the next two are one digit short and one digit
    // long, so a match on a prefix would not pass these rows.
    QTest::newRow("wrong key") << upgradeTo("/?k=0a1b2c3d4e5e") << false;
    QTest::newRow("key too short") << upgradeTo("/?k=0a1b2c3d4e5") << false;
    QTest::newRow("key too long") << upgradeTo("/?k=0a1b2c3d4e5f0") << false;
    QTest::newRow("key in upper case") << upgradeTo("/?k=0A1B2C3D4E5F") << false;
    QTest::newRow("empty key") << upgradeTo("/?k=") << false;
    QTest::newRow("no key") << upgradeTo("/") << false;
    QTest::newRow("key as the path") << upgradeTo("/" + kKey.toLatin1()) << false;
    // The key alone is not enough: this row has neither upgrade header, and the next has Upgrade
    // without Connection.
    QTest::newRow("right key, no upgrade")
        << QByteArray("GET /?k=" + kKey.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:5000") << false;
    QTest::newRow("upgrade without Connection")
        << QByteArray("GET /?k=" + kKey.toLatin1() + " HTTP/1.1\r\nUpgrade: websocket") << false;
    QTest::newRow("POST") << QByteArray(upgradeTo("/?k=" + kKey.toLatin1())).replace("GET", "POST") << false;
    QTest::newRow("not HTTP") << QByteArray("hello") << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void onlyAnUpgradeWithTheKeyBecomesTheLink() {
    QFETCH(QByteArray, head);
    QFETCH(bool, accepted);
    QCOMPARE(isDisplayLinkRequest(head, kKey), accepted);
  }

  void theDisplayNeverOpensOnTheTillsOwnScreen_data() {
    QTest::addColumn<QList<MonitorInfo>>("listed");
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<std::optional<QString>>("picked");
    QTest::newRow("only the till's screen")
        << monitors({"TILL"}, "TILL") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("only the till's screen, chosen")
        << monitors({"TILL"}, "TILL") << std::optional<QString>("TILL") << std::optional<QString>();
    QTest::newRow("none listed") << QList<MonitorInfo>{} << std::optional<QString>("A") << std::optional<QString>();
    // B wins over A because it is listed first, so the fallback goes by list order and not by the
    // alphabet.
    QTest::newRow("nothing chosen: the first other")
        << monitors({"TILL", "B", "A"}, "TILL") << std::optional<QString>() << std::optional<QString>("B");
    QTest::newRow("the chosen one") << monitors({"TILL", "B", "A"}, "TILL") << std::optional<QString>("A")
                                    << std::optional<QString>("A");
    // Choosing the primary screen is treated like choosing none: TILL is passed over and the first
    // other monitor, B, is picked.
    QTest::newRow("chosen is the till's screen")
        << monitors({"B", "TILL", "A"}, "TILL") << std::optional<QString>("TILL") << std::optional<QString>("B");
    QTest::newRow("chosen is unplugged") << monitors({"TILL", "B"}, "TILL") << std::optional<QString>("GONE")
                                         << std::optional<QString>("B");
  }
  void theDisplayNeverOpensOnTheTillsOwnScreen() {
    QFETCH(QList<MonitorInfo>, listed);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(std::optional<QString>, picked);
    const std::optional<MonitorInfo> got = pickDisplayMonitor(listed, chosen);
    // Reduces the monitor to its id but keeps "none" as an empty optional, so no pick cannot be
    // mistaken for a monitor with an empty id.
    QCOMPARE(got ? std::optional<QString>(got->id) : std::nullopt, picked);
  }

  void aMonitorIsTheSameWhereverItSits() {
    const MonitorInfo here{.id = "HDMI-1", .width = 1920, .height = 1080, .name = "HDMI-1", .x = 0, .y = 0};
    MonitorInfo moved = here;
    moved.x = 1920.5;
    moved.y = -20;
    moved.name = std::nullopt;
    QVERIFY(here == moved);
    // Equal monitors must hash alike, or the set on the next line could hold both. The hash must
    // therefore leave out the place and the name, as equality does.
    QCOMPARE(qHash(here), qHash(moved));
    QCOMPARE(QSet<MonitorInfo>({here, moved}).size(), 1);

    // Each copy changes one field that does count, so a failure names the field that equality
    // forgot.
    MonitorInfo otherId = here, otherWidth = here, otherHeight = here, primary = here;
    otherId.id = "HDMI-2";
    otherWidth.width = 1280;
    otherHeight.height = 1024;
    primary.primary = true;
    for (const MonitorInfo& other : {otherId, otherWidth, otherHeight, primary})
      QVERIFY2(!(here == other), qPrintable(other.toString()));
  }

  void aMonitorReadsAsItsIdAndSize() {
    QCOMPARE(monitor("HDMI-1").size(), QStringLiteral("1920 × 1080"));
    QCOMPARE(monitor("HDMI-1").toString(), QStringLiteral("Monitor(HDMI-1 1920 × 1080)"));
    QCOMPARE(monitor("eDP-1", true).toString(), QStringLiteral("Monitor(eDP-1 1920 × 1080 main)"));
  }

  void monitorsCannotBeListedInAHeadlessTestRun_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("listable");
    QTest::newRow("unset") << QString() << true;
    QTest::newRow("xcb") << "xcb" << true;
    QTest::newRow("windows") << "windows" << true;
    QTest::newRow("offscreen") << "offscreen" << false;
    // Qt allows options after a colon in the platform name, so the part before the colon decides.
    QTest::newRow("offscreen with options") << "offscreen:size=1280x800" << false;
  }
  void monitorsCannotBeListedInAHeadlessTestRun() {
    QFETCH(QString, platform);
    QFETCH(bool, listable);
    QCOMPARE(canListMonitorsOn(platform), listable);
  }

  void theSystemListsItsScreensByTheirNames() {
    SystemMonitorSource source;
    const QList<MonitorInfo> listed = awaitTask(source.list());
    // Listing still works on the offscreen platform, although canListMonitors() answers false
    // there; the two are separate questions.
    QCOMPARE(listed.size(), QGuiApplication::screens().size());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const MonitorInfo& first = listed.first();
    QCOMPARE(first.id, primary->name());
    // The display window is placed by the screen's name (the offscreen one has none).
    QCOMPARE(first.name.value_or(QString()), primary->name());
    QVERIFY(first.primary);
    QCOMPARE(first.size(), QString::number(primary->size().width()) + QStringLiteral(" × ") +
                               QString::number(primary->size().height()));
  }

  void thisTestRunListsNoMonitors() {
    // The tests run offscreen, where the one screen is made up.
    QVERIFY(!canListMonitors());
  }
};

// Creates the GUI application that the screen tests query. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDisplayLinkRules)
#include "tst_display_link_rules.moc"

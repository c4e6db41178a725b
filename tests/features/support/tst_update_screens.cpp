// The update screens in real QML windows: the gate covering the till at
// opening and giving the focus back, the updates card in every phase and the
// sign-in screen's update row.
#include <QFile>
#include <QTest>

#include "app/start/till_start.h"

#include "features/support/updates/update_controller.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/fake_update_engine.h"

using namespace std::chrono_literals;

namespace {

// The text field stands for the till behind the gate. It asks for the focus from the start, so the
// test can tell whether the gate holds the keys back and later returns them.
const QByteArray kGate = R"(
import QtQuick
import Vantrel.Support

Item {
    id: root
    width: 1440; height: 900
    property var updates: null
    UpdateGate {
        anchors.fill: parent
        controller: root.updates
        Rectangle {
            anchors.fill: parent
            color: "white"
            TextInput { objectName: "field"; width: 300; height: 40; focus: true }
        }
    }
}
)";

// The root is as large as the 900 by 200 window the tests ask for. The controller arrives through
// the root's updates property, as in the other two scenes.
const QByteArray kCard = R"(
import QtQuick
import Vantrel
import Vantrel.Support

Rectangle {
    id: root
    width: 900; height: 200
    color: PosColor.canvas
    property var updates: null
    UpdatesPanel { x: 20; y: 20; width: 860; controller: root.updates }
}
)";

// The row sits in a Column, so its own height decides how much room it takes.
const QByteArray kRow = R"(
import QtQuick
import Vantrel
import Vantrel.Support

Rectangle {
    id: root
    width: 700; height: 120
    color: PosColor.canvas
    property var updates: null
    Column {
        anchors.centerIn: parent
        width: 600
        UpdateRow { width: parent.width; controller: root.updates }
    }
}
)";

// The tests keep shared pointers to the fakes, so they can change the engine's and the till's
// answers after the controller has taken them. The controller is built from engine and till and
// must stay declared after them, since members are initialised in order of declaration.
struct Rig {
  FakeClock clock;
  std::shared_ptr<FakeUpdateEngine> engine = std::make_shared<FakeUpdateEngine>();
  std::shared_ptr<FakeUpdateTill> till = std::make_shared<FakeUpdateTill>();
  UpdateController controller{engine, std::make_shared<MemoryLocalStore>(), till};

  // The key has to match the updates property of the QML roots. Only a plain pointer is handed
  // over, so the rig must outlive the harness and is declared before it.
  QVariantMap props() { return {{QStringLiteral("updates"), QVariant::fromValue<QObject*>(&controller)}}; }

  // Started while somebody is signed in, with the feed down at opening.
  void startSignedIn() {
    till->signedIn = QStringLiteral("u-1");
    // The failing feed keeps the opening check from finding an update. It is switched back on
    // afterwards, so that a later checkNow gets an answer.
    engine->feedFails = true;
    controller.start();
    engine->feedFails = false;
  }
};

// A missing or hidden item gives an empty text, so comparing with an empty string also covers
// items that are not shown.
QString textOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible() ? item->property("text").toString() : QString();
}

// isVisible also takes the parents into account: an item inside a hidden parent does not count as
// shown.
bool shows(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible();
}

}  // namespace

// Each test sets the fakes first, loads a scene and then looks items up by object name. The hold
// flags stop the update at a chosen step, so a phase can be examined without racing against it.
class TestUpdateScreens : public QObject {
  Q_OBJECT
 private slots:
  void theGateCoversTheOpeningUpdateAndGivesTheFocusBack() {
    Rig rig;
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    // Holding the feed and the download gives two resting points: checking until answerFeed is
    // called, then downloading at whatever progress the test reports.
    rig.engine->holdFeed = true;
    rig.engine->holdDownload = true;
    QmlHarness harness;
    QVERIFY2(harness.load(kGate, rig.props()), qPrintable(harness.errors()));
    // The gate starts the controller after the first frame.
    QTRY_VERIFY(rig.controller.started());
    harness.settle();
    QVERIFY(shows(harness, "update-screen"));
    QCOMPARE(textOf(harness, "update-title"), QStringLiteral("Checking for updates…"));
    // Skipping is not offered at first; it appears further down, once the clock has moved on.
    QVERIFY(!shows(harness, "update-skip"));
    harness.saveScreen(QStringLiteral("update-screen-checking"));

    rig.engine->answerFeed();
    rig.engine->progress(0.42);
    harness.settle();
    QCOMPARE(textOf(harness, "update-title"), QStringLiteral("Updating Vantrel"));
    QCOMPARE(textOf(harness, "update-line"), QStringLiteral("Version 1.8.0"));
    QCOMPARE(textOf(harness, "update-figure"), QStringLiteral("42%"));
    // The card's size is taken before the skip button appears, to be compared once it has.
    const QSizeF card = harness.find(QStringLiteral("update-title"))->parentItem()->size();

    // Typing under the cover reaches nothing behind it.
    harness.type(QStringLiteral("5012345"));
    QCOMPARE(harness.find(QStringLiteral("field"))->property("text").toString(), QString());
    QVERIFY(!rig.controller.wasUsed());

    // The fake clock jumps 30 seconds ahead, so the skip button comes without any real waiting.
    rig.clock.advance(30s);
    harness.settle();
    QVERIFY(shows(harness, "update-skip"));
    // The button's room was kept, so the card does not grow.
    QCOMPARE(harness.find(QStringLiteral("update-title"))->parentItem()->size(), card);
    harness.saveScreen(QStringLiteral("update-screen-downloading"));

    harness.click(QStringLiteral("update-skip"));
    harness.settle();
    QVERIFY(!shows(harness, "update-screen"));
    // The focus may return a moment after the cover has gone, so this waits for it before typing.
    QTRY_VERIFY(harness.find(QStringLiteral("field"))->hasActiveFocus());
    harness.type(QStringLiteral("42"));
    // Exactly 42 also proves that the digits typed under the cover were dropped and not delivered
    // late.
    QCOMPARE(harness.find(QStringLiteral("field"))->property("text").toString(), QStringLiteral("42"));
  }

  void theInstallScreenSaysTheTillComesBack() {
    Rig rig;
    // Nothing is held here and the installer counts as proven, so the gate's own start runs
    // through to the quit without a click.
    rig.engine->feed = feedItem(QStringLiteral("1.7.0+215"));
    rig.engine->proven = true;
    rig.engine->launches = true;
    QmlHarness harness;
    QVERIFY2(harness.load(kGate, rig.props()), qPrintable(harness.errors()));
    QTRY_COMPARE(rig.till->quits, 1);
    harness.settle();
    QCOMPARE(textOf(harness, "update-title"), QStringLiteral("Installing"));
    QCOMPARE(textOf(harness, "update-line"), QStringLiteral("The till opens again by itself."));
    // Installing has no percentage to show, so the figure has to be empty or hidden.
    QCOMPARE(textOf(harness, "update-figure"), QString());
    harness.saveScreen(QStringLiteral("update-screen-installing"));
  }

  // An empty check column means the check button is not shown. The plain literals reach the
  // QString columns as UTF-8, which keeps the curly apostrophes intact.
  void theUpdatesCardInEachPhase_data() {
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("install");
    QTest::newRow("idle") << "idle" << "Version 1.7.0" << "" << "Check for updates" << false;
    QTest::newRow("checking") << "checking" << "Version 1.7.0" << "" << "" << false;
    QTest::newRow("upToDate") << "upToDate" << "Version 1.7.0" << "You’re up to date" << "Check for updates" << false;
    QTest::newRow("ready") << "ready" << "Update 1.7.0 (build 215) is ready" << "" << "" << true;
    QTest::newRow("installing") << "installing" << "" << "" << "" << false;
    QTest::newRow("failed") << "failed" << "Version 1.7.0" << "Couldn’t check." << "Try again" << false;
  }
  void theUpdatesCardInEachPhase() {
    QFETCH(QString, phase);
    QFETCH(QString, title);
    QFETCH(QString, note);
    QFETCH(QString, check);
    QFETCH(bool, install);
    Rig rig;
    rig.startSignedIn();
    // 1.7.0+211 offers nothing new, while 1.7.0+215 is a newer build of the same version. That is
    // why the ready title names the build.
    rig.engine->feed = feedItem(phase == "upToDate" ? QStringLiteral("1.7.0+211") : QStringLiteral("1.7.0+215"));
    if (phase == "checking") rig.engine->holdFeed = true;
    if (phase == "failed") rig.engine->feedFails = true;
    // Idle is simply what startSignedIn leaves behind: the failed check at opening leaves no note
    // on the card. The other phases start from a check by hand.
    if (phase != "idle") rig.controller.checkNow();
    if (phase == "installing") {
      // An unproven installer has to be downloaded, and the held download keeps installNow from
      // getting past the installing phase.
      rig.engine->proven = false;
      rig.engine->holdDownload = true;
      rig.controller.installNow();
    }
    // Makes sure the setup reached the intended phase, so a wrong card is not blamed on the
    // screen.
    QCOMPARE(rig.controller.phaseName(), phase);

    QmlHarness harness;
    QVERIFY2(harness.load(kCard, rig.props(), QSize(900, 200)), qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(textOf(harness, "updates-title"), title);
    QCOMPARE(textOf(harness, "updates-note"), note);
    // The label is read only while the button is shown, since a hidden button could still carry
    // one.
    QCOMPARE(shows(harness, "update-check") ? harness.find(QStringLiteral("update-check"))->property("label").toString()
                                            : QString(),
             check);
    QCOMPARE(shows(harness, "update-install"), install);
    // In the ready phase the title speaks of the update, so the version gets a line of its own.
    QCOMPARE(shows(harness, "updates-version"), phase == "ready");
    harness.saveScreen(QStringLiteral("updates-card-") + phase);

    // The buttons must work as well as show. Checking and installing offer neither button, so
    // those rows end here.
    if (install) {
      harness.click(QStringLiteral("update-install"));
      QCOMPARE(rig.engine->launched, 1);
      QCOMPARE(rig.till->quits, 1);
    } else if (!check.isEmpty()) {
      // Earlier checks have already read the feed, so the click is measured as one read more than
      // before.
      const int reads = rig.engine->feedReads;
      rig.engine->holdFeed = false;
      rig.engine->feedFails = false;
      harness.click(QStringLiteral("update-check"));
      QCOMPARE(rig.engine->feedReads, reads + 1);
    }
  }

  void theCardSaysWhyInstallNowWaitsOverASale() {
    Rig rig;
    rig.startSignedIn();
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.controller.checkNow();
    // The till turns busy only after the check, so the update is ready and the sale alone holds it
    // back.
    rig.till->busy = true;
    QmlHarness harness;
    QVERIFY2(harness.load(kCard, rig.props(), QSize(900, 200)), qPrintable(harness.errors()));
    harness.settle();
    harness.click(QStringLiteral("update-install"));
    harness.settle();
    // The click must not start the installer; the card gives the reason instead.
    QCOMPARE(rig.engine->launched, 0);
    QCOMPARE(textOf(harness, "updates-note"), QStringLiteral("Finish the sale, card payment or Z first."));
    harness.saveScreen(QStringLiteral("updates-card-held-back"));
  }

  void theSignInRowShowsTheVersionOrTheReadyUpdate() {
    Rig rig;
    rig.startSignedIn();
    QmlHarness harness;
    QVERIFY2(harness.load(kRow, rig.props(), QSize(700, 120)), qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(textOf(harness, "update-row-text"), QStringLiteral("Version 1.7.0"));
    QVERIFY(!shows(harness, "update-install"));
    // The row keeps a height of at least 48 even while it only shows the version.
    QVERIFY(harness.find(QStringLiteral("update-row"))->height() >= 48);

    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.controller.checkNow();
    harness.settle();
    QCOMPARE(textOf(harness, "update-row-text"), QStringLiteral("Update 1.8.0 is ready"));
    QVERIFY(shows(harness, "update-install"));
    harness.saveScreen(QStringLiteral("update-row-ready"));
    harness.click(QStringLiteral("update-install"));
    QCOMPARE(rig.till->quits, 1);

    // A build that does not update shows no row at all.
    auto off = std::make_shared<FakeUpdateEngine>();
    // An engine that is switched off stands for such a build.
    off->on = false;
    UpdateController none(off, std::make_shared<MemoryLocalStore>(), std::make_shared<FakeUpdateTill>());
    QmlHarness empty;
    QVERIFY2(empty.load(kRow, {{QStringLiteral("updates"), QVariant::fromValue<QObject*>(&none)}}, QSize(700, 120)),
             qPrintable(empty.errors()));
    empty.settle();
    QQuickItem* row = empty.find(QStringLiteral("update-row"));
    QVERIFY(!row->isVisible());
    // Being hidden is not enough: the height must be 0 too, or the row would claim space in the
    // layout around it.
    QCOMPARE(row->height(), 0.0);
  }

  // Loads the application's own Main.qml from its resources instead of a small scene, so the row
  // is tested where the sign-in screen really puts it.
  void theSignInScreenCarriesTheUpdateRowUnderItsForm() {
    Rig rig;
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    TillStart start(StartOptions{.demo = true});
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));
    // Lets the demo start finish first; the sign-in screen may still take a moment to appear,
    // hence the wait below.
    awaitTask(start.start());
    QTRY_VERIFY(harness.find(QStringLiteral("login-screen")));
    QQuickItem* row = harness.find(QStringLiteral("update-row"));
    QVERIFY(row);
    // This build carries no update key: the row takes no room.
    QVERIFY(!row->isVisible());

    rig.startSignedIn();
    rig.engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    rig.controller.checkNow();
    // Gives the row the rig's controller, which already has an update ready. The row must react to
    // the swap while the screen is open.
    row->setProperty("controller", QVariant::fromValue<QObject*>(&rig.controller));
    harness.settle();
    QVERIFY(row->isVisible());
    QCOMPARE(textOf(harness, "update-row-text"), QStringLiteral("Update 1.8.0 is ready"));
    // The card and the row may have different parents, so both are turned into scene coordinates
    // before the row's top is compared with the card's bottom.
    const QRectF card = harness.find(QStringLiteral("auth-card"))->mapRectToScene(
        QRectF(QPointF(0, 0), harness.find(QStringLiteral("auth-card"))->size()));
    QVERIFY(row->mapToScene({0, 0}).y() >= card.bottom());
    harness.saveScreen(QStringLiteral("update-row-on-sign-in"));
  }
};

// These tests open windows and send keys and clicks, so they need a GUI application, unlike the
// feed tests.
QTEST_MAIN(TestUpdateScreens)
#include "tst_update_screens.moc"

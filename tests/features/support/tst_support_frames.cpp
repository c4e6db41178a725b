// The frames around every screen: the remote-support strip over a running
// session, and the update gate, which on this build never covers the till
// and lets every touch and key through.
#include <QFile>
#include <QTest>

#include "app/start/till_start.h"
#include "features/support/session/remote_support_controller.h"
#include "features/support/updates/update_controller.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/fake_remote_support.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/fake_update_engine.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Both frames as the app root nests them, around a field and a button.
const QByteArray kFramed = R"(
import QtQuick
import Vantrel.Support

Item {
    id: root
    width: 1440; height: 900
    property var updates: null
    property var remote: null
    property int taps: 0
    UpdateGate {
        anchors.fill: parent
        controller: root.updates
        RemoteSupportStrip {
            anchors.fill: parent
            controller: root.remote
            Rectangle {
                objectName: "screen"
                anchors.fill: parent
                color: "white"
                TextInput { objectName: "field"; width: 300; height: 40; focus: true }
                MouseArea {
                    objectName: "button"
                    x: 400; y: 300; width: 200; height: 80
                    onClicked: root.taps++
                }
            }
        }
    }
}
)";

// A controller brought into a running session the ordinary way, by a heartbeat and then an
// acceptance. The tests create the FakeClock before it, so the session's times are fake ones.
struct RunningSession {
  std::shared_ptr<FakeRemoteRepository> repository = std::make_shared<FakeRemoteRepository>();
  std::shared_ptr<FakeRemoteHost> host = std::make_shared<FakeRemoteHost>();
  // Held by value and handed to QML as a bare pointer. The tests declare the session before the
  // harness, so the controller outlives the items that point to it.
  RemoteSupportController controller{repository, host, std::make_shared<RemoteSupportEnded>(std::nullopt)};

  RunningSession() {
    // The request has to arrive before accept(), which answers the one that is waiting. Both tasks
    // are awaited, so the constructor returns with the session settled.
    awaitTask(controller.onHeartbeat(Json{{"remoteSupport", {{"request", {{"id", "r1"}, {"by", "Sam"}}}}}}));
    awaitTask(controller.accept(QStringLiteral("Jo")));
  }
};

}  // namespace

class TestSupportFrames : public QObject {
  Q_OBJECT
 private slots:
  // Checks that the strip makes room for itself: the screen is moved down and shortened by the
  // band's height instead of being painted over.
  void theStripShowsARunningSessionAboveTheScreen() {
    FakeClock clock;
    RunningSession session;
    QVERIFY(session.controller.active());
    QmlHarness harness;
    // Only remote is set; updates stays null, so the gate around the strip has to work without a
    // controller.
    QVERIFY2(harness.load(kFramed, {{"remote", QVariant::fromValue<QObject*>(&session.controller)}}),
             qPrintable(harness.errors()));
    harness.settle();
    QQuickItem* band = harness.find(QStringLiteral("remote-support-band"));
    QVERIFY(band->isVisible());
    QCOMPARE(band->height(), 28.0);
    // Measured in scene coordinates, so the offset is seen whichever item in the nesting applies
    // it.
    QCOMPARE(harness.find(QStringLiteral("screen"))->mapToScene({0, 0}).y(), 28.0);
    // 900 less the band's 28 leaves 872, so the bottom of the screen is not pushed out of the
    // window.
    QCOMPARE(harness.find(QStringLiteral("screen"))->height(), 900.0 - 28.0);
    const QImage shot = harness.window()->grabWindow();
    QCOMPARE(shot.pixelColor(5, 5), QColor(0xFF, 0xE0, 0x8A));
    // The band covers rows 0 to 27, so row 27 is its last one and carries the darker edge, while
    // row 5 above shows the fill.
    QCOMPARE(shot.pixelColor(5, 27), QColor(0xD9, 0x96, 0x0F));

    // The session ends: the screen has the whole window again.
    awaitTask(session.controller.stop());
    harness.settle();
    // The item found earlier is asked again: the strip hides its band when the session ends, and
    // the layout falls back to the full 900.
    QVERIFY(!band->isVisible());
    QCOMPARE(harness.find(QStringLiteral("screen"))->mapToScene({0, 0}).y(), 0.0);
    QCOMPARE(harness.find(QStringLiteral("screen"))->height(), 900.0);
  }

  // Loads the real root QML from the app's resources, which proves that the strip and the gate are
  // wired into the till itself and not only into the small frame above.
  void theRunningTillShowsTheStripOverItsScreen() {
    FakeClock clock;
    RunningSession session;
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    TillStart start(StartOptions{.demo = true});
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));
    awaitTask(start.start());
    // The sign-in screen comes up some time after start() has finished, so it is polled for. The
    // lookups below need the whole tree in place.
    QTRY_VERIFY(harness.find(QStringLiteral("login-screen")));
    QQuickItem* strip = harness.find(QStringLiteral("remote-support-strip"));
    QVERIFY(strip);
    // The demo's own session runs no remote support.
    QVERIFY(!harness.find(QStringLiteral("remote-support-band"))->isVisible());
    QVERIFY(harness.find(QStringLiteral("update-gate")));
    QVERIFY(!harness.find(QStringLiteral("update-screen"))->isVisible());
    // With a session running, the band lies across the top of the sign-in screen.
    strip->setProperty("controller", QVariant::fromValue<QObject*>(&session.controller));
    // The new controller changes the layout, so the harness must settle before the positions are
    // read.
    harness.settle();
    QVERIFY(harness.find(QStringLiteral("remote-support-band"))->isVisible());
    // The sign-in screen starts right below the band, the same 28 as in the small frame.
    QCOMPARE(harness.find(QStringLiteral("login-screen"))->mapToScene({0, 0}).y(), 28.0);
    harness.saveScreen(QStringLiteral("remote-support-strip-running"));
  }

  // Runs the gate with a real UpdateController over an engine that does no updates, and with no
  // remote controller, so neither frame has a reason to show.
  void theGateOfThisBuildNeverCoversAndPassesEverythingOn() {
    FakeClock clock;
    UpdateController updates(std::make_shared<NoUpdateEngine>(), std::make_shared<MemoryLocalStore>(),
                             std::make_shared<FakeUpdateTill>());
    QmlHarness harness;
    QVERIFY2(harness.load(kFramed, {{"updates", QVariant::fromValue<QObject*>(&updates)}}),
             qPrintable(harness.errors()));
    harness.settle();
    QVERIFY(!updates.covered());
    QVERIFY(!harness.find(QStringLiteral("update-screen"))->isVisible());
    // Started after the first frame, which with this engine starts nothing.
    QVERIFY(!updates.started());
    // The click has to pass through both frames to reach the button.
    harness.click(QStringLiteral("button"));
    QCOMPARE(harness.root()->property("taps").toInt(), 1);
    // The gate reports the touch to the controller as well as letting it through, so one click
    // shows up both here and in the button's count.
    QVERIFY(updates.wasUsed());
    // Clicking gives the field the keyboard focus again after the button was pressed; the typing
    // below depends on it.
    harness.click(QStringLiteral("field"));
    harness.type(QStringLiteral("5012345678900"));
    // Comparing the whole text shows that no key was swallowed on the way, not even the first.
    QCOMPARE(harness.find(QStringLiteral("field"))->property("text").toString(), QStringLiteral("5012345678900"));
    // With remote left null the band stays hidden.
    QVERIFY(!harness.find(QStringLiteral("remote-support-band"))->isVisible());
  }

  // Calls each engine operation directly, then drives a controller over such an engine to show
  // that it stays in its initial state.
  void theEngineOfThisBuildDoesNothing() {
    NoUpdateEngine engine;
    QVERIFY(!engine.enabled());
    // No feed entry and no exception, which differs from download() below: that one must throw.
    QCOMPARE(awaitTask(engine.readFeed(std::nullopt)), std::nullopt);
    FeedItem item;
    item.version = QStringLiteral("1.8.0+215");
    item.fileName = QStringLiteral("setup.exe");
    QVERIFY(!awaitTask(engine.downloaded(item)));
    try {
      // A QFAIL inside the lambda returns only from the lambda, but it still records the failure
      // for the test.
      awaitTask(engine.download(item, [](double) { QFAIL("progress without a download"); }));
      // Reached only if download() returns without throwing, so a silent success fails the test.
      QFAIL("downloaded");
    } catch (const UpdateException& error) {
      QCOMPARE(error.message(), QStringLiteral("Updates are off on this build."));
      // message() is the bare sentence for people, while what() puts the type's name in front of
      // it.
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("UpdateException: Updates are off on this build."));
    }
    QVERIFY(!awaitTask(engine.launch(DownloadedUpdate{.path = QStringLiteral("setup.exe")})));
    awaitTask(engine.tidy());
    UpdateController updates(std::make_shared<NoUpdateEngine>(), std::make_shared<MemoryLocalStore>(),
                             std::make_shared<FakeUpdateTill>());
    updates.start();
    updates.skip();
    // Neither start() nor skip() leaves a trace: the controller does not count as started, and its
    // state equals a freshly built one.
    QVERIFY(!updates.started());
    QCOMPARE(updates.state(), UpdateState{});
  }
};

QTEST_MAIN(TestSupportFrames)
#include "tst_support_frames.moc"

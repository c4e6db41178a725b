// The remote support dialog: what it says for a waiting request, a running
// session and after one, and Accept, Decline and End session through the
// real dialog over a controller with a scripted backend and agent.
#include <QQuickItem>
#include <QTest>

#include <memory>

#include "features/support/presentation/remote_support_dialog.h"
#include "features/support/session/remote_support_controller.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/fake_remote_support.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Builds a waiting request with the fixed id r1. The table test puts it straight into a state,
// while Scene::ask copies only id and by into a heartbeat, so autoAccept does not travel that way.
RemoteRequest request(const QString& by = QStringLiteral("Sam")) {
  return RemoteRequest{.id = QStringLiteral("r1"), .by = by, .autoAccept = false};
}

// Answers the approval step with whatever the answer field holds at that moment and counts the
// calls. An empty answer plays a cancelled approval, so a test can change the outcome between two
// taps.
class Approval final : public RemoteSupportApproval {
 public:
  // The id p-1 has to turn up again as the staffId sent to the repository, which ties the
  // acceptance to the person who approved it.
  std::optional<RemoteSupportAllower> answer = RemoteSupportAllower{QStringLiteral("p-1"), QStringLiteral("Jo Manager")};
  int asked = 0;
  QCoro::Task<std::optional<RemoteSupportAllower>> approve() override {
    ++asked;
    co_return answer;
  }
};

// True only for an item that exists, is visible and has a true "acts" property. A missing property
// reads as an invalid QVariant and so as false, which means a misspelt property fails the check
// instead of passing it.
bool acts(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible() && item->property("acts").toBool();
}

// A missing item and a hidden one both give false, so a negative check holds whether the dialog
// leaves a button out or just hides it.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// One till with its dialog. The usual order is ask(), open(), then tap(), with closed() telling
// when the dialog's task has finished. Member order matters, because construction runs downwards
// and destruction upwards.
struct Scene {
  Scene() {
    repository->states.push_back([] { return RemoteSupportAnswer{}; });
    // A failed QVERIFY would only return from the constructor and let the test run on without a
    // screen, so a load failure aborts the program here.
    if (!harness.load("import QtQuick\nItem { anchors.fill: parent }", {}, QSize(1280, 800))) qFatal("no screen");
  }
  // Brings the request in through a heartbeat, the way the controller receives one, and waits for
  // it to be handled. Called before open(), it makes the dialog start with a request waiting.
  void ask(const RemoteRequest& waiting) {
    Json answer{{"allowed", false}, {"request", {{"id", waiting.id.toStdString()}}}};
    // For the default name the "by" key is left out altogether, so the heartbeat looks like a
    // request nobody signed.
    if (waiting.by != RemoteRequest::kDefaultBy) answer["request"]["by"] = waiting.by.toStdString();
    awaitTask(remote->onHeartbeat(Json{{"remoteSupport", answer}}));
  }
  // Keeps the dialog's task rather than awaiting it: the task ends when the dialog closes, and
  // waiting here would block before the test could tap anything. Settling lets the items appear
  // before they are looked up.
  void open() {
    showing = std::make_unique<QCoro::Task<>>(
        showRemoteSupportDialog(qobject_cast<QQuickItem*>(harness.root()), remote, approval));
    harness.settle();
  }
  [[nodiscard]] QString text(const QString& name) {
    QQuickItem* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  // Also false before open(), when there is no task yet, so a check that the dialog is still open
  // means something only after open().
  [[nodiscard]] bool closed() const { return showing && showing->isReady(); }
  // Insists on a visible item before clicking, so each tap also checks that the button is offered.
  // A failed QVERIFY2 leaves only this helper, and the calling test runs on to its next check with
  // the failure recorded.
  void tap(const QString& name) {
    QQuickItem* item = harness.find(name);
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    harness.click(item);
    harness.settle();
  }

  // Declared first so that fake time is in place before the controller and the harness are built
  // and is removed after they are gone.
  FakeClock clock;
  std::shared_ptr<FakeRemoteRepository> repository = std::make_shared<FakeRemoteRepository>();
  std::shared_ptr<FakeRemoteHost> host = std::make_shared<FakeRemoteHost>();
  // The controller shares the repository and the host with the scene, which lets a test script
  // them beforehand and read what reached them afterwards.
  std::shared_ptr<RemoteSupportController> remote = std::make_shared<RemoteSupportController>(
      repository, host, std::make_shared<RemoteSupportEnded>(std::nullopt));
  Approval approval;
  QmlHarness harness;
  // Declared last, so an unfinished dialog task is destroyed while the harness, approval and
  // controller it was given still exist.
  std::unique_ptr<QCoro::Task<>> showing;
};

}  // namespace

class TestRemoteSupportDialogUi : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before each test function and each data row, so no case inherits shop time
  // from the one before.
  void init() { resetShopTimeForTests(); }

  // The state column is a tiny notation: its first word picks request, active, ended or off, and
  // an optional second word names who is asking or connected.
  void whatTheDialogSays_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<bool>("requestSeen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("endingSoon");
    QTest::newRow("a request from someone") << "request Sam" << 0 << false
                                            << "Sam from Vantrel support wants to see and control this till." << ""
                                            << false;
    QTest::newRow("a request nobody signed") << "request" << 0 << false
                                             << "Vantrel support wants to see and control this till." << "" << false;
    // Minutes left are rounded up: 299 s is just under five minutes and shows 5, while 301 s shows
    // 6. Between these two rows the ending-soon flag also flips.
    QTest::newRow("connected, ending soon") << "active Sam" << 299 << false << "Sam is connected." << "5 min left"
                                            << true;
    QTest::newRow("connected, not yet ending") << "active" << 301 << false << "Support is connected."
                                               << "6 min left" << false;
    QTest::newRow("ended by the cloud") << "ended" << 0 << true << "Remote support has ended." << "" << false;
    // The same empty state gives two messages. Only requestSeen separates a request that vanished
    // while the dialog showed it from a dialog opened with nothing going on.
    QTest::newRow("a request that went away") << "off" << 0 << true << "This request has ended." << "" << false;
    QTest::newRow("nothing") << "off" << 0 << false << "Remote support is off." << "" << false;
  }
  void whatTheDialogSays() {
    QFETCH(QString, state);
    QFETCH(int, secondsLeft);
    QFETCH(bool, requestSeen);
    QFETCH(QString, message);
    QFETCH(QString, left);
    QFETCH(bool, endingSoon);
    // The view takes the time as an argument, so this test needs no fake clock, only a fixed
    // moment to count secondsLeft from.
    const Instant now = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9));
    RemoteSupportState shown;
    const QStringList words = state.split(' ');
    if (words[0] == "request") shown.request = request(words.size() > 1 ? words[1] : RemoteRequest::kDefaultBy);
    if (words[0] == "active") {
      shown.active = true;
      shown.until = now + std::chrono::seconds(secondsLeft);
      // Without a second word, by keeps its default, and the message then speaks of "Support"
      // instead of a name.
      if (words.size() > 1) shown.by = words[1];
    }
    shown.ended = words[0] == "ended";
    const RemoteSupportView view = remoteSupportView(shown, now, requestSeen);
    QCOMPARE(view.message, message);
    QCOMPARE(view.left, left);
    QCOMPARE(view.endingSoon, endingSoon);
  }

  void acceptStartsTheSessionForWhoeverAllowsItAndCloses() {
    Scene s;
    s.ask(request());
    s.open();
    QCOMPARE(s.text("remote-support-message"), QStringLiteral("Sam from Vantrel support wants to see and control this till."));
    QVERIFY(acts(s.harness, "remote-support-accept"));
    QVERIFY(acts(s.harness, "remote-support-decline"));
    s.harness.saveScreen(QStringLiteral("remote-support-request"));
    s.tap(QStringLiteral("remote-support-accept"));
    // Approval, the backend's answer and the agent's start run as tasks, so the close is polled
    // for; the checks after it then see the finished result.
    QTRY_VERIFY(s.closed());
    QVERIFY(s.remote->active());
    QVERIFY(s.host->running);
    QCOMPARE(s.repository->answered.size(), 1);
    QVERIFY(s.repository->answered.first().accept);
    QCOMPARE(s.repository->answered.first().details.staffId, std::optional<QString>(QStringLiteral("p-1")));
  }

  // The agent's own words stay on screen and Accept may be tried again; a
  // cancelled approval leaves the request waiting.
  void aRefusedStartKeepsTheDialogOpenWithTheAgentsWords() {
    Scene s;
    s.ask(request());
    s.open();
    // Emptied only after the dialog is open, to show that the approval is asked for at the tap.
    s.approval.answer.reset();
    s.tap(QStringLiteral("remote-support-accept"));
    QCOMPARE(s.approval.asked, 1);
    QVERIFY(!s.closed());
    QVERIFY(s.remote->requestWaiting());
    // Without an approval the agent must not be started at all, not even started and stopped
    // again.
    QCOMPARE(s.host->starts, 0);

    s.approval.answer = RemoteSupportAllower{QStringLiteral("p-1"), QStringLiteral("Jo Manager")};
    // This time the approval goes through and the agent is what refuses, so the text on screen has
    // to be the agent's own.
    s.host->failWith = RemoteHost::kNotReady;
    s.tap(QStringLiteral("remote-support-accept"));
    QTRY_COMPARE(s.text("remote-support-error"), RemoteHost::kNotReady);
    QVERIFY(shown(s.harness, "remote-support-error"));
    QVERIFY(!s.closed());
    QVERIFY(acts(s.harness, "remote-support-accept"));
    s.harness.saveScreen(QStringLiteral("remote-support-agent-not-ready"));
  }

  // Uses an unsigned request, so declining is covered for a heartbeat without a name too.
  void declineAnswersNoAndCloses() {
    Scene s;
    s.ask(request(RemoteRequest::kDefaultBy));
    s.open();
    s.tap(QStringLiteral("remote-support-decline"));
    QTRY_VERIFY(s.closed());
    QVERIFY(!s.remote->requestWaiting());
    // Exactly one answer, and it is a no: closing the dialog must not send a second one.
    QCOMPARE(s.repository->answered.size(), 1);
    QVERIFY(!s.repository->answered.first().accept);
  }

  // A running session is left only by End session; the time left counts down.
  void aSessionEndsOnlyByEndSession() {
    Scene s;
    s.ask(request());
    // Accepts on the controller directly, so the dialog opens onto a session that is already
    // running and never shows the request.
    awaitTask(s.remote->accept(QStringLiteral("Jo Manager"), std::nullopt, QStringLiteral("p-1")));
    s.open();
    QCOMPARE(s.text("remote-support-message"), QStringLiteral("Sam is connected."));
    QCOMPARE(s.text("remote-support-left"), QStringLiteral("1 h 00 min left"));
    QVERIFY(!shown(s.harness, "remote-support-close"));
    // The session was accepted with an hour to run, so 56 minutes later 4 are left. Settling lets
    // the open dialog redraw before its text is read.
    s.clock.advance(std::chrono::minutes(56));
    s.harness.settle();
    QCOMPARE(s.text("remote-support-left"), QStringLiteral("4 min left"));
    s.harness.saveScreen(QStringLiteral("remote-support-active"));
    s.tap(QStringLiteral("remote-support-end"));
    QTRY_VERIFY(s.closed());
    QVERIFY(!s.remote->active());
    QVERIFY(!s.host->running);
    QCOMPARE(s.repository->stops, 1);
  }

  // The cloud ended the request before the acceptance reached it.
  void aRequestThatEndedMeanwhileSaysSo() {
    Scene s;
    // The backend answers the acceptance with an empty state, neither a session nor a request,
    // which the dialog must report as an ended request rather than a success.
    s.repository->answerWith = [] { return RemoteSupportAnswer{}; };
    s.ask(request());
    s.open();
    s.tap(QStringLiteral("remote-support-accept"));
    QTRY_COMPARE(s.text("remote-support-error"), QStringLiteral("This request has ended."));
    // The agent stays off, and the dialog stays open so that the message can be read.
    QVERIFY(!s.host->running);
    QVERIFY(!s.closed());
  }

  // Opens without ask(), so the controller has neither a request nor a session.
  void withNothingWaitingOnlyCloseIsOffered() {
    Scene s;
    s.open();
    QCOMPARE(s.text("remote-support-message"), QStringLiteral("Remote support is off."));
    QVERIFY(!shown(s.harness, "remote-support-accept"));
    QVERIFY(!shown(s.harness, "remote-support-end"));
    s.harness.saveScreen(QStringLiteral("remote-support-off"));
    s.tap(QStringLiteral("remote-support-close"));
    QTRY_VERIFY(s.closed());
  }
};

QTEST_MAIN(TestRemoteSupportDialogUi)
#include "tst_remote_support_dialog_ui.moc"

// Remote support on fake time: answers read from the backend and the
// heartbeat, requests shown and withdrawn, a session accepted by staff or by
// itself and ended at the till, by the cloud or by its end time, the agent
// started only for an accepted session, the poll's pauses, and the backend calls.
#include <QTest>

#include "features/support/session/remote_support_controller.h"
#include "keelson/format/shop_time.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_remote_support.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Runs RemoteSupportController against a fake repository, host and clock, following a request from
// its arrival to the end of the session. Answers reach the controller through Rig::beat, as a
// heartbeat would bring them, or through the poll when the Rig is made with polled set. A test
// scripts the repository and host first, then calls make(), because the controller stops the agent
// and may poll as soon as it is built. Time moves when a test advances the clock, which makes end
// times and pauses exact. The closing tests check the HTTP repository against a fake backend, and
// the demo repository.
RemoteSupportAnswer asking(const QString& id, bool autoAccept = false, std::optional<QString> token = std::nullopt) {
  RemoteSupportAnswer answer;
  answer.request = RemoteRequest{.id = id, .by = QStringLiteral("Sam"), .autoAccept = autoAccept};
  answer.token = std::move(token);
  return answer;
}

Json heartbeat(const Json& remoteSupport) { return Json{{"ok", true}, {"remoteSupport", remoteSupport}}; }

// Collects where errors were reported while it lives. The listener holds this object's address and
// is removed by taking the last one off the list, so it must stay in place and be the newest
// listener when it goes.
struct Reports {
  QStringList wheres;
  Reports() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  ~Reports() { errorListeners().pop_back(); }
};

// Members are destroyed from the last to the first, so the controller goes while the clock and the
// fakes it uses are still there.
struct Rig {
  FakeClock clock;
  std::shared_ptr<FakeRemoteRepository> repository = std::make_shared<FakeRemoteRepository>();
  std::shared_ptr<FakeRemoteHost> host = std::make_shared<FakeRemoteHost>();
  std::shared_ptr<RemoteSupportEnded> ended = std::make_shared<RemoteSupportEnded>(std::nullopt);
  std::unique_ptr<RemoteSupportController> controller;

  explicit Rig(bool polled = false) {
    repository->poll = polled;
    // Without polling, a state that is asked for finds nothing allowed and no request. A polled
    // test fills in states itself before make().
    if (!polled) repository->states.push_back([] { return RemoteSupportAnswer{}; });
  }
  // Kept apart from the constructor so a test can prepare the repository and host before the
  // controller starts to act.
  RemoteSupportController& make() {
    controller = std::make_unique<RemoteSupportController>(repository, host, ended);
    return *controller;
  }
  // Needs make() first. Waits for the whole handling, so an automatic acceptance the answer sets
  // off has ended, well or badly, when this returns.
  void beat(const Json& remoteSupport) { awaitTask(controller->onHeartbeat(heartbeat(remoteSupport))); }
};

}  // namespace

class TestRemoteSupport : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and each data row, so shop time set by one does
  // not reach the next.
  void init() { resetShopTimeForTests(); }

  void timeLeftReadsInWholeMinutesRoundedUp_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0 << "0 min";
    QTest::newRow("half a minute") << 30 << "1 min";
    QTest::newRow("4:59") << 299 << "5 min";
    QTest::newRow("5:01") << 301 << "6 min";
    // 3541 s is 59 min 1 s, rounded up to 60 min. The hours are split off after the rounding,
    // which gives "1 h 00 min" and not "60 min".
    QTest::newRow("59:01") << 3541 << "1 h 00 min";
    QTest::newRow("75 min") << 4500 << "1 h 15 min";
    // 7500 s is 125 min, or 2 h and 5 min; with hours shown, the minutes have two digits.
    QTest::newRow("125 min") << 7500 << "2 h 05 min";
  }
  void timeLeftReadsInWholeMinutesRoundedUp() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(leftText(std::chrono::seconds(seconds)), text);
  }

  void aSessionLeftAndEndingSoonFollowTheClock() {
    FakeClock clock;
    RemoteSupportState state;
    state.active = true;
    state.until = tillNow() + 301s;
    // The edge lies at five minutes: 301 s left is not yet soon, 300 s left is.
    QVERIFY(!state.endingSoon(tillNow()));
    QVERIFY(state.endingSoon(tillNow() + 1s));
    // Less than a second left is none.
    QCOMPARE(state.left(*state.until - 500ms), std::chrono::seconds(0));
    // Past the end the time left stays at zero and does not go negative.
    QCOMPARE(state.left(*state.until + 10s), std::chrono::seconds(0));
    state.active = false;
    // Without an active session nothing is left, even though until is still set and lies ahead.
    QCOMPARE(state.left(tillNow()), std::chrono::seconds(0));
  }

  void answersReadAsTheBackendMeansThem() {
    // Only a real JSON true counts: the text "true" and the number 1 both read as false, so a
    // malformed answer can neither allow a session nor accept one by itself. A null name falls
    // back to a fixed one.
    const auto read = RemoteSupportAnswer::fromJson(
        Json::parse(R"({"allowed":"true","until":null,"request":{"id":"r1","by":null,"auto":1},"token":"t"})"));
    QVERIFY(!read.allowed);
    QCOMPARE(read.until, std::nullopt);
    QCOMPARE(read.request->by, QStringLiteral("Vantrel support"));
    QVERIFY(!read.request->autoAccept);
    QCOMPARE(read.token, std::optional<QString>(QStringLiteral("t")));
    // A request that is not an object reads as no request, while the rest of the answer is still
    // used.
    const auto allowed =
        RemoteSupportAnswer::fromJson(Json::parse(R"({"allowed":true,"until":"2025-03-09T13:00:00Z","request":"r1"})"));
    QVERIFY(allowed.allowed);
    QVERIFY(allowed.until);
    QCOMPARE(allowed.request, std::nullopt);
    // A request object is stricter: a missing id or an unreadable expiry time throws, since a
    // request without an id could not be answered.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, RemoteSupportAnswer::fromJson(Json::parse(R"({"request":{"by":"x"}})")));
    QVERIFY_THROWS_EXCEPTION(
        std::logic_error, RemoteSupportAnswer::fromJson(Json::parse(R"({"request":{"id":"r","expiresAt":"later"}})")));
  }

  void aRequestFromTheHeartbeatWaitsAndGoesWithIt() {
    Rig rig;
    auto& controller = rig.make();
    // The agent left from an earlier run is stopped at once.
    QCOMPARE(rig.host->stops, 1);
    rig.beat({{"allowed", false}, {"request", {{"id", "r1"}, {"by", "Sam"}}}});
    QVERIFY(controller.requestWaiting());
    QCOMPARE(controller.state().request->by, QStringLiteral("Sam"));
    // Answers without "remoteSupport", or not an object, change nothing.
    awaitTask(controller.onHeartbeat(Json{{"ok", true}}));
    awaitTask(controller.onHeartbeat(std::nullopt));
    QVERIFY(controller.requestWaiting());
    // An answer that has "remoteSupport" but no request withdraws the one shown. This differs from
    // the two answers above, which lack the object altogether.
    rig.beat({{"allowed", false}});
    QVERIFY(!controller.requestWaiting());
    // Showing and withdrawing a request never touches the agent; it starts on acceptance.
    QCOMPARE(rig.host->starts, 0);
  }

  void acceptingStartsTheAgentTellsTheBackendAndEndsAtItsTime() {
    Rig rig;
    auto& controller = rig.make();
    rig.beat({{"allowed", false}, {"request", {{"id", "r1"}, {"by", "Sam"}}}});
    // The repository's reply to the acceptance. The end time is worked out when the reply is
    // given, 20 minutes from the till's time then.
    rig.repository->answerWith = [] {
      RemoteSupportAnswer answer;
      answer.allowed = true;
      answer.until = tillNow() + 20min;
      return answer;
    };
    awaitTask(controller.accept(QStringLiteral("Jo Bloggs"), std::nullopt, QStringLiteral("p-1")));
    QVERIFY(controller.active());
    QVERIFY(rig.host->running);
    QCOMPARE(rig.repository->answered.size(), 1);
    const auto& sent = rig.repository->answered.constFirst();
    QVERIFY(sent.accept);
    QCOMPARE(sent.requestId, QStringLiteral("r1"));
    // The node id comes from starting the host, so the agent has to be running before the backend
    // is told.
    QCOMPARE(sent.details.meshNodeId, std::optional<QString>(rig.host->nodeId));
    QCOMPARE(sent.details.staffId, std::optional<QString>(QStringLiteral("p-1")));
    QCOMPARE(sent.details.staffName, std::optional<QString>(QStringLiteral("Jo Bloggs")));
    QCOMPARE(controller.state().allowedBy, std::optional<QString>(QStringLiteral("Jo Bloggs")));
    // The session keeps the asker's name although the request itself is gone by now.
    QCOMPARE(controller.state().by, std::optional<QString>(QStringLiteral("Sam")));
    QVERIFY(!controller.requestWaiting());

    // The cloud keeps allowing it: nothing changes. At its end time it ends.
    rig.beat({{"allowed", true}});
    QVERIFY(controller.active());
    // At 19 min 59 s the session still runs; the next second reaches the 20 minutes and ends it
    // through the timer, with no answer from the cloud.
    rig.clock.advance(20min - 1s);
    QVERIFY(controller.active());
    rig.clock.advance(1s);
    QVERIFY(!controller.active());
    QVERIFY(controller.state().ended);
    QVERIFY(!rig.host->running);
    QCOMPARE(rig.ended->value(), std::optional<QString>(QStringLiteral("Remote support has ended")));
    // The backend was not told.
    QCOMPARE(rig.repository->stops, 0);
  }

  void endingsOfARunningSession_data() {
    QTest::addColumn<bool>("atTheTill");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("backendStops");
    // Staff who end it themselves need no notice, so ended stays false, but the backend has to be
    // told once.
    QTest::newRow("at the till") << true << false << 1;
    // The cloud already knows, so no stop is sent back; staff get the notice instead.
    QTest::newRow("by the cloud") << false << true << 0;
  }
  void endingsOfARunningSession() {
    QFETCH(bool, atTheTill);
    QFETCH(bool, ended);
    QFETCH(int, backendStops);
    Rig rig;
    auto& controller = rig.make();
    // Neither "allowed" nor a name is needed for a request to be shown and accepted.
    rig.beat({{"request", {{"id", "r1"}}}});
    // No end time from the backend: an hour by the till's clock.
    awaitTask(controller.accept(QStringLiteral("Jo")));
    // The default acceptance answer here leaves until empty, so the controller sets the end
    // itself.
    QCOMPARE(controller.state().until, std::optional<Instant>(tillNow() + 1h));
    if (atTheTill) {
      awaitTask(controller.stop());
    } else {
      rig.beat({{"allowed", false}});
    }
    QVERIFY(!controller.active());
    QCOMPARE(controller.state().ended, ended);
    QVERIFY(!rig.host->running);
    QCOMPARE(rig.repository->stops, backendStops);
    QCOMPARE(rig.ended->value().has_value(), ended);
    // The end timer went with the session.
    rig.clock.advance(2h);
    QCOMPARE(controller.state().ended, ended);
  }

  void aFailedAcceptanceLeavesNoAgentRunning_data() {
    QTest::addColumn<bool>("agentFails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("answers");
    // The agent is started before the backend is asked, so when it fails no answer is sent at all.
    QTest::newRow("agent missing") << true << "Remote support isn’t ready on this till. Call us." << 0;
    // Here the agent did start and one answer went out, so the failure also has to stop the agent
    // again.
    QTest::newRow("request ended in the cloud") << false << "This request has ended." << 1;
  }
  void aFailedAcceptanceLeavesNoAgentRunning() {
    QFETCH(bool, agentFails);
    QFETCH(QString, message);
    QFETCH(int, answers);
    Rig rig;
    auto& controller = rig.make();
    rig.beat({{"request", {{"id", "r1"}}}});
    if (agentFails) rig.host->failWith = RemoteHost::kNotReady;
    // A reply that does not allow the session counts as a refusal: accept() turns it into an
    // ApiException with status 409, although the call itself went through.
    rig.repository->answerWith = [] { return RemoteSupportAnswer{}; };
    try {
      awaitTask(controller.accept(QStringLiteral("Jo")));
      QFAIL("accepted");
    } catch (const RemoteHostException& error) {
      // Each row must fail in its own way. An exception of the other row's type fails the test
      // even if the words were right.
      QVERIFY(agentFails);
      QCOMPARE(error.message(), message);
    } catch (const ApiException& error) {
      QVERIFY(!agentFails);
      QCOMPARE(error.message(), message);
      QCOMPARE(error.status(), std::optional<int>(409));
    }
    QCOMPARE(rig.repository->answered.size(), answers);
    QVERIFY(!rig.host->running);
    QVERIFY(!controller.active());
    // The request still waits for another try.
    QVERIFY(controller.requestWaiting());
  }

  void anAutomaticRequestIsAcceptedOncePerId() {
    Rig rig;
    auto& controller = rig.make();
    int calls = 0;
    rig.repository->answerWith = [&calls]() -> RemoteSupportAnswer {
      // The first call fails as if offline and later ones allow the session. The count also shows
      // how often the backend was asked.
      if (++calls == 1) throw ApiException(QStringLiteral("network"), QStringLiteral("offline"));
      RemoteSupportAnswer allowed;
      allowed.allowed = true;
      return allowed;
    };
    const Json request = {{"allowed", false}, {"request", {{"id", "auto-1"}, {"auto", true}}}};
    // Offline: tried again with the next answer.
    rig.beat(request);
    QVERIFY(!controller.active());
    QVERIFY(!rig.host->running);
    // A try that failed on the network does not use up the id, so the same request is accepted on
    // this second beat.
    rig.beat(request);
    QVERIFY(controller.active());
    QCOMPARE(controller.state().allowedBy, std::optional<QString>(QStringLiteral("automatic approval")));
    QCOMPARE(controller.stripText(), QStringLiteral("Support is connected (accepted automatically)"));
    // Nobody at the till approved it, so no staff id is sent.
    QCOMPARE(rig.repository->answered.last().details.staffId, std::nullopt);
    awaitTask(controller.stop());
    // The same id again is not accepted a second time; it waits for staff.
    rig.beat(request);
    QVERIFY(!controller.active());
    // Still two calls: the failed one and the accepted one. Once accepted, the id is spent even
    // though the request still says auto.
    QCOMPARE(calls, 2);
    QVERIFY(controller.requestWaiting());
  }

  // While staff's accept runs, a poll's answer that finds the cloud already
  // allowing the session does not stop it, and a second accept does nothing.
  void anAcceptUnderWayKeepsAnswersAndOtherAcceptsOff() {
    Rig rig;
    auto& controller = rig.make();
    // Makes the agent's start last 2 s of fake time, which holds the first accept half-way while
    // the other calls arrive.
    rig.host->startTakes = 2s;
    rig.beat({{"allowed", false}, {"request", {{"id", "r1"}}}});
    auto first = controller.accept(QStringLiteral("Jo"), std::nullopt, QStringLiteral("p-1"));
    auto second = controller.accept(QStringLiteral("Al"), std::nullopt, QStringLiteral("p-2"));
    // The second accept returns at once and does not wait for the first.
    QVERIFY(second.isReady());
    // No session is active yet, and with no accept under way this same answer would make the till
    // stop the session in the cloud.
    rig.beat({{"allowed", true}});
    QCOMPARE(rig.repository->stops, 0);
    rig.clock.advance(2s);
    awaitTask(first);
    // The start is now over and the first accept has run to its end: one start, one answer, and
    // the first person's name on the session.
    QVERIFY(controller.active());
    QCOMPARE(rig.host->starts, 1);
    QCOMPARE(rig.repository->answered.size(), 1);
    QCOMPARE(controller.state().allowedBy, std::optional<QString>(QStringLiteral("Jo")));
    QCOMPARE(controller.stripText(), QStringLiteral("Support is connected"));
  }

  void anAutomaticRequestTheCloudEndedFirstIsDropped() {
    Rig rig;
    auto& controller = rig.make();
    // The cloud does not allow the session, as when the request ended there before the till's
    // acceptance came in.
    rig.repository->answerWith = [] { return RemoteSupportAnswer{}; };
    Reports reports;
    rig.beat({{"request", {{"id", "auto-1"}, {"auto", true}}}});
    QVERIFY(!controller.active());
    QVERIFY(!controller.requestWaiting());
    // A request that ended first is an ordinary outcome, so it is dropped without an error report,
    // and the agent started for it is stopped.
    QVERIFY(reports.wheres.isEmpty());
    QVERIFY(!rig.host->running);
    // Still asked: staff decide this time.
    rig.beat({{"request", {{"id", "auto-1"}, {"auto", true}}}});
    QVERIFY(controller.requestWaiting());
    // The one start belongs to the first try. Unlike a network failure, a refusal uses up the
    // automatic acceptance for this id.
    QCOMPARE(rig.host->starts, 1);
  }

  void aSessionTheTillDoesNotRunIsStoppedInTheCloud() {
    Rig rig;
    auto& controller = rig.make();
    // The cloud believes a session is open while the till has none, for instance after a restart,
    // so the till sends one stop and opens nothing.
    rig.beat({{"allowed", true}});
    QCOMPARE(rig.repository->stops, 1);
    QVERIFY(!controller.active());
  }

  void decliningDropsTheRequestAndTellsTheBackend() {
    Rig rig;
    auto& controller = rig.make();
    rig.beat({{"request", {{"id", "r1"}}}});
    // The backend answers the refusal with a 409. decline() must neither throw nor report it, and
    // the request goes all the same.
    rig.repository->answerWith = []() -> RemoteSupportAnswer {
      throw ApiException(QStringLiteral("conflict"), QStringLiteral("gone"), 409);
    };
    Reports reports;
    awaitTask(controller.decline());
    QVERIFY(!controller.requestWaiting());
    QCOMPARE(rig.repository->answered.size(), 1);
    QVERIFY(!rig.repository->answered.constFirst().accept);
    QVERIFY(reports.wheres.isEmpty());
    QCOMPARE(rig.host->starts, 0);
  }

  void thePollWaitsOnlyForAQuickRepeat() {
    Rig rig(true);
    // This one entry answers each poll in the test, so the token stays "t1" from the first answer
    // on.
    rig.repository->states = {[] { return asking("r1", false, QStringLiteral("t1")); }};
    auto& controller = rig.make();
    // A new token is asked after at once; the same one, quickly, after 3 s.
    QCOMPARE(rig.repository->seen, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("t1")}));
    QVERIFY(controller.requestWaiting());
    rig.clock.advance(2999ms);
    QCOMPARE(rig.repository->seen.size(), 2);
    rig.clock.advance(1ms);
    QCOMPARE(rig.repository->seen.size(), 3);
    QCOMPARE(rig.repository->seen.last(), std::optional<QString>(QStringLiteral("t1")));
    // Destroying the controller ends the poll. Otherwise the next 10 s would bring more requests.
    rig.controller.reset();
    rig.clock.advance(10s);
    QCOMPARE(rig.repository->seen.size(), 3);
  }

  void failedPollsBackOffByThreeSecondsUpToThirty() {
    Rig rig(true);
    rig.repository->states = {[]() -> RemoteSupportAnswer {
      throw ApiException(QStringLiteral("internal_error"), QStringLiteral("Oops"), 500);
    }};
    Reports reports;
    rig.make();
    QList<int> waits;
    // Counts the seconds from one failed poll to the next, in steps of one second, for eleven
    // pauses.
    for (int i = 0; i < 11; ++i) {
      const auto before = rig.repository->seen.size();
      int waited = 0;
      while (rig.repository->seen.size() == before) {
        rig.clock.advance(1s);
        ++waited;
      }
      waits << waited;
    }
    // The nth failure in a row waits 3n seconds: the tenth waits 30, and the eleventh would wait
    // 33 but is held at 30.
    QCOMPARE(waits, (QList<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 30}));
    // One report for each failure: the poll made at the start and the eleven after the pauses.
    QCOMPARE(reports.wheres.count(QStringLiteral("ask about remote support")), 12);
  }

  void theBackendCalls() {
    FakeClock clock;
    FakeBackend backend;
    ApiClient api(backend.baseUrl());
    std::optional<QString> authorization = QStringLiteral("Till t:s");
    // The credential is read through a reference on each call, so clearing the variable further
    // down acts on this same repository.
    ApiRemoteSupportRepository repository(
        api, [&authorization]() -> QCoro::Task<std::optional<QString>> { co_return authorization; });
    QVERIFY(repository.polled());
    backend.on("GET", "/tills/me/remote-support")
        .reply(200, envelopeOk(Json{{"allowed", false}, {"request", {{"id", "r1"}}}, {"token", "t2"}}));
    const RemoteSupportAnswer answer = awaitTask(repository.state(QStringLiteral("t1")));
    QCOMPARE(answer.request->id, QStringLiteral("r1"));
    const FakeRequest polled = backend.requestsTo("/tills/me/remote-support").constFirst();
    // The server is asked to hold the request for up to 20, and "seen" tells it which token the
    // till already has.
    QCOMPARE(polled.query.queryItemValue("wait"), QStringLiteral("20"));
    QCOMPARE(polled.query.queryItemValue("seen"), QStringLiteral("t1"));
    QCOMPARE(polled.header("authorization"), std::optional<QByteArray>("Till t:s"));

    backend.on("POST", "/tills/me/remote-support/answer").reply(200, envelopeOk(Json{{"allowed", true}}));
    awaitTask(
        repository.answer(true, QStringLiteral("r1"),
                          RemoteAnswerDetails{.meshNodeId = QStringLiteral("n"), .staffName = QStringLiteral("Jo")}));
    // Compared as text, which works because ordered_json keeps keys in the order they were added.
    // The staff id was not given and is left out, not sent as null; staffName travels as
    // "allowedByName".
    QCOMPARE(backend.requestsTo("/tills/me/remote-support/answer").constFirst().json().dump(),
             std::string(R"({"accept":true,"requestId":"r1","meshNodeId":"n","allowedByName":"Jo"})"));
    backend.on("POST", "/tills/me/remote-support/stop").reply(200, envelopeOk());
    awaitTask(repository.stop());
    // A stop has nothing to say but still posts an empty JSON object.
    QCOMPARE(backend.requestsTo("/tills/me/remote-support/stop").constFirst().json().dump(), std::string("{}"));

    authorization.reset();
    try {
      awaitTask(repository.state(std::nullopt));
      QFAIL("asked without a credential");
    } catch (const ApiException& error) {
      // Without a credential the repository raises the 401 itself, with words meant for staff.
      QCOMPARE(error.code(), QStringLiteral("unauthorized"));
      QCOMPARE(error.status(), std::optional<int>(401));
      QCOMPARE(error.message(), QStringLiteral("This PC is not set up as a till yet."));
    }
    // Still just the first request: nothing was sent without a credential.
    QCOMPARE(backend.requestsTo("/tills/me/remote-support").size(), 1);
  }

  void theDemoAllowsAnAcceptanceForAnHour() {
    FakeClock clock;
    MockRemoteSupportRepository demo;
    // Not polled, so a controller using the demo does not keep asking it.
    QVERIFY(!demo.polled());
    QVERIFY(!awaitTask(demo.state(std::nullopt)).allowed);
    // Accepting gives an end time one hour from the till's present time, and the answer to a
    // refusal allows nothing.
    QCOMPARE(awaitTask(demo.answer(true, QStringLiteral("r"), {})).until, std::optional<Instant>(tillNow() + 1h));
    QVERIFY(!awaitTask(demo.answer(false, QStringLiteral("r"), {})).allowed);
  }
};

QTEST_MAIN(TestRemoteSupport)
#include "tst_remote_support.moc"

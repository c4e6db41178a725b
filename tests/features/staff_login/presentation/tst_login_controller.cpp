// The sign-in screen's rules without the screen: which step each answer of
// the enrolment service leads to, what each step passes on, the input checks,
// Back, the busy guard, the move question, the till list's wording, staff
// signing in (shift, journal, role), and a screen that went away mid-wait.
#include <QSignalSpy>
#include <QTest>

#include "core/net/till_refusal.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/staff_login/presentation/fake_login_session.h"
#include "features/staff_login/presentation/fake_staff.h"
#include "features/staff_login/presentation/login_controller.h"
#include "keelson/api/api_exception.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("owner@shop.example");
const QString kPassword = QStringLiteral("Tr0ub4dor-owner-pw");
// Stands for the backend's "now". The last-seen times made by till() are counted back from it, so
// the ages in the tables do not depend on the day the tests run.
const Instant kServerTime = *parseIso(QStringLiteral("2025-03-09T12:00:00Z"));

// A till of the shop; `seenSecondsBefore` the backend's time, or never seen when negative.
TillChoice till(const char* id, bool active, qint64 seenSecondsBefore = -1) {
  TillChoice choice;
  choice.id = QString::fromLatin1(id);
  choice.name = QStringLiteral("Till ") + QString::fromLatin1(id);
  choice.active = active;
  // Zero still counts as seen, exactly at the backend's time; only a negative value leaves
  // lastSeenAt unset.
  if (seenSecondsBefore >= 0) choice.lastSeenAt = kServerTime - std::chrono::seconds(seenSecondsBefore);
  return choice;
}

// The question names site-b, the second shop of shopQuestion(), so a test can go from one to the
// other. Passing nullopt as the time makes the controller fall back on the till's own clock.
ChooseTillException tillQuestion(QList<TillChoice> tills, std::optional<Instant> serverTime = kServerTime) {
  return ChooseTillException(QStringLiteral("site-b"), std::move(tills), QStringLiteral("Europe/London"), serverTime);
}

// The two shops belong to different workspaces, so this question can also serve where the
// workspace matters.
ChooseShopException shopQuestion() {
  return ChooseShopException({{"site-a", "High Street", "1 High Street", "ws-1", "Corner Shop Ltd"},
                              {"site-b", "Hillside", "3 Church Lane", "ws-2", "Harbour Stores"}});
}

// The controller over a scripted enrolment service and a session with no till.
struct Enrolling {
  // Members are built in this order and destroyed in reverse. The clock, the service, the staff
  // and the session must therefore stay above the controller, which is given them and has to go
  // first.
  FakeClock clock;
  std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
  std::shared_ptr<FakeStaff> staff = highStreetStaff();
  FakeLoginSession session;
  LoginController controller{auth, staff, session};

  // Fills in details that pass the input check, so a test can sign in straight away; a test about
  // the check itself types over them.
  Enrolling() {
    controller.typeEmail(kEmail);
    controller.typePassword(kPassword);
  }
  // Signs in and lets every answer arrive.
  void signIn() {
    controller.signIn();
    clock.advance(auth->delay);
  }
};

// The controller on a set-up till of the High Street shop.
struct OnTill {
  FakeClock clock;
  std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
  std::shared_ptr<FakeStaff> staff = highStreetStaff();
  FakeLoginSession session;
  // Held by pointer because it can only be built once the session has its till, and because some
  // tests put a new controller in its place after changing the staff.
  std::unique_ptr<LoginController> controller;

  OnTill() {
    // Must come before the controller is built: a controller whose session has no till starts on
    // the owner step and has no staff to sign in.
    session.till = highStreetTill();
    controller = std::make_unique<LoginController>(auth, staff, session);
    // The fake staff list answers through the clock even with no delay, so without this the name
    // picker would still be waiting for its people.
    clock.runDue();
  }
  // Looked up on each call, so after a test replaces the controller this reaches the new one's
  // entry.
  StaffCodeEntry& entry() { return *controller->entry(); }
  // Takes the typed Staff ID route, so tests empty the picker first with setPeople({}). There is
  // no call to submit(): the callers pass six digits, and the entry submits by itself on the
  // sixth. A shorter PIN would be left standing in the box unchecked.
  void enter(const QString& staffId, const QString& pin) {
    entry().typeStaffId(staffId);
    entry().next();
    for (const QChar digit : pin) entry().key(QString(digit));
    clock.runDue();
  }
};

}  // namespace

// Lets the type travel through a test table, where addColumn and QFETCH store each value as a Qt
// metatype.
Q_DECLARE_METATYPE(ScriptedAuth::Answer)
Q_DECLARE_METATYPE(SiteSummary)

class TestLoginController : public QObject {
  Q_OBJECT
 private slots:
  // The shop's time zone and the noted till refusal are shared by the whole process, and tests
  // here change both. Qt Test calls this before each test function and each row, so a zone or a
  // note left by one cannot decide the next.
  void init() {
    resetShopTimeForTests();
    TillRefusal::clear();
  }
  // Clears the same state on the way out as well, which Qt Test does even when the row failed.
  void cleanup() {
    resetShopTimeForTests();
    TillRefusal::clear();
  }

  void ownerSignInNeedsEmailAndPassword_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("no password") << kEmail << QString();
    // Spaces alone count as no e-mail, although the string is not empty.
    QTest::newRow("e-mail of spaces") << QStringLiteral("   ") << kPassword;
    QTest::newRow("neither") << QString() << QString();
  }
  void ownerSignInNeedsEmailAndPassword() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    Enrolling screen;
    // Replaces the good details that Enrolling typed in, so each row decides what is missing.
    screen.controller.typeEmail(email);
    screen.controller.typePassword(password);
    screen.signIn();
    QCOMPARE(screen.controller.step(), LoginController::Step::Owner);
    QCOMPARE(screen.controller.error(), QStringLiteral("Enter your email and password."));
    // The check comes before the service is asked, so incomplete details cost no call.
    QVERIFY(screen.auth->calls.isEmpty());
  }

  void eachAnswerOfTheServiceLeadsToItsStep_data() {
    QTest::addColumn<ScriptedAuth::Answer>("answer");
    QTest::addColumn<LoginController::Step>("step");
    QTest::addColumn<QString>("error");
    // Wraps an error into a scripted answer. The lambda is generic so that the error is kept and
    // thrown as its own type; held as a base type it would be sliced, and the controller could no
    // longer tell one question from another.
    auto throwing = [](auto error) { return ScriptedAuth::Answer([error]() -> TillSetup { throw error; }); };
    QTest::newRow("code") << throwing(TwoStepException(TwoStepNeed::code)) << LoginController::Step::Code << "";
    QTest::newRow("not set up") << throwing(TwoStepException(TwoStepNeed::setup)) << LoginController::Step::TwoStepSetup
                                << "";
    QTest::newRow("shop") << throwing(shopQuestion()) << LoginController::Step::Shop << "";
    QTest::newRow("till") << throwing(tillQuestion({till("1", false)})) << LoginController::Step::Till << "";
    // An AuthException carries words meant for the owner, and they are shown as they are. Another
    // exception, as in the next row, has its text replaced by a general sentence.
    QTest::newRow("refused") << throwing(AuthException(QStringLiteral("Email or password is incorrect.")))
                             << LoginController::Step::Owner << "Email or password is incorrect.";
    QTest::newRow("unexpected") << throwing(std::runtime_error("answer of the wrong shape"))
                                << LoginController::Step::Owner
                                << "Something went wrong. Nothing was saved; please try again.";
    // A finished set-up stops at Ready rather than going on to staff sign-in; startSelling() takes
    // that last step.
    QTest::newRow("finished") << ScriptedAuth::Answer([] { return TillSetup{highStreetTill()}; })
                              << LoginController::Step::Ready << "";
  }
  void eachAnswerOfTheServiceLeadsToItsStep() {
    QFETCH(ScriptedAuth::Answer, answer);
    QFETCH(LoginController::Step, step);
    QFETCH(QString, error);
    Enrolling screen;
    // Without a delay there would be no telling the wait from the answer. With 300 ms the busy
    // flag and label can be checked first, and the step after the clock has moved on.
    screen.auth->delay = 300ms;
    screen.auth->then(answer);
    QSignalSpy steps(&screen.controller, &LoginController::stepChanged);

    screen.controller.signIn();
    QVERIFY(screen.controller.busy());
    QCOMPARE(screen.controller.signInLabel(), QStringLiteral("Signing in…"));
    screen.clock.advance(300ms);

    QCOMPARE(screen.controller.step(), step);
    QCOMPARE(screen.controller.error(), error);
    QVERIFY(!screen.controller.busy());
    QCOMPARE(screen.controller.signInLabel(), QStringLiteral("Sign in"));
    QCOMPARE(screen.auth->calls.size(), 1);
    QCOMPARE(screen.auth->calls.first().email, kEmail);
    QCOMPARE(screen.auth->calls.first().password, kPassword);
    // A refusal ends on the step it started from, so the Owner rows make no demand on the signal.
    if (step != LoginController::Step::Owner) QVERIFY(!steps.isEmpty());
  }

  // The taps come at 0, 0 and 500 ms and the answer at 1 second, so both extra taps fall inside
  // the wait. Only one answer is scripted; a second call would be counted in calls and then fail
  // for want of an answer.
  void aSecondTapWhileBusyAsksNothing() {
    Enrolling screen;
    screen.auth->delay = 1s;
    screen.auth->thenThrow(shopQuestion());
    screen.controller.signIn();
    screen.controller.signIn();
    screen.clock.advance(500ms);
    screen.controller.signIn();
    screen.clock.advance(500ms);
    QCOMPARE(screen.auth->calls.size(), 1);
    QCOMPARE(screen.controller.step(), LoginController::Step::Shop);
  }

  void theCodeStepPassesOnlyTheCodeAndAWrongOneEmptiesTheBoxes() {
    Enrolling screen;
    screen.auth->thenThrow(TwoStepException(TwoStepNeed::code));
    // A wrong code comes back as the same kind of question as before, now with a message, so the
    // controller stays on the code step and shows the words.
    screen.auth->thenThrow(TwoStepException(TwoStepNeed::code, true, QStringLiteral("That code has run out")));
    screen.auth->thenThrow(shopQuestion());
    screen.signIn();

    screen.controller.typeCode(QStringLiteral("12345"));
    QVERIFY(!screen.controller.canContinue());
    // Called in spite of canContinue() being false: the method itself has to refuse five digits,
    // not just the button that reads the flag.
    screen.controller.continueWithCode();
    QCOMPARE(screen.auth->calls.size(), 1);
    // Spaces are dropped before the length is cut to six: "12 34 56 7" becomes 1234567 and then
    // 123456. Cutting first would leave "12 34 " and only four digits.
    screen.controller.typeCode(QStringLiteral("12 34 56 7"));
    QCOMPARE(screen.controller.code(), QStringLiteral("123456"));
    QVERIFY(screen.controller.canContinue());

    screen.controller.continueWithCode();
    screen.clock.runDue();
    QCOMPARE(screen.auth->calls.size(), 2);
    QCOMPARE(screen.auth->calls.at(1).answers.twoStepCode, QStringLiteral("123456"));
    // Neither a shop nor a till has been asked about yet, so both must stay unset rather than be
    // sent empty.
    QVERIFY(!screen.auth->calls.at(1).answers.siteId && !screen.auth->calls.at(1).answers.pick);
    QCOMPARE(screen.controller.step(), LoginController::Step::Code);
    QCOMPARE(screen.controller.error(), QStringLiteral("That code has run out"));
    QCOMPARE(screen.controller.code(), QString());

    // The boxes echo the emptied code back: that is not typing.
    screen.controller.typeCode(QString());
    QVERIFY(screen.controller.hasError());
    // The first key typed takes the message away.
    screen.controller.typeCode(QStringLiteral("6"));
    QVERIFY(!screen.controller.hasError());

    screen.controller.typeCode(QStringLiteral("654321"));
    screen.controller.continueWithCode();
    screen.clock.runDue();
    QCOMPARE(screen.controller.step(), LoginController::Step::Shop);
  }

  // With two workspaces the detail is the workspace name. Hillside's is empty, so its address, 3
  // Church Lane, stands in. With one workspace the name would tell the shops nothing apart, so the
  // address is shown, even when that leaves the detail empty.
  void shopsNameTheirWorkspaceOnlyWhenThereAreSeveral_data() {
    QTest::addColumn<QList<SiteSummary>>("shops");
    QTest::addColumn<QStringList>("details");
    QTest::newRow("two workspaces") << QList<SiteSummary>{{"site-a", "High Street", "1 High Street", "ws-1", "Corner"},
                                                          {"site-b", "Hillside", "3 Church Lane", "ws-2", ""}}
                                    << QStringList{"Corner", "3 Church Lane"};
    QTest::newRow("one workspace") << QList<SiteSummary>{{"site-a", "High Street", "1 High Street", "ws-1", "Corner"},
                                                         {"site-b", "Hillside", "", "ws-1", "Corner"}}
                                   << QStringList{"1 High Street", ""};
  }
  void shopsNameTheirWorkspaceOnlyWhenThereAreSeveral() {
    QFETCH(QList<SiteSummary>, shops);
    QFETCH(QStringList, details);
    Enrolling screen;
    screen.auth->thenThrow(ChooseShopException(shops));
    screen.signIn();
    QStringList shown;
    for (const QVariant& shop : screen.controller.shops()) shown << shop.toMap().value("detail").toString();
    QCOMPARE(shown, details);
  }

  // Follows one enrolment through four calls: sign-in is call 0, the shop 1, the refused till 2
  // and the added till 3. The scripted answers are used up in that order, so a step that asked
  // twice would shift all the later ones.
  void eachStepPassesOnlyItsOwnAnswer() {
    Enrolling screen;
    screen.auth->thenThrow(shopQuestion());
    screen.auth->thenThrow(tillQuestion({till("1", false), till("2", true, 3600)}));
    screen.auth->thenThrow(AuthException(QStringLiteral("Too many tries. Wait a minute, then try again.")));
    screen.auth->thenFinish(highStreetTill());
    screen.signIn();

    screen.controller.chooseShop(QStringLiteral("site-b"));
    screen.clock.runDue();
    QCOMPARE(screen.controller.step(), LoginController::Step::Till);
    QCOMPARE(screen.auth->calls.at(1).answers.siteId, QStringLiteral("site-b"));
    QVERIFY(!screen.auth->calls.at(1).answers.pick && !screen.auth->calls.at(1).answers.twoStepCode);

    // A refusal stays on the till step as a sentence.
    screen.controller.chooseTill(QStringLiteral("1"));
    screen.clock.runDue();
    QCOMPARE(screen.controller.step(), LoginController::Step::Till);
    QCOMPARE(screen.controller.error(), QStringLiteral("Too many tries. Wait a minute, then try again."));
    // The second part of the pick says whether a till in use may be taken over. Till 1 is not
    // active, so it is sent as false without asking the owner.
    QCOMPARE(screen.auth->calls.at(2).answers.pick, (TillPick{QStringLiteral("1"), false}));
    // The shop goes along with the till pick and is sent again after the refusal, so the owner
    // need not choose it twice.
    QCOMPARE(screen.auth->calls.at(2).answers.siteId, QStringLiteral("site-b"));

    screen.controller.addTill();
    screen.clock.runDue();
    // A pick without an id asks for a new till, which differs from no pick at all, as in the shop
    // call above.
    QCOMPARE(screen.auth->calls.at(3).answers.pick, (TillPick{std::nullopt, false}));
    QCOMPARE(screen.auth->calls.at(3).answers.siteId, QStringLiteral("site-b"));
    QCOMPARE(screen.controller.step(), LoginController::Step::Ready);
    QCOMPARE(screen.controller.readyLine(), QStringLiteral("High Street · Back till"));
  }

  // Back undoes one question at a time. From the tills it returns to the shops if they were asked
  // about, and the set-up is cancelled at the service only when the owner step is reached.
  void backFromTheTillStepReturnsToTheShopsOrSignsTheOwnerOut() {
    {
      Enrolling screen;
      screen.auth->thenThrow(shopQuestion());
      screen.auth->thenThrow(tillQuestion({till("1", false)}));
      screen.signIn();
      screen.controller.chooseShop(QStringLiteral("site-b"));
      screen.clock.runDue();
      screen.controller.back();
      QCOMPARE(screen.controller.step(), LoginController::Step::Shop);
      // Still zero, because the owner is only choosing another shop and the sign-in has to remain
      // good for that.
      QCOMPARE(screen.auth->cancels, 0);
      screen.controller.back();
      screen.clock.runDue();
      QCOMPARE(screen.controller.step(), LoginController::Step::Owner);
      QCOMPARE(screen.auth->cancels, 1);
    }
    {
      // One shop: the till question came straight after sign-in.
      Enrolling screen;
      // This question also names site-b, but the owner was never shown a list of shops, so there
      // is no shop step to go back to.
      screen.auth->thenThrow(tillQuestion({till("1", false)}));
      screen.signIn();
      screen.controller.back();
      screen.clock.runDue();
      QCOMPARE(screen.controller.step(), LoginController::Step::Owner);
      QCOMPARE(screen.auth->cancels, 1);
      // The details stay in their boxes, so the owner can sign in again without typing them anew.
      QCOMPARE(screen.controller.email(), kEmail);
      QCOMPARE(screen.controller.password(), kPassword);
    }
  }

  // Leaving the code step cancels at the service too, and the half-typed "12" must not be waiting
  // when the step is opened again.
  void backFromTheCodeStepForgetsTheQuestionAndTheCode() {
    Enrolling screen;
    screen.auth->thenThrow(TwoStepException(TwoStepNeed::code, true, QStringLiteral("That code has run out")));
    screen.signIn();
    screen.controller.typeCode(QStringLiteral("12"));
    screen.controller.back();
    screen.clock.runDue();
    QCOMPARE(screen.controller.step(), LoginController::Step::Owner);
    QCOMPARE(screen.controller.code(), QString());
    QVERIFY(!screen.controller.hasError());
    QCOMPARE(screen.auth->cancels, 1);
  }

  // A till is recent when it is in use and was seen less than five minutes ago: 240 seconds counts
  // and exactly 300 does not. A till waiting for a PC is not recent even when seen 60 seconds ago,
  // and neither is one with no last-seen time.
  void tillsSayWhetherTheyAreInUseAndWhetherLately_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<qint64>("seenSecondsBefore");  // -1: never seen
    QTest::addColumn<bool>("serverTime");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("recent");
    QTest::newRow("waiting") << false << qint64(60) << true << "Waiting for a PC" << false;
    QTest::newRow("in use, 4 minutes") << true << qint64(240) << true << "Already in use" << true;
    QTest::newRow("in use, exactly 5 minutes") << true << qint64(300) << true << "Already in use" << false;
    QTest::newRow("in use, never seen") << true << qint64(-1) << true << "Already in use" << false;
    // Without the backend's time the till's own clock (12:00 on the fake clock) decides.
    QTest::newRow("till clock, 4 minutes") << true << qint64(240) << false << "Already in use" << true;
  }
  void tillsSayWhetherTheyAreInUseAndWhetherLately() {
    QFETCH(bool, active);
    QFETCH(qint64, seenSecondsBefore);
    QFETCH(bool, serverTime);
    QFETCH(QString, status);
    QFETCH(bool, recent);
    Enrolling screen;
    screen.auth->thenThrow(
        tillQuestion({till("1", active, seenSecondsBefore)}, serverTime ? std::optional(kServerTime) : std::nullopt));
    screen.signIn();
    // value(0) gives an empty variant when the list is empty, so a missing till shows up as a
    // failed comparison instead of an out-of-range access.
    const QVariantMap shown = screen.controller.tills().value(0).toMap();
    QCOMPARE(shown.value("name").toString(), QStringLiteral("Till 1"));
    QCOMPARE(shown.value("status").toString(), status);
    QCOMPARE(shown.value("recent").toBool(), recent);
  }

  // Choosing a till in use puts a question to the owner first, and the service hears of it only
  // after a yes. The same till is chosen twice, first with a no and then with a yes, and only the
  // yes may use up the single scripted answer.
  void aTillInUseIsTakenOverOnlyWhenTheOwnerSaysSo() {
    Enrolling screen;
    screen.auth->thenThrow(tillQuestion({till("1", true, 120)}));
    screen.auth->thenFinish(highStreetTill());
    QList<std::pair<Instant, QString>> asked;
    bool answer = false;
    // Replies with whatever `answer` holds when the question is put, so one function serves both
    // rounds. The return type has to be written out, because a coroutine lambda cannot have it
    // deduced. The captured variables must live as long as a question can still be asked.
    screen.controller.setMoveQuestion([&](QQuickItem*, Instant now, TillChoice choice) -> QCoro::Task<bool> {
      asked.append({now, choice.id});
      co_return answer;
    });
    screen.signIn();

    screen.controller.chooseTill(QStringLiteral("1"));
    screen.clock.runDue();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first, kServerTime);
    // init() cleared the zone, so this name can only have come with the till question. It is set
    // by the time the owner is asked, so times in that question can be shown as the shop's.
    QCOMPARE(shopTimeZoneName(), QStringLiteral("Europe/London"));
    // Closed without an answer: nothing sent, the till step as it was.
    QCOMPARE(screen.auth->calls.size(), 1);
    QCOMPARE(screen.controller.step(), LoginController::Step::Till);

    answer = true;
    // The earlier no is not remembered: the till can be chosen again and the question is put
    // afresh.
    screen.controller.chooseTill(QStringLiteral("1"));
    screen.clock.runDue();
    QCOMPARE(screen.auth->calls.size(), 2);
    // True appears only here, after the owner's yes, and tells the service that the till may be
    // taken over.
    QCOMPARE(screen.auth->calls.at(1).answers.pick, (TillPick{QStringLiteral("1"), true}));
    // No shop was chosen in this test, so site-b comes from the till question itself. That is how
    // an owner with a single shop still sends one.
    QCOMPARE(screen.auth->calls.at(1).answers.siteId, QStringLiteral("site-b"));
    QCOMPARE(screen.controller.step(), LoginController::Step::Ready);
  }

  void aFinishedSetUpTakesTheMovedNoteAwayAndLeadsToStaffSignIn() {
    // Noted before the controller exists, as happens when a till is turned away and the sign-in
    // screen then opens, so tillMoved() is already true at the start.
    TillRefusal::note(ApiException(QStringLiteral("unauthorized"), QStringLiteral("Till not recognised"), 401,
                                   std::nullopt, nlohmann::ordered_json{{"reason", "taken_over"}}));
    Enrolling screen;
    QVERIFY(screen.controller.tillMoved());
    QSignalSpy moved(&screen.controller, &LoginController::tillMovedChanged);
    screen.auth->thenFinish(highStreetTill());
    screen.signIn();
    QVERIFY(!screen.controller.tillMoved());
    QCOMPARE(moved.size(), 1);
    QCOMPARE(screen.controller.step(), LoginController::Step::Ready);
    // At Ready the controller still holds the finished set-up itself. The session gets it only
    // from startSelling(), so until then the till has no identity.
    QVERIFY(screen.session.finished.isEmpty());

    // Straight from ready to staff sign-in: the owner step never flashes up.
    QList<LoginController::Step> stepsShown;
    // Connected only now, so the list holds just the steps that startSelling() causes. Each is
    // read as the signal arrives, which catches a step shown for a moment that a check at the end
    // would miss.
    connect(&screen.controller, &LoginController::stepChanged, this, [&] { stepsShown << screen.controller.step(); });
    // The fake session sets its identity and emits identityChanged inside finishTillSetup(), so
    // the controller can be called back while startSelling() is still running. That is the moment
    // at which a wrong step could appear.
    screen.controller.startSelling();
    screen.clock.runDue();
    QVERIFY(!stepsShown.contains(LoginController::Step::Owner));
    QCOMPARE(screen.session.finished, (QList<TillSetup>{TillSetup{highStreetTill()}}));
    QCOMPARE(screen.controller.step(), LoginController::Step::Staff);
    QCOMPARE(screen.controller.tillShop(), QStringLiteral("High Street"));
    QCOMPARE(screen.controller.tillBusiness(), QStringLiteral("Corner Shop Ltd · Back till"));
    QCOMPARE(screen.controller.lead(), QStringLiteral("Pick your name and enter the PIN your owner gave you."));
    // The shop's people came for the name picker.
    QCOMPARE(screen.controller.entry()->people()->size(), 4);
  }

  // Covers both ways a screen can leave during a wait: told through dispose() while the object
  // lives on, and destroyed outright. In neither may the code after the wait touch the controller.
  void aScreenThatWentAwayIsNotChangedByALateAnswer() {
    auto screen = std::make_unique<Enrolling>();
    screen->auth->delay = 1s;
    screen->auth->thenThrow(shopQuestion());
    screen->controller.signIn();
    screen->controller.dispose();
    screen->clock.advance(1s);
    QCOMPARE(screen->controller.step(), LoginController::Step::Owner);
    // Busy stays on because nothing runs on the controller after the wait, not even the lines that
    // would switch it off.
    QVERIFY(screen->controller.busy());

    // Destroyed mid-wait: the answer lands on nothing.
    FakeClock clock;
    auto auth = std::make_shared<ScriptedAuth>();
    auth->delay = 1s;
    auth->thenThrow(shopQuestion());
    FakeLoginSession session;
    auto controller = std::make_unique<LoginController>(auth, highStreetStaff(), session);
    controller->typeEmail(kEmail);
    controller->typePassword(kPassword);
    controller->signIn();
    // The call is still asleep on the clock here. Advancing it wakes the call with no controller
    // left, so any use of the controller afterwards would reach freed memory.
    controller.reset();
    clock.advance(1s);
    // Shows that the question really was on its way when the controller went; without that the
    // late answer would prove nothing.
    QCOMPARE(auth->calls.size(), 1);
  }

  // The screen may report itself more than once, and the session must still hear of it a single
  // time.
  void theScreenTellsTheSessionOnceThatItIsUp() {
    Enrolling screen;
    screen.controller.shown();
    screen.controller.shown();
    QCOMPARE(screen.session.shown, 1);
  }

  // --- Staff ---

  void onlyPeopleWhoMayUseTheTillArePickable() {
    FakeClock clock;
    auto staff = highStreetStaff();
    StaffMember barred = staffPerson("user-eve", "Eve Stone", 1005);
    barred.permissions = RolePermissions{};
    StaffMember owner = staffPerson("user-own", "Olga Owner", 1001, StaffRole::owner);
    owner.permissions = RolePermissions{};
    // Added before the controller is built, since it fetches the list as it starts and works from
    // that answer.
    staff->people << barred << owner;
    FakeLoginSession session;
    session.till = highStreetTill();
    LoginController controller(std::make_shared<ScriptedAuth>(), staff, session);
    clock.runDue();
    QStringList ids;
    for (const StaffMember& person : *controller.entry()->people()) ids << person.id;
    QVERIFY(!ids.contains("user-eve"));
    QVERIFY(ids.contains("user-own"));
    QCOMPARE(ids.size(), 5);
  }

  // Three digits are too few for the entry to submit by itself, so the test submits by hand. The
  // short PIN stays in the box to be finished, whereas a refused PIN is emptied.
  void aShortPinSaysWhatIsMissingAndChecksNothing() {
    OnTill screen;
    // Clearing the list is not enough by itself, as the controller that OnTill built already has
    // its people. The new one below fetches the empty list and so offers the Staff ID box.
    screen.staff->people.clear();  // no picker: the Staff ID box
    screen.controller = std::make_unique<LoginController>(screen.auth, screen.staff, screen.session);
    screen.clock.runDue();
    screen.entry().typeStaffId(QStringLiteral("1002"));
    screen.entry().next();
    screen.entry().typePin(QStringLiteral("246"));
    screen.entry().submit();
    screen.clock.runDue();
    QCOMPARE(screen.entry().message(), QStringLiteral("Please enter your full PIN."));
    QCOMPARE(screen.entry().pin(), QStringLiteral("246"));
    QCOMPARE(screen.staff->verifies, 0);
    QVERIFY(screen.session.signedIn.isEmpty());
  }

  // A shift the session already knows is not read again, hence 0 reads in that row. When the read
  // fails it is still counted, and the person gets in all the same: a shift that cannot be read
  // must not keep staff off the till.
  void theRightPinSignsTheMemberInAfterFindingTheOpenShift_data() {
    QTest::addColumn<bool>("shiftKnown");
    QTest::addColumn<bool>("failRead");
    QTest::addColumn<int>("reads");
    QTest::newRow("shift read") << false << false << 1;
    QTest::newRow("shift known") << true << false << 0;
    QTest::newRow("read fails, sign-in goes on") << false << true << 1;
  }
  void theRightPinSignsTheMemberInAfterFindingTheOpenShift() {
    QFETCH(bool, shiftKnown);
    QFETCH(bool, failRead);
    QFETCH(int, reads);
    OnTill screen;
    if (shiftKnown) screen.session.shiftId = QStringLiteral("shift-7");
    // What a read would find. It differs from shift-7, the one already known, so the two cannot be
    // confused.
    screen.session.shiftOnRead = QStringLiteral("shift-9");
    screen.session.failShiftRead = failRead;
    QSignalSpy signedIn(screen.controller.get(), &LoginController::signedIn);
    screen.entry().pick(QStringLiteral("user-cal"));
    // Cal's PIN has six digits, so the last key submits it and no further call is needed.
    for (const QChar digit : QStringLiteral("135790")) screen.entry().key(QString(digit));
    screen.clock.runDue();
    QCOMPARE(screen.session.shiftReads, reads);
    // Expected in all three rows, whether the shift was known, read or could not be read.
    QCOMPARE(screen.session.shiftEndedByClears, 1);
    QCOMPARE(screen.session.signedIn.size(), 1);
    QCOMPARE(screen.session.signedIn.first().id, QStringLiteral("user-cal"));
    QCOMPARE(signedIn.size(), 1);
    // The controller's own journal entries here are about refusals; a sign-in that succeeds adds
    // none.
    QVERIFY(screen.session.journal.isEmpty());
    QVERIFY(!screen.entry().busy());
  }

  // Bea's first wrong PIN uses one of three tries, so the message says two are left. Nobody has
  // 4040, so there is no person to count tries against: the sentence is the same but carries no
  // count, and the entry names no one.
  void aRefusalIsJournalledWithWhoeverWasRefused_data() {
    QTest::addColumn<QString>("staffId");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong PIN") << "1002"
                               << "135790"
                               << "user-bea"
                               << "Staff ID or PIN is incorrect. 2 tries left.";
    QTest::newRow("nobody") << "4040"
                            << "135790"
                            << ""
                            << "Staff ID or PIN is incorrect.";
  }
  void aRefusalIsJournalledWithWhoeverWasRefused() {
    QFETCH(QString, staffId);
    QFETCH(QString, pin);
    QFETCH(QString, person);
    QFETCH(QString, message);
    OnTill screen;
    screen.staff->people.clear();
    // Bea is the only person left, so 4040 is sure to match nobody. The controller is then
    // rebuilt, because the first one already holds the full list.
    screen.staff->people << staffPerson("user-bea", "Bea Moss", 1002);
    screen.controller = std::make_unique<LoginController>(screen.auth, screen.staff, screen.session);
    // Set after the new controller is built, so the shift in the journal has to be asked of the
    // session at the time of the refusal.
    screen.session.shiftId = QStringLiteral("shift-7");
    screen.clock.runDue();
    screen.entry().setPeople({});  // typed Staff ID, no picker
    screen.enter(staffId, pin);
    QCOMPARE(screen.entry().message(), message);
    QCOMPARE(screen.entry().pin(), QString());
    QCOMPARE(screen.session.journal.size(), 1);
    const TillJournalEntry entry = screen.session.journal.first();
    QVERIFY(entry.event == TillJournalEvent::signInRefused);
    QCOMPARE(entry.shiftId, QStringLiteral("shift-7"));
    // An entry without a staffId is read as an empty string, to compare with the empty person of
    // the "nobody" row.
    QCOMPARE(entry.staffId.value_or(QString()), person);
    QVERIFY(screen.session.signedIn.isEmpty());
  }

  // Eve's PIN is right, so she passes the check and is stopped only by her role. Hence the message
  // about the role in place of a count of tries, and no journal entry for a refused PIN. The PIN
  // box is emptied as after a refusal.
  void aMemberWhoseRoleLacksTheTillIsToldAndNotJournalled() {
    OnTill screen;
    StaffMember barred = staffPerson("user-eve", "Eve Stone", 1005);
    barred.permissions = RolePermissions{};
    // Eve joins after the controller fetched its list, and that list is emptied below. She is
    // found because the check asks the staff service again and does not rely on what the picker
    // held.
    screen.staff->people << barred;
    screen.staff->pins.insert(QStringLiteral("user-eve"), QStringLiteral("123456"));
    screen.entry().setPeople({});
    screen.enter(QStringLiteral("1005"), QStringLiteral("123456"));
    QCOMPARE(screen.entry().message(), QStringLiteral("Your role doesn’t let you use the till. Ask the owner."));
    QCOMPARE(screen.entry().pin(), QString());
    QVERIFY(screen.session.signedIn.isEmpty());
    QVERIFY(screen.session.journal.isEmpty());
  }

  // The fake throws in the middle of the PIN check, after the wait. The error must end as a
  // general sentence under the form, with the PIN emptied and both busy flags off; a flag left on
  // would lock the form until the screen was opened again.
  void aFailingStaffCheckIsShownUnderTheForm() {
    OnTill screen;
    screen.staff->failVerify = true;
    screen.entry().setPeople({});
    // Not Bea's PIN, but that has no bearing: the fake fails before it compares the digits. Six
    // are needed only so that the entry submits.
    screen.enter(QStringLiteral("1002"), QStringLiteral("246801"));
    QCOMPARE(screen.entry().message(), QStringLiteral("Something went wrong. Nothing was saved; please try again."));
    QCOMPARE(screen.entry().pin(), QString());
    QVERIFY(!screen.entry().busy());
    QVERIFY(!screen.controller->busy());
  }

  // Runs the controller against the real demo service instead of a scripted one, so a change to
  // the demo's order of questions shows up here. The demo asks for the code and then the shop, and
  // finishes without a till question.
  void theDemoEnrolmentWalksToTheDemoShopsStaff() {
    FakeClock clock;
    FakeLoginSession session;
    auto auth = std::make_shared<MockAuthRepository>();
    LoginController controller(auth, highStreetStaff(), session);
    controller.typeEmail(MockAuthRepository::kDemoOwnerEmail);
    controller.typePassword(MockAuthRepository::kDemoPassword);
    controller.signIn();
    // Each demo answer takes kDelay, so the clock moves on once per call; checking the step before
    // that would still see the previous one.
    clock.advance(MockAuthRepository::kDelay);
    QCOMPARE(controller.step(), LoginController::Step::Code);
    controller.typeCode(MockAuthRepository::kDemoTwoStepCode);
    controller.continueWithCode();
    clock.advance(MockAuthRepository::kDelay);
    QCOMPARE(controller.step(), LoginController::Step::Shop);
    QCOMPARE(controller.shops().size(), 2);
    // The id is read from the list the controller offers, as the screen would do, so the demo
    // shops can be renumbered without changing this. Index 1 is the second of the two.
    controller.chooseShop(controller.shops().value(1).toMap().value("id").toString());
    clock.advance(MockAuthRepository::kDelay);
    QCOMPARE(controller.step(), LoginController::Step::Ready);
    controller.startSelling();
    // No clock step is needed after startSelling(): the set-up is already held, and handing it to
    // the session changes the step at once. Only the staff list would still be on its way.
    QCOMPARE(controller.step(), LoginController::Step::Staff);
  }
};

QTEST_MAIN(TestLoginController)
#include "tst_login_controller.moc"

// Approving this PC through the sign-in screen's controller against the
// backend's enrolment calls on loopback: the whole walk (sign-in, a wrong
// and a right two-step code, two shops of two businesses, the tills of the
// shop, taking over the till in use) ending with the till's identity kept,
// and Back from the till question signing the owner out at the backend.
#include <QTest>

#include <memory>

#include "core/till/till_store.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/staff_login/presentation/fake_login_session.h"
#include "features/staff_login/presentation/fake_staff.h"
#include "features/staff_login/presentation/login_controller.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kEmail = QStringLiteral("owner@shop.example");
// The fake sign-in answers 401 to anything but this password, so getting past the owner step shows
// that the typed password reached the backend.
const QString kPassword = QStringLiteral("Tr0ub4dor-owner-pw");
const QString kToken = QStringLiteral("tok-8f3a91c2e7");
const QString kCode = QStringLiteral("246810");

// Content-Type goes in front of the headers a caller passes, so an extra one such as
// set-auth-token is added to it and does not replace it. The body is sent as compact JSON.
FakeReply jsonReply(int status, const Json& body, FakeHeaders headers = {}) {
  headers.prepend({"Content-Type", "application/json"});
  return {status, std::move(headers), QByteArray::fromStdString(body.dump())};
}

Json shop(const char* id, const char* name, const char* address) {
  return Json{{"id", id}, {"name", name}, {"address", address}};
}

Json workspace(const char* id, const char* name, Json shops) {
  return Json{{"id", id}, {"name", name}, {"role", "owner"}, {"shops", std::move(shops)}};
}

// till-1 is in use: it has a device, a last-seen time and unsent changes, so choosing it brings up
// the move question. till-2 is inactive and leaves those fields out, which also tries the reading
// of a till without them.
Json tillsOffered() {
  return Json::array({Json{{"id", "till-1"},
                           {"number", 1},
                           {"name", "Front till"},
                           {"status", "active"},
                           {"lastSeenAt", "2025-03-09T11:58:00.000Z"},
                           {"device", {{"name", "FRONT-PC"}, {"os", "windows"}}},
                           {"hasUnsent", true}},
                      Json{{"id", "till-2"}, {"number", 2}, {"name", "Back till"}, {"status", "inactive"}}});
}

// This 409 is the question, not a failure: its reason and its tills take the controller to the
// till step. Both times are fixed in the body. 12:00 less till-1's 11:58 is two minutes, whatever
// day the test runs, and that is what makes the till recent.
Json chooseTill() {
  return envelopeError(QStringLiteral("conflict"), QStringLiteral("Choose a till"),
                       Json{{"reason", "choose_till"},
                            {"tills", tillsOffered()},
                            {"timezone", "Europe/London"},
                            {"serverTime", "2025-03-09T12:00:00.000Z"}});
}

// The ids and names match the shop of ws-2 and the first offered till. The ready line "Hillside ·
// Front till" and the stored identity till-1 are checked against them, so they have to change
// together.
Json enrolled() {
  return Json{{"till", {{"id", "till-1"}, {"number", 1}, {"name", "Front till"}}},
              {"organisation", {{"id", "ws-2"}, {"name", "Harbour Stores"}, {"slug", "harbour"}}},
              {"site", shop("site-b", "Hillside", "3 Church Lane")},
              {"locale", {{"country", "GB"}, {"currency", "GBP"}, {"timezone", "Europe/London"}}},
              {"counters", {{"seq", 0}, {"receiptSeq", 0}}},
              {"credential", "till-cred-5d41402abc4b"}};
}

// A fresh PC: no previous till's changes to send, no database set aside.
class FreshPcSteps final : public TillSetUpSteps {
 public:
  // These steps finish without waiting for anything, so the enrolment passes straight through
  // them.
  QCoro::Task<> beforeSetUp() override { co_return; }
  QCoro::Task<> afterSetUp(QString, QString) override { co_return; }
  QCoro::Task<std::optional<QString>> lockedDatabaseTill() override { co_return std::nullopt; }
  QCoro::Task<> recoverDatabase(QString, QString, QString) override { co_return; }
};

}  // namespace

// The backend handlers read _twoStep, _workspaces and _enrol when a request arrives, not when they
// are set up. A test therefore changes the next answer by assigning the member, before the walk or
// in the middle of it, and drives the controller as the screen would. Replies come over loopback
// through the event loop, so results that depend on one are waited for with QTRY.
class TestLoginEnrolment : public QObject {
  Q_OBJECT
 private slots:
  // The order matters: serveOwner puts its handlers on the fixture's backend, the repository takes
  // the fixture's api and till, and the controller takes the repository and the session. The
  // e-mail and password are typed here so that a test can begin with signIn.
  void init() {
    resetShopTimeForTests();
    // The till starts without an identity, so the one read at the end of the walk can only have
    // been stored by the enrolment.
    _fixture = std::make_unique<TillFixture>(TillFixtureOptions{.identity = std::nullopt, .database = false});
    _twoStep = QStringLiteral("needs_code");
    _enrol = jsonReply(409, chooseTill());
    // Two shops, one in each business, make the controller ask which shop. The second test cuts
    // this to one shop, and the question is left out.
    _workspaces = Json::array(
        {workspace("ws-1", "Corner Shop Ltd", Json::array({shop("site-a", "High Street", "1 High Street")})),
         workspace("ws-2", "Harbour Stores", Json::array({shop("site-b", "Hillside", "3 Church Lane")}))});
    serveOwner();
    _auth = std::make_shared<ApiAuthRepository>(_fixture->api, _fixture->till, _setUpSteps);
    _session = std::make_unique<FakeLoginSession>();
    _controller = std::make_unique<LoginController>(_auth, highStreetStaff(), *_session);
    _controller->typeEmail(kEmail);
    _controller->typePassword(kPassword);
  }
  // Taken down in the reverse order of init: the controller holds the repository and refers to the
  // session, and the repository works on the fixture's api and till, so users go before what they
  // use.
  void cleanup() {
    _controller.reset();
    _session.reset();
    _auth.reset();
    _fixture.reset();
    resetShopTimeForTests();
  }

  void theOwnerApprovesThePcStepByStep() {
    bool asked = false;
    // Answers yes for the owner. The flag shows that the question was really put before till-1,
    // which is in use, was taken over.
    _controller->setMoveQuestion([&asked](QQuickItem*, Instant, TillChoice) -> QCoro::Task<bool> {
      asked = true;
      co_return true;
    });

    _controller->signIn();
    QTRY_COMPARE(_controller->step(), LoginController::Step::Code);
    QVERIFY(!_controller->busy());

    _controller->typeCode(QStringLiteral("111111"));
    _controller->continueWithCode();
    // A wrong code leaves the step at Code, so there is no change of step to wait for; the end of
    // busy marks the answer.
    QTRY_VERIFY(!_controller->busy());
    QCOMPARE(_controller->step(), LoginController::Step::Code);
    QCOMPARE(_controller->error(), QStringLiteral("That code has run out"));
    QCOMPARE(_controller->code(), QString());

    _controller->typeCode(kCode);
    _controller->continueWithCode();
    QTRY_COMPARE(_controller->step(), LoginController::Step::Shop);
    QCOMPARE(_controller->shops().value(0).toMap().value("detail").toString(), QStringLiteral("Corner Shop Ltd"));
    QCOMPARE(_controller->shops().value(1).toMap().value("detail").toString(), QStringLiteral("Harbour Stores"));

    // Choosing the shop leads to an enrolment call without a till, which _enrol still answers with
    // the 409 and its list of tills.
    _controller->chooseShop(QStringLiteral("site-b"));
    QTRY_COMPARE(_controller->step(), LoginController::Step::Till);
    QCOMPARE(_controller->tills().value(0).toMap().value("status").toString(), QStringLiteral("Already in use"));
    QVERIFY(_controller->tills().value(0).toMap().value("recent").toBool());
    QCOMPARE(_controller->tills().value(1).toMap().value("status").toString(), QStringLiteral("Waiting for a PC"));

    // The answer has to be swapped before the till is chosen, or the next enrolment would get the
    // same 409 and ask for a till again.
    _enrol = jsonReply(200, envelopeOk(enrolled()));
    _controller->chooseTill(QStringLiteral("till-1"));
    QTRY_COMPARE(_controller->step(), LoginController::Step::Ready);
    QVERIFY(asked);
    QCOMPARE(_controller->readyLine(), QStringLiteral("Hillside · Front till"));
    // The enrolment that got the 409 is in the list too, so the last request is the one sent after
    // the till was chosen. Its replace is true because the move question was answered yes.
    const FakeRequest enrol = _fixture->backend.requestsTo(QStringLiteral("/tills/enrol")).last();
    QVERIFY(enrol.json()["replace"] == Json(true));
    QVERIFY(enrol.json()["tillId"] == Json("till-1"));

    // The password went once; the owner was signed out once the till had its own credential.
    QCOMPARE(_fixture->backend.requestsTo(QStringLiteral("/auth/sign-in/email")).size(), 1);
    // Waited for, because the controller may reach Ready before the sign-out has arrived at the
    // backend.
    QTRY_COMPARE(_fixture->backend.requestsTo(QStringLiteral("/auth/sign-out")).size(), 1);
    QCOMPARE(awaitTask(_fixture->till.readIdentity())->tillId, QStringLiteral("till-1"));

    _controller->startSelling();
    QCOMPARE(_session->finished.size(), 1);
    QCOMPARE(_controller->step(), LoginController::Step::Staff);
  }

  // With two-step already ok and a single shop, sign-in runs straight to the till step. There is
  // no shop question to go back to, so Back leads to the owner step.
  void backFromTheTillsOfTheOnlyShopSignsTheOwnerOut() {
    _twoStep = QStringLiteral("ok");
    _workspaces =
        Json::array({workspace("ws-2", "Harbour Stores", Json::array({shop("site-b", "Hillside", "3 Church Lane")}))});
    _controller->signIn();
    QTRY_COMPARE(_controller->step(), LoginController::Step::Till);
    _controller->back();
    // Compared at once, while the sign-out below is waited for: Back does not hold the screen
    // until the backend answers.
    QCOMPARE(_controller->step(), LoginController::Step::Owner);
    QTRY_COMPARE(_fixture->backend.requestsTo(QStringLiteral("/auth/sign-out")).size(), 1);
    QCOMPARE(_controller->email(), kEmail);

    // The next sign-in sends the password again.
    _controller->signIn();
    QTRY_COMPARE(_controller->step(), LoginController::Step::Till);
    // Nothing was typed in between and the fake accepts only kPassword, so the controller kept the
    // password over Back. Two sign-in calls show that the first token was not used again.
    QCOMPARE(_fixture->backend.requestsTo(QStringLiteral("/auth/sign-in/email")).size(), 2);
  }

 private:
  void serveOwner() {
    FakeBackend& backend = _fixture->backend;
    backend.on("POST", "/auth/sign-in/email").handle([](const FakeRequest& request) {
      // A request without a password field reads as an empty string and gets the 401, where a
      // plain lookup would throw inside the handler.
      if (request.json().value("password", std::string()) != kPassword.toStdString())
        return jsonReply(401, Json{{"message", "Invalid email or password"}});
      return jsonReply(200, Json{{"token", kToken.toStdString()}, {"user", {{"id", "u-1"}}}},
                       {{"set-auth-token", kToken.toUtf8()}});
    });
    backend.on("GET", "/me/two-step").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(Json{{"state", _twoStep.toStdString()}}));
    });
    backend.on("POST", "/me/two-step/verify").handle([this](const FakeRequest& request) {
      if (request.json().value("code", std::string()) != kCode.toStdString()) {
        return jsonReply(422, envelopeError(QStringLiteral("validation_failed"),
                                            QStringLiteral("That code has run out"), Json{{"field", "code"}}));
      }
      // The right code changes what /me/two-step answers from here on, so when the sign-in goes on
      // it finds nothing left to ask.
      _twoStep = QStringLiteral("ok");
      return jsonReply(200, envelopeOk());
    });
    backend.on("GET", "/me/workspaces").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(_workspaces));
    });
    backend.on("POST", "/auth/organization/set-active").reply(200, Json::object());
    backend.on("GET", "/auth/organization/get-active-member").reply(200, Json{{"role", "owner"}});
    backend.on("POST", "/tills/enrol").handle([this](const FakeRequest&) { return _enrol; });
    backend.on("POST", "/auth/sign-out").reply(200, Json{{"success", true}});
  }

  std::unique_ptr<TillFixture> _fixture;
  // Shared by both tests without a reset, since it holds no state. As a member it outlives the
  // repository, which cleanup lets go of.
  FreshPcSteps _setUpSteps;
  std::shared_ptr<ApiAuthRepository> _auth;
  std::unique_ptr<FakeLoginSession> _session;
  std::unique_ptr<LoginController> _controller;
  QString _twoStep;
  Json _workspaces;
  FakeReply _enrol = jsonReply(409, chooseTill());
};

QTEST_MAIN(TestLoginEnrolment)
#include "tst_login_enrolment.moc"

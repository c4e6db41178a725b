// Approving this PC as a till against the fake backend: the whole walk step by
// step (sign-in, two-step code, shop, till, enrolment), who may enrol, the
// backend's refusals as the owner's questions and sentences, network
// failures, the held sign-in, the set-aside database, and that no password,
// code, token or credential is left in a log line or a file.
#include <QDirIterator>
#include <QFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include "core/till/till_store.h"
#include "features/auth/data/api_auth_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;

namespace {

// The spelling the sign-in body must carry. Tests type the address with other capitals and with
// spaces around it, and expect the repository to send this form.
const QString kEmail = QStringLiteral("owner@shop.example");
const QString kPassword = QStringLiteral("Tr0ub4dor-owner-pw");
const QString kToken = QStringLiteral("tok-8f3a91c2e7");
const QString kCode = QStringLiteral("246810");
const QString kCredential = QStringLiteral("till-cred-5d41402abc4b");
const QString kDatabaseKey = QStringLiteral("dbkey-7c4a8d09ca3762af");

// Every line the till would have written to a log during a test.
QStringList& logLines() {
  // Made on first use, so the message handler can append at any moment. The list is shared by all
  // tests of the run, which is why init() empties it.
  static QStringList lines;
  return lines;
}

void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& message) { logLines() << message; }

// The headers are taken by value so the content type can be put in front of the caller's own, such
// as the set-auth-token header of an accepted sign-in.
FakeReply jsonReply(int status, const Json& body, FakeHeaders headers = {}) {
  headers.prepend({"Content-Type", "application/json"});
  return {status, std::move(headers), QByteArray::fromStdString(body.dump())};
}

// Without an address the key is left out altogether, not sent as null. The repository then reports
// an empty address, as the shop question in wholeEnrolmentStepByStep() checks for site-a.
Json shop(const char* id, const char* name, const char* address = nullptr) {
  Json json{{"id", id}, {"name", name}};
  if (address) json["address"] = address;
  return json;
}

// A null tillSetupBy leaves the key out, which stands for a workspace that states no rule about
// managers.
Json workspace(const char* id, const char* name, const char* role, Json shops, const char* tillSetupBy = nullptr) {
  Json json{{"id", id}, {"name", name}, {"role", role}};
  if (tillSetupBy) json["tillSetupBy"] = tillSetupBy;
  json["shops"] = std::move(shops);
  return json;
}

// With a single shop its owner may set up, set-up has nothing to ask and goes straight to
// enrolment. This is the default that init() gives every test.
Json oneShop() {
  return Json::array(
      {workspace("ws-1", "Corner Shop Ltd", "owner", Json::array({shop("site-a", "High Street", "1 High Street")}))});
}

// Both shops may be set up by this person, the first as owner and the second as a manager allowed
// by "owner_managers", so set-up has to stop and ask for a shop.
Json twoWorkspaces() {
  return Json::array({workspace("ws-1", "Corner Shop Ltd", "owner", Json::array({shop("site-a", "High Street")})),
                      workspace("ws-2", "Harbour Stores", "manager",
                                Json::array({shop("site-b", "Hillside", "3 Church Lane")}), "owner_managers")});
}

// One till in use and one free. Between them they cover filled fields, null fields (lastSeenAt and
// device of till-2) and a missing one (till-2 has no hasUnsent).
Json tillsOffered() {
  return Json::array({Json{{"id", "till-1"},
                           {"number", 1},
                           {"name", "Front till"},
                           {"status", "active"},
                           {"lastSeenAt", "2025-03-09T11:58:00.000Z"},
                           {"device", {{"name", "FRONT-PC"}, {"os", "windows"}}},
                           {"hasUnsent", true}},
                      Json{{"id", "till-2"},
                           {"number", 2},
                           {"name", "Back till"},
                           {"status", "inactive"},
                           {"lastSeenAt", nullptr},
                           {"device", nullptr}}});
}

// The shop is site-b whatever the arguments or the request say, so a test that wants to know which
// shop was asked for must read the request, not this answer. Only two counters are given; the
// others are expected to become zero.
Json enrolled(const char* tillId = "till-2", const char* organisationId = "ws-2") {
  return Json{{"till", {{"id", tillId}, {"number", 2}, {"name", "Back till"}}},
              {"organisation", {{"id", organisationId}, {"name", "Harbour Stores"}, {"slug", "harbour"}}},
              {"site", shop("site-b", "Hillside", "3 Church Lane")},
              {"locale", {{"country", "GB"}, {"currency", "GBP"}, {"timezone", "Europe/London"}}},
              {"counters", {{"seq", 40}, {"receiptSeq", 12}}},
              {"credential", kCredential.toStdString()}};
}

// Listening without naming a port lets the system choose a free one. Once the server is closed
// nothing listens there, so a connection is refused at once instead of waiting for a timeout.
QString offlineUrl() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  const quint16 port = server.serverPort();
  server.close();
  return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
}

// The kind of a set-up failure, for tables.
QString kindOf(const std::exception_ptr& error) {
  try {
    // An exception_ptr can only be told apart by throwing it again, so the caller must pass one
    // that holds an exception. The questions are caught before AuthException, which leaves "auth"
    // for refusals that are none of them.
    std::rethrow_exception(error);
  } catch (const TwoStepException& failure) {
    // A missing two-step set-up is settled first; wrongCode() only separates the two cases in
    // which a code is wanted.
    if (failure.need() == TwoStepNeed::setup) return QStringLiteral("two-step setup");
    return failure.wrongCode() ? QStringLiteral("two-step wrong") : QStringLiteral("two-step code");
  } catch (const ChooseShopException&) {
    return QStringLiteral("shop");
  } catch (const ChooseTillException&) {
    return QStringLiteral("till");
  } catch (const AuthException&) {
    return QStringLiteral("auth");
  } catch (...) {
    return QStringLiteral("other");
  }
}

}  // namespace

// Each test gets its own fixture, fake backend and repository from init(). Tests steer the backend
// through _twoStepState, _workspaces and _enrolReply, which the route handlers read when a request
// arrives, so a change between two set-up calls takes effect from the next request on.
class TestApiAuthRepository : public QObject {
  Q_OBJECT
 private slots:
  // Runs once for the whole class. Adding the listener in init() instead would add one more per
  // test and write each error down several times. Neither hook touches the fixture, so both may
  // outlive it.
  void initTestCase() {
    qInstallMessageHandler(keepLogLine);
    errorListeners().push_back([](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      logLines() << where + QStringLiteral(": ") + errorText(error);
    });
  }

  void init() {
    // Shop time is kept outside the fixture and would carry over from one test to the next, so it
    // is reset here and again in cleanup().
    resetShopTimeForTests();
    logLines().clear();
    _fixture = std::make_unique<TillFixture>(
        TillFixtureOptions{.identity = std::nullopt, .database = false, .documentsOnDisk = true});
    _fixture->api.onNetworkError = [](const QString& kind, const QString& detail) {
      logLines() << kind + ' ' + detail;
    };
    // These defaults describe the shortest way through: no code wanted, one shop, enrolment
    // accepted. A plain setUp() therefore finishes, and a test changes only the step it is about.
    _twoStepState = QStringLiteral("ok");
    _workspaces = oneShop();
    _enrolReply = jsonReply(200, envelopeOk(enrolled()));
    _before = 0;
    _beforeFailure.reset();
    _after.clear();
    _lockedTill.reset();
    _recovered.clear();
    serveOwner();
    _repository = makeRepository(_fixture->api);
  }

  void cleanup() {
    // The repository was built with references to the fixture's api and till, so it has to go
    // before the fixture does.
    _repository.reset();
    _fixture.reset();
    resetShopTimeForTests();
  }

  // Five calls of setUp() share one sign-in. Each call brings only the next answer, because the
  // repository keeps the signed-in owner between calls and the backend remembers that the code was
  // accepted.
  void wholeEnrolmentStepByStep() {
    _twoStepState = QStringLiteral("needs_code");
    _workspaces = twoWorkspaces();

    // Sign-in, then the code is asked for.
    auto noCode = kindAndMessage(setUp({}, QStringLiteral("  Owner@Shop.Example ")));
    QCOMPARE(noCode, (QStringList{"two-step code", "Type the code from your authenticator app."}));
    // The step before set-up belongs to the sign-in, not to each call: the count is still 1 after
    // the four further calls below.
    QCOMPARE(_before, 1);
    QCOMPARE(paths(), (QStringList{"POST /auth/sign-in/email", "GET /me/two-step"}));
    const FakeRequest signIn = _fixture->backend.requests().first();
    QCOMPARE(signIn.json().dump(),
             Json({{"email", kEmail.toStdString()}, {"password", kPassword.toStdString()}}).dump());
    // There is no token before sign-in, so the first request must go without the header; the one
    // after it already carries the token.
    QCOMPARE(signIn.header("authorization"), std::nullopt);
    QCOMPARE(_fixture->backend.requests().last().header("authorization"), QByteArray("Bearer " + kToken.toUtf8()));

    // A wrong code keeps the sign-in and shows the backend's words.
    auto wrong = kindAndMessage(setUp({.twoStepCode = QStringLiteral("111111")}, QStringLiteral("OWNER@shop.example")));
    QCOMPARE(wrong, (QStringList{"two-step wrong", "That code has run out"}));

    // The right code; then two shops in two workspaces to choose from.
    std::optional<ChooseShopException> shops;
    // The question is copied out and checked after the catch. If nothing is thrown the optional
    // stays empty and QVERIFY fails, where checks inside the handler would just be skipped.
    try {
      awaitTask(setUp({.twoStepCode = kCode}));
    } catch (const ChooseShopException& question) {
      shops = question;
    }
    QVERIFY(shops);
    QCOMPARE(shops->message(), QStringLiteral("Which shop is this PC in?"));
    // Each shop carries the workspace it belongs to. For site-a the address is empty because this
    // workspace list gives none.
    QCOMPARE(shops->shops(), (QList<SiteSummary>{{"site-a", "High Street", "", "ws-1", "Corner Shop Ltd"},
                                                 {"site-b", "Hillside", "3 Church Lane", "ws-2", "Harbour Stores"}}));

    // The shop; the backend asks which till.
    _enrolReply = jsonReply(409, envelopeError(QStringLiteral("conflict"), QStringLiteral("Choose a till"),
                                               Json{{"reason", "choose_till"},
                                                    {"tills", tillsOffered()},
                                                    {"timezone", "Europe/London"},
                                                    {"serverTime", "2025-03-09T12:00:00.000Z"}}));
    std::optional<ChooseTillException> tills;
    try {
      awaitTask(setUp({.siteId = QStringLiteral("site-b")}));
    } catch (const ChooseTillException& question) {
      tills = question;
    }
    QVERIFY(tills);
    // The question repeats the shop, so the caller can send it again together with the chosen
    // till.
    QCOMPARE(tills->siteId(), QStringLiteral("site-b"));
    QCOMPARE(tills->tills().size(), 2);
    QCOMPARE(tills->tills().at(0).deviceName, QStringLiteral("FRONT-PC"));
    QVERIFY(tills->tills().at(0).hasUnsent);
    // The status "inactive" is what makes the second till free to take.
    QVERIFY(!tills->tills().at(1).active);
    QCOMPARE(tills->timezone(), QStringLiteral("Europe/London"));
    // The backend wrote 12:00:00.000Z and the test 12:00:00Z: the moments are compared, not the
    // texts.
    QCOMPARE(tills->serverTime(), parseIso(QStringLiteral("2025-03-09T12:00:00Z")));
    // The caller named only site-b. The repository has to find ws-2 from the workspace list and
    // make it the active organisation.
    QCOMPARE(lastTo("/auth/organization/set-active").json().dump(), Json({{"organizationId", "ws-2"}}).dump());
    // Without a pick the body must name neither a till nor a new one; that is what leaves the
    // backend free to ask.
    QVERIFY(!lastTo("/tills/enrol").json().contains("tillId"));
    QVERIFY(!lastTo("/tills/enrol").json().contains("newTill"));

    // Taking over the till in use finishes the set-up.
    _enrolReply = jsonReply(200, envelopeOk(enrolled()));
    const TillSetup setup =
        awaitTask(setUp({.pick = TillPick{QStringLiteral("till-2"), true}, .siteId = QStringLiteral("site-b")}));
    QCOMPARE(setup.identity.tillId, QStringLiteral("till-2"));
    QCOMPARE(setup.identity.organisationSlug, QStringLiteral("harbour"));
    // The workspace fields stay empty here, unlike in the shop question: the enrolment answer
    // gives its shop only an id, a name and an address, and the organisation separately.
    QCOMPARE(setup.identity.site, (SiteSummary{"site-b", "Hillside", "3 Church Lane", "", ""}));
    // 40 and 12 come from seq and receiptSeq in the answer; the four counters it does not mention
    // start at zero.
    QCOMPARE(setup.identity.counters, (TillCounters{40, 12, 0, 0, 0, 0}));
    QVERIFY(!setup.identity.training);
    // Reading the identity back shows it was stored, not merely returned.
    QCOMPARE(awaitTask(_fixture->till.readIdentity()), setup.identity);
    QVERIFY(_fixture->deviceStore->documentPath(QStringLiteral("till_identity")).startsWith(_fixture->folder.path()));
    QVERIFY(QFile::exists(_fixture->deviceStore->documentPath(QStringLiteral("till_identity"))));
    // The till's own header is built from the stored id and credential as "Till
    // <id>:<credential>". It replaces the owner's bearer token from here on.
    QCOMPARE(awaitTask(_fixture->till.authorization()), QStringLiteral("Till till-2:") + kCredential);
    // One entry after five calls: the step after set-up runs only for the call that finishes, not
    // for the four that ended in a question.
    QCOMPARE(_after, (QList<QStringList>{{"till-2", "ws-2"}}));
    QVERIFY(lastTo("/tills/enrol").json()["replace"] == Json(true));

    // The password went once; the owner is signed out with the same token.
    QCOMPARE(countOf("POST /auth/sign-in/email"), 1);
    QCOMPARE(_before, 1);
    const FakeRequest signOut = lastTo("/auth/sign-out");
    QCOMPARE(signOut.header("authorization"), QByteArray("Bearer " + kToken.toUtf8()));
    QCOMPARE(signOut.json().dump(), std::string("{}"));
    // Sign-out comes last because enrolment still needs the owner's token.
    QCOMPARE(_fixture->backend.requests().last().path, QStringLiteral("/auth/sign-out"));

    // The next set-up starts with a new sign-in.
    _twoStepState = QStringLiteral("ok");
    _workspaces = oneShop();
    // A finished set-up holds no sign-in, so the same address has to sign in again.
    awaitTask(setUp());
    QCOMPARE(countOf("POST /auth/sign-in/email"), 2);

    noSecretLeft();
  }

  // The keys of each head stand in the order they are sent, since the bodies are compared as text.
  void theEnrolBodyFollowsThePick_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("head");  // the body's keys before "deviceInfo"
    QTest::newRow("no pick") << "none" << false << R"({"siteId":"site-a"})";
    QTest::newRow("a new till") << "new" << false << R"({"siteId":"site-a","newTill":true})";
    // A pick that does not take over an active till leaves "replace" out instead of sending false.
    QTest::newRow("a free till") << "take" << false << R"({"siteId":"site-a","tillId":"till-2"})";
    QTest::newRow("taking a till over") << "replace" << false
                                        << R"({"siteId":"site-a","tillId":"till-2","replace":true})";
    // The expected body gains "recoverDatabase" at its end, added by the test when the row is
    // locked.
    QTest::newRow("a set-aside database") << "none" << true << R"({"siteId":"site-a"})";
  }

  void theEnrolBodyFollowsThePick() {
    QFETCH(QString, pick);
    QFETCH(bool, locked);
    QFETCH(QString, head);
    // A till other than the one enrolled, which is till-2. The flag must be sent all the same,
    // because the request goes out before the backend has said which till this PC becomes.
    if (locked) _lockedTill = QStringLiteral("till-9");
    TillSetUpAnswers answers;
    // A pick without a till id means a new till. That differs from no pick at all, which sends no
    // choice.
    if (pick == "new") answers.pick = TillPick{};
    if (pick == "take") answers.pick = TillPick{QStringLiteral("till-2"), false};
    if (pick == "replace") answers.pick = TillPick{QStringLiteral("till-2"), true};
    awaitTask(setUp(answers));

    // Parsing into ordered JSON keeps the head's order, and later keys are added behind it. For "a
    // free till" this gives siteId, tillId, deviceInfo.
    Json expected = Json::parse(head.toStdString());
    // The host name is read from the machine that runs the test, so the expectation holds on any
    // PC.
    expected["deviceInfo"] =
        Json{{"os", "windows"}, {"appVersion", "1.7.0+211"}, {"hostname", QSysInfo::machineHostName().toStdString()}};
    if (locked) expected["recoverDatabase"] = true;
    QCOMPARE(QString::fromStdString(lastTo("/tills/enrol").json().dump()), QString::fromStdString(expected.dump()));
  }

  // The outcome column puts three endings into one text: "enrol <shop> of <workspace>", "shop:
  // <ids offered>" or "auth: <sentence>".
  void whoMayEnrol_data() {
    QTest::addColumn<QString>("workspaces");
    QTest::addColumn<QString>("siteId");  // empty: none given
    QTest::addColumn<QString>("outcome");
    // The rows below rest on one rule: an owner may always set up, a manager only under
    // "owner_managers", a cashier not at all. For a manager a missing rule counts the same as
    // "owner".
    const QString ownerA = R"({"id":"ws-1","name":"Corner","role":"owner","shops":[{"id":"site-a","name":"A"}]})";
    const QString managerB =
        R"({"id":"ws-2","name":"Harbour","role":"manager","tillSetupBy":"owner_managers","shops":[{"id":"site-b","name":"B"}]})";
    const QString managerOnlyB =
        R"({"id":"ws-2","name":"Harbour","role":"manager","tillSetupBy":"owner","shops":[{"id":"site-b","name":"B"}]})";
    const QString notYet = "auth: This email isn’t part of a business yet. Sign up in the back office first.";
    const QString managersMayNot = "auth: Ask the owner to set up this PC, or to let managers do it in Settings.";
    QTest::newRow("no workspaces") << "[]"
                                   << "" << notYet;
    QTest::newRow("a workspace without shops") << R"([{"id":"ws-1","name":"Corner","role":"owner","shops":[]}])"
                                               << "" << notYet;
    QTest::newRow("the owner of one shop") << "[" + ownerA + "]"
                                           << ""
                                           << "enrol site-a of ws-1";
    QTest::newRow("a manager the owner lets") << "[" + managerB + "]"
                                              << ""
                                              << "enrol site-b of ws-2";
    QTest::newRow("a manager the owner does not let") << "[" + managerOnlyB + "]"
                                                      << "" << managersMayNot;
    QTest::newRow("a manager, no rule given")
        << R"([{"id":"ws-2","name":"Harbour","role":"manager","shops":[{"id":"site-b","name":"B"}]}])"
        << "" << managersMayNot;
    QTest::newRow("a cashier")
        << R"([{"id":"ws-3","name":"Deli","role":"cashier","shops":[{"id":"site-c","name":"C"}]}])"
        << ""
        << "auth: Only the owner can set up a till. Managers and cashiers sign in on it with their Staff ID and PIN.";
    // Shops this person may not set up are dropped before counting. Two shops with one allowed
    // therefore enrol without a question.
    QTest::newRow("one allowed shop of two") << "[" + ownerA + "," + managerOnlyB + "]"
                                             << ""
                                             << "enrol site-a of ws-1";
    QTest::newRow("two allowed shops") << "[" + ownerA + "," + managerB + "]"
                                       << ""
                                       << "shop: site-a site-b";
    QTest::newRow("the second shop chosen") << "[" + ownerA + "," + managerB + "]"
                                            << "site-b"
                                            << "enrol site-b of ws-2";
    // A shop the owner may no longer set up is asked about again, never swapped.
    QTest::newRow("a shop not allowed chosen") << "[" + ownerA + "," + managerOnlyB + "]"
                                               << "site-b"
                                               << "shop: site-a";
    QTest::newRow("a shop that has gone chosen") << "[" + ownerA + "," + managerB + "]"
                                                 << "site-x"
                                                 << "shop: site-a site-b";
  }

  void whoMayEnrol() {
    QFETCH(QString, workspaces);
    QFETCH(QString, siteId);
    QFETCH(QString, outcome);
    _workspaces = Json::parse(workspaces.toStdString());
    TillSetUpAnswers answers;
    // An empty column leaves the answer unset, so set-up sees that no shop was named instead of a
    // shop with an empty id.
    if (!siteId.isEmpty()) answers.siteId = siteId;
    QString got;
    try {
      awaitTask(setUp(answers));
      // Shop and workspace are read from what was sent, since the fake answers with site-b of ws-2
      // whatever was asked for.
      got = QStringLiteral("enrol %1 of %2")
                .arg(QString::fromStdString(lastTo("/tills/enrol").json()["siteId"].get<std::string>()),
                     QString::fromStdString(
                         lastTo("/auth/organization/set-active").json()["organizationId"].get<std::string>()));
    } catch (const ChooseShopException& question) {
      QStringList ids;
      for (const SiteSummary& offered : question.shops()) ids << offered.id;
      got = QStringLiteral("shop: ") + ids.join(' ');
    } catch (const AuthException& refusal) {
      got = QStringLiteral("auth: ") + refusal.message();
    }
    QCOMPARE(got, outcome);
    // Only a shop question keeps the owner signed in.
    QCOMPARE(countOf("POST /auth/sign-out"), outcome.startsWith("shop") ? 0 : 1);
  }

  // Status, details and the call together decide the meaning. staysSignedIn is true where the
  // owner can answer at this PC and go on, and false where the attempt is over.
  void refusalsBecomeQuestionsOrSentences_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");  // empty: an answer that is no envelope
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysSignedIn");
    // The timezone and server time are null here, and the answer must still count as a till
    // question.
    const QString chooseTill =
        R"({"reason":"choose_till","tills":[{"id":"till-1","number":1,"name":"Front"}],"timezone":null,"serverTime":null})";
    const QString managersMayNot = "Ask the owner to set up this PC, or to let managers do it in Settings.";
    QTest::newRow("enrol asks for a till") << "/tills/enrol" << 409 << "conflict" << chooseTill << "till"
                                           << "Which till is this PC?" << true;
    // The same details from another call are no question: only enrolment may ask for a till.
    QTest::newRow("another call asks for a till") << "/me/workspaces" << 409 << "conflict" << chooseTill << "auth"
                                                  << "The backend said no" << false;
    // The reason alone is not enough. Without a list there is nothing to offer, so it falls back
    // to the backend's sentence.
    QTest::newRow("a till question without tills") << "/tills/enrol" << 409 << "conflict"
                                                   << R"({"reason":"choose_till"})"
                                                   << "auth"
                                                   << "The backend said no" << false;
    QTest::newRow("two-step needed") << "/me/workspaces" << 403 << "forbidden"
                                     << R"({"reason":"two_step_required"})"
                                     << "two-step code"
                                     << "Type the code from your authenticator app." << true;
    // A two-step failure that still ends the sign-in, because it can only be put right in the back
    // office.
    QTest::newRow("two-step not set up") << "/tills/enrol" << 403 << "forbidden"
                                         << R"({"reason":"two_step_setup_required"})"
                                         << "two-step setup"
                                         << "Set up two-step sign-in in the back office first, then try again."
                                         << false;
    QTest::newRow("code refused") << "/tills/enrol" << 422 << "validation_failed"
                                  << R"({"field":"code"})"
                                  << "two-step wrong"
                                  << "The backend said no" << true;
    QTest::newRow("too many tries") << "/tills/enrol" << 429 << "rate_limited"
                                    << ""
                                    << "auth"
                                    << "Too many tries. Wait a minute, then try again." << false;
    // The shops offered come from the error's details, not from the workspace list fetched
    // earlier.
    QTest::newRow("a shop list") << "/tills/enrol" << 422 << "validation_failed"
                                 << R"({"shops":[{"id":"site-z","name":"Zed"}]})"
                                 << "shop"
                                 << "Which shop is this PC in?" << true;
    QTest::newRow("another validation") << "/tills/enrol" << 422 << "validation_failed"
                                        << R"({"field":"siteId"})"
                                        << "auth"
                                        << "The backend said no" << false;
    QTest::newRow("sign-in expired") << "/me/workspaces" << 401 << "unauthorized"
                                     << ""
                                     << "auth"
                                     << "Your sign-in expired. Sign in again." << false;
    QTest::newRow("forbidden") << "/tills/enrol" << 403 << "forbidden"
                               << R"({"reason":"not_owner"})"
                               << "auth" << managersMayNot << false;
    // The details are a list that merely contains the word. It must be read as a plain refusal: a
    // lookup by key would not work on a list.
    QTest::newRow("forbidden, details a list") << "/tills/enrol" << 403 << "forbidden"
                                               << R"(["two_step_required"])"
                                               << "auth" << managersMayNot << false;
    QTest::newRow("server error") << "/tills/enrol" << 500 << "internal_error"
                                  << ""
                                  << "auth"
                                  << "The backend said no" << false;
    // The empty code makes the test answer with an HTML page, so there is no backend sentence to
    // show and the client's own is expected.
    QTest::newRow("a proxy's page") << "/tills/enrol" << 502 << ""
                                    << ""
                                    << "auth"
                                    << "Unexpected response from the server" << false;
  }

  void refusalsBecomeQuestionsOrSentences() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, details);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, staysSignedIn);
    FakeReply reply;
    if (code.isEmpty()) {
      reply = {status, {{"Content-Type", "text/html"}}, QByteArrayLiteral("<html>Bad gateway</html>")};
    } else {
      // Empty details leave the optional unset, so the envelope is built without any.
      std::optional<Json> detailJson;
      if (!details.isEmpty()) detailJson = Json::parse(details.toStdString());
      reply = jsonReply(status, envelopeError(code, QStringLiteral("The backend said no"), detailJson));
    }
    // The enrol route already answers with _enrolReply. For another call the route is registered
    // again, which takes over from the handler set in serveOwner().
    if (call == "/tills/enrol") {
      _enrolReply = reply;
    } else {
      _fixture->backend.on("GET", call).handle([reply](const FakeRequest&) { return reply; });
    }

    QCOMPARE(kindAndMessage(setUp()), (QStringList{kind, message}));
    QCOMPARE(countOf("POST /auth/sign-out"), staysSignedIn ? 0 : 1);
    // Holds for every row: neither a question nor a refusal may leave an identity behind or run
    // the step after set-up.
    QCOMPARE(awaitTask(_fixture->till.readIdentity()), std::nullopt);
    QVERIFY(_after.isEmpty());
    // A question answered next time goes on without a new sign-in.
    awaitTask(_repository->cancelSetUp());
  }

  void heldSignInFollowsTheEmail() {
    _workspaces = twoWorkspaces();
    QCOMPARE(kindAndMessage(setUp()).first(), QStringLiteral("shop"));
    // The same address, typed differently: no new sign-in.
    QCOMPARE(kindAndMessage(setUp({}, QStringLiteral(" OWNER@SHOP.EXAMPLE"))).first(), QStringLiteral("shop"));
    QCOMPARE(countOf("POST /auth/sign-in/email"), 1);
    // Another address: the first owner is signed out before the new sign-in.
    QCOMPARE(kindAndMessage(setUp({}, QStringLiteral("boss@shop.example"))).first(), QStringLiteral("shop"));
    const QList<FakeRequest> requests = _fixture->backend.requests();
    QStringList tail;
    // Only the last four requests matter: what the change of address set off, in order.
    for (qsizetype i = requests.size() - 4; i < requests.size(); ++i)
      tail << requests.at(i).method + ' ' + requests.at(i).path;
    QCOMPARE(tail, (QStringList{"POST /auth/sign-out", "POST /auth/sign-in/email", "GET /me/two-step",
                                "GET /me/workspaces"}));
    // The sign-out must carry the first owner's token. The fake issues a different one to any
    // other address, so mixing them up would show.
    QCOMPARE(requests.at(requests.size() - 4).header("authorization"), QByteArray("Bearer " + kToken.toUtf8()));
    QVERIFY(requests.at(requests.size() - 3).json()["email"] == Json("boss@shop.example"));
    // A new sign-in runs the step before set-up again; the call with the retyped address did not.
    QCOMPARE(_before, 2);
  }

  void twoStepNotSetUpSignsTheOwnerOut() {
    // No answer given at this PC can settle this state, so the sign-in is dropped instead of held.
    _twoStepState = QStringLiteral("needs_setup");
    QCOMPARE(kindAndMessage(setUp()),
             (QStringList{"two-step setup", "Set up two-step sign-in in the back office first, then try again."}));
    QCOMPARE(countOf("POST /auth/sign-out"), 1);
    // Set up meanwhile: the next attempt signs in again and finishes.
    _twoStepState = QStringLiteral("ok");
    awaitTask(setUp());
    QCOMPARE(countOf("POST /auth/sign-in/email"), 2);
  }

  // Sign-in counts as accepted only with status 200 and a token. The last two rows each lack one
  // of these.
  void signInRefusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad request") << 400 << false << "Email or password is incorrect.";
    QTest::newRow("wrong password") << 401 << false << "Email or password is incorrect.";
    QTest::newRow("suspended") << 403 << false << "This account is suspended.";
    QTest::newRow("server error") << 500 << false << "Sign-in failed. Try again.";
    QTest::newRow("accepted without a token") << 200 << false << "Sign-in failed. Try again.";
    QTest::newRow("a token with another status") << 201 << true << "Sign-in failed. Try again.";
  }

  void signInRefusals() {
    QFETCH(int, status);
    QFETCH(bool, token);
    QFETCH(QString, message);
    FakeHeaders headers;
    // Added only for the row that pairs a token with status 201, to show that the token alone does
    // not sign anyone in.
    if (token) headers.append({"set-auth-token", kToken.toUtf8()});
    _fixture->backend.on("POST", "/auth/sign-in/email").reply(status, Json{{"message", "no"}}, headers);
    QCOMPARE(kindAndMessage(setUp()), (QStringList{"auth", message}));
    // After a refused sign-in no further call is made, not even a sign-out, as there is no session
    // to end.
    QCOMPARE(paths(), QStringList{"POST /auth/sign-in/email"});
    // Nothing is held: the next call signs in again.
    kindAndMessage(setUp());
    QCOMPARE(countOf("POST /auth/sign-in/email"), 2);
    noSecretLeft();
  }

  void aPreviousTillStillSendingStopsBeforeSignIn() {
    _beforeFailure =
        QStringLiteral("This PC is still sending its last sales. Connect it to the internet, then try again.");
    // Only the message is compared: the sentence thrown by the step must reach the staff
    // unchanged.
    QCOMPARE(kindAndMessage(setUp()).last(), *_beforeFailure);
    // No request at all means the password was not sent before the step had agreed.
    QVERIFY(_fixture->backend.requests().isEmpty());
  }

  void networkFailures() {
    const QString offline = QStringLiteral("Can’t reach the server. Check the connection.");
    // Nothing answers at all.
    ApiClient unreachable(offlineUrl());
    // init() wired only the fixture's client, so this one needs its own hook for its errors to be
    // searched as well.
    unreachable.onNetworkError = [](const QString& kind, const QString& detail) { logLines() << kind + ' ' + detail; };
    auto alone = makeRepository(unreachable);
    QCOMPARE(kindAndMessage(alone->setUpTill(kEmail, kPassword, {})), (QStringList{"auth", offline}));

    // The connection drops at enrolment: the owner is signed out, nothing kept.
    _fixture->backend.on("POST", "/tills/enrol").closeConnection();
    QCOMPARE(kindAndMessage(setUp()), (QStringList{"auth", offline}));
    QCOMPARE(countOf("POST /auth/sign-out"), 1);
    QVERIFY(_after.isEmpty());
    QCOMPARE(awaitTask(_fixture->till.readIdentity()), std::nullopt);

    // A sign-out that cannot reach the backend still forgets the sign-in.
    _workspaces = twoWorkspaces();
    // Two workspaces end this call in a shop question, which leaves a sign-in held for the cancel
    // below.
    kindAndMessage(setUp());
    _fixture->backend.on("POST", "/auth/sign-out").closeConnection();
    // Must not throw although the sign-out gets no answer: an exception here would fail the test.
    awaitTask(_repository->cancelSetUp());
    kindAndMessage(setUp());
    // One sign-in for the dropped enrolment, one for the shop question and one after the cancel.
    // The unreachable client's attempt never got to this backend.
    QCOMPARE(countOf("POST /auth/sign-in/email"), 3);
    noSecretLeft();
  }

  // Recovery needs both a set-aside database of the till just enrolled and a key in the answer.
  // Each of the other rows takes away one condition.
  void aSetAsideDatabaseComesBackOnlyForItsOwnTill_data() {
    QTest::addColumn<QString>("lockedTill");  // empty: none set aside
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("recovered");
    QTest::newRow("none set aside") << "" << true << false;
    QTest::newRow("this till's, with its key") << "till-2" << true << true;
    QTest::newRow("this till's, no key") << "till-2" << false << false;
    QTest::newRow("another till's") << "till-9" << true << false;
  }

  void aSetAsideDatabaseComesBackOnlyForItsOwnTill() {
    QFETCH(QString, lockedTill);
    QFETCH(bool, key);
    QFETCH(bool, recovered);
    if (!lockedTill.isEmpty()) _lockedTill = lockedTill;
    // ws-1 is the workspace of the default shop, and the recovery step is expected to receive it
    // as the organisation.
    Json answer = enrolled("till-2", "ws-1");
    if (key) answer["databaseKey"] = kDatabaseKey.toStdString();
    _enrolReply = jsonReply(200, envelopeOk(answer));
    awaitTask(setUp());
    // The flag depends only on something being set aside, so it is sent for till-9 too. Whether
    // the database belongs to this till is decided after the answer.
    QCOMPARE(lastTo("/tills/enrol").json().contains("recoverDatabase"), !lockedTill.isEmpty());
    const QList<QStringList> expected =
        recovered ? QList<QStringList>{{"till-2", "ws-1", kDatabaseKey}} : QList<QStringList>{};
    QCOMPARE(_recovered, expected);
    noSecretLeft();
  }

  // Each row names a part of a good answer to spoil: a wrong type, an empty text, or a key removed
  // by the last branch of the test.
  void anAnswerTheTillCannotUseChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("no till") << "till";
    QTest::newRow("till id a number") << "till.id";
    QTest::newRow("no organisation") << "organisation";
    QTest::newRow("no shop") << "site";
    QTest::newRow("credential a number") << "credential";
    QTest::newRow("empty credential") << "empty credential";
  }

  void anAnswerTheTillCannotUseChangesNothing() {
    QFETCH(QString, damage);
    Json answer = enrolled();
    if (damage == "till.id") {
      answer["till"]["id"] = 2;
    } else if (damage == "credential") {
      answer["credential"] = 12345;
    } else if (damage == "empty credential") {
      answer["credential"] = "";
    } else {
      answer.erase(damage.toStdString());
    }
    _enrolReply = jsonReply(200, envelopeOk(answer));
    const QString kind = kindAndMessage(setUp()).first();
    // "other" means it is not an AuthException, so the owner is not told to correct something that
    // is the backend's mistake.
    QCOMPARE(kind, QStringLiteral("other"));
    // Not the owner's fault: the screen reports it. The previous till's data
    // are kept, nothing is stored and the owner is signed out.
    QVERIFY(_after.isEmpty());
    QCOMPARE(awaitTask(_fixture->till.readIdentity()), std::nullopt);
    // Identity and credential are kept in different places, so both are checked; finding either
    // one would mean a half-stored enrolment.
    QCOMPARE(awaitTask(_fixture->store.readSecret(QStringLiteral("till_credential"))), std::nullopt);
    QCOMPARE(countOf("POST /auth/sign-out"), 1);
  }

 private:
  // Set-up's steps, answered and written down by the test.
  class RecordedSteps final : public TillSetUpSteps {
   public:
    // Keeps only a reference. As a nested class it may reach the test's private members, where the
    // answers and records live.
    explicit RecordedSteps(TestApiAuthRepository& test) : _test(test) {}
    QCoro::Task<> beforeSetUp() override { return _test.beforeStep(); }
    // Not a coroutine itself: the call is written down at once and a task that has nothing left to
    // do is handed back.
    QCoro::Task<> afterSetUp(QString tillId, QString organisationId) override {
      _test._after.append(QStringList{tillId, organisationId});
      return noStep();
    }
    QCoro::Task<std::optional<QString>> lockedDatabaseTill() override { return _test.lockedStep(); }
    QCoro::Task<> recoverDatabase(QString tillId, QString organisationId, QString key) override {
      _test._recovered.append(QStringList{tillId, organisationId, key});
      return noStep();
    }

   private:
    TestApiAuthRepository& _test;
  };

  // The result refers to the client, the fixture's till and _steps, so all three must outlive it.
  std::unique_ptr<ApiAuthRepository> makeRepository(ApiClient& client) {
    return std::make_unique<ApiAuthRepository>(client, _fixture->till, _steps);
  }

  QCoro::Task<> beforeStep() {
    // Counted before the throw, so a step that refuses is counted as well.
    ++_before;
    if (_beforeFailure) throw StaffMessageException(*_beforeFailure);
    co_return;
  }
  // The co_return is what makes this a coroutine and so gives the caller a task to await.
  static QCoro::Task<> noStep() { co_return; }
  QCoro::Task<std::optional<QString>> lockedStep() {
    const std::optional<QString> till = _lockedTill;
    co_return till;
  }

  // A backend that knows one owner and issues one token.
  void serveOwner() {
    // Only the password is checked, so another address with the right password signs in too, with
    // its own token. heldSignInFollowsTheEmail() relies on that. A missing field reads as empty
    // and is refused like a wrong password.
    _fixture->backend.on("POST", "/auth/sign-in/email").handle([](const FakeRequest& request) {
      const Json body = request.json();
      if (body.value("password", std::string()) != kPassword.toStdString()) {
        return jsonReply(401, Json{{"message", "Invalid email or password"}});
      }
      const bool owner = body.value("email", std::string()) == kEmail.toStdString();
      const QByteArray token = owner ? kToken.toUtf8() : QByteArrayLiteral("tok-other-5521");
      return jsonReply(200, Json{{"token", token.toStdString()}, {"user", {{"id", "u-1"}}}},
                       {{"set-auth-token", token}});
    });
    _fixture->backend.on("GET", "/me/two-step").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(Json{{"state", _twoStepState.toStdString()}}));
    });
    _fixture->backend.on("POST", "/me/two-step/verify").handle([this](const FakeRequest& request) {
      if (request.json().value("code", std::string()) != kCode.toStdString()) {
        // The field "code" in the details is what turns this 422 into a wrong-code question
        // instead of an ordinary refusal.
        return jsonReply(422, envelopeError(QStringLiteral("validation_failed"),
                                            QStringLiteral("That code has run out"), Json{{"field", "code"}}));
      }
      // The backend remembers the accepted code, so later calls need not bring it again.
      _twoStepState = QStringLiteral("ok");
      return jsonReply(200, envelopeOk());
    });
    _fixture->backend.on("GET", "/me/workspaces").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(_workspaces));
    });
    _fixture->backend.on("POST", "/auth/organization/set-active").reply(200, Json::object());
    _fixture->backend.on("GET", "/auth/organization/get-active-member").reply(200, Json{{"role", "owner"}});
    // Hands out the reply as it stands when the request arrives, which lets a test first have the
    // till asked for and then accept the enrolment.
    _fixture->backend.on("POST", "/tills/enrol").handle([this](const FakeRequest&) { return _enrolReply; });
    _fixture->backend.on("POST", "/auth/sign-out").reply(200, Json{{"success", true}});
  }

  QCoro::Task<TillSetup> setUp(TillSetUpAnswers answers = {}, QString email = kEmail) {
    return _repository->setUpTill(std::move(email), kPassword, std::move(answers));
  }

  // The failure's kind and its message for staff (none when it has none).
  QStringList kindAndMessage(QCoro::Task<TillSetup>&& task) {
    try {
      awaitTask(task);
    } catch (...) {
      const auto error = std::current_exception();
      return {kindOf(error), userFacingMessage(error).value_or(QString())};
    }
    return {QStringLiteral("finished")};
  }

  QStringList paths() const {
    QStringList all;
    for (const FakeRequest& request : _fixture->backend.requests()) all << request.method + ' ' + request.path;
    return all;
  }
  int countOf(const QString& call) const { return static_cast<int>(paths().count(call)); }
  FakeRequest lastTo(const QString& path) const {
    const QList<FakeRequest> requests = _fixture->backend.requests();
    // Searched from the newest back, because the same path may be called several times in one
    // test. A path that was never called gives a default request.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
      if (it->path == path) return *it;
    }
    return {};
  }

  // No password, code, token, credential or database key in a log line or in
  // any file of the till's folder; the password went only to the sign-in
  // call and the credential to the backend never.
  void noSecretLeft() {
    // A failing check returns from this function only and the caller would run on, so tests call
    // it as their last step.
    const QStringList secrets{kPassword, kCode, kToken, kCredential, kDatabaseKey};
    const QStringList lines = logLines() + recentErrors();
    for (const QString& secret : secrets) {
      for (const QString& line : lines) QVERIFY2(!line.contains(secret), qPrintable(line));
      // Hidden files have to be asked for, or a secret in one of them would go unnoticed.
      QDirIterator files(_fixture->folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
      }
    }
    for (const FakeRequest& request : _fixture->backend.requests()) {
      // Checks both directions: each sign-in body must contain the password and no other body may.
      QCOMPARE(request.body.contains(kPassword.toUtf8()), request.path == QLatin1String("/auth/sign-in/email"));
      QVERIFY(!request.body.contains(kCredential.toUtf8()));
      for (const auto& [name, value] : request.headers) {
        QVERIFY(!value.contains(kCredential.toUtf8()));
        // Header names are compared in lower case because HTTP ignores their case. The token may
        // travel in this one header alone.
        if (value.contains(kToken.toUtf8())) QCOMPARE(name.toLower(), QByteArray("authorization"));
      }
    }
  }

  std::unique_ptr<TillFixture> _fixture;
  // Built once with the test object and kept across tests. It only stores the reference, so it
  // does not matter that members declared below it do not exist yet.
  RecordedSteps _steps{*this};
  // Declared after the fixture and the steps, so it is destroyed before them, in the same order
  // that cleanup() follows.
  std::unique_ptr<ApiAuthRepository> _repository;
  // Takes "ok", "needs_code" or "needs_setup"; an accepted code sets it to "ok".
  QString _twoStepState;
  Json _workspaces;
  FakeReply _enrolReply;
  int _before = 0;
  // While set, the step before set-up throws this sentence.
  std::optional<QString> _beforeFailure;
  // One entry of till id and organisation id for each set-up that finished.
  QList<QStringList> _after;
  std::optional<QString> _lockedTill;
  QList<QStringList> _recovered;
};

// Runs without a window system but still with an application object, whose event loop the network
// calls need.
QTEST_GUILESS_MAIN(TestApiAuthRepository)
#include "tst_api_auth_repository.moc"

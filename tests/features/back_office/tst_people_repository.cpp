// The people repository: how the backend's people and roles are read, every
// call as the backend sees it (path, query, body, the till's Authorization
// and the acting person), a till without identity sending nothing, failures
// passed on, and the demo's in-memory people.
#include <QTest>

#include <functional>

#include "features/back_office/data/mock_people_repository.h"
#include "keelson/json_fields.h"
#include "people_fixture.h"

using namespace people;

namespace {

// Turns the outcome of a step into text, so that success, a message for the user and a backend
// refusal can all be compared with QCOMPARE. A refusal reads as "api:unauthorized:401", with 0 for
// the status when the error carries none. The std::exception handler has to stay last, or it would
// take any of the other types that derive from it.
QString failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const UserFacingException& error) {
    return error.message();
  } catch (const ApiException& error) {
    return QStringLiteral("api:") + error.code() + QLatin1Char(':') + QString::number(error.status().value_or(0));
  } catch (const std::exception& error) {
    return QStringLiteral("other:") + QString::fromUtf8(error.what());
  }
  return QStringLiteral("<no failure>");
}

}  // namespace

// Most tests build the same chain: a FakeBackend, a FakePeopleService answering on it, seed to
// fill the service, and a Till whose repository talks to the backend's address. Calls are awaited
// one at a time, so the recorded requests stand in the order they were made.
class TestPeopleRepository : public QObject {
  Q_OBJECT

 private slots:
  // A null field has to read the same as a missing one: active becomes true, the Staff ID 0. The
  // role key alone decides who is the owner, so "owner" counts even under the name Manager. 1012.9
  // becomes 1012, cut and not rounded to 1013.
  void aPersonIsReadWithItsDefaults_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<qint64>("staffNumber");
    QTest::newRow("bare") << QByteArray(R"({"id":"a"})") << true << false << qint64(0);
    QTest::newRow("nulls") << QByteArray(R"({"id":"a","active":null,"role":null,"staffNumber":null})") << true << false
                           << qint64(0);
    QTest::newRow("inactive") << QByteArray(R"({"id":"a","active":false,"staffNumber":1004})") << false << false
                              << qint64(1004);
    QTest::newRow("owner by role, whatever its name")
        << QByteArray(R"({"id":"a","role":"owner","roleName":"Manager"})") << true << true << qint64(0);
    QTest::newRow("a role that is not the owner's")
        << QByteArray(R"({"id":"a","role":"manager"})") << true << false << qint64(0);
    QTest::newRow("a fractional Staff ID is cut")
        << QByteArray(R"({"id":"a","staffNumber":1012.9})") << true << false << qint64(1012);
  }
  void aPersonIsReadWithItsDefaults() {
    QFETCH(QByteArray, json);
    const Person person = Person::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(person.id, QStringLiteral("a"));
    QTEST(person.active, "active");
    QTEST(person.isOwner, "owner");
    // QTEST needs the value to have the column's own type, hence the cast to qint64.
    QTEST(qint64(person.staffNumber), "staffNumber");
    QCOMPARE(person.phone, std::nullopt);
  }

  // Missing or null optional fields fall back to defaults, but a value of the wrong type throws,
  // even where it could be converted, such as "1002". The id has no default, so leaving it out
  // throws too.
  void aPersonOfTheWrongShapeFailsTheRead_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no id") << QByteArray(R"({"name":"Sam"})");
    QTest::newRow("a numeric id") << QByteArray(R"({"id":7})");
    QTest::newRow("Staff ID as text") << QByteArray(R"({"id":"a","staffNumber":"1002"})");
    QTest::newRow("active as text") << QByteArray(R"({"id":"a","active":"yes"})");
    QTest::newRow("phone as a number") << QByteArray(R"({"id":"a","phone":7700900})");
  }
  void aPersonOfTheWrongShapeFailsTheRead() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Person::fromJson(Json::parse(json.toStdString())));
  }

  // Two roles are added to the seeded ones. r-kind-owner is left out because its kind is owner,
  // although its tier says manager; r-tierless has no tier at all and is still offered. The
  // comparison covers the order as well, with the added role last.
  void rolesOfTheOwnerAndDeletedOnesAreNeverOffered() {
    FakeBackend backend;
    FakePeopleService service(backend);
    seed(service);
    service.roles.push_back(Json{{"id", "r-tierless"}, {"name", "Area lead"}, {"kind", "custom"}});
    service.roles.push_back(Json{{"id", "r-kind-owner"}, {"name", "Co-owner"}, {"kind", "owner"}, {"tier", "manager"}});
    Till till(backend.baseUrl());
    const QList<PersonRole> roles = awaitTask(till.repository->roles(QStringLiteral("u-manager")));
    QCOMPARE(roles, (QList<PersonRole>{{"r-manager", "Manager", true},
                                       {"r-super", "Supervisor", false},
                                       {"r-cashier", "Cashier", false},
                                       {"r-tierless", "Area lead", true}}));
  }

  // Every call as the backend receives it.
  void everyCallCarriesTheTillsAuthorizationAndWhoActs() {
    // The checks further down pick requests by position: 0 list, 1 roles, 2 create, 3 and 4 the
    // updates, 5 the PIN, 6 the removal. A call added in between shifts them.
    FakeBackend backend;
    FakePeopleService service(backend);
    seed(service);
    Till till(backend.baseUrl());
    const QString actor = QStringLiteral("u-manager");

    const QList<Person> listed = awaitTask(till.repository->list(actor));
    QCOMPARE(listed.size(), 4);
    QCOMPARE(listed.first().name, QStringLiteral("Olive Owner"));
    QVERIFY(listed.first().isOwner);
    awaitTask(till.repository->roles(actor));
    // The spaces and the line break around the name are trimmed before sending, as the body of
    // request 2 shows. The PIN comes back beside the person, not as one of its fields.
    const NewPerson made = awaitTask(till.repository->create(actor, QStringLiteral("  Nia New \n"), "r-cashier"));
    QCOMPARE(made.person, (Person{.id = "p-new-1", .name = "Nia New", .staffNumber = 2001, .roleId = "r-cashier"}));
    QCOMPARE(made.pin, QStringLiteral("604213"));
    awaitTask(
        till.repository->update(QStringLiteral("u-super"), actor, QStringLiteral(" Sue Visor-Smith "), std::nullopt));
    awaitTask(
        till.repository->update(QStringLiteral("u-super"), actor, QStringLiteral("Sue"), QStringLiteral("r-cashier")));
    // The next PIN is set just before the call, so the value returned can only be the one from the
    // reply.
    service.nextPin = QStringLiteral("118822");
    QCOMPARE(awaitTask(till.repository->newPin(QStringLiteral("u-cashier"), actor)), QStringLiteral("118822"));
    awaitTask(till.repository->makeInactive(QStringLiteral("u-cashier"), actor));

    const QList<FakeRequest> requests = backend.requests();
    QCOMPARE(service.calls(),
             (QStringList{"GET /staff", "GET /roles", "POST /staff", "PATCH /staff/u-super", "PATCH /staff/u-super",
                          "POST /staff/u-cashier/login-code", "DELETE /staff/u-cashier"}));
    // Every request has to name both the till and the person acting, the reads included.
    for (const FakeRequest& request : requests) {
      QCOMPARE(request.header("Authorization"), std::optional<QByteArray>(kAuthorization));
      QCOMPARE(request.header("X-Actor-Id"), std::optional<QByteArray>("u-manager"));
    }
    // The till's shop travels in two ways: as the siteId query when listing, and inside the
    // siteIds array when creating.
    QCOMPARE(requests.at(0).query.queryItemValue(QStringLiteral("siteId")), QStringLiteral("shop-1"));
    // The body is compared as a whole text, so a field too many fails as surely as a missing one.
    QCOMPARE(QString::fromStdString(requests.at(2).json().dump()),
             QStringLiteral(R"({"name":"Nia New","roleId":"r-cashier","siteIds":["shop-1"]})"));
    // Without a new role only the name goes.
    QCOMPARE(QString::fromStdString(requests.at(3).json().dump()), QStringLiteral(R"({"name":"Sue Visor-Smith"})"));
    QCOMPARE(QString::fromStdString(requests.at(4).json().dump()),
             QStringLiteral(R"({"name":"Sue","roleId":"r-cashier"})"));
    // The call goes out as a DELETE, yet the person stays in the service with active set to false.
    QVERIFY((*service.find(QStringLiteral("u-cashier")))["active"] == false);
  }

  // The id holds characters that would otherwise split the path or begin a query or fragment.
  // Encoded, with / as %2F, ? as %3F and # as %23, it stays a single path segment.
  void anIdCannotReachAnotherPath() {
    FakeBackend backend;
    // The route is written in decoded form, while target below is the raw path as it was sent.
    backend.on("POST", QStringLiteral("/staff/a/../b?x=1#y/login-code"))
        .reply(200, envelopeOk(Json{{"loginCode", "1"}}));
    Till till(backend.baseUrl());
    awaitTask(till.repository->newPin(QStringLiteral("a/../b?x=1#y"), QStringLiteral("u-manager")));
    QCOMPARE(backend.requests().size(), 1);
    QCOMPARE(backend.requests().first().target, QByteArray("/api/v1/staff/a%2F..%2Fb%3Fx%3D1%23y/login-code"));
    // An unescaped ? would have left x=1 here as a query.
    QVERIFY(backend.requests().first().query.isEmpty());
  }

  // The backend answers 201 with a null loginCode, so the reply itself succeeds; create still has
  // to fail, because there is no PIN to hand over with the person.
  void aRoleThatCannotSignInGivesNoPerson() {
    FakeBackend backend;
    backend.on("POST", QStringLiteral("/staff"))
        .reply(201, envelopeOk(Json{{"id", "p-9"}, {"name", "Nia"}, {"staffNumber", 2001}, {"loginCode", nullptr}}));
    Till till(backend.baseUrl());
    QCOMPARE(failureOf([&] { awaitTask(till.repository->create("u-manager", "Nia", "r-office")); }),
             QStringLiteral("That role can\u2019t sign in on a till."));
  }

  void aTillThatIsNotSetUpSendsNothing_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("hasShop");
    QTest::addColumn<int>("operation");
    // The number is an index into the calls array of the test below, so the bound of 6 and the
    // order of that array must change together.
    for (int operation = 0; operation < 6; ++operation) {
      QTest::addRow("no identity nor shop, call %d", operation) << false << false << operation;
      QTest::addRow("a shop but no identity, call %d", operation) << false << true << operation;
      QTest::addRow("no shop, call %d", operation) << true << false << operation;
    }
  }
  void aTillThatIsNotSetUpSendsNothing() {
    QFETCH(bool, enrolled);
    QFETCH(bool, hasShop);
    QFETCH(int, operation);
    FakeBackend backend;
    FakePeopleService service(backend);
    seed(service);
    Till till(backend.baseUrl(), enrolled);
    // The shop is cleared before any call is made; enrolled is passed to the Till when it is
    // built.
    if (!hasShop) till.shop = std::nullopt;
    PeopleRepository& repository = *till.repository;
    const QString actor = QStringLiteral("u-manager");
    // All six calls are prepared, but nothing runs until failureOf invokes the chosen one.
    const std::function<void()> calls[] = {
        [&] { awaitTask(repository.list(actor)); },
        [&] { awaitTask(repository.roles(actor)); },
        [&] { awaitTask(repository.create(actor, "Nia", "r-cashier")); },
        [&] { awaitTask(repository.update("u-super", actor, "Sue", std::nullopt)); },
        [&] { awaitTask(repository.makeInactive("u-super", actor)); },
        [&] { awaitTask(repository.newPin("u-super", actor)); },
    };
    const QString failure = failureOf(calls[operation]);
    // Calls that need no shop still need the credential.
    const bool needsShop = operation == 0 || operation == 2;
    if (enrolled && !needsShop) {
      QCOMPARE(failure, QStringLiteral("<no failure>"));
      // These calls do reach the backend, so the check for no requests must not run for them.
      return;
    }
    QCOMPARE(failure, QStringLiteral("This till isn\u2019t set up."));
    QVERIFY(backend.requests().isEmpty());
  }

  void theBackendsRefusalsReachTheCaller_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
  }
  void theBackendsRefusalsReachTheCaller() {
    QFETCH(int, status);
    FakeBackend backend;
    FakePeopleService service(backend);
    seed(service);
    // The queued refusal is what the next request gets instead of the seeded people.
    service.failures << FakePeopleService::refused(status);
    Till till(backend.baseUrl());
    QCOMPARE(failureOf([&] { awaitTask(till.repository->list("u-manager")); }),
             QStringLiteral("api:%1:%2").arg(status == 401 ? "unauthorized" : "forbidden").arg(status));
  }

  // The demo repository needs no backend or Till; the steps share one object, and the later checks
  // rest on the people created earlier.
  void theDemosPeopleLiveInMemory() {
    MockPeopleRepository demo;
    const QString actor = QStringLiteral("demo-staff-owner");
    QCOMPARE(awaitTask(demo.list(actor)).size(), 1);
    QCOMPARE(awaitTask(demo.roles(actor)), MockPeopleRepository::demoRoles());
    const NewPerson first = awaitTask(demo.create(actor, QStringLiteral("  Ann Able "), QStringLiteral("r-super")));
    const NewPerson second = awaitTask(demo.create(actor, QStringLiteral("Ben"), QStringLiteral("r-cashier")));
    QCOMPARE(first.person.name, QStringLiteral("Ann Able"));
    QCOMPARE(first.person.roleName, QStringLiteral("Supervisor"));
    // Staff IDs run on by one for each person created.
    QCOMPARE(second.person.staffNumber, first.person.staffNumber + 1);
    QVERIFY(first.person.id != second.person.id);
    QCOMPARE(first.pin.size(), 6);

    awaitTask(demo.update(first.person.id, actor, QStringLiteral(" Ann B "), QStringLiteral("r-manager")));
    // No role given means the role is kept, so this person is still a Cashier when the list is
    // read.
    awaitTask(demo.update(second.person.id, actor, QStringLiteral("Benny"), std::nullopt));
    awaitTask(demo.makeInactive(second.person.id, actor));
    // Making an unknown person inactive passes quietly, whereas updating one, further down, fails
    // with a message.
    awaitTask(demo.makeInactive(QStringLiteral("nobody"), actor));
    const QList<Person> people = awaitTask(demo.list(actor));
    // The starting person plus the two created: an inactive person stays in the list. New people
    // are added at the end, so Ann is at 1 and Benny at 2.
    QCOMPARE(people.size(), 3);
    QCOMPARE(people.at(1).name, QStringLiteral("Ann B"));
    QCOMPARE(people.at(1).roleName, QStringLiteral("Manager"));
    QCOMPARE(people.at(2).roleName, QStringLiteral("Cashier"));
    QVERIFY(!people.at(2).active);
    QCOMPARE(failureOf([&] { awaitTask(demo.update(QStringLiteral("gone"), actor, "X", std::nullopt)); }),
             QStringLiteral("That person is no longer here."));
    QCOMPARE(awaitTask(demo.newPin(first.person.id, actor)).size(), 6);
  }
};

// Nothing is drawn here, so a core application is enough to run the event loop.
QTEST_GUILESS_MAIN(TestPeopleRepository)
#include "tst_people_repository.moc"

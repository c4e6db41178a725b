// The cloud staff list against the fake backend: whole lists and "nothing
// changed since", a kept copy that serves offline sign-in without any PIN hash
// in a file, the time limits with a late answer that still lands, refusals of
// the till, and counted and quiet PIN checks through one lockout.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include "core/net/till_refusal.h"
#include "core/till/till_store.h"
#include "features/auth/data/api_staff_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e
const std::string hash1234 =
    "$argon2id$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM";
// echo -n 482913 | argon2 'pepperpot-2025' -id -t 1 -k 256 -p 2 -e
const std::string hash482913 =
    "$argon2id$v=19$m=256,t=1,p=2$cGVwcGVycG90LTIwMjU$TIfITUOkBNxW8cuEOMEoJOtBACDGEhdi9HmSuKS5PzQ";

Json entry(const char* id, const char* name, const char* role, std::int64_t number, bool active,
           const std::string& hash = hash1234) {
  return Json{{"id", id},
              {"name", name},
              {"displayName", nullptr},
              {"role", role},
              {"roleName", nullptr},
              {"permissions", nullptr},
              {"username", std::string(id) + ".user"},
              {"staffNumber", number},
              {"loginCodeHash", hash},
              {"active", active}};
}

Json shopStaff() {
  return Json::array({entry("u-ann", "Ann Bell", "owner", 1001, true),
                      entry("u-gone", "Gus Old", "cashier", 1002, false),
                      entry("u-raj", "Raj Patel", "cashier", 1003, true, hash482913)});
}

Json fullList(std::int64_t version, Json staff = shopStaff()) {
  return envelopeOk(Json{{"version", version}, {"full", true}, {"staff", std::move(staff)}});
}

QStringList idsOf(const QList<StaffMember>& members) {
  QStringList ids;
  for (const StaffMember& member : members) ids << member.id;
  return ids;
}

// An address where nothing listens, for a till that is offline.
QString offlineUrl() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  const quint16 port = server.serverPort();
  server.close();
  return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
}

}  // namespace

class TestApiStaffRepository : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    TillRefusal::useLog(nullptr);
    TillRefusal::clear();
    TillIdentity identity;
    identity.tillId = QStringLiteral("till-7");
    identity.site = {QStringLiteral("site-1"), QStringLiteral("High Street"), {}, {}, {}};
    _fixture = std::make_unique<TillFixture>(TillFixtureOptions{
        .identity = identity, .credential = QStringLiteral("cred-secret"), .database = false, .documentsOnDisk = true});
    _refusals = 0;
    _refreshed.clear();
    _repository = makeRepository(_fixture->api);
  }

  void cleanup() {
    _repository.reset();
    _fixture.reset();
    TillRefusal::clear();
    resetShopTimeForTests();
  }

  void aWholeListIsHeldAndKeptWithoutItsHashes() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    const auto staff = awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    QCOMPARE(idsOf(staff), (QStringList{"u-ann", "u-raj"}));
    QCOMPARE(staff.at(0).username, QStringLiteral("u-ann.user"));
    QCOMPARE(_refreshed, (QList<QStringList>{{"u-ann", "u-raj"}}));

    const FakeRequest request = _fixture->backend.requests().last();
    QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Till till-7:cred-secret"));
    QVERIFY(!request.query.hasQueryItem(QStringLiteral("since")));

    const QByteArray file = documentFile(QStringLiteral("staff"));
    const Json document = Json::parse(file.toStdString());
    QCOMPARE(document["version"].get<int>(), 12);
    QCOMPARE(document["staff"].size(), std::size_t(3));
    QCOMPARE(document["staff"][0].dump(), Json({{"id", "u-ann"},
                                                {"name", "Ann Bell"},
                                                {"displayName", nullptr},
                                                {"role", "owner"},
                                                {"roleName", nullptr},
                                                {"permissions", nullptr},
                                                {"username", "u-ann.user"},
                                                {"staffNumber", 1001},
                                                {"active", true}})
                                              .dump());
    // No file of the till holds a PIN hash in the clear.
    for (const QString& name : QDir(_fixture->folder.path()).entryList(QDir::Files)) {
      QVERIFY2(!documentFile(name, false).contains("argon2"), qPrintable(name));
    }
    const auto kept = awaitTask(_fixture->store.readSecret(kStaffPinHashesSecret));
    QVERIFY(kept && kept->contains(QString::fromStdString(hash482913)));
  }

  void nothingChangedKeepsTheListAndStoresTheVersion() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    _fixture->backend.on("GET", "/sync/staff").reply(200, envelopeOk(Json{{"version", 13}, {"full", false}}));
    const auto staff = awaitTask(_repository->staffForSite(QStringLiteral("site-1")));

    QCOMPARE(idsOf(staff), (QStringList{"u-ann", "u-raj"}));
    QCOMPARE(_fixture->backend.requests().last().query.queryItemValue(QStringLiteral("since")), QStringLiteral("12"));
    QCOMPARE(_refreshed.size(), 1);
    const Json document = Json::parse(documentFile(QStringLiteral("staff")).toStdString());
    QCOMPARE(document["version"].get<int>(), 13);
    QCOMPARE(document["staff"].size(), std::size_t(3));
  }

  void theKeptListServesOfflineSignIn() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));

    // A restart without a network.
    ApiClient offline(offlineUrl());
    auto restarted = makeRepository(offline);
    QCOMPARE(idsOf(awaitTask(restarted->savedStaff())), (QStringList{"u-ann", "u-raj"}));
    QCOMPARE(idsOf(awaitTask(restarted->staffForSite(QStringLiteral("site-1")))), (QStringList{"u-ann", "u-raj"}));
    const PinResult answer = awaitTask(restarted->verifyPin(QStringLiteral("482913"), QStringLiteral("u-raj")));
    QVERIFY(std::holds_alternative<PinAccepted>(answer));
    QCOMPARE(std::get<PinAccepted>(answer).member.name, QStringLiteral("Raj Patel"));
  }

  void aKeptListMissingFieldsOrHashesIsFetchedWhole_data() {
    QTest::addColumn<QString>("gap");
    QTest::newRow("complete") << QString();
    QTest::newRow("no permissions key") << "permissions";
    QTest::newRow("no user name") << "username";
    QTest::newRow("no Staff ID") << "staffNumber";
    QTest::newRow("hash missing from the protected store") << "hash";
  }

  void aKeptListMissingFieldsOrHashesIsFetchedWhole() {
    QFETCH(QString, gap);
    Json person = entry("u-ann", "Ann Bell", "owner", 1001, true);
    person.erase("loginCodeHash");
    if (gap == "permissions") person.erase("permissions");
    if (gap == "username") person["username"] = nullptr;
    if (gap == "staffNumber") person["staffNumber"] = 0;
    awaitTask(
        _fixture->store.writeJson(QStringLiteral("staff"), Json{{"version", 40}, {"staff", Json::array({person})}}));
    if (gap != "hash") {
      awaitTask(
          _fixture->store.writeSecret(kStaffPinHashesSecret, QString::fromStdString(Json{{"u-ann", hash1234}}.dump())));
    }
    _fixture->backend.on("GET", "/sync/staff").reply(200, envelopeOk(Json{{"version", 40}, {"full", false}}));

    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    const QUrlQuery query = _fixture->backend.requests().last().query;
    QCOMPARE(query.hasQueryItem(QStringLiteral("since")), gap.isEmpty());
  }

  void aDamagedKeptListIsReplacedByTheNextFetch() {
    Json damaged = entry("u-ann", "Ann Bell", "owner", 1001, true);
    damaged["role"] = "boss";
    awaitTask(
        _fixture->store.writeJson(QStringLiteral("staff"), Json{{"version", 9}, {"staff", Json::array({damaged})}}));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(_repository->savedStaff()));

    QStringList reported;
    errorListeners().push_back(
        [&reported](const QString& where, const std::exception_ptr&, const ErrorStack&) { reported << where; });
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite(QStringLiteral("site-1")))), (QStringList{"u-ann", "u-raj"}));
    errorListeners().clear();
    QCOMPARE(reported, QStringList{QStringLiteral("read the saved staff list")});
    QVERIFY(!_fixture->backend.requests().last().query.hasQueryItem(QStringLiteral("since")));
    QCOMPARE(idsOf(awaitTask(makeRepository(_fixture->api)->savedStaff())), (QStringList{"u-ann", "u-raj"}));
  }

  void failuresWithoutAKeptList_data() {
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("message");
    QTest::newRow("offline") << true << "Can’t reach the server, and this till has no saved staff list yet.";
    QTest::newRow("backend error") << false << "Staff list is being rebuilt";
  }

  void failuresWithoutAKeptList() {
    QFETCH(bool, offline);
    QFETCH(QString, message);
    _fixture->backend.on("GET", "/sync/staff")
        .reply(503, envelopeError(QStringLiteral("unavailable"), QStringLiteral("Staff list is being rebuilt")));
    ApiClient unreachable(offlineUrl());
    auto repository = offline ? makeRepository(unreachable) : makeRepository(_fixture->api);
    try {
      awaitTask(repository->staffForSite(QStringLiteral("site-1")));
      QFAIL("the staff list was had");
    } catch (const StaffSyncException& error) {
      QCOMPARE(error.message(), message);
    }
    QCOMPARE(awaitTask(repository->savedStaff()), QList<StaffMember>());
  }

  void aBackendErrorWithAKeptListGoesOnWithIt() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    _fixture->backend.on("GET", "/sync/staff")
        .reply(500, envelopeError(QStringLiteral("internal_error"), QStringLiteral("Oops")));
    QCOMPARE(idsOf(awaitTask(_repository->staffForSite(QStringLiteral("site-1")))), (QStringList{"u-ann", "u-raj"}));
    QCOMPARE(_refusals, 0);
  }

  void aRefusedTillGetsNobody_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<QString>("reason");
    QTest::newRow("credential refused") << true << "taken_over";
    QTest::newRow("no credential at all") << false << "not_given";
  }

  void aRefusedTillGetsNobody() {
    QFETCH(bool, enrolled);
    QFETCH(QString, reason);
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    _fixture->backend.on("GET", "/sync/staff")
        .reply(401, envelopeError(QStringLiteral("unauthorized"), QStringLiteral("Till moved"),
                                  Json{{"reason", "taken_over"}}));
    if (!enrolled) awaitTask(_fixture->store.deleteSecret(QStringLiteral("till_credential")));
    const int requestsBefore = _fixture->backend.requests().size();

    QCOMPARE(awaitTask(_repository->staffForSite(QStringLiteral("site-1"))), QList<StaffMember>());
    QCOMPARE(_refusals, 1);
    QCOMPARE(TillRefusal::reason(), std::optional(reason));
    QCOMPARE(_fixture->backend.requests().size(), requestsBefore + (enrolled ? 1 : 0));
  }

  void aSlowBackendIsWaitedForOnlySoLong() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    Json changed = shopStaff();
    changed.push_back(entry("u-new", "Nia New", "cashier", 1004, true));
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(13, changed)).delay(5s);

    auto asking = _repository->staffForSite(QStringLiteral("site-1"));
    QTRY_COMPARE(_fixture->backend.requests().size(), 2);
    _fixture->clock.advance(2999ms);
    QVERIFY(!asking.isReady());
    _fixture->clock.advance(1ms);
    QCOMPARE(idsOf(awaitTask(asking)), (QStringList{"u-ann", "u-raj"}));

    // The late answer still replaces the list and the kept copy.
    _fixture->clock.advance(2s);
    QTRY_COMPARE(_refreshed.size(), 2);
    QCOMPARE(idsOf(awaitTask(_repository->savedStaff())), (QStringList{"u-ann", "u-raj", "u-new"}));
    QTRY_COMPARE(Json::parse(documentFile(QStringLiteral("staff")).toStdString())["version"].get<int>(), 13);
  }

  void aFirstFetchGivesUpAfterTenSeconds() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12)).delay(15s);
    auto asking = _repository->staffForSite(QStringLiteral("site-1"));
    QTRY_COMPARE(_fixture->backend.requests().size(), 1);
    _fixture->clock.advance(9s);
    QVERIFY(!asking.isReady());
    _fixture->clock.advance(1s);
    QVERIFY_THROWS_EXCEPTION(StaffSyncException, awaitTask(asking));

    _fixture->clock.advance(5s);
    QTRY_COMPARE(_refreshed.size(), 1);
    QCOMPARE(idsOf(awaitTask(_repository->savedStaff())), (QStringList{"u-ann", "u-raj"}));
  }

  void aMalformedEntryFailsTheFetchAndKeepsTheList() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    Json broken = shopStaff();
    broken[1]["role"] = "supervisor";
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(13, broken));

    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(_repository->staffForSite(QStringLiteral("site-1"))));
    QCOMPARE(idsOf(awaitTask(_repository->savedStaff())), (QStringList{"u-ann", "u-raj"}));
    QCOMPARE(Json::parse(documentFile(QStringLiteral("staff")).toStdString())["version"].get<int>(), 12);
  }

  void theLoginCodeHashWinsOverThePinHash() {
    Json person = entry("u-ann", "Ann Bell", "owner", 1001, true, hash1234);
    person["pinHash"] = hash482913;
    Json onlyPinHash = entry("u-raj", "Raj Patel", "cashier", 1003, true);
    onlyPinHash["loginCodeHash"] = nullptr;
    onlyPinHash["pinHash"] = hash482913;
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(1, Json::array({person, onlyPinHash})));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));

    QVERIFY(std::holds_alternative<PinAccepted>(awaitTask(_repository->verifyPin("1234", "u-ann"))));
    QVERIFY(std::holds_alternative<PinAccepted>(awaitTask(_repository->verifyPin("482913", "u-raj"))));
  }

  void wrongPinsCountAndLock() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    // Before any list is held, even the right PIN counts as wrong.
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-ann")), PinResult(PinRejected{2}));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    QCOMPARE(awaitTask(_repository->verifyPin("9999", "u-ann")), PinResult(PinRejected{1}));
    const Instant lockEnd = tillNow() + 30s;
    QCOMPARE(awaitTask(_repository->verifyPin("0000", "u-ann")), PinResult(PinLocked{lockEnd}));
    // While locked, not even the right PIN is checked.
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-ann")), PinResult(PinLocked{lockEnd}));
    QCOMPARE(awaitTask(_repository->lockedUntil("u-ann")), std::optional(lockEnd));
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-ann")), false);

    // An inactive person's right PIN counts as wrong.
    QCOMPARE(awaitTask(_repository->verifyPin("1234", "u-gone")), PinResult(PinRejected{2}));
    QCOMPARE(awaitTask(_repository->lockedUntil("u-raj")), std::nullopt);
  }

  void quietChecksAnswerWithoutCounting() {
    _fixture->backend.on("GET", "/sync/staff").reply(200, fullList(12));
    awaitTask(_repository->staffForSite(QStringLiteral("site-1")));
    QCOMPARE(awaitTask(_repository->pinMatches("1235", "u-ann")), false);
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-ann")), true);
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "u-gone")), false);
    QCOMPARE(awaitTask(_repository->pinMatches("1234", "nobody")), false);
    QCOMPARE(awaitTask(_repository->verifyPin("1235", "u-ann")), PinResult(PinRejected{2}));
  }

 private:
  std::unique_ptr<ApiStaffRepository> makeRepository(ApiClient& client) {
    auto onTillRefused = [this]() -> QCoro::Task<> {
      ++_refusals;
      co_return;
    };
    return std::make_unique<ApiStaffRepository>(
        client, _fixture->store, onTillRefused, _fixture->till,
        StaffRepositoryOptions{.onRefreshed = [this](const QList<StaffMember>& staff) { _refreshed << idsOf(staff); }});
  }

  QByteArray documentFile(const QString& name, bool document = true) const {
    QFile file(document ? _fixture->deviceStore->documentPath(name) : QDir(_fixture->folder.path()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  std::unique_ptr<TillFixture> _fixture;
  std::unique_ptr<ApiStaffRepository> _repository;
  int _refusals = 0;
  QList<QStringList> _refreshed;
};

QTEST_GUILESS_MAIN(TestApiStaffRepository)
#include "tst_api_staff_repository.moc"

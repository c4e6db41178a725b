// The loyalty store of a live till: the shop's scheme flag and members' local
// copies from the till database, and the scheme's identify and search calls
// through a loopback backend, with their refusals and time limits.
#include <QJsonObject>
#include <QTest>

#include "core/bounded_step.h"
#include "core/db/till_db_fixture.h"
#include "core/till/till_identity.h"
#include "features/customers/data/powersync_prk_repository.h"
#include "features/customers/domain/customer_exception.h"
#include "keelson/api/api_client.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto kAuthorization = "Till t1:s3cr3t";

TillIdentity tillOfShop() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  return identity;
}

struct LoyaltyTill : TillDbFixture {
  LoyaltyTill()
      : api(backend.baseUrl()),
        loyalty(
            db, [this] { return identity; }, api,
            []() -> QCoro::Task<std::optional<QString>> { co_return QString(kAuthorization); }) {}

  FakeBackend backend;
  ApiClient api;
  std::optional<TillIdentity> identity = tillOfShop();
  PowerSyncPrkRepository loyalty;
};

PrkMember member(const QString& nickname, PrkTier tier, const QList<QString>& groups, std::int64_t balance,
                 const std::optional<QString>& memberRef) {
  PrkMember made;
  made.nickname = nickname;
  made.tier = tier;
  made.groups = groups;
  made.balance = balance;
  made.memberRef = memberRef;
  return made;
}

QCoro::Task<> identifyOnce(PowerSyncPrkRepository& loyalty) { co_await loyalty.identify("PRK1.u1.a.b"); }
QCoro::Task<> searchOnce(PowerSyncPrkRepository& loyalty) { co_await loyalty.search("sam"); }

}  // namespace

class TestPowerSyncPrkRepository : public QObject {
  Q_OBJECT
 private slots:
  void connectedOnlyWhenTheShopsFlagIsOne_data() {
    QTest::addColumn<QJsonValue>("flag");  // undefined: no row for the shop
    QTest::addColumn<bool>("connected");
    QTest::newRow("flag 1") << QJsonValue(1) << true;
    QTest::newRow("flag 0") << QJsonValue(0) << false;
    QTest::newRow("flag null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("flag 2") << QJsonValue(2) << false;
    QTest::newRow("no row for the shop") << QJsonValue(QJsonValue::Undefined) << false;
  }
  void connectedOnlyWhenTheShopsFlagIsOne() {
    QFETCH(QJsonValue, flag);
    QFETCH(bool, connected);
    LoyaltyTill till;
    till.keep("sites", "s2", {{"name", "Other shop"}, {"prk_connected", 1}});
    if (!flag.isUndefined()) till.keep("sites", "s1", {{"name", "Corner Shop"}, {"prk_connected", flag}});
    QCOMPARE(awaitTask(till.loyalty.connected()), connected);
  }

  void tillWithoutIdentityIsNotConnectedAndReadsNothing() {
    LoyaltyTill till;
    till.keep("sites", "s1", {{"prk_connected", 1}});
    till.identity.reset();
    // A closed database fails every read, so an answer proves none was made.
    awaitTask(till.db->close());
    QCOMPARE(awaitTask(till.loyalty.connected()), false);
  }

  void heldReadsTheLocalCopy_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<PrkMember>("held");
    QTest::newRow("gold member") << QJsonObject{{"nickname", "Priya"},
                                                {"tier", "gold"},
                                                {"groups", "[\"vip\",\"colleague\"]"},
                                                {"balance", 1840},
                                                {"member_ref", "NP-1"}}
                                 << member("Priya", PrkTier::gold, {"vip", "colleague"}, 1840, QString("NP-1"));
    QTest::newRow("unknown tier, broken groups, nothing else")
        << QJsonObject{{"tier", "platinum"}, {"groups", "vip"}}
        << member("Customer", PrkTier::member, {}, 0, std::nullopt);
  }
  void heldReadsTheLocalCopy() {
    QFETCH(QJsonObject, row);
    QFETCH(PrkMember, held);
    LoyaltyTill till;
    row["prk_user_id"] = "u1";
    row["organisation_id"] = "o1";
    till.keep("prk_members", "m1", row);
    QCOMPARE(awaitTask(till.loyalty.held("u1")), std::optional<PrkMember>(held));
    QCOMPARE(awaitTask(till.loyalty.held("u2")), std::optional<PrkMember>());
    QVERIFY(till.backend.requests().isEmpty());
  }

  void identifySendsTheCodeWithTheTillsCredential() {
    LoyaltyTill till;
    till.backend.on("POST", "/tills/me/loyalty/identify")
        .reply(200, envelopeOk({{"nickname", "Priya"},
                                {"tier", "silver"},
                                {"groups", {"vip", 7}},
                                {"balance", 620},
                                {"memberRef", "NP-2"}}));
    const PrkMember found = awaitTask(till.loyalty.identify("PRK1.u1.abc.def"));
    QCOMPARE(found, member("Priya", PrkTier::silver, {"vip"}, 620, QString("NP-2")));
    QCOMPARE(till.backend.requests().size(), 1);
    const FakeRequest sent = till.backend.requests().front();
    QCOMPARE(QString::fromStdString(sent.json().dump()), QString(R"({"code":"PRK1.u1.abc.def"})"));
    QCOMPARE(sent.header("authorization"), QByteArray(kAuthorization));
  }

  void identifyMapsTheSchemesAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    QTest::newRow("bare answer") << 200 << QByteArray(R"({"success":true,"data":{}})") << "";
    QTest::newRow("refused code") << 400 << QByteArray(R"({"error":{"code":"validation_failed","message":"Bad code"}})")
                                  << "refused";
    QTest::newRow("scheme down") << 500 << QByteArray(R"({"error":{"code":"internal_error","message":"Scheme down"}})")
                                 << "api internal_error 500";
    QTest::newRow("till not allowed") << 401 << QByteArray(R"({"error":{"code":"unauthorized","message":"No"}})")
                                      << "api unauthorized 401";
    QTest::newRow("balance as text") << 200 << QByteArray(R"({"success":true,"data":{"balance":"12"}})") << "json";
    QTest::newRow("no member") << 200 << QByteArray(R"({"success":true,"data":null})") << "json";
  }
  void identifyMapsTheSchemesAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    LoyaltyTill till;
    till.backend.on("POST", "/tills/me/loyalty/identify")
        .replyRaw(status, body, {{"Content-Type", "application/json"}});
    QString outcome;
    try {
      const PrkMember found = awaitTask(till.loyalty.identify("PRK1.u1.a.b"));
      QCOMPARE(found, member("Customer", PrkTier::member, {}, 0, std::nullopt));
    } catch (const PrkCodeRefused&) {
      outcome = "refused";
    } catch (const ApiException& error) {
      outcome = QString("api %1 %2").arg(error.code()).arg(error.status().value_or(0));
    } catch (const JsonTypeError&) {
      outcome = "json";
    }
    QCOMPARE(outcome, failure);
  }

  void searchAsksTheSchemeWithTheTypedText() {
    LoyaltyTill till;
    till.backend.on("GET", "/tills/me/loyalty/members")
        .reply(
            200,
            envelopeOk(
                {{"members",
                  Json::array({Json{{"nickname", "Priya"}, {"tier", "gold"}, {"balance", 1840}},
                               Json{{"nickname", nullptr}, {"groups", "[\"colleague\"]"}, {"memberRef", "NP-9"}}})}}));
    const QString typed = "+44 7700 & 50% #1";
    const QList<PrkMember> found = awaitTask(till.loyalty.search(typed));
    QCOMPARE(found, (QList<PrkMember>{member("Priya", PrkTier::gold, {}, 1840, std::nullopt),
                                      member("Customer", PrkTier::member, {"colleague"}, 0, QString("NP-9"))}));
    const FakeRequest sent = till.backend.requests().front();
    QCOMPARE(sent.query.queryItemValue("q", QUrl::FullyDecoded), typed);
    QCOMPARE(sent.query.queryItems().size(), 1);
    QCOMPARE(sent.header("authorization"), QByteArray(kAuthorization));
  }

  void searchFailsOnAnAnswerWithoutMembers() {
    LoyaltyTill till;
    till.backend.on("GET", "/tills/me/loyalty/members").reply(200, envelopeOk({{"people", Json::array()}}));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(till.loyalty.search("sam")));
  }

  void slowSchemeCallsEndAtTheirLimit_data() {
    QTest::addColumn<bool>("identify");
    QTest::addColumn<Millis>("limit");
    QTest::newRow("identify") << true << Millis(3s);
    QTest::newRow("search") << false << Millis(5s);
  }
  void slowSchemeCallsEndAtTheirLimit() {
    QFETCH(bool, identify);
    QFETCH(Millis, limit);
    FakeClock clock;
    LoyaltyTill till;
    till.backend.on("POST", "/tills/me/loyalty/identify").hang();
    till.backend.on("GET", "/tills/me/loyalty/members").hang();
    QStringList networkErrors;
    till.api.onNetworkError = [&networkErrors](const QString& kind, const QString&) { networkErrors << kind; };

    QCoro::Task<> call = identify ? identifyOnce(till.loyalty) : searchOnce(till.loyalty);
    QTRY_COMPARE(till.backend.requests().size(), 1);
    clock.advance(limit - 1ms);
    QVERIFY(!call.isReady());
    clock.advance(1ms);
    QVERIFY_THROWS_EXCEPTION(StepTimedOut, awaitTask(call));

    // The abandoned request is ended by the client's own limits, not left open.
    QVERIFY(networkErrors.isEmpty());
    clock.advance(ApiClient::kReceiveTimeout);
    QTRY_COMPARE(networkErrors.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncPrkRepository)
#include "tst_powersync_prk_repository.moc"

// What every loyalty store answers alike, run against the till's (its
// database and the scheme's service on a loopback backend) and the demo
// shop's: the shop takes part, the till's copy of a member reads the same,
// a member the till holds no copy of is none, and a code the scheme refuses
// is refused the way the sale screen words. The demo scheme's members are
// fixed, so the till's database is given the same members.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "core/db/till_db_fixture.h"
#include "features/customers/data/mock_prk_repository.h"
#include "features/customers/data/powersync_prk_repository.h"
#include "features/customers/domain/customer_exception.h"
#include "keelson/api/api_client.h"
#include "support/fake_backend.h"
#include "support/store_contract.h"
#include "support/till_fixture.h"

namespace {

PrkMember memberOf(const char* nickname, PrkTier tier, const QList<QString>& groups, std::int64_t balance,
                   const char* memberRef) {
  PrkMember member;
  member.nickname = QString::fromLatin1(nickname);
  member.tier = tier;
  member.groups = groups;
  member.balance = balance;
  member.memberRef = QString::fromLatin1(memberRef);
  return member;
}

// The demo scheme's members by user id.
QList<QPair<QString, PrkMember>> schemeMembers() {
  return {{"gold", memberOf("Priya", PrkTier::gold, {}, 1840, "NP-100201")},
          {"silver", memberOf("Tom", PrkTier::silver, {}, 620, "NP-100202")},
          {"vip", memberOf("Maureen", PrkTier::member, {"vip"}, 310, "NP-100203")},
          {"colleague", memberOf("Dev", PrkTier::member, {"colleague"}, 75, "NP-100204")}};
}

class Subject {
 public:
  explicit Subject(const QString& kind) {
    if (!isDatabase(kind)) {
      loyalty = std::make_unique<MockPrkRepository>();
      return;
    }
    _till = std::make_unique<TillDbFixture>();
    _backend = std::make_unique<FakeBackend>();
    _api = std::make_unique<ApiClient>(_backend->baseUrl());
    loyalty = std::make_unique<PowerSyncPrkRepository>(
        _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, *_api,
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Till t1:secret"); });
    _till->keep("sites", "s1", {{"name", "Corner Shop"}, {"prk_connected", 1}});
    for (const auto& [userId, member] : schemeMembers()) {
      QJsonObject row{{"organisation_id", "o1"},
                      {"prk_user_id", userId},
                      {"nickname", member.nickname},
                      {"tier", member.tier == PrkTier::member ? QJsonValue() : QJsonValue(toText(member.tier))},
                      {"balance", qint64(member.balance)},
                      {"member_ref", *member.memberRef}};
      if (!member.groups.isEmpty()) {
        row.insert("groups", QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(member.groups)).toJson()));
      }
      _till->keep("prk_members", "m-" + userId, row);
    }
  }

  // The scheme refuses the code of a member who has left it.
  [[nodiscard]] QString leaverCode() const {
    if (_backend) {
      _backend->on("POST", "/tills/me/loyalty/identify").reply(400, envelopeError("validation_failed", "Bad code"));
    }
    return QStringLiteral("PRK1.old.a.b");
  }

  std::unique_ptr<PrkRepository> loyalty;

 private:
  std::unique_ptr<TillDbFixture> _till;
  std::unique_ptr<FakeBackend> _backend;
  std::unique_ptr<ApiClient> _api;
};

}  // namespace

class TestPrkRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void theTillsCopyOfAMemberReadsAlike_data() { addStoreKinds(); }
  void theTillsCopyOfAMemberReadsAlike() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    QVERIFY(awaitTask(subject.loyalty->connected()));
    for (const auto& [userId, member] : schemeMembers()) {
      QCOMPARE(awaitTask(subject.loyalty->held(userId)), std::optional<PrkMember>(member));
    }
    QCOMPARE(awaitTask(subject.loyalty->held(QStringLiteral("stranger"))), std::nullopt);
  }

  void aCodeTheSchemeRefusesIsRefused_data() { addStoreKinds(); }
  void aCodeTheSchemeRefusesIsRefused() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    QCOMPARE(refusalOf<PrkCodeRefused>(subject.loyalty->identify(subject.leaverCode())),
             QStringLiteral("loyalty code refused"));
  }
};

QTEST_GUILESS_MAIN(TestPrkRepositoryContract)
#include "tst_prk_repository_contract.moc"

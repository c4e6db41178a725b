// The demo loyalty store: connected, four demo members by user id, a refused
// code and a newcomer for any other code, and a search that offers the gold
// member; it is the session's loyalty store until start-up replaces it.
#include <QTest>

#include "features/customers/data/mock_prk_repository.h"
#include "features/customers/domain/customer_exception.h"
#include "support/task_wait.h"

class TestMockPrkRepository : public QObject {
  Q_OBJECT
 private slots:
  void sessionStartsWithTheDemoStore() {
    ProviderContainer container;
    QVERIFY(dynamic_cast<MockPrkRepository*>(container.read(prkRepositoryProvider).get()));
  }

  void demoMembersAreHeldByUserId_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<PrkTier>("tier");
    QTest::addColumn<QList<QString>>("groups");
    QTest::newRow("gold") << "gold" << PrkTier::gold << QList<QString>{};
    QTest::newRow("silver") << "silver" << PrkTier::silver << QList<QString>{};
    QTest::newRow("vip") << "vip" << PrkTier::member << QList<QString>{"vip"};
    QTest::newRow("colleague") << "colleague" << PrkTier::member << QList<QString>{"colleague"};
  }
  void demoMembersAreHeldByUserId() {
    QFETCH(QString, userId);
    QFETCH(PrkTier, tier);
    QFETCH(QList<QString>, groups);
    MockPrkRepository loyalty;
    const auto held = awaitTask(loyalty.held(userId));
    QVERIFY(held);
    QCOMPARE(held->tier, tier);
    QCOMPARE(held->groups, groups);
    QVERIFY(held->memberRef && !held->nickname.isEmpty());
    QVERIFY(!held->pricesOn && !held->code && !held->scannedAt);
    QCOMPARE(awaitTask(loyalty.identify("PRK1." + userId + ".x.y")), *held);
  }

  void codesAreIdentifiedOrRefused() {
    MockPrkRepository loyalty;
    QVERIFY(awaitTask(loyalty.connected()));
    QCOMPARE(awaitTask(loyalty.held("someone")), std::nullopt);
    QVERIFY_THROWS_EXCEPTION(PrkCodeRefused, awaitTask(loyalty.identify("PRK1.old.x.y")));
    for (const QString code : {"PRK1.someone.x.y", "not a member code"}) {
      const PrkMember newcomer = awaitTask(loyalty.identify(code));
      QCOMPARE(newcomer.nickname, QString("New customer"));
      QCOMPARE(newcomer.tier, PrkTier::member);
      QCOMPARE(newcomer.balance, 0);
      QVERIFY(newcomer.groups.isEmpty() && newcomer.memberRef);
    }
  }

  void searchOffersTheGoldMemberByNickname() {
    MockPrkRepository loyalty;
    const PrkMember gold = *awaitTask(loyalty.held("gold"));
    QCOMPARE(awaitTask(loyalty.search(gold.nickname.left(3).toUpper())), QList<PrkMember>{gold});
    QCOMPARE(awaitTask(loyalty.search("zz")), QList<PrkMember>{});
  }
};

QTEST_GUILESS_MAIN(TestMockPrkRepository)
#include "tst_mock_prk_repository.moc"

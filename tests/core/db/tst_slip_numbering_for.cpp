// The till's numbering from its shop's code: a live till numbers only when
// its own shop has a code, the training till always numbers, and the shop
// code is read the same inside a write transaction as on the database.
#include <QJsonObject>
#include <QTest>

#include "core/db/till_audit.h"
#include "core/db/till_db_fixture.h"

using Numbering = std::optional<SlipNumbering>;

namespace {

TillIdentity till(bool training) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 3;
  identity.site.id = QStringLiteral("site-1");
  identity.training = training;
  return identity;
}

// A site row as it arrives from the cloud; a null value stands for a missing code.
QJsonObject site(const QJsonValue& shopCode) {
  return QJsonObject{{QStringLiteral("name"), QStringLiteral("Corner Shop")}, {QStringLiteral("shop_code"), shopCode}};
}

}  // namespace

class TestSlipNumberingFor : public QObject {
  Q_OBJECT
 private slots:
  void numberingFollowsTheShopCode_data() {
    QTest::addColumn<bool>("hasSite");
    QTest::addColumn<QJsonValue>("shopCode");
    QTest::addColumn<bool>("training");
    QTest::addColumn<Numbering>("numbering");
    const SlipNumbering live{QStringLiteral("A1234"), QStringLiteral("till-1"), 3};
    const SlipNumbering practice = TrainingNumbering(QStringLiteral("A1234"), QStringLiteral("till-1"), 3);
    const SlipNumbering practiceWithout = TrainingNumbering(QStringLiteral("P0000"), QStringLiteral("till-1"), 3);
    QTest::newRow("live") << true << QJsonValue("A1234") << false << Numbering(live);
    QTest::newRow("live, code with spaces") << true << QJsonValue(" A1234\t") << false << Numbering(live);
    QTest::newRow("live, empty code") << true << QJsonValue("") << false << Numbering();
    QTest::newRow("live, blank code") << true << QJsonValue("   ") << false << Numbering();
    QTest::newRow("live, no code") << true << QJsonValue() << false << Numbering();
    QTest::newRow("live, no site row") << false << QJsonValue() << false << Numbering();
    QTest::newRow("training") << true << QJsonValue("A1234") << true << Numbering(practice);
    QTest::newRow("training, blank code") << true << QJsonValue("  ") << true << Numbering(practiceWithout);
    QTest::newRow("training, no site row") << false << QJsonValue() << true << Numbering(practiceWithout);
  }
  void numberingFollowsTheShopCode() {
    QFETCH(bool, hasSite);
    QFETCH(QJsonValue, shopCode);
    QFETCH(bool, training);
    QFETCH(Numbering, numbering);
    TillDbFixture f;
    // Another shop of the organisation has a code; only the till's own counts.
    f.keep(QStringLiteral("sites"), QStringLiteral("site-2"), site(QStringLiteral("B5678")));
    if (hasSite) f.keep(QStringLiteral("sites"), QStringLiteral("site-1"), site(shopCode));
    const TillIdentity identity = till(training);

    QCOMPARE(awaitTask(slipNumberingFor(*f.db, identity)), numbering);

    auto insideWrite = [&identity](WriteContext& tx) -> QCoro::Task<Numbering> {
      co_return co_await slipNumberingFor(tx, identity);
    };
    QCOMPARE(awaitTask(f.db->writeTransaction(insideWrite)), numbering);
  }

  void trainingAndLiveNumbersOfOneShopDiffer() {
    TillDbFixture f;
    f.keep(QStringLiteral("sites"), QStringLiteral("site-1"), site(QStringLiteral("A1234")));
    const Numbering live = awaitTask(slipNumberingFor(*f.db, till(false)));
    const Numbering practice = awaitTask(slipNumberingFor(*f.db, till(true)));
    QVERIFY(live && practice);
    QVERIFY(live->receipt(1).startsWith(u"A1234T3R"));
    QVERIFY(practice->receipt(1).startsWith(u"A1234P3R"));
    QVERIFY(live->receipt(1).right(6) != practice->receipt(1).right(6));
  }
};

QTEST_GUILESS_MAIN(TestSlipNumberingFor)
#include "tst_slip_numbering_for.moc"

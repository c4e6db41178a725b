// The Data tab's access code: six digits per shop day that the date alone
// does not give away, and a gate that logs each try and shuts for a minute
// after five wrong codes (on the fake clock).
#include <QTest>

#include "core/hardware/device_log.h"
#include "features/hardware/domain/data_code.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

const QDate kDay(2025, 3, 9);
const QByteArray kKey("this till's own secret");

QString wrongCode(const QString& right) {
  return right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

}  // namespace

class TestDataCode : public QObject {
  Q_OBJECT

 private slots:
  void theCodeFollowsTheDayAndTheKey() {
    const QString code = dataCodeFor(kDay, kKey);
    QCOMPARE(code.size(), 6);
    QVERIFY(code.toUInt() < 1000000);
    QCOMPARE(dataCodeFor(kDay, kKey), code);
    // Over a run of days the codes differ, and another till's key gives others.
    int sameAsNextDay = 0;
    int sameOnOtherTill = 0;
    for (int d = 0; d < 30; ++d) {
      const QDate day = kDay.addDays(d);
      if (dataCodeFor(day, kKey) == dataCodeFor(day.addDays(1), kKey)) ++sameAsNextDay;
      if (dataCodeFor(day, kKey) == dataCodeFor(day, "another till")) ++sameOnOtherTill;
    }
    QVERIFY(sameAsNextDay <= 1);
    QVERIFY(sameOnOtherTill <= 1);
  }

  void eachTryIsLoggedWithWhoTriedIt() {
    FakeClock clock;
    auto log = std::make_shared<DeviceLog>();
    DataCodeGate gate(kKey, log, [] { return std::optional<QString>(QStringLiteral("Priya")); });
    const QString right = dataCodeFor(kDay, kKey);
    QVERIFY(gate.check(wrongCode(right), kDay) == DataCodeGate::Answer::wrong);
    QVERIFY(gate.check(right, kDay) == DataCodeGate::Answer::right);
    QCOMPARE(log->entries().size(), std::size_t(2));
    QCOMPARE(log->entries()[0].op, QStringLiteral("data code refused"));
    QVERIFY(!log->entries()[0].ok);
    QCOMPARE(log->entries()[1].op, QStringLiteral("data tab opened"));
    QVERIFY(log->entries()[1].ok);
    QCOMPARE(log->entries()[1].device, std::optional<QString>(QStringLiteral("Data")));
    QCOMPARE(log->entries()[1].detail, std::optional<QString>(QStringLiteral("by Priya")));
  }

  void fiveWrongCodesShutTheGateForAMinute() {
    FakeClock clock;
    auto log = std::make_shared<DeviceLog>();
    DataCodeGate gate(kKey, log);
    const QString right = dataCodeFor(kDay, kKey);
    for (int i = 0; i < 4; ++i) QVERIFY(gate.check(wrongCode(right), kDay) == DataCodeGate::Answer::wrong);
    QVERIFY(!gate.locked());
    QVERIFY(gate.check(wrongCode(right), kDay) == DataCodeGate::Answer::wrong);
    QVERIFY(gate.locked());
    // Even the right code is refused, and not logged, while shut.
    QVERIFY(gate.check(right, kDay) == DataCodeGate::Answer::locked);
    QCOMPARE(log->entries().size(), std::size_t(5));
    clock.advance(59s);
    QVERIFY(gate.check(right, kDay) == DataCodeGate::Answer::locked);
    clock.advance(1s);
    QVERIFY(gate.check(right, kDay) == DataCodeGate::Answer::right);
  }

  void aTillWithoutItsSecretNeverOpens() {
    FakeClock clock;
    DataCodeGate gate(QByteArray(), nullptr);
    QVERIFY(gate.check(dataCodeFor(kDay, QByteArray()), kDay) == DataCodeGate::Answer::wrong);
  }
};

QTEST_MAIN(TestDataCode)
#include "tst_data_code.moc"

// The safe drop of a counted drawer: what stays starts at the smaller of the
// count and the float, typing replaces it, more staying than was counted is
// refused, and the result drops the rest into the can keyed.
#include <QTest>

#include "features/shift/presentation/safe_drop_controller.h"
#include "keelson/format/money.h"

namespace {
// Feeds a SafeDropController one key at a time, as its pad would, and checks the texts it shows
// and the result it gives. One pad serves two fields in turn: the can first, then the amount
// staying, with main() or padToStays() moving on. The drop is the count less what stays and is not
// shown below zero. A result is read only after main() has closed the screen.
void keyIn(SafeDropController& screen, const QString& keys) {
  for (const QChar key : keys) screen.key(QString(key));
}
}  // namespace

class TestSafeDropController : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  // Amounts are in pence. A count of 35000 with a float of 10000 starts at £100.00 staying and
  // £250.00 to drop; typing 15000 leaves 35000 - 15000 = 20000 to drop.
  void theRestOfTheCountIsDropped_data() {
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<qint64>("shouldStay");
    QTest::addColumn<QString>("can");
    QTest::addColumn<QString>("staysKeys");  // empty: the amount it started with
    QTest::addColumn<QString>("startStays");
    QTest::addColumn<QString>("startDrop");
    QTest::addColumn<bool>("confirmable");
    QTest::addColumn<qint64>("dropped");
    QTest::addColumn<std::optional<QString>>("droppedCan");
    using S = std::optional<QString>;
    QTest::newRow("typing replaces the float staying") << qint64(35'000) << qint64(10'000) << "77"
                                                       << "15000"
                                                       << "£100.00"
                                                       << "£250.00" << true << qint64(20'000) << S("77");
    QTest::newRow("the float left as it was") << qint64(35'000) << qint64(10'000) << "77"
                                              << ""
                                              << "£100.00"
                                              << "£250.00" << true << qint64(25'000) << S("77");
    // The smaller amount is the count, so all 6000 stays and the drop is 0. Confirming is then
    // allowed without a can.
    QTest::newRow("counted below the float: nothing to drop, no can needed") << qint64(6'000) << qint64(10'000) << ""
                                                                             << ""
                                                                             << "£60.00"
                                                                             << "£0.00" << true << qint64(0) << S();
    QTest::newRow("all of it staying needs no can") << qint64(35'000) << qint64(10'000) << ""
                                                    << "35000"
                                                    << "£100.00"
                                                    << "£250.00" << true << qint64(0) << S();
    // A refused row never reaches the result check, so its last two values are only fillers.
    QTest::newRow("a drop needs a can") << qint64(35'000) << qint64(10'000) << ""
                                        << ""
                                        << "£100.00"
                                        << "£250.00" << false << qint64(0) << S();
    // A can is keyed here, so the refusal comes from 40000 being over 35000 and from nothing else.
    QTest::newRow("more staying than counted") << qint64(35'000) << qint64(10'000) << "77"
                                               << "40000"
                                               << "£100.00"
                                               << "£250.00" << false << qint64(0) << S();
  }
  void theRestOfTheCountIsDropped() {
    QFETCH(qint64, counted);
    QFETCH(qint64, shouldStay);
    QFETCH(QString, can);
    QFETCH(QString, staysKeys);
    QFETCH(QString, startStays);
    QFETCH(QString, startDrop);
    QFETCH(bool, confirmable);
    QFETCH(qint64, dropped);
    QFETCH(std::optional<QString>, droppedCan);
    SafeDropController screen(counted, shouldStay);
    QCOMPARE(screen.staysText(), startStays);
    QCOMPARE(screen.dropText(), startDrop);
    QVERIFY(screen.padOnCan());
    QCOMPARE(screen.mainLabel(), "Next");
    QVERIFY(!screen.mainEnabled());
    keyIn(screen, can);
    QCOMPARE(screen.mainEnabled(), !can.isEmpty());
    // Moves on directly, because the Next button is disabled in the rows that key no can.
    screen.padToStays();
    QCOMPARE(screen.mainKey(), "safe-drop-ok");
    // The first digit replaces the amount the field started with instead of being added to it.
    // With no keys the starting amount stands.
    keyIn(screen, staysKeys);
    QCOMPARE(screen.mainEnabled(), confirmable);
    // Pressed even when disabled, to show that main() itself refuses and leaves the screen open.
    screen.main();
    QCOMPARE(screen.isClosed(), confirmable);
    if (!confirmable) return;
    QCOMPARE(screen.result(), std::optional<SafeDropResult>(SafeDropResult{dropped, droppedCan}));
  }

  void moreStayingThanCountedIsMarked() {
    SafeDropController screen(35'000, 10'000);
    // Anything but digits is left out of a can set as text.
    screen.setCan("12x3");
    QCOMPARE(screen.can(), "123");
    screen.main();  // Next
    QVERIFY(!screen.padOnCan());
    keyIn(screen, "40000");
    QCOMPARE(screen.staysText(), "£400.00");
    QVERIFY(screen.staysTooMuch());
    QCOMPARE(screen.failureNote(), "That is more than you counted.");
    // 35000 - 40000 would be below zero, so the drop shows as nothing instead of a negative
    // amount.
    QCOMPARE(screen.dropText(), "£0.00");
    // Deleting takes off the last digit: 40000 becomes 4000, or £40.00, and the drop is 35000 -
    // 4000 = 31000. The warning clears as soon as the amount fits.
    screen.key("del");
    QCOMPARE(screen.staysText(), "£40.00");
    QVERIFY(!screen.staysTooMuch());
    QCOMPARE(screen.failureNote(), "");
    QCOMPARE(screen.dropText(), "£310.00");
  }

  void theCanTakesSixtyDigitsFromThePad() {
    SafeDropController screen(1'000, 0);
    // The pad starts on the can, so no step is needed first. The 61st digit is ignored and the
    // sixty before it are kept.
    keyIn(screen, QString(61, u'9'));
    QCOMPARE(screen.can(), QString(60, u'9'));
    screen.key("del");
    QCOMPARE(screen.can().size(), 59);
    screen.key("clear");
    QCOMPARE(screen.can(), "");
  }
};

QTEST_MAIN(TestSafeDropController)
#include "tst_safe_drop_controller.moc"

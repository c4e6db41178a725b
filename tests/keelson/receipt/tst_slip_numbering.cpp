// Receipt, refund, slip and report numbers: slip codes never change for a
// till, never repeat within a kind, differ between kinds and between the real
// and the training till; every number the till prints is found again when it
// is scanned back, with its till and kind.
#include <QSet>
#include <QTest>

#include <chrono>
#include <limits>

#include "features/sale/domain/receipt_number_scan.h"
#include "keelson/receipt/slip_numbering.h"

using namespace std::chrono;
using Number = std::optional<qint64>;
using Text = std::optional<QString>;

namespace {

// The alphabet holds 32 characters: the digits and the capitals without I, L, O and U. Lower-case
// letters fail, so a code must come out in capitals. The length is checked last, so an empty
// string gets through the loop but is still refused for not being six long.
bool isCrockford(const QString& code) {
  static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
  for (const QChar c : code) {
    if (!alphabet.contains(c)) return false;
  }
  return code.size() == 6;
}

// The shop's wall clock showing `day` at `hour`, at an instant an hour
// earlier in UTC (as in British summer time), so a date read from the
// instant instead of the wall clock shows up near midnight.
ShopDateTime shopAt(year_month_day day, int hour) {
  // The wall clock's count since the epoch is reused as if it were UTC, then put back an hour. For
  // 8 March at hour 0 the wall reads 00:00 on the 8th while the instant is 23:00 on the 7th.
  const WallTime wall = local_days{day} + hours{hour};
  return ShopDateTime{Instant{wall.time_since_epoch() - hours{1}}, wall};
}

}  // namespace

// Qt Test runs each slot on its own; a slot with a matching _data slot runs once per row, and
// QFETCH picks the row's values by column name. Most expected numbers are written out as text
// rather than worked out, so a wrong scheme cannot confirm itself. The printed-number rows are the
// exception: they are made by the numbering code and then read back by the scan code.
class TestSlipNumbering : public QObject {
  Q_OBJECT
 private slots:
  // Pinned codes: any change to the scrambler, its fixed texts or the way the
  // key is read would change every code already printed.
  void codesNeverChange_data() {
    // Row values must have exactly the column's type, because Qt Test does not convert them. That
    // is why the kinds are wrapped in QChar and the serials carry LL; a plain string literal is
    // accepted for a QString column.
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("code");
    QTest::newRow("receipt 1") << QChar(u'R') << 1LL << "till-1"
                               << "6S9NSX";
    QTest::newRow("refund 1") << QChar(u'F') << 1LL << "till-1"
                              << "5F1QT8";
    QTest::newRow("wastage slip 7") << QChar(u'W') << 7LL << "till-1"
                                    << "Z6GRGS";
    QTest::newRow("key read case-blind") << QChar(u'R') << 42LL << "TILL-1"
                                         << "Y56NHX";
    QTest::newRow("serial 0") << QChar(u'R') << 0LL << "0193f2a4-7c1e-7b3a-9d2e-5f6a7b8c9d0e"
                              << "70CFRS";
    // Six characters from an alphabet of 32 give 32^6 = 2^30 = 1,073,741,824 codes, just enough
    // for one code per serial from 0 up to this limit.
    QTest::newRow("highest serial") << QChar(u'R') << kMaxSlipSerial << "till-1"
                                    << "41AZNQ";
  }
  void codesNeverChange() {
    QFETCH(QChar, kind);
    QFETCH(qint64, serial);
    QFETCH(QString, key);
    QFETCH(QString, code);
    QCOMPARE(slipCode(kind, serial, key), code);
    // The same call again must give the same code, so a reprint cannot depend on anything
    // remembered from an earlier call.
    QCOMPARE(slipCode(kind, serial, key), code);
  }

  void codesAreUniqueWithinAKindAndDifferBetweenKinds() {
    constexpr qint64 count = 20000;
    const QString key = QStringLiteral("till-1");
    QSet<QString> receipts;
    QSet<QString> refunds;
    int sameForBoth = 0;
    // The top of the range too, where the high half of the serial is all ones.
    for (qint64 base : {qint64{0}, kMaxSlipSerial - count + 1}) {
      for (qint64 serial = base; serial < base + count; ++serial) {
        const QString receipt = slipCode(u'R', serial, key);
        const QString refund = slipCode(u'F', serial, key);
        QVERIFY2(isCrockford(receipt), qPrintable(receipt));
        receipts.insert(receipt);
        refunds.insert(refund);
        // Receipt and refund are compared at the same serial only. Both kinds draw on the same
        // six-character codes, so different serials of different kinds may share one; the kind
        // letter in the full number keeps those apart.
        if (receipt == refund) ++sameForBoth;
      }
    }
    // A set drops repeats, so a size below 40000 means that two serials of one kind gave the same
    // code.
    QCOMPARE(receipts.size(), 2 * count);
    QCOMPARE(refunds.size(), 2 * count);
    QCOMPARE(sameForBoth, 0);
  }

  void neighbouringSerialsDoNotGiveNeighbouringCodes() {
    QString previous = slipCode(u'R', 0, QStringLiteral("till-1"));
    for (qint64 serial = 1; serial <= 1000; ++serial) {
      const QString code = slipCode(u'R', serial, QStringLiteral("till-1"));
      // In a plain counter two neighbours usually differ only in the last character. Comparing the
      // first five shows that a step of one in the serial reaches further up the code.
      QVERIFY2(code.left(5) != previous.left(5), qPrintable(previous + u' ' + code));
      previous = code;
    }
  }

  void trainingCodesNeverEqualTheRealTills() {
    const SlipNumbering real{QStringLiteral("A1234"), QStringLiteral("till-1"), 2};
    const SlipNumbering training = TrainingNumbering(QStringLiteral("A1234"), QStringLiteral("till-1"), 2);
    QVERIFY(training.training);
    QVERIFY(training != real);
    for (qint64 sequence = 1; sequence <= 2000; ++sequence) {
      // Only the last six characters are compared. The whole numbers differ anyway through the T
      // or P before the till number, which would hide equal codes.
      QVERIFY(real.receipt(sequence).right(6) != training.receipt(sequence).right(6));
    }
    // Another till of the shop gets other codes for the same sequence number.
    const SlipNumbering other{QStringLiteral("A1234"), QStringLiteral("till-2"), 2};
    QVERIFY(other.receipt(1).right(6) != real.receipt(1).right(6));
  }

  void serialsOutsideTheRangeAreRefused_data() {
    QTest::addColumn<qint64>("serial");
    QTest::newRow("negative") << -1LL;
    // One past the limit. Cut down to 30 bits it would become serial 0 and look valid, so the
    // range has to be checked on the full value.
    QTest::newRow("2^30") << kMaxSlipSerial + 1;
    // The lowest 30 bits of this value are all ones, so cutting it down would give the highest
    // valid serial instead of an error.
    QTest::newRow("far above") << std::numeric_limits<qint64>::max();
  }
  void serialsOutsideTheRangeAreRefused() {
    QFETCH(qint64, serial);
    try {
      (void)slipCode(u'R', serial, QStringLiteral("till-1"));
      // QFAIL leaves the test function at once, so the checks below run only after the expected
      // exception was caught.
      QFAIL("no range error");
    } catch (const std::out_of_range& e) {
      // The try block is written out because QVERIFY_THROWS_EXCEPTION checks only the type of the
      // exception, and here the message must also name the serial.
      QVERIFY2(QString::fromUtf8(e.what()).contains(u"serial"), e.what());
    }
    const SlipNumbering numbering{QStringLiteral("A1234"), QStringLiteral("till-1"), 2};
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)numbering.receipt(serial));
  }

  void kindsThatCannotBeReadBackAreRefused() {
    // A lower-case kind is refused rather than turned into a capital. A dash cannot be a kind
    // either, since scanning skips dashes that staff type into a number.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)slipCode(u'r', 1, QStringLiteral("till-1")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)slipCode(u'-', 1, QStringLiteral("till-1")));
  }

  void numbersNameShopTillAndKind_data() {
    QTest::addColumn<SlipNumbering>("numbering");
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<QString>("number");
    const SlipNumbering live{QStringLiteral("A1234"), QStringLiteral("till-1"), 2};
    const SlipNumbering training = TrainingNumbering(QStringLiteral("P0000"), QStringLiteral("till-1"), 2);
    // The number reads as shop A1234, till T2, kind R and code 6S9NSX, the same code that is
    // pinned above for receipt 1 of key till-1. Training rows have P2 in place of T2 and a
    // different code.
    QTest::newRow("receipt") << live << QChar(u'R') << 1LL << "A1234T2R6S9NSX";
    QTest::newRow("refund") << live << QChar(u'F') << 1LL << "A1234T2F5F1QT8";
    QTest::newRow("wastage slip") << live << QChar(u'W') << 7LL << "A1234T2WZ6GRGS";
    QTest::newRow("training receipt") << training << QChar(u'R') << 1LL << "P0000P2R7E33EH";
    QTest::newRow("training refund") << training << QChar(u'F') << 1LL << "P0000P2F3KS55D";
  }
  void numbersNameShopTillAndKind() {
    QFETCH(SlipNumbering, numbering);
    QFETCH(QChar, kind);
    QFETCH(qint64, sequence);
    QFETCH(QString, number);
    QCOMPARE(numbering.slip(kind, sequence), number);
    // The shortcuts for receipts and refunds must give the same number as slip() with their kind;
    // the wastage row has only the slip() check.
    if (kind == SlipKind::receipt) QCOMPARE(numbering.receipt(sequence), number);
    if (kind == SlipKind::refund) QCOMPARE(numbering.refund(sequence), number);
  }

  void olderShapesPadTheSequence() {
    QCOMPARE(receiptNumber(3, 42), QStringLiteral("3-00042"));
    // Five digits is a minimum width: 42 is filled up to 00042, while 200000 keeps all six digits.
    QCOMPARE(receiptNumber(3, 200000), QStringLiteral("3-200000"));
    QCOMPARE(returnNumber(3, 7), QStringLiteral("3-R00007"));
    QCOMPARE(receiptNumber(1, 1), QStringLiteral("1-00001"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)receiptNumber(3, -1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)returnNumber(3, -1));
  }

  // Whatever the till prints is found again from a scan, lower-cased and
  // spaced as staff might type it, with its till and its kind.
  void printedNumbersAreFoundAgain_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("till");
    QTest::addColumn<bool>("receiptOrRefund");
    QTest::addColumn<bool>("refund");
    const SlipNumbering live{QStringLiteral("A1234"), QStringLiteral("till-1"), 2};
    // A six-character shop code and a three-digit till number move every later part along, so the
    // reader cannot rely on fixed positions.
    const SlipNumbering wide{QStringLiteral("B12345"), QStringLiteral("till-9"), 117};
    const SlipNumbering training = TrainingNumbering(QStringLiteral("P0000"), QStringLiteral("till-1"), 17);
    for (qint64 sequence : {qint64{1}, qint64{99999}, kMaxSlipSerial}) {
      // The bytes are kept in a named variable because the row names below use a pointer into
      // them.
      const QByteArray n = QByteArray::number(sequence);
      QTest::addRow("receipt %s", n.data()) << live.receipt(sequence) << 2 << true << false;
      QTest::addRow("refund %s", n.data()) << live.refund(sequence) << 2 << true << true;
      QTest::addRow("wide shop code, till 117, %s", n.data()) << wide.receipt(sequence) << 117 << true << false;
      QTest::addRow("training refund %s", n.data()) << training.refund(sequence) << 17 << true << true;
      // Slips that are neither receipt nor refund must not be taken for a receipt number, yet
      // their till must still be read.
      QTest::addRow("paid out slip %s", n.data()) << live.slip(SlipKind::paidOut, sequence) << 2 << false << false;
      QTest::addRow("wastage slip %s", n.data()) << live.slip(SlipKind::wastage, sequence) << 2 << false << false;
    }
    QTest::newRow("older receipt") << receiptNumber(3, 42) << 3 << true << false;
    QTest::newRow("older refund") << returnNumber(12, 123456) << 12 << true << true;
  }
  void printedNumbersAreFoundAgain() {
    QFETCH(QString, number);
    QFETCH(int, till);
    QFETCH(bool, receiptOrRefund);
    QFETCH(bool, refund);
    const Text found = receiptNumberIn(number);
    QCOMPARE(found.has_value(), receiptOrRefund);
    if (receiptOrRefund) {
      QCOMPARE(*found, number);
      // The older shapes use the dash as part of the number, so they are not tried with extra
      // dashes.
      if (!number.contains(u'-')) {
        // For A1234T2R6S9NSX this gives " a1234 t2r-6s9nsx ". With the longer shop code the same
        // positions fall inside the shop code and the till number, so separators must be ignored
        // wherever they stand.
        const QString typed = QStringLiteral(" ") + number.toLower().insert(5, u' ').insert(9, u'-') + u' ';
        QCOMPARE(receiptNumberIn(typed), Text(number));
      }
    }
    QCOMPARE(tillNumberOf(number), std::optional<int>(till));
    QCOMPARE(isRefundNumber(number), refund);
  }

  void reportNumbers_data() {
    QTest::addColumn<ShopDateTime>("time");
    QTest::addColumn<Text>("shopCode");
    QTest::addColumn<int>("till");
    QTest::addColumn<bool>("training");
    QTest::addColumn<Number>("x");
    QTest::addColumn<Number>("z");
    QTest::addColumn<QString>("number");
    const ShopDateTime thursday = shopAt(2026y / March / 5, 14);
    // The parts are the shop code, the date as 050326 for 5 March 2026, T2 for the till, and Z
    // with the number filled up to three digits.
    QTest::newRow("z with shop code") << thursday << Text("A1234") << 2 << false << Number() << Number(7)
                                      << "A1234050326T2Z007";
    QTest::newRow("x with shop code") << thursday << Text("A1234") << 2 << false << Number(12) << Number()
                                      << "A1234050326T2X012";
    QTest::newRow("z wins over x") << thursday << Text("A1234") << 2 << false << Number(12) << Number(7)
                                   << "A1234050326T2Z007";
    QTest::newRow("training") << thursday << Text("P0000") << 2 << true << Number() << Number(7) << "P0000050326P2Z007";
    QTest::newRow("z past 999") << thursday << Text("A1234") << 2 << false << Number() << Number(1234)
                                << "A1234050326T2Z1234";
    QTest::newRow("x without shop code") << thursday << Text() << 2 << false << Number(12) << Number()
                                         << "Thu05032026-T2-X012";
    // Without a shop code a Z number stands bare, with neither letter nor leading zeros, while an
    // X keeps both, as in X012.
    QTest::newRow("z without shop code") << thursday << Text() << 2 << false << Number() << Number(7)
                                         << "Thu05032026-T2-7";
    QTest::newRow("blank shop code") << thursday << Text("  ") << 2 << false << Number() << Number(7)
                                     << "Thu05032026-T2-7";
    QTest::newRow("training without shop code")
        << thursday << Text() << 4 << true << Number(1) << Number() << "Thu05032026-P4-X001";
    // With neither number known the report counts as an X with number 0, so the result still has
    // its full shape.
    QTest::newRow("x not known") << thursday << Text() << 2 << false << Number() << Number() << "Thu05032026-T2-X000";
    // The instant is still 23:00 UTC on Saturday the 7th, so a date taken from it would begin with
    // Sat07032026.
    QTest::newRow("shop date, not UTC date")
        << shopAt(2026y / March / 8, 0) << Text() << 1 << false << Number() << Number(3) << "Sun08032026-T1-3";
    // A year below 10 within its century must keep its zero: 31 January 2009 becomes 310109.
    QTest::newRow("year 2009") << shopAt(2009y / January / 31, 9) << Text("C0001") << 1 << false << Number()
                               << Number(1) << "C0001310109T1Z001";
  }
  void reportNumbers() {
    QFETCH(ShopDateTime, time);
    QFETCH(Text, shopCode);
    QFETCH(int, till);
    QFETCH(bool, training);
    QFETCH(Number, x);
    QFETCH(Number, z);
    QFETCH(QString, number);
    QCOMPARE(reportNumberFor(time, shopCode, till, training, x, z), number);
  }
};

// This main sets up a QCoreApplication without any GUI. The moc include after it is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSlipNumbering)
#include "tst_slip_numbering.moc"

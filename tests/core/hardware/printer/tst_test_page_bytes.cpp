// The printer's test page: rules and rows exactly as wide as the printer's
// line, long values cut so label and value never touch, the full-width digits,
// and the rows that depend on the status and the till.
#include <QTest>

#include "core/hardware/printer/escpos_builder.h"
#include "core/hardware/printer/test_page_bytes.h"
#include "core/net/app_version.h"

namespace {

// Builds whole test pages with testPageBytes and checks the printer bytes in two ways. The layout
// checks turn a page back into text with textLines and pick out a labelled row with rowOf. The
// last test compares command sequences in the raw bytes, which those helpers would strip or
// garble. The time is fixed so the printed date is known, and its one-digit hour, minute and
// second show the zero padding.
const QDateTime kNow(QDate(2026, 12, 18), QTime(9, 5, 7));

// The page's text lines, commands stripped by splitting on the line feeds
// and keeping only lines made of printable text.
QStringList textLines(const QByteArray& bytes) {
  QStringList lines;
  for (const QByteArray& piece : bytes.split('\n')) {
    // Walks back from the end of the piece to the last control byte, so commands in front of the
    // text fall away. The cast matters: where char is signed, a byte such as 0xB7 would be
    // negative and end the walk too early. A piece with no printable tail still adds an empty
    // line.
    qsizetype start = piece.size();
    while (start > 0 && quint8(piece.at(start - 1)) >= 0x20) --start;
    lines << QString::fromLatin1(piece.mid(start));
  }
  return lines;
}

// The last row with that label ("Status" follows "Status read-back").
QString rowOf(const QStringList& lines, const QString& label) {
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    if (line->startsWith(label + QLatin1Char(' '))) return *line;
  }
  // A missing row comes back as an empty string, so width and ending checks fail on it, and a test
  // can also ask for its absence.
  return {};
}

}  // namespace

class TestTestPageBytes : public QObject {
  Q_OBJECT

 private slots:
  void rulesRowsAndDigitsFillTheLine_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("digits");
    // The digits start again after each ten: 4 x 10 + 2 = 42 here and 4 x 10 + 8 = 48 below.
    QTest::newRow("42 columns") << QStringLiteral("generic-58")
                                << QStringLiteral("0123456789").repeated(4) + QStringLiteral("01");
    QTest::newRow("48 columns") << QStringLiteral("epson-tm-t88")
                                << QStringLiteral("0123456789").repeated(4) + QStringLiteral("01234567");
  }

  void rulesRowsAndDigitsFillTheLine() {
    QFETCH(QString, profile);
    QFETCH(QString, digits);
    const PrinterProfile printer = PrinterProfile::byId(profile);
    const int cols = printer.columns;
    const QStringList lines = textLines(
        testPageBytes(printer, kNow, QStringLiteral("Network: 10.0.0.9"), std::nullopt, QStringLiteral("Till 2")));
    QVERIFY(lines.contains(QString(cols, QLatin1Char('*'))));
    QVERIFY(lines.contains(QString(cols, QLatin1Char('-'))));
    QVERIFY(lines.contains(digits));
    // The two bars take one column each, so at 42 columns there are 40 equals signs between them.
    QVERIFY(lines.contains(QLatin1Char('|') + QString(cols - 2, QLatin1Char('=')) + QLatin1Char('|')));
    for (const QString& label : {QStringLiteral("Model"), QStringLiteral("Paper"), QStringLiteral("Status"),
                                 QStringLiteral("Connected by"), QStringLiteral("Till"), QStringLiteral("Version")}) {
      QCOMPARE(rowOf(lines, label).size(), cols);
    }
    // The leading space in the expected ending proves that the value does not touch the padding or
    // label before it.
    QVERIFY(rowOf(lines, QStringLiteral("Status")).endsWith(QStringLiteral(" Not read")));
    QVERIFY(rowOf(lines, QStringLiteral("Version")).endsWith(QLatin1Char(' ') + appVersionText()));
    QVERIFY(rowOf(lines, QStringLiteral("Cash drawer")).endsWith(QStringLiteral("Pin 2 \xB7 50 / 500 ms")));
    QVERIFY(lines.contains(QStringLiteral("2026-12-18 09:05:07")));
  }

  void longValueIsCutToLeaveOneSpace() {
    const QString longHost = QStringLiteral("Network: ") + QString(60, QLatin1Char('h'));
    const QStringList lines =
        textLines(testPageBytes(PrinterProfile::byId(QStringLiteral("generic-58")), kNow, longHost, std::nullopt, {}));
    const QString row = rowOf(lines, QStringLiteral("Connected by"));
    // "Connected by " takes 13 of the 42 columns, which leaves 29 for the value: "Network: " and
    // the first 20 of the 60 letters.
    QCOMPARE(row, QStringLiteral("Connected by ") + longHost.left(42 - 13));
  }

  void statusAndTillRows_data() {
    QTest::addColumn<std::optional<bool>>("drawerPin");
    QTest::addColumn<QString>("sensor");
    // An empty optional means the pin was not read, which must stay distinct from a pin read as
    // low.
    QTest::newRow("not read") << std::optional<bool>() << QStringLiteral("Not known");
    QTest::newRow("high") << std::optional<bool>(true) << QStringLiteral("Open");
    QTest::newRow("low") << std::optional<bool>(false) << QStringLiteral("Closed");
  }

  void statusAndTillRows() {
    QFETCH(std::optional<bool>, drawerPin);
    QFETCH(QString, sensor);
    DeviceStatus status;
    status.state = DeviceState::ready;
    status.message = QStringLiteral("Ready");
    status.drawerPin = drawerPin;
    const QStringList lines =
        textLines(testPageBytes(PrinterProfile::byId(QString()), kNow, QStringLiteral("x"), status, std::nullopt));
    QVERIFY(rowOf(lines, QStringLiteral("Status")).endsWith(QStringLiteral(" Ready")));
    QVERIFY(rowOf(lines, QStringLiteral("Drawer sensor")).endsWith(QLatin1Char(' ') + sensor));
    QVERIFY(rowOf(lines, QStringLiteral("Till")).isEmpty());
  }

  void pageEndsWithItsSymbolsAndTheCut() {
    const QByteArray bytes =
        testPageBytes(PrinterProfile::byId(QString()), kNow, QStringLiteral("x"), std::nullopt, {});
    QVERIFY(bytes.startsWith("\x1B\x40\x1B\x74\x10\x1B\x61\x01\x1D\x21\x11"));
    EscPosBuilder qr(PrinterProfile::byId(QString()));
    qr.qr(QString::fromLatin1(kTestPageLink));
    // The expected symbol comes from a separate builder with the same profile, so this proves the
    // symbol is on the page in one piece, not that its encoding is right.
    QVERIFY(bytes.contains(qr.bytes()));
    QVERIFY(QString::fromLatin1(kTestPageLink).endsWith(QStringLiteral("/r/test")));
    QVERIFY(bytes.contains(QByteArray("\x1D\x6B\x45\x06TEST39")));
    // The length byte 0x0E is 14: two bytes for 7B 42, which leaves 12 for kTestPageNumber.
    QVERIFY(bytes.contains(QByteArray("\x1D\x6B\x49\x0E\x7B\x42") + kTestPageNumber));
    // The length is given because the last byte is zero and would be lost from a plain literal: 32
    // bytes of text with its line feed, then 3 and 4 command bytes, make 39.
    QVERIFY(bytes.endsWith(QByteArray("If you can read this, it works.\n\x1B\x64\x04\x1D\x56\x42\x00", 39)));
    // Compared as raw bytes because textLines reads Latin-1, where the cp1252 bytes of the euro
    // sign and curly quotes are control characters.
    QVERIFY(bytes.contains(cp1252(QStringLiteral("£ € ’ “ ” – · ×  é è ü ñ\n"))));
  }
};

QTEST_GUILESS_MAIN(TestTestPageBytes)
#include "tst_test_page_bytes.moc"

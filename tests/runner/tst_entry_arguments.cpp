// The arguments the runner hands to the application: in order, as UTF-8, an
// argument that is not valid text replaced by an empty one.
#include <QTest>

#include "runner/entry_arguments.h"

// One test runs isUtf8 over a table of byte strings, the other passes a hand-built argv through
// entryArguments and compares the whole resulting list.
class TestEntryArguments : public QObject {
  Q_OBJECT
 private slots:
  void onlyWellFormedUtf8IsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("--screen=HDMI-1") << true;
    // The literal is split before the 5 because a hex escape takes every hex digit that follows,
    // so \xa35 would be read as one escape.
    QTest::newRow("pound and accents") << QByteArray(
                                              "Caf\xc3\xa9 \xc2\xa3"
                                              "5")
                                       << true;
    QTest::newRow("three bytes") << QByteArray("\xe2\x80\x94") << true;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x9b\x92") << true;
    QTest::newRow("latin-1 byte") << QByteArray("Caf\xe9") << false;
    QTest::newRow("cut short") << QByteArray("\xe2\x80") << false;
    QTest::newRow("stray continuation") << QByteArray("\x80") << false;
    // C0 AF would decode to 0x2F, a plain slash, which fits in one byte; the next row spells the
    // same slash in three.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf") << false;
    // These bytes would decode to U+D800, the first surrogate, and those of the next row to
    // U+110000, one past the last code point.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
  }
  void onlyWellFormedUtf8IsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QCOMPARE(isUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))), text);
  }

  void brokenArgumentsKeepTheirPlaceAsEmptyOnes() {
    char program[] = "tillfront";
    char display[] = "--customer-display";
    char broken[] = "--screen=Caf\xe9";
    char named[] = "--screen=Caf\xc3\xa9";
    char* argv[] = {program, display, broken, named, nullptr};
    // The program name is left out, and the empty string keeps the third argument at index 2.
    const std::vector<std::string> expected{"--customer-display", "", "--screen=Caf\xc3\xa9"};
    QCOMPARE(entryArguments(4, argv), expected);
  }
};

QTEST_GUILESS_MAIN(TestEntryArguments)
#include "tst_entry_arguments.moc"

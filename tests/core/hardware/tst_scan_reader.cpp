// Scanners that type into the till, on fake time: a quick burst ended by
// Enter is a scan and never reaches the box; a person's typing reaches it in
// order, each key held at most 65 ms; a pause splits a burst into typing; and
// where no box has the focus, collected keys become a scan on Enter.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "core/hardware/scan_reader.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// One key of a script: "\n" is Enter, "\b" Backspace (a key with a control
// character), "" a key without a character (an arrow).
struct Key {
  int afterMs;
  const char* text;
};

struct Outcome {
  QStringList codes;
  QString typed;
  QString consumed;  // "y"/"n" per key
};

Outcome play(const QList<Key>& keys) {
  ScanReader reader;
  Instant at = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9));
  Outcome outcome;
  for (const Key& key : keys) {
    at += Millis(key.afterMs);
    const QString text = QString::fromUtf8(key.text);
    const bool enter = text == QStringLiteral("\n");
    const std::optional<QString> character = enter || text.isEmpty() ? std::nullopt : std::optional(text);
    const ScanReader::Result result = reader.key(at, character, enter);
    outcome.typed += result.typed;
    if (result.code) outcome.codes.append(*result.code);
    outcome.consumed += result.consumed ? QLatin1Char('y') : QLatin1Char('n');
    if (!result.consumed) outcome.typed += QLatin1Char('|');  // the key itself reached the box
  }
  return outcome;
}

}  // namespace

Q_DECLARE_METATYPE(QList<Key>)

class TestScanReader : public QObject {
  Q_OBJECT

 private slots:
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void tellsAScanFromTyping_data() {
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("consumed");
    QTest::newRow("a quick burst and Enter is a scan")
        << QList<Key>{{0, "5"}, {5, "0"}, {5, "1"}, {5, "2"}, {5, "\n"}} << QStringList{"5012"} << ""
        << "yyyyy";
    QTest::newRow("a burst may pause up to 150 ms once it is a scan")
        << QList<Key>{{0, "5"}, {10, "0"}, {10, "1"}, {140, "2"}, {150, "\n"}} << QStringList{"5012"} << ""
        << "yyyyy";
    QTest::newRow("a slow second key releases the first as typing")
        << QList<Key>{{0, "a"}, {80, "b"}} << QStringList{} << "a"
        << "yy";
    QTest::newRow("Enter after two held keys types them first")
        << QList<Key>{{0, "a"}, {10, "b"}, {10, "\n"}} << QStringList{} << "ab|"
        << "yyn";
    QTest::newRow("a pause of 160 ms in a scan turns it to typing")
        << QList<Key>{{0, "1"}, {5, "2"}, {5, "3"}, {160, "4"}} << QStringList{} << "123"
        << "yyyy";
    QTest::newRow("a scan split by a long pause is not a scan")
        << QList<Key>{{0, "1"}, {5, "2"}, {5, "3"}, {200, "4"}, {5, "5"}, {5, "\n"}} << QStringList{} << "12345|"
        << "yyyyyn";
    QTest::newRow("Backspace releases what was held and goes on")
        << QList<Key>{{0, "a"}, {10, "b"}, {10, "\b"}} << QStringList{} << "ab|"
        << "yyn";
    QTest::newRow("an arrow key releases what was held") << QList<Key>{{0, "a"}, {10, ""}} << QStringList{} << "a|"
                                                         << "yn";
    QTest::newRow("Enter with nothing held goes to the box") << QList<Key>{{0, "\n"}} << QStringList{} << "|"
                                                             << "n";
    QTest::newRow("two scans one after the other")
        << QList<Key>{{0, "1"}, {5, "2"}, {5, "3"}, {5, "\n"}, {300, "4"}, {5, "5"}, {5, "6"}, {5, "\n"}}
        << QStringList{"123", "456"} << ""
        << "yyyyyyyy";
  }
  void tellsAScanFromTyping() {
    QFETCH(QList<Key>, keys);
    QFETCH(QStringList, codes);
    QFETCH(QString, typed);
    QFETCH(QString, consumed);
    const Outcome outcome = play(keys);
    QCOMPARE(outcome.codes, codes);
    QCOMPARE(outcome.typed, typed);
    QCOMPARE(outcome.consumed, consumed);
  }

  void releasesHeldTypingWhenItsTimerFires() {
    ScanKeyFilter filter;
    QSignalSpy typed(&filter, &ScanKeyFilter::typed);
    QSignalSpy scanned(&filter, &ScanKeyFilter::scanned);

    QVERIFY(filter.keyDown(QStringLiteral("a"), false));
    _clock->advance(64ms);
    QCOMPARE(typed.count(), 0);
    _clock->advance(1ms);
    QCOMPARE(typed.count(), 1);
    QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("a"));

    // A scan holds on for 165 ms between keys and ends in one code.
    for (const char* digit : {"9", "7", "8"}) {
      QVERIFY(filter.keyDown(QString::fromLatin1(digit), false));
      _clock->advance(20ms);
    }
    _clock->advance(120ms);  // 140 ms after the last digit: still the scan
    QVERIFY(filter.keyDown(QStringLiteral("1"), false));
    _clock->advance(20ms);
    QVERIFY(filter.keyDown(std::nullopt, true));
    QCOMPARE(scanned.count(), 1);
    QCOMPARE(scanned.at(0).at(0).toString(), QStringLiteral("9781"));
    _clock->advance(1s);
    QCOMPARE(typed.count(), 1);
  }

  void wedgeBufferCollectsUntilEnter() {
    WedgeBuffer buffer;
    Instant at = _clock->pcNow();
    QCOMPARE(buffer.key(at, QStringLiteral("1"), false), (WedgeBuffer::Result{true, std::nullopt}));
    buffer.key(at += 10ms, QStringLiteral("2"), false);
    buffer.key(at += 10ms, QStringLiteral("3"), false);
    QCOMPARE(buffer.key(at += 10ms, std::nullopt, true), (WedgeBuffer::Result{true, QStringLiteral("123")}));
    QCOMPARE(buffer.key(at += 10ms, std::nullopt, true), (WedgeBuffer::Result{false, std::nullopt}));

    // A pause of more than a second starts a new text.
    buffer.key(at += 10ms, QStringLiteral("4"), false);
    buffer.key(at += 1500ms, QStringLiteral("5"), false);
    QCOMPARE(buffer.key(at += 10ms, std::nullopt, true).scan, QStringLiteral("5"));
  }

  void controlCharactersAreNeverCollected() {
    WedgeBuffer buffer;
    ScanReader reader;
    const Instant at = _clock->pcNow();
    for (const QString& control : {QStringLiteral("\t"), QStringLiteral("\x1b"), QString(QChar(127))}) {
      QCOMPARE(buffer.key(at, control, false).taken, false);
      QCOMPARE(reader.key(at, control, false).consumed, false);
    }
    QCOMPARE(buffer.key(at, std::nullopt, true).scan, std::nullopt);
    QVERIFY(!reader.holding());
  }

 private:
  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestScanReader)
#include "tst_scan_reader.moc"

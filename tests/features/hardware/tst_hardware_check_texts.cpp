// The diagnostics dialog's texts: status chips, the line after a test, the
// time of a last problem, the version label, and the three version taps within
// two seconds that open the Data tab's code.
#include <QTest>

#include "features/hardware/domain/hardware_check_texts.h"

using namespace std::chrono_literals;

// Needed for these two types to be table columns.
Q_DECLARE_METATYPE(std::optional<DeviceState>)
Q_DECLARE_METATYPE(TestResult)

namespace {

// Noon UTC on 9 March 2025, a fixed moment, so results don't depend on the day the tests run.
const Instant kNoon = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h;

}  // namespace

// The functions under test work from their arguments, so there is no fixture or clock here:
// moments are passed in.
class TestHardwareCheckTexts : public QObject {
  Q_OBJECT

 private slots:
  void chips_data() {
    QTest::addColumn<std::optional<DeviceState>>("state");
    QTest::addColumn<bool>("unknownIsGrey");
    QTest::addColumn<QString>("chip");
    // Chips are written as text, slash, tone. An empty string means no chip at all, as for busy
    // and not set up.
    QTest::newRow("no status yet") << std::optional<DeviceState>() << true << "";
    QTest::newRow("unknown grey") << std::optional(DeviceState::unknown) << true << "Not known/neutral";
    // Without the grey flag an unknown state counts as working.
    QTest::newRow("unknown") << std::optional(DeviceState::unknown) << false << "Active/green";
    QTest::newRow("ready") << std::optional(DeviceState::ready) << true << "Active/green";
    QTest::newRow("offline") << std::optional(DeviceState::offline) << false << "Not answering/amber";
    QTest::newRow("paper out") << std::optional(DeviceState::paperOut) << false << "Out of paper/amber";
    QTest::newRow("lid open") << std::optional(DeviceState::coverOpen) << false << "Lid open/amber";
    QTest::newRow("busy") << std::optional(DeviceState::busy) << false << "";
    QTest::newRow("not set up") << std::optional(DeviceState::notSetUp) << false << "";
  }
  void chips() {
    QFETCH(std::optional<DeviceState>, state);
    QFETCH(bool, unknownIsGrey);
    QFETCH(QString, chip);
    std::optional<DeviceStatus> status;
    // Without a state the status itself stays unset, which is another case than a status of
    // unknown.
    if (state) {
      status.emplace();
      status->state = *state;
    }
    const auto pill = statusPill(status, unknownIsGrey);
    QCOMPARE(pill ? pill->text + "/" + pill->tone : QString(), chip);
  }

  void resultLines_data() {
    QTest::addColumn<TestResult>("result");
    QTest::addColumn<QString>("line");
    QTest::newRow("scan") << TestResult{} << "It works";
    QTest::newRow("timed") << TestResult{.took = 1234ms} << "It works · 1.2 s";
    // 1960 ms is rounded to 2.0; cutting it off would give 1.9.
    QTest::newRow("rounded up") << TestResult{.took = 1960ms} << "It works · 2.0 s";
    QTest::newRow("with note") << TestResult{.took = 800ms, .note = QStringLiteral("The till can tell when it’s open")}
                               << "It works · 0.8 s · The till can tell when it’s open";
    QTest::newRow("failed") << TestResult{.failure = QStringLiteral("The card was declined.")}
                            << "The card was declined.";
  }
  void resultLines() {
    QFETCH(TestResult, result);
    QFETCH(QString, line);
    QCOMPARE(resultText(result), line);
  }

  void lastProblemTimes() {
    const LogTimeZone zone(QTimeZone::utc());
    DeviceLogEntry entry;
    // 14:05 on the same day as the first check, so the time stands alone. The second check is a
    // day later and adds the date; by then the entry has a message, which replaces the operation's
    // name.
    entry.at = kNoon + 2h + 5min;
    entry.op = QStringLiteral("test page");
    QCOMPARE(lastProblemText(entry, kNoon + 3h, zone), QStringLiteral("Last problem 14:05: test page"));
    entry.message = QStringLiteral("The receipt printer is out of paper.");
    QCOMPARE(lastProblemText(entry, kNoon + 3h + std::chrono::days(1), zone),
             QStringLiteral("Last problem 9 Mar 14:05: The receipt printer is out of paper."));
  }

  void versionLabels() {
    // The build number after the plus sign is dropped.
    QCOMPARE(versionLabel(QStringLiteral("1.7.0+211")), QStringLiteral("Version 1.7.0"));
    QCOMPARE(versionLabel(QStringLiteral("1.7.0")), QStringLiteral("Version 1.7.0"));
  }

  void versionTaps_data() {
    QTest::addColumn<QList<int>>("tapsMs");
    QTest::addColumn<QList<bool>>("answers");
    // Exactly 2000 ms from first to third still counts.
    QTest::newRow("three in two seconds") << QList<int>{0, 1000, 2000} << QList<bool>{false, false, true};
    // At 3400 the tap at 0 is too old, leaving 1500 and 3400: two taps, so no answer.
    QTest::newRow("first dropped at the third") << QList<int>{0, 1500, 3400} << QList<bool>{false, false, false};
    // The tap at 200 completes a series and clears it, so 300 is the first of the next and 500
    // completes that.
    QTest::newRow("a series starts afresh")
        << QList<int>{0, 100, 200, 300, 400, 500} << QList<bool>{false, false, true, false, false, true};
    QTest::newRow("slow taps never") << QList<int>{0, 2100, 4200, 6300} << QList<bool>{false, false, false, false};
  }
  void versionTaps() {
    QFETCH(QList<int>, tapsMs);
    QFETCH(QList<bool>, answers);
    // One counter serves the whole row, since an answer depends on the taps before it.
    VersionTaps taps;
    QList<bool> got;
    for (int ms : tapsMs) got << taps.tap(kNoon + Millis(ms));
    QCOMPARE(got, answers);
  }
};

QTEST_MAIN(TestHardwareCheckTexts)
#include "tst_hardware_check_texts.moc"

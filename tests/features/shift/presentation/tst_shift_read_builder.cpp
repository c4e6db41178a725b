// Building the X and Z report: card problems counted from the device log's
// day files (each recovered payment once, each unconfirmed answer on its own,
// nothing from before the shift), an approver the shop does not know printed
// as "Staff", and a report that still has a number without a till identity
// or a shop code.
#include <QDir>
#include <QTest>

#include "core/hardware/device_log.h"
#include "core/hardware/device_log_store.h"
#include "features/shift/domain/card_problems.h"
#include "features/shift/presentation/shift_read_builder.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"
#include "x_count_fixture.h"

using namespace std::chrono_literals;

namespace {

using Shop = xcount::KeptPrints;

// The ok flag follows from the code: an entry with none stands for a success, and one with
// "declined" or "unknown" for a failure. Left to its defaults the entry comes from the card
// machine at Instant{}, so a test that filters by time has to pass its own.
DeviceLogEntry cardEntry(const QString& id, const QString& op, std::optional<QString> code = std::nullopt,
                         LogSource source = LogSource::terminal, Instant at = Instant{}) {
  DeviceLogEntry entry;
  entry.id = id;
  entry.at = at;
  entry.source = source;
  entry.op = op;
  entry.ok = !code;
  entry.code = std::move(code);
  return entry;
}

QStringList textsOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts << line.text();
  return texts;
}

// Asks for an X numbered 7 and sets no Z number. A test of the Z clears xNumber and sets zNumber
// instead, and shiftOpenedAt is added where the start of the shift matters.
ShiftReadRequest xRequest() {
  ShiftReadRequest request;
  request.staffId = QStringLiteral("ann");
  request.shiftId = QStringLiteral("shift-1");
  request.xNumber = 7;
  return request;
}

}  // namespace

class TestShiftReadBuilder : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  // A recovery is recognised by its op and told apart by the reference in it, so ref-1 twice gives
  // 1 and ref-1 with ref-2 gives 2. The recoveries here are ok entries, while the day file test
  // below adds a failed one; both kinds count.
  void cardProblems_data() {
    QTest::addColumn<std::vector<DeviceLogEntry>>("entries");
    QTest::addColumn<int>("problems");
    QTest::newRow("none") << std::vector<DeviceLogEntry>{cardEntry("1", "sale")} << 0;
    QTest::newRow("two recoveries of one payment count once")
        << std::vector<DeviceLogEntry>{cardEntry("1", "recover ref-1"), cardEntry("2", "recover ref-1")} << 1;
    QTest::newRow("recoveries of two payments count twice")
        << std::vector<DeviceLogEntry>{cardEntry("1", "recover ref-1"), cardEntry("2", "recover ref-2")} << 2;
    QTest::newRow("two unconfirmed answers count twice")
        << std::vector<DeviceLogEntry>{cardEntry("1", "sale", "unconfirmed"), cardEntry("2", "sale", "unconfirmed")}
        << 2;
    QTest::newRow("an unknown answer and a plain failure")
        << std::vector<DeviceLogEntry>{cardEntry("1", "sale", "unknown"), cardEntry("2", "sale", "declined")} << 1;
  }
  void cardProblems() {
    QFETCH(std::vector<DeviceLogEntry>, entries);
    QFETCH(int, problems);
    QCOMPARE(cardProblemCount(entries), problems);
  }

  // The start of the shift is inclusive: of the two card entries, the one a minute early is
  // dropped and the one at exactly the opening time is kept. The printer's entry is late enough
  // and has a code that would count, so its source alone keeps it out.
  void onlyTheCardMachinesEntriesSinceTheShiftOpenedCount() {
    const Instant opened = Instant{} + 1h;
    const std::vector<DeviceLogEntry> entries{
        cardEntry("1", "sale", "unknown", LogSource::terminal, opened - 1min),
        cardEntry("2", "sale", "unknown", LogSource::terminal, opened),
        cardEntry("3", "print", "unknown", LogSource::printer, opened + 1min),
    };
    const std::vector<DeviceLogEntry> kept = cardMachineEntriesSince(entries, opened);
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(kept.front().id, "2");
  }

  // A busy shift pushes its early card problems out of the log's memory; the
  // report still counts them from the day files.
  void cardProblemsOutOfTheLogsMemoryStillCount() {
    TempAppFolder folder;
    FakeClock clock;
    const QString logs = QDir(folder.path()).filePath(QStringLiteral("logs"));
    auto log = awaitTask(DeviceLog::open(awaitTask(openDeviceLogStore(logs))));
    // Taken before the clock moves on, so the entries added below are one second inside the shift.
    const Instant opened = tillNow();
    clock.advance(Millis(1000));
    log->add(DeviceLog::newEntry(LogSource::terminal, QStringLiteral("recover ref-1"), false));
    DeviceLogEntry unconfirmed = DeviceLog::newEntry(LogSource::terminal, QStringLiteral("sale"), false);
    unconfirmed.code = QStringLiteral("unconfirmed");
    log->add(unconfirmed);
    // As many printer entries as the log holds in memory push out both card entries added before
    // them.
    for (int i = 0; i < DeviceLog::kLimit; ++i) log->add(DeviceLog::newEntry(LogSource::printer, "print", true));
    awaitTask(log->settle());
    // Nothing is left to count in memory, which proves that the 2 expected on the report can only
    // have been read from the day files.
    QCOMPARE(cardProblemCount(cardMachineEntriesSince(
                 std::vector<DeviceLogEntry>(log->entries().begin(), log->entries().end()), opened)),
             0);

    Shop shop;
    ShiftReadBuilder builder(shop, log.get(), sampleTillIdentity(), std::nullopt);
    ShiftReadRequest request = xRequest();
    request.shiftOpenedAt = opened;
    const ReceiptLines lines = awaitTask(builder.lines(ShiftTotals{}, request, tillNow()));

    const QString problems = QStringLiteral("Card payment problems");
    const QStringList texts = textsOf(lines);
    const auto row = std::find_if(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(problems); });
    QVERIFY(row != texts.end());
    // One recovery and one unconfirmed sale make 2. The label and the end of the line are checked
    // apart, so the width of the gap between them does not matter here.
    QVERIFY2(row->endsWith(QStringLiteral("2  FIXED")), qPrintable(*row));
  }

  void anApproverTheShopDoesNotKnowPrintsAsStaff() {
    Shop shop;
    ShiftReadBuilder builder(shop, nullptr, sampleTillIdentity(), std::nullopt);
    ShiftReadRequest request = xRequest();
    request.xNumber.reset();
    request.zNumber = 3;
    request.approvedById = QStringLiteral("gone-manager");
    const QStringList texts = textsOf(awaitTask(builder.lines(ShiftTotals{}, request, tillNow())));
    // A line is 42 characters wide with its value at the right edge. "Approved by" and "Staff"
    // take 16 of them, leaving 26 spaces; "Closed by" and "Ann" take 12, leaving 30.
    QVERIFY(texts.contains(QStringLiteral("Approved by") + QString(42 - 16, u' ') + QStringLiteral("Staff")));
    QVERIFY(texts.contains(QStringLiteral("Closed by") + QString(42 - 12, u' ') + QStringLiteral("Ann")));
  }

  // The number printed on the report and kept with it.
  void theReportIsNumberedWhateverIsMissing_data() {
    QTest::addColumn<bool>("identity");
    QTest::addColumn<int>("failingShopRead");
    QTest::addColumn<int>("tillNumber");
    QTest::addColumn<QString>("shopCode");  // empty: none
    QTest::newRow("the till's number and shop code") << true << 0 << 4 << "CS";
    QTest::newRow("no till identity: till 1") << false << 0 << 1 << "CS";
    QTest::newRow("shop code unreadable: none") << true << 2 << 4 << "";
  }
  void theReportIsNumberedWhateverIsMissing() {
    QFETCH(bool, identity);
    QFETCH(int, failingShopRead);
    QFETCH(int, tillNumber);
    QFETCH(QString, shopCode);
    FakeClock clock;
    Shop shop;
    shop.failingShopRead = failingShopRead;
    std::optional<TillIdentity> till;
    if (identity) {
      till = sampleTillIdentity();
      // Differs from 1, the number used without an identity, so the rows show which of the two was
      // taken.
      till->tillNumber = 4;
    }
    ShiftReadBuilder builder(shop, nullptr, till, std::nullopt);
    ShiftReadRequest request = xRequest();
    request.shiftOpenedAt = tillNow();
    const PrintedShiftReport report = awaitTask(builder.build(ShiftTotals{}, request));
    std::optional<QString> code;
    if (!shopCode.isEmpty()) code = shopCode;
    QCOMPARE(report.reportNumber, readNumber(tillNow(), tillNumber, code, 7, std::nullopt));
    // The expected number above comes from readNumber itself, so a function that ignored the till
    // and the shop code would pass each row. Two different pairs must therefore give different
    // numbers.
    QVERIFY(readNumber(tillNow(), 4, QStringLiteral("CS"), 7, std::nullopt) !=
            readNumber(tillNow(), 1, std::nullopt, 7, std::nullopt));
    QCOMPARE(report.number, 7);
    QVERIFY(!report.z);
    QCOMPARE(report.width, 42);
    // The report keeps the staff id, not the name "Ann" that is printed on its lines.
    QCOMPARE(report.printedBy, "ann");
  }
};

QTEST_MAIN(TestShiftReadBuilder)
#include "tst_shift_read_builder.moc"

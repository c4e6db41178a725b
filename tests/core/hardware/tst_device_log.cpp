// The device log: card numbers taken out of texts, the JSON line of an entry,
// day files split at the shop's midnight, kept seven days and capped, the
// 2,000 entries in memory, status de-duplication, errors and device runs
// logged, and everything stored read back once each.
#include <QDir>
#include <QFile>
#include <QTest>

#include <ctime>
#include <stdexcept>

#include "core/hardware/device_log.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Calendar fields become a whole day first and the clock parts are added as durations, so
// utc(2025, 3, 9, 12) is noon UTC whatever zone the shop time is set to.
Instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

// Tests that need files before the log opens create this folder themselves; the others leave that
// to the store.
QString logsFolder(const TempAppFolder& folder) { return QDir(folder.path()).filePath(QStringLiteral("logs")); }

// Two steps, store first and then the log on top of it, each awaited to its end. A test that
// depends on the date must have its FakeClock in place before this call, because opening already
// drops old day files by today's date.
std::unique_ptr<DeviceLog> openLog(const TempAppFolder& folder) {
  return awaitTask(DeviceLog::open(awaitTask(openDeviceLogStore(logsFolder(folder)))));
}

// A file that can't be opened gives an empty list, so a missing day file shows up as a wrong line
// count. The empty part after the last newline is skipped, while a line made of spaces still
// counts.
QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Replaces whatever the file held; the QFile closes, and so flushes, on return. A failing QVERIFY
// leaves just this helper: the test is marked as failed but its own body runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Starts from a normal new entry, which brings its own id and the current time, and then overrides
// them. The id is replaced unless the argument is null, so an empty but non-null string would
// blank it.
DeviceLogEntry entryAt(Instant at, const QString& op, bool ok = true, const QString& id = QString()) {
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, op, ok);
  entry.at = at;
  if (!id.isNull()) entry.id = id;
  return entry;
}

QStringList opsOf(const std::vector<DeviceLogEntry>& entries) {
  QStringList ops;
  for (const auto& entry : entries) ops << entry.op;
  return ops;
}

// Carries two descriptions of one failure: what() from runtime_error, and code, message and detail
// from DeviceFailure. They differ on purpose, so a test can tell which one the log took. The
// detail holds a card number to prove that it is redacted on the way in.
class PaperOut : public std::runtime_error, public DeviceFailure {
 public:
  PaperOut() : std::runtime_error("paper out") {}
  QString code() const override { return QStringLiteral("no-paper"); }
  QString message() const override { return QStringLiteral("The printer is out of paper."); }
  std::optional<QString> detail() const override { return QStringLiteral("status 0x0c, card 4111 1111 1111 1111"); }
};

// An error whose text is meant for staff; appError is expected to file it under the code
// "expected" and keep its text as the message.
class Refused : public StaffMessageException {
 public:
  Refused() : StaffMessageException(QStringLiteral("That code is not in use.")) {}
};

}  // namespace

class TestDeviceLog : public QObject {
  Q_OBJECT
 private slots:
  // Day files write local times without an offset, so the expected texts hold only if the
  // machine's zone is fixed. tzset makes the C library read the changed variable; both must happen
  // before the first test asks for a local time.
  void initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
  }
  // The shop's zone is process-wide state. One test switches it to New York, and without a reset
  // before and after each test the later ones would get shifted times and other day file names.
  void init() { resetShopTimeForTests(); }
  void cleanup() { resetShopTimeForTests(); }

  void redactTakesOutCardNumbersOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString removed = QStringLiteral("[card number removed]");
    // Card numbers are told from other digits by the Luhn check: from the right, double every
    // second digit, take 9 off results above 9, and the sum must divide by 10. Here the doubled
    // digits give 8 + 7 × 2 = 22 and the other eight ones give 8, in total 30.
    QTest::newRow("valid 16 digits in groups with spaces") << "card 4111 1111 1111 1111 declined"
                                                           << "card " + removed + " declined";
    QTest::newRow("the same with hyphens") << "4111-1111-1111-1111" << removed;
    QTest::newRow("valid 16 digits in one run") << "pan=5555555555554444;"
                                                << "pan=" + removed + ";";
    QTest::newRow("15-digit card") << "amex 378282246310005"
                                   << "amex " + removed;
    // The longest length that counts as a card. The 4 and the 6 both stand in undoubled places,
    // and 4 + 6 = 10 passes.
    QTest::newRow("valid 19 digits") << "4000000000000000006" << removed;
    // No 12 to 19 digits at either end pass the check either.
    QTest::newRow("16 digits failing the check") << "ref 4111111111111114"
                                                 << "ref 4111111111111114";
    // Barcodes have the length of a card, so the check alone saves them: this one sums to 44 and
    // the 14-digit one below to 52, neither a multiple of 10.
    QTest::newRow("12-digit run failing the check") << "barcode 501234567890"
                                                    << "barcode 501234567890";
    QTest::newRow("14-digit run failing the check") << "gtin 05012345678900"
                                                    << "gtin 05012345678900";
    // The shortest length that counts. The leading 5 is doubled to 10, which counts as 1, and 1 +
    // 9 = 10 passes.
    QTest::newRow("12-digit card") << "maestro 500000000009 ok"
                                   << "maestro " + removed + " ok";
    QTest::newRow("13-digit card") << "visa 4222222222222"
                                   << "visa " + removed;
    QTest::newRow("14-digit card") << "diners 3622-720627-1667"
                                   << "diners " + removed;
    // Twenty digits are too long to be one card, yet the first 16 are valid. The whole run goes,
    // the trailing 9999 included, so no part of a number is left beside the marker.
    QTest::newRow("a card followed by more digits") << "pan 41111111111111119999"
                                                    << "pan " + removed;
    QTest::newRow("a card after other digits") << "track 99994111111111111111"
                                               << "track " + removed;
    // Single spaces join the expiry to the card, so the run is 20 digits long and is removed as
    // one piece.
    QTest::newRow("a card and its expiry in groups") << "4111 1111 1111 1111 1225" << removed;
    // The valid 16 digits stand at neither end of the run, which mixes spaces and hyphens. Looking
    // just at its start and its end would miss them.
    QTest::newRow("a card as the middle groups") << "ref 12 5555-5555-5555-4444 77"
                                                 << "ref " + removed;
    // Eleven digits, one short of the smallest length looked at.
    QTest::newRow("a phone number") << "call 07700 900123"
                                    << "call 07700 900123";
    // Hyphens and a space join ten digits here before the first colon, which is still under
    // twelve. Log texts are full of such times, and they must stay readable.
    QTest::newRow("a date and a time") << "2026-12-28 17:34:05"
                                       << "2026-12-28 17:34:05";
    // What remains after the break is a group of 4 and a run of twelve ones; the latter sums to 6
    // × 2 + 6 = 18 and fails, so nothing is removed.
    QTest::newRow("two spaces between groups break the run") << "4111  1111 1111 1111"
                                                             << "4111  1111 1111 1111";
    // The letter between them ends the first run, so each number gets its own marker and the text
    // around them survives.
    QTest::newRow("two cards in one text") << "a 4111111111111111 b 5555-5555-5555-4444 c"
                                           << "a " + removed + " b " + removed + " c";
    QTest::newRow("no digits") << "paper out"
                               << "paper out";
  }
  void redactTakesOutCardNumbersOnly() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(redact(text), expected);
  }

  void jsonLineReadsBackAndRefusesBadLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("id");
    // Every field is present, in the order toJson writes them. The time has no offset: it is read
    // in the zone handed to tryParse.
    QTest::newRow("full entry")
        << QByteArray(
               R"({"id":"e1","at":"2025-03-09T12:00:00.250","source":"printer","op":"print","ok":false,)"
               R"("ms":40,"device":"TM-T88","code":"no-paper","message":"Out of paper","detail":"d","hex":"1b40"})")
        << true << "e1";
    // A missing id is accepted and becomes an empty one, so such lines from day files can still be
    // shown.
    QTest::newRow("written without an id")
        << QByteArray(R"({"at":"2025-03-09T12:00:00.250","source":"app","op":"x","ok":true})") << true << "";
    QTest::newRow("unknown source")
        << QByteArray(R"({"id":"e","at":"2025-03-09T12:00:00.250","source":"fan","op":"x","ok":true})") << false << "";
    // The number 1 is not taken for true: a field of the wrong type refuses the whole line, as do
    // the fractional ms and the numeric detail below.
    QTest::newRow("ok is not a flag")
        << QByteArray(R"({"id":"e","at":"2025-03-09T12:00:00.250","source":"app","op":"x","ok":1})") << false << "";
    QTest::newRow("missing op") << QByteArray(R"({"id":"e","at":"2025-03-09T12:00:00.250","source":"app","ok":true})")
                                << false << "";
    QTest::newRow("time that is no time")
        << QByteArray(R"({"id":"e","at":"yesterday","source":"app","op":"x","ok":true})") << false << "";
    QTest::newRow("ms not whole")
        << QByteArray(R"({"id":"e","at":"2025-03-09T12:00:00.250","source":"app","op":"x","ok":true,"ms":1.5})")
        << false << "";
    QTest::newRow("detail not text")
        << QByteArray(R"({"id":"e","at":"2025-03-09T12:00:00.250","source":"app","op":"x","ok":true,"detail":3})")
        << false << "";
  }
  // Parses one line, checks the fields and writes it out again. All rows are valid JSON, since
  // Json::parse would throw on anything else; text that isn't JSON is covered by the test that
  // reopens a day file with broken lines in it.
  void jsonLineReadsBackAndRefusesBadLines() {
    QFETCH(QByteArray, line);
    QFETCH(bool, parses);
    QFETCH(QString, id);
    const LogTimeZone zone = LogTimeZone::current();
    const auto entry = DeviceLogEntry::tryParse(Json::parse(line.toStdString()), zone);
    QCOMPARE(entry.has_value(), parses);
    // A refused line holds no entry, so the checks below must not touch it.
    if (!parses) return;
    QCOMPARE(entry->id, id);
    QCOMPARE(entry->at, utc(2025, 3, 9, 12) + 250ms);
    // Writing it again gives the same line, keys in their order, absent ones left out.
    Json again = entry->toJson(zone);
    Json original = Json::parse(line.toStdString());
    // toJson writes an empty id where the line had none. The comparison is on text and
    // ordered_json keeps insertion order, so the id has to be put in first and the other keys
    // merged in after it.
    if (!original.contains("id")) {
      Json withId = Json::parse(R"({"id":""})");
      withId.update(original);
      original = withId;
    }
    QCOMPARE(QString::fromStdString(again.dump()), QString::fromStdString(original.dump()));
  }

  void dayFilesSplitAtTheShopsMidnight() {
    TempAppFolder folder;
    FakeClock clock(utc(2025, 7, 1, 12));
    // New York is four hours behind UTC in July: its midnight is 04:00 UTC.
    awaitTask(useTimeZone(QStringLiteral("America/New_York")));
    // The zone is set before this, so the store and the log see New York time from the start.
    auto log = openLog(folder);
    // Two entries one second apart, 23:59:59 and 00:00:00 in New York. Both fall on 2 July in UTC,
    // so a split by UTC date would put them into one file.
    log->add(entryAt(utc(2025, 7, 2, 3, 59, 59), QStringLiteral("last of the 1st")));
    log->add(entryAt(utc(2025, 7, 2, 4, 0, 0), QStringLiteral("first of the 2nd")));
    // Adding an entry doesn't wait for the disk. Without settle the files below might be read
    // before their lines are there.
    awaitTask(log->settle());

    const QStringList first = linesOf(QDir(logsFolder(folder)).filePath("devices-2025-07-01.jsonl"));
    const QStringList second = linesOf(QDir(logsFolder(folder)).filePath("devices-2025-07-02.jsonl"));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY(first[0].contains(QStringLiteral(R"("at":"2025-07-01T23:59:59.000")")));
    QVERIFY(second[0].contains(QStringLiteral(R"("at":"2025-07-02T00:00:00.000")")));
  }

  // With today at 15 March the file of the 8th stays and that of the 7th goes: seven days back
  // from today, the seventh included. A file whose name isn't a day file's is left alone.
  void openingKeepsSevenDaysOfFiles() {
    TempAppFolder folder;
    QDir().mkpath(logsFolder(folder));
    const QDir logs(logsFolder(folder));
    for (const char* name : {"devices-2025-03-01.jsonl", "devices-2025-03-07.jsonl", "devices-2025-03-08.jsonl",
                             "devices-2025-03-15.jsonl", "notes.txt"}) {
      // All the files are written at the same real moment, so their age can come from the date in
      // the name and not from the file system.
      writeFile(logs.filePath(QString::fromLatin1(name)), "");
    }
    FakeClock clock(utc(2025, 3, 15, 9));
    auto log = openLog(folder);
    QStringList left = logs.entryList(QDir::Files, QDir::Name);
    QCOMPARE(left, QStringList({"devices-2025-03-08.jsonl", "devices-2025-03-15.jsonl", "notes.txt"}));
  }

  void aFullDayFileTakesOnlyFailures() {
    TempAppFolder folder;
    FakeClock clock(utc(2025, 3, 9, 12));
    QDir().mkpath(logsFolder(folder));
    const QString today = QDir(logsFolder(folder)).filePath("devices-2025-03-09.jsonl");
    // One byte over the cap before the log even opens. The spaces end in a newline, so the next
    // entry starts on a line of its own, and as they don't parse they add nothing to memory.
    writeFile(today, QByteArray(DeviceLogStore::kDayFileCap + 1, ' ') + '\n');
    auto log = openLog(folder);
    // The success comes first, so the failure after it shows that the file still takes failures
    // once it has turned a success away.
    log->add(DeviceLog::newEntry(LogSource::printer, QStringLiteral("print"), true));
    log->add(DeviceLog::newEntry(LogSource::printer, QStringLiteral("print"), false));
    awaitTask(log->settle());
    const QStringList lines = linesOf(today);
    QCOMPARE(lines.size(), 2);  // the padding and the failure
    QVERIFY(lines.last().contains(QStringLiteral(R"("ok":false)")));
    // Memory holds both.
    QCOMPARE(log->entries().size(), std::size_t(2));
  }

  void memoryKeepsTheNewestWhileFilesKeepAll() {
    TempAppFolder folder;
    FakeClock clock;
    auto log = openLog(folder);
    // One more than memory holds, named "0" to "2000" for a limit of 2,000. Adding the last one
    // pushes out "0", so the front becomes "1", while the day file still has all 2,001.
    for (int i = 0; i < DeviceLog::kLimit + 1; ++i)
      log->add(DeviceLog::newEntry(LogSource::app, QString::number(i), true));
    QCOMPARE(int(log->entries().size()), DeviceLog::kLimit);
    QCOMPARE(log->entries().front().op, QStringLiteral("1"));
    QCOMPARE(int(awaitTask(log->stored()).size()), DeviceLog::kLimit + 1);

    // A new process loads the newest 2,000 back, oldest first, skipping broken lines.
    {
      QFile file(QDir(logsFolder(folder)).filePath("devices-2025-03-09.jsonl"));
      QVERIFY(file.open(QIODevice::Append));
      // Two kinds of broken line: the first isn't JSON at all, the second is valid JSON but no
      // object. Neither may stop the load or take up one of the 2,000 places.
      file.write("{not json\n[1,2]\n");
    }
    // The first log is closed before the second opens on the same folder, as when the program
    // restarts.
    log.reset();
    auto again = openLog(folder);
    QCOMPARE(int(again->entries().size()), DeviceLog::kLimit);
    QCOMPARE(again->entries().front().op, QStringLiteral("1"));
    QCOMPARE(again->entries().back().op, QString::number(DeviceLog::kLimit));
  }

  // Merges files and memory, drops repeats by id and sorts by time. The first "a" wins over "a
  // again", which has the same id. The two entries without ids aren't taken for repeats of each
  // other, and "no id 2" from 09:00 moves ahead of "a" from 10:00 although it stands later in the
  // file.
  void storedGivesEachEntryOnceInTimeOrder() {
    TempAppFolder folder;
    FakeClock clock(utc(2025, 3, 9, 12));
    QDir().mkpath(logsFolder(folder));
    const QDir logs(logsFolder(folder));
    // Yesterday's file: an entry also written again today, and two without ids.
    writeFile(logs.filePath("devices-2025-03-08.jsonl"),
              R"({"id":"a","at":"2025-03-08T10:00:00.000","source":"app","op":"a","ok":true})"
              "\n"
              R"({"at":"2025-03-08T11:00:00.000","source":"app","op":"no id 1","ok":true})"
              "\n"
              R"({"at":"2025-03-08T09:00:00.000","source":"app","op":"no id 2","ok":true})"
              "\n");
    writeFile(logs.filePath("devices-2025-03-09.jsonl"),
              R"({"id":"a","at":"2025-03-08T10:00:00.000","source":"app","op":"a again","ok":true})"
              "\n");
    auto log = openLog(folder);
    log->add(entryAt(utc(2025, 3, 9, 11), QStringLiteral("b"), true, QStringLiteral("b")));
    QCOMPARE(opsOf(awaitTask(log->stored())), QStringList({"no id 2", "a", "no id 1", "b"}));
  }

  // A log made without a store works from memory alone: stored gives what memory holds, and there
  // are no files to list.
  void storedWithoutFilesIsMemory() {
    FakeClock clock;
    DeviceLog log;
    log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("only"), true));
    QCOMPARE(opsOf(awaitTask(log.stored())), QStringList({"only"}));
    QVERIFY(awaitTask(log.files()).isEmpty());
  }

  void repeatedStatusProblemsAreLoggedHourly_data() {
    QTest::addColumn<int>("minutesApart");
    QTest::addColumn<QString>("secondMessage");
    QTest::addColumn<bool>("okBetween");
    QTest::addColumn<int>("entries");
    // The two rows on either side of the hour fix the limit: 59 minutes after the logged problem a
    // repeat is dropped, 61 minutes after it is logged again. Either a fine status or a different
    // message lifts the hold at once, as the rows below show after one minute.
    QTest::newRow("same problem 59 minutes apart") << 59 << "Out of paper" << false << 1;
    QTest::newRow("same problem 61 minutes apart") << 61 << "Out of paper" << false << 2;
    QTest::newRow("device fine in between") << 1 << "Out of paper" << true << 2;
    QTest::newRow("another problem") << 1 << "Cover open" << false << 2;
  }
  void repeatedStatusProblemsAreLoggedHourly() {
    QFETCH(int, minutesApart);
    QFETCH(QString, secondMessage);
    QFETCH(bool, okBetween);
    QFETCH(int, entries);
    FakeClock clock;
    DeviceLog log;
    // Builds a new entry on each call, so its time is that of the fake clock at that moment. The
    // second one must therefore be made after the clock has advanced.
    auto status = [&](const QString& message) {
      DeviceLogEntry entry = DeviceLog::newEntry(LogSource::printer, QStringLiteral("status"), false);
      entry.device = QStringLiteral("TM-T88");
      entry.code = QStringLiteral("status");
      entry.message = message;
      return entry;
    };
    log.addStatus(status(QStringLiteral("Out of paper")));
    // Adds no entry itself: the "device fine in between" row counts two in all, which are the two
    // problems. It just makes the log forget the last problem of that source.
    if (okBetween) log.statusOk(LogSource::printer);
    clock.advance(minutes(minutesApart));
    log.addStatus(status(secondMessage));
    QCOMPARE(int(log.entries().size()), entries);
  }

  void appErrorRecordsWhatWentWrong_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("staffFacing");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("wantOp");
    QTest::addColumn<QString>("wantCode");
    QTest::addColumn<QString>("wantDetail");
    // An error without a place still needs an op, so the empty one becomes "error".
    QTest::newRow("unexpected, empty op") << "" << false << ""
                                          << "error"
                                          << "unexpected"
                                          << "bad card [card number removed]";
    QTest::newRow("expected, with its message") << "find receipt" << true << ""
                                                << "find receipt"
                                                << "expected"
                                                << "That code is not in use.";
    QTest::newRow("stack cut to six lines") << "sale" << false << "1\n2\n3\n4\n5\n6\n7\n8"
                                            << "sale"
                                            << "unexpected"
                                            << "bad card [card number removed]\n1\n2\n3\n4\n5\n6";
  }
  void appErrorRecordsWhatWentWrong() {
    QFETCH(QString, op);
    QFETCH(bool, staffFacing);
    QFETCH(QString, stack);
    QFETCH(QString, wantOp);
    QFETCH(QString, wantCode);
    QFETCH(QString, wantDetail);
    FakeClock clock;
    DeviceLog log;
    // The text of an ordinary exception goes into the detail and leaves the message empty, because
    // it wasn't written for staff; Refused gives the same text to both.
    const std::exception_ptr error = staffFacing
                                         ? std::make_exception_ptr(Refused())
                                         : std::make_exception_ptr(std::runtime_error("bad card 4111111111111111"));
    log.appError(op, error, stack.isEmpty() ? ErrorStack() : ErrorStack(stack));
    QCOMPARE(log.entries().size(), std::size_t(1));
    const DeviceLogEntry& entry = log.entries().back();
    QCOMPARE(entry.op, wantOp);
    QCOMPARE(entry.ok, false);
    QCOMPARE(entry.code, std::optional<QString>(wantCode));
    QCOMPARE(entry.message, staffFacing ? std::optional<QString>("That code is not in use.") : std::nullopt);
    QCOMPARE(entry.detail, std::optional<QString>(wantDetail));
    // Problems are kept by source, so an app error must not show up as trouble with the printer.
    QCOMPARE(log.lastProblem(LogSource::app).has_value(), true);
    QCOMPARE(log.lastProblem(LogSource::printer).has_value(), false);
  }

  void runLogsEachOutcomeAndPassesItOn() {
    FakeClock clock;
    DeviceLog log;
    // The jobs are named locals because a lambda coroutine uses its closure after it has been
    // suspended; the closure must live until the task has finished.
    auto printed = [&]() -> QCoro::Task<int> {
      co_await sleepFor(120ms);
      co_return 7;
    };
    auto paperOut = [&]() -> QCoro::Task<int> {
      co_await sleepFor(30ms);
      throw PaperOut();
    };
    auto broken = [&]() -> QCoro::Task<> {
      // The co_return after the throw is never reached but makes this lambda a coroutine. Without
      // it the exception would leave the call itself and not come out of the awaited task.
      throw std::logic_error("port 4111 1111 1111 1111 gone");
      co_return;
    };

    // The order matters: run starts the job, which gets as far as its sleep, then the clock moves,
    // then the result is awaited. Awaiting first would wait for a time that doesn't come, since
    // the fake clock moves only when told. The 120 ms it is moved by are the ms of the entry.
    auto first = log.run(LogSource::printer, QStringLiteral("print"), printed, QStringLiteral("TM-T88"));
    clock.advance(120ms);
    QCOMPARE(awaitTask(first), 7);
    auto second = log.run(LogSource::printer, QStringLiteral("print"), paperOut, QStringLiteral("TM-T88"));
    clock.advance(30ms);
    // The caller gets the original exception type back, so logging a failure doesn't change how it
    // can be handled.
    QVERIFY_THROWS_EXCEPTION(PaperOut, awaitTask(second));
    auto third = log.run(LogSource::drawer, QStringLiteral("kick"), broken);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, awaitTask(third));

    const auto& entries = log.entries();
    QCOMPARE(entries.size(), std::size_t(3));
    QCOMPARE(entries[0].ok, true);
    QCOMPARE(entries[0].ms, std::optional<qint64>(120));
    QCOMPARE(entries[0].device, std::optional<QString>("TM-T88"));
    QCOMPARE(entries[0].code, std::nullopt);
    QCOMPARE(entries[1].ok, false);
    QCOMPARE(entries[1].ms, std::optional<qint64>(30));
    QCOMPARE(entries[1].code, std::optional<QString>("no-paper"));
    QCOMPARE(entries[1].message, std::optional<QString>("The printer is out of paper."));
    QCOMPARE(entries[1].detail, std::optional<QString>("status 0x0c, card [card number removed]"));
    QCOMPARE(toString(entries[2].source), QStringLiteral("drawer"));
    QCOMPARE(entries[2].code, std::optional<QString>("unexpected"));
    // A plain exception offers no code or detail of its own: the code falls back to "unexpected"
    // and what() becomes the detail, redacted like the rest.
    QCOMPARE(entries[2].detail, std::optional<QString>("port [card number removed] gone"));
    QCOMPARE(entries[2].device, std::nullopt);
  }

  void errorReporterHookReachesTheLog() {
    FakeClock clock;
    DeviceLog log;
    // The hook is global and holds a reference to this test's log. It must be cleared before the
    // log goes out of scope, or a later report would write to a dead object.
    errorLogHook() = [&log](const QString& where, const std::exception_ptr& error, const ErrorStack& stack) {
      log.appError(where, error, stack);
    };
    // The place given last becomes the op of the entry, and the text given first its detail.
    reportError(QStringLiteral("slow"), std::nullopt, QStringLiteral("till clock save"));
    errorLogHook() = nullptr;
    QCOMPARE(log.entries().size(), std::size_t(1));
    QCOMPARE(log.entries().back().op, QStringLiteral("till clock save"));
    QCOMPARE(log.entries().back().detail, std::optional<QString>("slow"));
  }
};

// No GUI is needed, but the awaited tasks need an application object with an event loop. The moc
// include below belongs to this, as the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDeviceLog)
#include "tst_device_log.moc"

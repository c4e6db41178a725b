// The print-queue transport against a scripted queue: the status words of
// queues and jobs decoded into staff texts, the job check's outcomes read by
// read on the clock seam, and the failures of handing a job over.
#include <QTest>

#include <deque>
#include <memory>
#include <stdexcept>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/transport/print_queue_transport.h"
#include "core/hardware/transport/queue_job_check.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Checks how the queue transport turns raw spooler words into states, staff messages and error
// codes. Two groups call the decoders decodePrinterStatus and jobProblem directly. The others put
// a ScriptedQueues behind a PrintQueueTransport, where a send first submits the job and then reads
// it again and again until it is gone, marked done, in trouble or out of readings. The first
// reading comes at once and later ones follow each 300 ms step of the fake clock. A confirmed job
// also changes later status reads, from unknown to ready on a healthy queue.
JobReading listed(std::uint32_t status) { return {.kind = JobReading::Kind::listed, .status = status}; }
// A job that has left the queue counts as printed, while an unreadable one tells nothing and leads
// to another reading. The status word carries no meaning for either kind.
const JobReading kGone{.kind = JobReading::Kind::gone, .status = 0};
const JobReading kUnreadable{.kind = JobReading::Kind::unreadable, .status = 0};

QueueSubmitResult submitOutcome(QueueSubmitResult::Outcome outcome) {
  QueueSubmitResult result;
  result.outcome = outcome;
  return result;
}

QueueSubmitResult submittedAs(std::uint32_t jobId) {
  QueueSubmitResult result = submitOutcome(QueueSubmitResult::Outcome::submitted);
  result.jobId = jobId;
  return result;
}

// The caller sets noSuchQueue apart from the error number, because that flag decides the staff
// message: not connected when true, not answering when false.
QueueSubmitResult failedCall(const char* call, std::int64_t error, bool noSuchQueue) {
  QueueSubmitResult result = submitOutcome(QueueSubmitResult::Outcome::failed);
  result.call = call;
  result.error = error;
  result.noSuchQueue = noSuchQueue;
  return result;
}

// A queue whose answers the test scripts; the last job reading repeats.
class ScriptedQueues final : public PrintQueues {
 public:
  // Left alone, the script describes a send that works: the job is accepted as 42, is gone at the
  // first reading, and the queue is healthy.
  QueueSubmitResult submitResult = submittedAs(42);
  std::deque<JobReading> jobs{kGone};
  QueueWords queue{.attributes = 0, .status = 0, .opened = true};
  QList<QByteArray> submitted;
  QStringList jobNames;
  int jobReads = 0;

  QueueSubmitResult submit(const QString&, const QByteArray& bytes, const QString& jobName) override {
    // Recorded before the result is returned, so a hand-over scripted to fail is recorded too.
    submitted << bytes;
    jobNames << jobName;
    return submitResult;
  }
  JobReading readJob(const QString&, std::uint32_t jobId) override {
    ++jobReads;
    // Only the id given out by submit reads from the script. Another id counts as a reading but
    // leaves the script where it was.
    if (jobId != submitResult.jobId) return kGone;
    // Copied before the pop, which would destroy the element. The script must hold at least one
    // reading, and the last is never removed, so a stuck job can be scripted with a single entry.
    const JobReading reading = jobs.front();
    if (jobs.size() > 1) jobs.pop_front();
    return reading;
  }
  bool queueUnreadable = false;
  QueueWords readQueue(const QString&) override {
    // Stands for a spooler failure that is not a HardwareException, to show that status handles it
    // by itself.
    if (queueUnreadable) throw std::runtime_error("spooler gone");
    return queue;
  }
  // The transport puts this in front of the spooler's error number, so error 1801 becomes the code
  // win32-1801.
  [[nodiscard]] QString errorPrefix() const override { return QStringLiteral("win32-"); }
};

QString printerMessage(DeviceProblem problem) { return deviceMessage(problem, DeviceKind::printer); }

}  // namespace

Q_DECLARE_METATYPE(DeviceState)
Q_DECLARE_METATYPE(DeviceProblem)
Q_DECLARE_METATYPE(JobReading)
Q_DECLARE_METATYPE(QueueSubmitResult)

class TestPrintQueueTransport : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _clock = std::make_unique<FakeClock>();
    // Shared with the transport, so the test can still read the counters and recorded jobs after a
    // send.
    _queues = std::make_shared<ScriptedQueues>();
  }
  void cleanup() {
    _queues.reset();
    _clock.reset();
  }

  void queueStatusWords_data() {
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("blocks");
    const QString ready = QStringLiteral("Ready");
    QTest::newRow("paper out") << 0x10u << 0u << true << DeviceState::paperOut
                               << printerMessage(DeviceProblem::outOfPaper) << true;
    // A jam gives the same state and message as an empty roll; there is no separate text for it.
    QTest::newRow("paper jam") << 0x8u << 0u << true << DeviceState::paperOut
                               << printerMessage(DeviceProblem::outOfPaper) << true;
    QTest::newRow("door open") << 0x400000u << 0u << true << DeviceState::coverOpen
                               << printerMessage(DeviceProblem::lidOpen) << true;
    QTest::newRow("offline") << 0x80u << 0u << true << DeviceState::offline
                             << printerMessage(DeviceProblem::notConnected) << true;
    // This flag arrives in the attributes while the status word is 0, so both words have to be
    // looked at.
    QTest::newRow("work offline") << 0u << 0x400u << true << DeviceState::offline
                                  << printerMessage(DeviceProblem::notConnected) << true;
    QTest::newRow("paused") << 0x1u << 0u << true << DeviceState::offline << printerMessage(DeviceProblem::paused)
                            << true;
    // The queue reads offline here but does not block a send, as the false in the last column
    // shows. The same holds for the toner row, while a paused or offline queue does block.
    QTest::newRow("error flag only") << 0x2u << 0u << true << DeviceState::offline
                                     << printerMessage(DeviceProblem::needsAttention) << false;
    QTest::newRow("no toner") << 0x40000u << 0u << true << DeviceState::offline
                              << printerMessage(DeviceProblem::needsAttention) << false;
    QTest::newRow("healthy, confirmed") << 0u << 0u << true << DeviceState::ready << ready << true;
    // With nothing wrong, only the confirmed flag separates ready from unknown. The message is the
    // same, so staff see no difference.
    QTest::newRow("healthy, not confirmed") << 0u << 0u << false << DeviceState::unknown << ready << true;
  }
  void queueStatusWords() {
    QFETCH(quint32, status);
    QFETCH(quint32, attributes);
    QFETCH(bool, confirmed);
    QFETCH(DeviceState, state);
    QFETCH(QString, message);
    QFETCH(bool, blocks);
    const DeviceStatus read = decodePrinterStatus(status, attributes, confirmed);
    QCOMPARE(read.state, state);
    QCOMPARE(read.message, message);
    QCOMPARE(read.blocksSend, blocks);
  }

  void jobStatusWords_data() {
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("code");
    QTest::addColumn<DeviceProblem>("problem");
    QTest::addColumn<DeviceState>("state");
    // The code holds the status word in decimal, so 0x40 becomes job-64, while the detail text
    // gives it in hexadecimal.
    QTest::newRow("paper out") << 0x40u << "job-64" << DeviceProblem::outOfPaper << DeviceState::paperOut;
    QTest::newRow("offline") << 0x20u << "job-32" << DeviceProblem::notConnected << DeviceState::offline;
    QTest::newRow("error") << 0x2u << "job-2" << DeviceProblem::needsAttention << DeviceState::offline;
    QTest::newRow("blocked") << 0x200u << "job-512" << DeviceProblem::needsAttention << DeviceState::offline;
    QTest::newRow("user intervention") << 0x400u << "job-1024" << DeviceProblem::needsAttention << DeviceState::offline;
    QTest::newRow("paused") << 0x1u << "job-1" << DeviceProblem::paused << DeviceState::offline;
    // 0x41 is 0x40 and 0x1 together, 65 in decimal. The problem follows the paper bit, but the
    // code keeps the whole word.
    QTest::newRow("paper out wins over paused")
        << 0x41u << "job-65" << DeviceProblem::outOfPaper << DeviceState::paperOut;
  }
  void jobStatusWords() {
    QFETCH(quint32, word);
    QFETCH(QString, code);
    QFETCH(DeviceProblem, problem);
    QFETCH(DeviceState, state);
    const auto failure = jobProblem(word, QStringLiteral("Till receipts"));
    // Checked first because the lines below dereference the result, which is empty for a word
    // without a problem.
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QCOMPARE(failure->message(), printerMessage(problem));
    QCOMPARE(failure->state(), std::optional<DeviceState>(state));
    QCOMPARE(*failure->detail(),
             QStringLiteral("The print job on \"Till receipts\" has status 0x") + QString::number(word, 16));
    QVERIFY(!jobProblem(0x8u, QStringLiteral("Till receipts")));  // spooling: no problem
  }

  void sendsOneRawJobAndConfirmsIt_data() {
    QTest::addColumn<QList<JobReading>>("readings");
    QTest::addColumn<int>("reads");
    QTest::newRow("already gone") << QList<JobReading>{kGone} << 1;
    QTest::newRow("marked printed") << QList<JobReading>{listed(0x80)} << 1;
    QTest::newRow("marked complete") << QList<JobReading>{listed(0x1000)} << 1;
    // Three readings need two waits, as the first is taken without one.
    QTest::newRow("printing, then gone") << QList<JobReading>{listed(0x10), listed(0x10), kGone} << 3;
    // One failed reading must not end the check either way; the next one settles it.
    QTest::newRow("unreadable once, then gone") << QList<JobReading>{kUnreadable, kGone} << 2;
  }
  void sendsOneRawJobAndConfirmsIt() {
    QFETCH(QList<JobReading>, readings);
    QFETCH(int, reads);
    // Replaces the default script, which would report the job gone at once.
    _queues->jobs.assign(readings.begin(), readings.end());
    PrintQueueTransport transport(QStringLiteral("Till receipts"), _queues);
    // The job is handed over and read for the first time here. The loop then gives the check 300
    // ms at a time until it has its answer.
    auto send = transport.send("\x1b@hello", QStringLiteral("Receipt 0042"));
    while (!send.isReady()) _clock->advance(300ms);
    awaitTask(send);
    QCOMPARE(_queues->submitted, QList<QByteArray>{"\x1b@hello"});
    QCOMPARE(_queues->jobNames, QStringList{QStringLiteral("Receipt 0042")});
    QCOMPARE(_queues->jobReads, reads);
    QVERIFY(transport.confirmed());
    // The queue words are healthy, so ready instead of unknown can only come from the job just
    // confirmed.
    QCOMPARE(awaitTask(transport.status({})).state, DeviceState::ready);
  }

  void aJobThatStaysIsNotConfirmed_data() {
    QTest::addColumn<JobReading>("reading");
    QTest::newRow("still spooling") << listed(0x8);
    // A job whose state cannot be read is never taken as printed.
    QTest::newRow("state never readable") << kUnreadable;
    QTest::newRow("healthy queue needing attention") << listed(0);
  }
  void aJobThatStaysIsNotConfirmed() {
    QFETCH(JobReading, reading);
    _queues->jobs = {reading};
    // Only this row changes the queue. 0x2 does not block a send, so the check has to run through
    // all its readings instead of failing at the first.
    if (QByteArray(QTest::currentDataTag()) == "healthy queue needing attention") _queues->queue.status = 0x2;
    PrintQueueTransport transport(QStringLiteral("Till receipts"), _queues);
    auto send = transport.send("x", QStringLiteral("Receipt 7"));
    int steps = 0;
    while (!send.isReady()) {
      _clock->advance(300ms);
      ++steps;
    }
    // One reading at the start and one after each of the 14 steps makes 15, so the check gives up
    // after 14 x 300 ms = 4.2 s.
    QCOMPARE(_queues->jobReads, 15);
    QCOMPARE(steps, 14);
    try {
      awaitTask(send);
      QFAIL("an unconfirmed job passed");
    } catch (const HardwareException& failure) {
      // The job may still print later, so this has its own code and the state unknown instead of
      // offline.
      QCOMPARE(failure.code(), QStringLiteral("not-confirmed"));
      QCOMPARE(failure.message(), printerMessage(DeviceProblem::notConfirmed));
      QCOMPARE(failure.state(), std::optional<DeviceState>(DeviceState::unknown));
      QCOMPARE(*failure.detail(),
               QStringLiteral("The job \"Receipt 7\" was still in the queue \"Till receipts\" after the wait"));
    }
    QVERIFY(!transport.confirmed());
    // The row with the error flag is left out, because its queue reads as needing attention and
    // not as ready.
    if (_queues->queue.status == 0) {
      const DeviceStatus after = awaitTask(transport.status({}));
      QCOMPARE(after.message, QStringLiteral("Ready"));
      QCOMPARE(after.state, DeviceState::unknown);
    }
  }

  void failuresDuringTheCheck_data() {
    QTest::addColumn<quint32>("job");
    QTest::addColumn<quint32>("queueStatus");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    // The job's own word is enough to fail the send, even when the queue reports nothing wrong.
    QTest::newRow("job out of paper in a healthy queue")
        << 0x40u << 0u << 0u << "job-64" << printerMessage(DeviceProblem::outOfPaper)
        << "The print job on \"Till receipts\" has status 0x40";
    QTest::newRow("queue offline") << 0u << 0x80u << 0u << "offline" << printerMessage(DeviceProblem::notConnected)
                                   << "The queue has status 0x80";
    // When the queue is the cause, the code is the name of the state. Paused and offline therefore
    // share one code, and only the message and the detail tell them apart.
    QTest::newRow("queue paused") << 0u << 0x1u << 0u << "offline" << printerMessage(DeviceProblem::paused)
                                  << "The queue has status 0x1";
    QTest::newRow("queue out of paper") << 0u << 0x10u << 0u << "paperOut" << printerMessage(DeviceProblem::outOfPaper)
                                        << "The queue has status 0x10";
    QTest::newRow("door open") << 0u << 0x400000u << 0u << "coverOpen" << printerMessage(DeviceProblem::lidOpen)
                               << "The queue has status 0x400000";
    // The detail shows 0x0 because it prints the status word, while the cause sits in the
    // attributes.
    QTest::newRow("set to work offline") << 0u << 0u << 0x400u << "offline"
                                         << printerMessage(DeviceProblem::notConnected) << "The queue has status 0x0";
  }
  void failuresDuringTheCheck() {
    QFETCH(quint32, job);
    QFETCH(quint32, queueStatus);
    QFETCH(quint32, attributes);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    // In the queue rows the job word is 0, so the failure there can only come from the queue's own
    // words.
    _queues->jobs = {listed(job)};
    _queues->queue = {.attributes = attributes, .status = queueStatus, .opened = true};
    PrintQueueTransport transport(QStringLiteral("Till receipts"), _queues);
    try {
      // The clock is never advanced in this test, so the failure has to come before the first 300
      // ms wait.
      awaitTask(transport.send("x", QStringLiteral("Receipt 7")));
      QFAIL("the send passed");
    } catch (const HardwareException& failure) {
      QCOMPARE(failure.code(), code);
      QCOMPARE(failure.message(), message);
      QCOMPARE(*failure.detail(), detail);
    }
    QCOMPARE(_queues->jobReads, 1);  // at the first reading, without waiting
    QVERIFY(!transport.confirmed());
  }

  void handingTheJobOverFails_data() {
    QTest::addColumn<QueueSubmitResult>("result");
    QTest::addColumn<QString>("code");
    QTest::addColumn<DeviceProblem>("problem");
    QTest::addColumn<QString>("detail");
    const QueueSubmitResult gone = failedCall("OpenPrinter", 1801, true);
    const QueueSubmitResult refused = failedCall("StartDocPrinter", 5, false);
    QueueSubmitResult shortWrite = submitOutcome(QueueSubmitResult::Outcome::shortWrite);
    // The job sent below is 7 bytes long, so a count of 3 gives "wrote 3 of 7 bytes".
    shortWrite.written = 3;
    QTest::newRow("queue no longer there") << gone << "win32-1801" << DeviceProblem::notConnected
                                           << "OpenPrinter failed on \"Till receipts\" (error 1801)";
    QTest::newRow("spooler call failed") << refused << "win32-5" << DeviceProblem::notAnswering
                                         << "StartDocPrinter failed on \"Till receipts\" (error 5)";
    // Some bytes did reach the queue, so staff are told of a partly printed job and not of a
    // missing printer.
    QTest::newRow("fewer bytes taken") << shortWrite << "short-write" << DeviceProblem::partPrinted
                                       << "wrote 3 of 7 bytes to \"Till receipts\"";
  }
  void handingTheJobOverFails() {
    QFETCH(QueueSubmitResult, result);
    QFETCH(QString, code);
    QFETCH(DeviceProblem, problem);
    QFETCH(QString, detail);
    _queues->submitResult = result;
    PrintQueueTransport transport(QStringLiteral("Till receipts"), _queues);
    try {
      awaitTask(transport.send("1234567", QStringLiteral("Receipt 7")));
      QFAIL("the send passed");
    } catch (const HardwareException& failure) {
      QCOMPARE(failure.code(), code);
      QCOMPARE(failure.message(), printerMessage(problem));
      QCOMPARE(*failure.detail(), detail);
    }
    // A hand-over that fails leaves no job to follow, so the check must not start.
    QCOMPARE(_queues->jobReads, 0);
  }

  void aStatusReadingThatFailsSaysUnknown() {
    _queues->queueUnreadable = true;
    PrintQueueTransport transport(QStringLiteral("Till receipts"), _queues);
    const DeviceStatus read = awaitTask(transport.status({}));
    // The exception from readQueue must not escape from status. The reading falls back to what a
    // healthy but unconfirmed queue shows.
    QCOMPARE(read.state, DeviceState::unknown);
    QCOMPARE(read.message, QStringLiteral("Ready"));
  }

  void statusOfAQueueThatCannotBeOpened() {
    // Both words are 0, as on a healthy queue, so the result depends on the opened flag being
    // looked at before them.
    _queues->queue = {.attributes = 0, .status = 0, .opened = false};
    PrintQueueTransport transport(QStringLiteral("Gone"), _queues);
    QCOMPARE(awaitTask(transport.status({})), deviceProblemStatus(DeviceProblem::notConnected, DeviceState::offline));
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::shared_ptr<ScriptedQueues> _queues;
};

QTEST_GUILESS_MAIN(TestPrintQueueTransport)
#include "tst_print_queue_transport.moc"

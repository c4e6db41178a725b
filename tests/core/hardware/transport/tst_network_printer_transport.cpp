// The receipt printer on the shop's network, against a fake printer on
// loopback: a job arrives byte for byte, each status answer reads as the
// sentence staff see, and a printer that refuses, hangs up, stops taking data
// or answers late fails or reads the way the till can rely on. Time limits run
// on the fake clock.
#include <QTest>

#include <chrono>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/transport/network_printer_transport.h"
#include "core/hardware/transport/open_transport.h"
#include "core/hardware/transport/print_queue_transport.h"
#include "core/hardware/transport/serial_printer_transport.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

// Runs the network transport over real loopback sockets while its time limits follow a clock that
// the tests move by hand. A test sets the fake printer's behaviour, starts a send or a status
// read, and then checks both the outcome and what the printer received. Where a limit matters, the
// order is fixed: wait until the traffic has reached the expected point, advance the clock, then
// await the task. A failed send throws a HardwareException, while a failed status read still
// returns a DeviceStatus.
Q_DECLARE_METATYPE(FakePrinter::Condition)
Q_DECLARE_METATYPE(DeviceState)

namespace {

// The expected sentences come from deviceMessage itself, so these tests check which problem was
// chosen and not how it is worded.
QString printerSays(DeviceProblem problem) { return deviceMessage(problem, DeviceKind::printer); }

// Every byte value, over and over: a job the size of a long receipt with a logo.
QByteArray jobOf(qsizetype size) {
  QByteArray bytes(size, '\0');
  // The values start 0, 7, 14 and wrap at i = 36, where 252 % 251 gives 1. The pattern repeats
  // every 251 bytes, which does not divide evenly into blocks such as 4096, so a lost or swapped
  // block changes the content.
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
  return bytes;
}

// Takes a task that is already running, so the caller can move the clock before the failure is
// collected. Only a HardwareException is returned; other exceptions pass through to the caller.
HardwareException failureOf(QCoro::Task<>& task) {
  try {
    awaitTask(task);
  } catch (const HardwareException& failure) {
    return failure;
  }
  // Throws because QFAIL returns without a value and so cannot be used in a function that returns
  // one.
  throw std::runtime_error("the send did not fail");
}

}  // namespace

class TestNetworkPrinterTransport : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The transports are never handed this clock, so it has to be in place before a test starts
    // one. It is made before the printer and released after it.
    _clock = std::make_unique<FakeClock>();
    _printer = std::make_unique<FakePrinter>();
  }
  void cleanup() {
    _printer.reset();
    _clock.reset();
  }

  void sendsTheJobByteForByte() {
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());
    const QByteArray job = jobOf(300 * 1024);
    awaitTask(transport.send(job, QStringLiteral("receipt 0001-0042")));
    // The send can finish while the last bytes are still on their way to the printer, so the size
    // is polled first and the 307,200 bytes are compared once they are all there.
    QTRY_COMPARE(_printer->received().size(), job.size());
    QCOMPARE(_printer->received(), job);
    QCOMPARE(_printer->connectionsAccepted(), 1);
    // The transport must close its connection after the job. The close reaches the printer through
    // the event loop, hence the polling.
    QTRY_COMPARE(_printer->connectionsOpen(), 0);
  }

  void readsEachStatusAnswer_data() {
    QTest::addColumn<FakePrinter::Condition>("condition");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("ready") << FakePrinter::Condition::ready << DeviceState::ready << "Ready";
    // Low paper is a warning only: the state stays ready and just the message changes.
    QTest::newRow("paper low") << FakePrinter::Condition::paperLow << DeviceState::ready
                               << "Ready · paper is running low";
    QTest::newRow("paper out") << FakePrinter::Condition::paperOut << DeviceState::paperOut
                               << printerSays(DeviceProblem::outOfPaper);
    QTest::newRow("cover open") << FakePrinter::Condition::coverOpen << DeviceState::coverOpen
                                << printerSays(DeviceProblem::lidOpen);
    QTest::newRow("offline") << FakePrinter::Condition::offline << DeviceState::offline
                             << printerSays(DeviceProblem::notAnswering);
  }
  void readsEachStatusAnswer() {
    QFETCH(FakePrinter::Condition, condition);
    QFETCH(DeviceState, state);
    QFETCH(QString, message);
    _printer->setCondition(condition);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    const DeviceStatus status = awaitTask(transport.status(PrinterProfile{}));

    QCOMPARE(status.state, state);
    QCOMPARE(status.message, message);
    // The numbers are the questions in the order they were asked; there is no question 3.
    QCOMPARE(_printer->questions(), (QList<int>{1, 2, 4}));
    // A wait that was answered must also take its timer off the clock, or the timer would still be
    // pending here.
    QCOMPARE(_clock->pendingTimers(), std::size_t(0));
  }

  void withoutStatusReadBackOnlyChecksThePortAnswers() {
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());
    PrinterProfile profile;
    profile.statusReadBack = false;

    const DeviceStatus status = awaitTask(transport.status(profile));

    // An accepted connection says nothing about paper or cover, so the state is unknown and not
    // ready.
    QCOMPARE(status.state, DeviceState::unknown);
    QCOMPARE(status.message, QStringLiteral("Connected"));
    QCOMPARE(_printer->connectionsAccepted(), 1);
    // Not one byte may reach a printer whose profile has read-back turned off.
    QVERIFY(_printer->received().isEmpty());
  }

  void aRefusedConnectionFailsTheSendAndReadsOffline() {
    const quint16 port = FakePrinter::unusedPort();
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), port);

    auto send = transport.send(jobOf(64), {});
    const HardwareException failure = failureOf(send);
    QCOMPARE(failure.code(), QStringLiteral("network-unreachable"));
    QCOMPARE(failure.state(), DeviceState::offline);
    QCOMPARE(failure.message(), printerSays(DeviceProblem::notAnswering));
    // The detail carries the address and port for support, apart from the sentence for staff. The
    // fallback to an empty string lets a missing detail fail the check instead of being
    // dereferenced.
    QVERIFY2(failure.detail().value_or(QString()).startsWith(QStringLiteral("127.0.0.1:%1 ").arg(port)),
             qPrintable(failure.detail().value_or(QString())));

    PrinterProfile noReadBack;
    noReadBack.statusReadBack = false;
    // Both profiles are tried because each has its own way through status: a refusal must read
    // offline even where only the connection is checked.
    for (const PrinterProfile& profile : {PrinterProfile{}, noReadBack}) {
      const DeviceStatus status = awaitTask(transport.status(profile));
      QCOMPARE(status.state, DeviceState::offline);
      QCOMPARE(status.message, printerSays(DeviceProblem::notAnswering));
    }
  }

  void aPrinterThatHangsUpMidJobFailsTheSend() {
    _printer->hangUpAfter(4096);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    // Far more than the PC's socket buffers hold, so the hang-up meets the job.
    auto send = transport.send(jobOf(32 * 1024 * 1024), {});
    const HardwareException failure = failureOf(send);

    QCOMPARE(failure.code(), QStringLiteral("network-unreachable"));
    QCOMPARE(failure.state(), DeviceState::offline);
    // The printer took 4096 of 33,554,432 bytes, yet the code is the same as for a refused
    // connection. A caller therefore cannot conclude from network-unreachable that nothing was
    // printed.
    QCOMPARE(_printer->received().size(), 4096);
  }

  void aPrinterThatStopsTakingDataTimesOutTheSend() {
    _printer->setStalled(true);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    auto send = transport.send(jobOf(64 * 1024 * 1024), {});
    // Connected and writing: only the flush's limit is left waiting.
    QTRY_COMPARE(_clock->nextDueIn(), Micros(10s));
    // Stops at 9.999 s, one step short of the limit. Pending events run before the check, so a
    // send that gave up too early would have had the chance to finish.
    _clock->advance(10s - 1ms);
    QCoreApplication::processEvents();
    QVERIFY(!send.isReady());
    _clock->advance(1ms);

    const HardwareException failure = failureOf(send);
    // Only the code tells this case from a lost connection; the state and the message are the
    // same.
    QCOMPARE(failure.code(), QStringLiteral("timeout"));
    QCOMPARE(failure.state(), DeviceState::offline);
    QCOMPARE(failure.message(), printerSays(DeviceProblem::notAnswering));
  }

  void aSilentPrinterReadsConnectedOnceTheAnswerWaitRunsOut() {
    _printer->setSilent(true);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    auto status = transport.status(PrinterProfile{});
    // The question must have arrived before the clock moves, since the 800 ms wait belongs to that
    // question.
    QTRY_COMPARE(_printer->questions(), QList<int>{1});
    QCOMPARE(_clock->nextDueIn(), Micros(800ms));
    _clock->advance(799ms);
    QCoreApplication::processEvents();
    QVERIFY(!status.isReady());
    _clock->advance(1ms);

    const DeviceStatus read = awaitTask(status);
    QCOMPARE(read.state, DeviceState::unknown);
    QCOMPARE(read.message, QStringLiteral("Connected"));
    // Nothing more is asked of a printer that does not answer the first question.
    QCOMPARE(_printer->questions(), QList<int>{1});
  }

  void aPrinterThatStopsAnsweringPartWayIsReadFromWhatItSaid() {
    _printer->setCondition(FakePrinter::Condition::offline);
    _printer->stopAnsweringAfter(1);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    auto status = transport.status(PrinterProfile{});
    QTRY_COMPARE(_printer->questions(), (QList<int>{1, 2}));
    _clock->advance(800ms);
    // Silence after a first answer does not end the reading: question 4 is still asked, and each
    // unanswered question costs its own 800 ms, 1600 ms in all.
    QTRY_COMPARE(_printer->questions(), (QList<int>{1, 2, 4}));
    _clock->advance(800ms);

    const DeviceStatus read = awaitTask(status);
    // The answer to question 1 alone is enough to report the printer offline.
    QCOMPARE(read.state, DeviceState::offline);
    QCOMPARE(read.message, printerSays(DeviceProblem::notAnswering));
  }

  void aPrinterThatHangsUpWhileAskedReadsConnected() {
    // Answers the first question, then hangs up in the middle of the second.
    _printer->hangUpAfter(4);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    const DeviceStatus read = awaitTask(transport.status(PrinterProfile{}));

    // One answer is not enough to read ready. Unlike a send, a status read does not throw when the
    // connection drops.
    QCOMPARE(read.state, DeviceState::unknown);
    QCOMPARE(read.message, QStringLiteral("Connected"));
  }

  void aLateAnswerIsNotTakenForTheNextQuestion() {
    // The paper is running low, but the answer about being offline comes
    // after the till gave up on it and before it asks about the paper.
    _printer->setCondition(FakePrinter::Condition::paperLow);
    _printer->setSlowAnswer(2, 1000ms);
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), _printer->port());

    auto status = transport.status(PrinterProfile{});
    QTRY_COMPARE(_printer->questions(), (QList<int>{1, 2}));
    // One step covers both events: the wait for question 2 ends at 800 ms and its answer comes at
    // 1000 ms.
    _clock->advance(1000ms);

    const DeviceStatus read = awaitTask(status);
    QCOMPARE(_printer->questions(), (QList<int>{1, 2, 4}));
    QCOMPARE(read.state, DeviceState::ready);
    // The low paper shows only if question 4 got its own answer. If the late one had been taken in
    // its place, this warning would be missing.
    QCOMPARE(read.message, QStringLiteral("Ready · paper is running low"));
  }

  void opensTheTransportOfEachConnection() {
    const auto transport = openTransport(NetworkConnection{.host = QStringLiteral("10.0.0.9"), .port = 9101});
    const auto* network = dynamic_cast<const NetworkPrinterTransport*>(transport.get());
    // The cast gives null for another transport type, so this check has to come before the pointer
    // is used.
    QVERIFY(network != nullptr);
    QCOMPARE(network->host(), QStringLiteral("10.0.0.9"));
    QCOMPARE(network->port(), 9101);

    const SerialConnection com3{.port = QStringLiteral("COM3"), .baud = 9600};
    const auto serialTransport = openTransport(com3);
    const auto* serial = dynamic_cast<const SerialPrinterTransport*>(serialTransport.get());
    QVERIFY(serial != nullptr);
    QCOMPARE(serial->connection(), com3);

    const auto queueTransport = openTransport(QueueConnection{.name = QStringLiteral("Receipt")});
    const auto* queue = dynamic_cast<const PrintQueueTransport*>(queueTransport.get());
    QVERIFY(queue != nullptr);
    QCOMPARE(queue->name(), QStringLiteral("Receipt"));
    // A new queue transport starts unconfirmed; it takes a job seen through the queue to change
    // that.
    QVERIFY(!queue->confirmed());
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<FakePrinter> _printer;
};

// Starts a core application without a window system; the sockets still need its event loop.
QTEST_GUILESS_MAIN(TestNetworkPrinterTransport)
#include "tst_network_printer_transport.moc"

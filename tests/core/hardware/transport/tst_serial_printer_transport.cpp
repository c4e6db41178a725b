// The serial printer transport over a real pseudo-terminal pair, with the fake
// printer on the far end: bytes arrive whole and in order, status answers turn
// into staff texts, a silent printer reads as connected, busy, missing and
// refused ports give their failures, and operations on one port take turns.
#include <QSerialPort>
#include <QTest>

#include <optional>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/printer/escpos_status.h"
#include "core/hardware/transport/serial_printer_transport.h"
#include "support/fake_serial_printer.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Short waits so a silent printer does not hold the test up.
constexpr SerialPrinterTransport::Limits kLimits{.answer = 200ms, .write = 500ms};

// A port that is not there, named per process: opening a serial port takes a
// lock file named after it, so copies of this test running side by side would
// otherwise find each other's lock and read the port as busy.
QString missingPort() { return QStringLiteral("/dev/ttyUSB9%1").arg(QCoreApplication::applicationPid()); }

// Sets just the read-back switch, which decides whether status() questions the printer or merely
// opens the port.
PrinterProfile readsStatus(bool readBack = true) {
  PrinterProfile profile;
  profile.statusReadBack = readBack;
  return profile;
}

// Hands the exception back as a value, so a test can check its code, message, state and detail one
// after another.
HardwareException sendFailure(SerialPrinterTransport& transport, const QByteArray& bytes) {
  try {
    awaitTask(transport.send(bytes, QStringLiteral("Receipt 1")));
  } catch (const HardwareException& failure) {
    return failure;
  }
  // A send that succeeds ends the whole test program here, since there is no failure to return.
  qFatal("the send did not fail");
}

}  // namespace

// These let the enums be used as test data columns; they must stay outside the anonymous
// namespace.
Q_DECLARE_METATYPE(FakePrinter::Condition)
Q_DECLARE_METATYPE(DeviceState)
Q_DECLARE_METATYPE(DeviceProblem)

class TestSerialPrinterTransport : public QObject {
  Q_OBJECT

 private slots:
  void portNamesFromSettings_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("usb serial") << "/dev/ttyUSB0" << true;
    QTest::newRow("on-board serial") << "/dev/ttyS1" << true;
    QTest::newRow("usb modem class") << "/dev/ttyACM12" << true;
    // The tests that talk to the fake printer depend on this form being accepted, because its port
    // is a pseudo-terminal.
    QTest::newRow("pseudo-terminal") << "/dev/pts/7" << true;
    QTest::newRow("a disk") << "/dev/sda" << false;
    // Checking just the /dev/ prefix would let this path through.
    QTest::newRow("climbs out of /dev") << "/dev/../etc/passwd" << false;
    QTest::newRow("a file elsewhere") << "/tmp/ttyUSB0" << false;
    // The digits must end the name; a match on the beginning alone is not enough.
    QTest::newRow("trailing text") << "/dev/ttyUSB0x" << false;
    QTest::newRow("a Windows name here") << "COM3" << false;
    QTest::newRow("empty") << "" << false;
  }
  void portNamesFromSettings() {
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    QCOMPARE(isSerialPortName(port), accepted);
  }

  void sendsTheWholeStreamInOrder() {
    FakeSerialPrinter printer;
    SerialPrinterTransport transport(SerialConnection{.port = printer.port(), .baud = 38400}, kLimits);
    QByteArray bytes;
    // The values run from 0 to 250, so they include control bytes that a terminal not in raw mode
    // could change or swallow. The period of 251 does not line up with block sizes that are powers
    // of two, so a lost or swapped block shows.
    for (int i = 0; i < 20000; ++i) bytes.append(char(i % 251));
    awaitTask(transport.send(bytes, QStringLiteral("Receipt 1")));
    // The send can finish before the far end has read it all, so this waits, with the event loop
    // running, until the sizes match.
    QTRY_COMPARE(printer.received().size(), bytes.size());
    QCOMPARE(printer.received(), bytes);
  }

  void statusAnswersGiveTheirTexts_data() {
    QTest::addColumn<FakePrinter::Condition>("condition");
    QTest::addColumn<DeviceState>("state");
    QTest::newRow("ready") << FakePrinter::Condition::ready << DeviceState::ready;
    QTest::newRow("paper out") << FakePrinter::Condition::paperOut << DeviceState::paperOut;
    QTest::newRow("cover open") << FakePrinter::Condition::coverOpen << DeviceState::coverOpen;
    QTest::newRow("offline") << FakePrinter::Condition::offline << DeviceState::offline;
  }
  void statusAnswersGiveTheirTexts() {
    QFETCH(FakePrinter::Condition, condition);
    QFETCH(DeviceState, state);
    FakeSerialPrinter printer;
    printer.setCondition(condition);
    SerialPrinterTransport transport(SerialConnection{.port = printer.port()}, kLimits);
    const DeviceStatus read = awaitTask(transport.status(readsStatus()));
    // The questions go out in the order 1, 2, 4, but decodeStatus below takes the answers in the
    // order 2, 4, 1. Mixing the two up would give a wrong state.
    QCOMPARE(printer.questions(), (QList<int>{1, 2, 4}));
    // A second fake in the same condition supplies the answers directly, so the expected status
    // does not depend on the serial line.
    FakePrinter answers;
    answers.setCondition(condition);
    const DeviceStatus expected = decodeStatus(answers.answerTo(2), answers.answerTo(4), answers.answerTo(1));
    QCOMPARE(read, expected);
    // Both sides of the comparison above go through decodeStatus, so the state is also checked
    // against a fixed value.
    QCOMPARE(read.state, state);
  }

  void aSilentPrinterReadsConnected() {
    FakeSerialPrinter printer;
    printer.setSilent(true);
    SerialPrinterTransport transport(SerialConnection{.port = printer.port()}, kLimits);
    const DeviceStatus read = awaitTask(transport.status(readsStatus()));
    QCOMPARE(read.state, DeviceState::unknown);
    QCOMPARE(read.message, QStringLiteral("Connected"));
    // The transport gives up after the first unanswered question. Asking all three would cost a
    // silent printer three waits of 200 ms.
    QCOMPARE(printer.questions(), QList<int>{1});
  }

  void withoutReadBackOnlyTheOpenCounts() {
    FakeSerialPrinter printer;
    SerialPrinterTransport transport(SerialConnection{.port = printer.port()}, kLimits);
    const DeviceStatus read = awaitTask(transport.status(readsStatus(false)));
    QCOMPARE(read.message, QStringLiteral("Connected"));
    // With read-back off, not one byte may reach the printer; opening the port is enough for
    // "Connected".
    QVERIFY(printer.received().isEmpty());

    // The open is still a real test: a port that is not there reads as offline even without
    // questions.
    SerialPrinterTransport missing(SerialConnection{.port = missingPort()}, kLimits);
    const DeviceStatus gone = awaitTask(missing.status(readsStatus(false)));
    QCOMPARE(gone, deviceProblemStatus(DeviceProblem::notConnected, DeviceState::offline));
  }

  void portFailuresStaffCanMeet_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("code");
    QTest::addColumn<DeviceProblem>("problem");
    QTest::newRow("unplugged") << missingPort() << "serial-missing" << DeviceProblem::notConnected;
    // The file exists, yet it gives the same failure as an unplugged port, because its name is not
    // that of a serial port.
    QTest::newRow("not a serial port") << "/etc/passwd"
                                       << "serial-missing" << DeviceProblem::notConnected;
  }
  void portFailuresStaffCanMeet() {
    QFETCH(QString, port);
    QFETCH(QString, code);
    QFETCH(DeviceProblem, problem);
    SerialPrinterTransport transport(SerialConnection{.port = port}, kLimits);
    // The hexadecimal escape stops before the @, so this sends two bytes, ESC and @.
    const HardwareException failure = sendFailure(transport, "\x1b@");
    QCOMPARE(failure.code(), code);
    QCOMPARE(failure.message(), deviceMessage(problem, DeviceKind::printer));
    QCOMPARE(failure.state(), std::optional<DeviceState>(DeviceState::offline));
    // The detail must name the port, so that a log entry shows which one failed.
    QVERIFY2(failure.detail()->endsWith(QStringLiteral(" on ") + port), qPrintable(*failure.detail()));

    // For the same port, send() throws while status() returns the problem as an ordinary status.
    const DeviceStatus read = awaitTask(transport.status(readsStatus()));
    QCOMPARE(read, deviceProblemStatus(problem, DeviceState::offline));
  }

  void aPortHeldByAnotherProgramIsBusy() {
    FakeSerialPrinter printer;
    QSerialPort other;
    other.setPortName(printer.port());
    // Opening takes the port for this object, which keeps it until the test ends. The transport
    // meets it as it would meet another program.
    QVERIFY(other.open(QIODevice::ReadWrite));
    SerialPrinterTransport transport(SerialConnection{.port = printer.port()}, kLimits);
    const HardwareException failure = sendFailure(transport, "\x1b@");
    QCOMPARE(failure.code(), QStringLiteral("port-busy"));
    QCOMPARE(failure.message(), deviceMessage(DeviceProblem::usedByAnotherProgram, DeviceKind::printer));
  }

  void aPrinterThatStopsTakingDataPartPrints() {
    FakeSerialPrinter printer;
    printer.stallAfter(1);
    SerialPrinterTransport transport(SerialConnection{.port = printer.port()}, kLimits);
    // The data must be far larger than the terminal's buffers. A short text would fit in them and
    // the send would succeed though the printer had stopped reading; 4 MiB fills them and runs
    // into the 500 ms write limit.
    const HardwareException failure = sendFailure(transport, QByteArray(4 * 1024 * 1024, 'x'));
    QCOMPARE(failure.code(), QStringLiteral("short-write"));
    QCOMPARE(failure.message(), deviceMessage(DeviceProblem::partPrinted, DeviceKind::printer));
    // How many bytes got through depends on the system's buffers, so the number itself is not
    // checked.
    QVERIFY(failure.detail()->startsWith(QStringLiteral("wrote ")));
  }

  void operationsOnOnePortTakeTurns() {
    FakeSerialPrinter printer;
    // Two separate transports share the port, so the turns have to be kept per port and not per
    // object.
    SerialPrinterTransport first(SerialConnection{.port = printer.port()}, kLimits);
    SerialPrinterTransport second(SerialConnection{.port = printer.port()}, kLimits);
    QByteArray a(30000, 'a');
    QByteArray b(30000, 'b');
    // Both asked at once: had they overlapped, the second would find the
    // port taken or the bytes would interleave.
    auto sendA = first.send(a, QStringLiteral("A"));
    auto sendB = second.send(b, QStringLiteral("B"));
    // This third operation is also started before any of them is awaited, so it has to queue
    // behind both sends.
    auto read = first.status(readsStatus());
    awaitTask(sendA);
    awaitTask(sendB);
    const DeviceStatus status = awaitTask(read);
    QCOMPARE(status.state, DeviceState::ready);
    // The 9 extra bytes are the three status questions of three bytes each, so 30000 + 30000 + 9 =
    // 60009 are expected.
    QTRY_COMPARE(printer.received().size(), a.size() + b.size() + 9);
    // The bytes must arrive in the order of the requests: 30000 times a, then 30000 times b, with
    // the questions last.
    QCOMPARE(printer.received().left(a.size()), a);
    QCOMPARE(printer.received().mid(a.size(), b.size()), b);
  }
};

QTEST_GUILESS_MAIN(TestSerialPrinterTransport)
#include "tst_serial_printer_transport.moc"

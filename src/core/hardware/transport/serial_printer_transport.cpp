/*
 * Runs print jobs and status questions over a serial line, one operation at a time per port name.
 * send and status copy what they need, wait for their turn in PortLines, and then leave the
 * blocking QSerialPort work to a worker thread. A PortHold passes the turn on once the result is
 * back. Workers report line trouble as Failure values, which send turns into an exception and
 * status into an offline reading. PortLines has no lock, so turns must be taken and released on
 * one thread.
 */
#include "core/hardware/transport/serial_printer_transport.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/printer/escpos_status.h"

namespace {

// What a worker hands back when it failed.
struct Failure {
  // Becomes the code of the exception in send; status drops it along with the detail.
  QString code;
  // send adds " on " and the port name, so the text need not name the port.
  QString detail;
  DeviceProblem problem = DeviceProblem::notAnswering;
};

// With failure set, the line never opened and the three answers are empty. With neither failure
// nor printer set, the line opened but the printer was not asked or did not answer.
struct StatusAnswer {
  std::optional<Failure> failure;
  std::optional<int> offline;
  std::optional<int> paper;
  std::optional<int> printer;
};

// One line of waiting operations per port name, on the UI thread: the first
// operation runs at once, the others resume one after another as each ends.
class PortLines {
 public:
  static PortLines& shared() {
    static PortLines lines;
    return lines;
  }

  // The awaiter behind co_await turn(port). If take gets a free port, await_ready is true and the
  // coroutine goes on without suspending. Otherwise its handle joins the port's queue, and by the
  // time it is resumed the port is already its own, so await_resume has nothing to do.
  struct Turn {
    PortLines* lines;
    QString port;
    bool await_ready() { return lines->take(port); }
    void await_suspend(std::coroutine_handle<> handle) { lines->_lines[port].waiting.push_back(handle); }
    void await_resume() {}
  };

  // Awaited before an operation starts.
  Turn turn(const QString& port) { return Turn{this, port}; }

  // Called when the operation holding the port ends: the next one is resumed
  // from the event loop, so it never runs inside the one ending.
  void release(const QString& port) {
    auto found = _lines.find(port);
    if (found == _lines.end()) return;
    if (found->waiting.empty()) {
      // An entry in the map is what marks a port as taken, so it goes only when nobody is waiting.
      _lines.erase(found);
      return;
    }
    const std::coroutine_handle<> next = found->waiting.front();
    // The entry stays in place during the handover. An operation that arrives after this call but
    // before the queued resume still finds the port taken and lines up behind the others.
    found->waiting.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
  }

 private:
  struct Line {
    std::deque<std::coroutine_handle<>> waiting;
  };

  // Claims a free port by adding its entry. On false nothing has changed and the caller has to
  // wait; the holder itself is never in the waiting list.
  bool take(const QString& port) {
    if (_lines.contains(port)) return false;
    _lines.insert(port, Line{});
    return true;
  }

  QHash<QString, Line> _lines;
};

// Holds a port's turn until the operation leaves, however it leaves.
class PortHold {
 public:
  // Does not take the turn itself. Make one only after co_await turn() has returned, or its
  // destructor would give away a turn that belongs to another operation. Copying is deleted
  // because two copies would release twice.
  explicit PortHold(QString port) : _port(std::move(port)) {}
  ~PortHold() { PortLines::shared().release(_port); }
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;

 private:
  QString _port;
};

QSerialPort::Parity parityOf(SerialParity parity) {
  switch (parity) {
    case SerialParity::odd:
      return QSerialPort::OddParity;
    case SerialParity::even:
      return QSerialPort::EvenParity;
    case SerialParity::none:
      break;
  }
  return QSerialPort::NoParity;
}

QSerialPort::FlowControl flowOf(SerialFlow flow) {
  switch (flow) {
    case SerialFlow::software:
      return QSerialPort::SoftwareControl;
    case SerialFlow::hardware:
      return QSerialPort::HardwareControl;
    case SerialFlow::none:
      break;
  }
  return QSerialPort::NoFlowControl;
}

// A bit count other than 5, 6 or 7 is set up as 8.
QSerialPort::DataBits dataBitsOf(int bits) {
  switch (bits) {
    case 5:
      return QSerialPort::Data5;
    case 6:
      return QSerialPort::Data6;
    case 7:
      return QSerialPort::Data7;
    default:
      return QSerialPort::Data8;
  }
}

// Call it straight after the failed open, while the port still holds that error.
std::optional<Failure> openFailure(const QSerialPort& port) {
  const QString why = port.errorString();
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
      return Failure{QStringLiteral("serial-missing"), QStringLiteral("open failed (%1)").arg(why),
                     DeviceProblem::notConnected};
    case QSerialPort::PermissionError:
      return Failure{QStringLiteral("port-busy"), QStringLiteral("open refused (%1)").arg(why),
                     DeviceProblem::usedByAnotherProgram};
    default:
      return Failure{QStringLiteral("serial-error"), QStringLiteral("open failed (%1)").arg(why),
                     DeviceProblem::notAnswering};
  }
}

// Opens and sets up the line; a failure record when that cannot be done.
std::optional<Failure> openLine(QSerialPort& port, const SerialConnection& connection) {
  // Checked before the name reaches QSerialPort, so a setting that names something else is
  // reported like a missing port and never opened.
  if (!isSerialPortName(connection.port)) {
    return Failure{QStringLiteral("serial-missing"), QStringLiteral("not a serial port name"),
                   DeviceProblem::notConnected};
  }
  port.setPortName(connection.port);
  if (!port.open(QIODevice::ReadWrite)) return openFailure(port);
  // The chain stops at the first refused setting, so the error text read below belongs to that
  // one.
  const bool set = port.setBaudRate(connection.baud) && port.setDataBits(dataBitsOf(connection.dataBits)) &&
                   port.setParity(parityOf(connection.parity)) &&
                   port.setStopBits(connection.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                   port.setFlowControl(flowOf(connection.flow));
  if (!set) {
    const QString why = port.errorString();
    port.close();
    return Failure{QStringLiteral("serial-error"), QStringLiteral("line set-up failed (%1)").arg(why),
                   DeviceProblem::notAnswering};
  }
  // Modem lines are not there on every port (a pseudo-terminal has none): a
  // refusal here changes nothing the printer needs.
  port.setDataTerminalReady(true);
  // Under hardware flow control the driver runs this line itself, and QSerialPort refuses to set
  // it by hand.
  if (connection.flow != SerialFlow::hardware) port.setRequestToSend(true);
  // Drops bytes left over in the buffers, so an old byte is not taken for the answer to a new
  // question. The error is cleared too, as a refused modem line may have set one that writeAll
  // would later read as its own.
  port.clear();
  port.clearError();
  return std::nullopt;
}

std::optional<Failure> writeAll(const SerialConnection& connection, const QByteArray& bytes, int writeLimitMs) {
  // Created inside the worker, because a QSerialPort has to be used on the thread it lives in.
  QSerialPort port;
  if (std::optional<Failure> failure = openLine(port, connection)) return failure;
  const qint64 total = bytes.size();
  // QSerialPort buffers the data, so a full count here only means it was accepted. The loop below
  // pushes it out to the line.
  if (port.write(bytes) != total) {
    const QString why = port.errorString();
    port.close();
    return Failure{QStringLiteral("serial-error"),
                   QStringLiteral("write failed after 0 of %1 bytes (%2)").arg(total).arg(why),
                   DeviceProblem::notAnswering};
  }
  while (port.bytesToWrite() > 0) {
    const qint64 before = port.bytesToWrite();
    // The limit covers one wait and starts afresh after each progress, so a long job on a slow
    // line may take far longer than writeLimitMs in total.
    if (port.waitForBytesWritten(writeLimitMs)) continue;
    const qint64 written = total - port.bytesToWrite();
    // A wait in which no byte moved counts as a timeout too, whatever error the port reports.
    const bool timedOut = port.error() == QSerialPort::TimeoutError || port.bytesToWrite() == before;
    const QString why = port.errorString();
    port.close();
    if (!timedOut) {
      return Failure{QStringLiteral("serial-error"),
                     QStringLiteral("write failed after %1 of %2 bytes (%3)").arg(written).arg(total).arg(why),
                     DeviceProblem::notAnswering};
    }
    const QString detail = QStringLiteral("wrote %1 of %2 bytes").arg(written).arg(total);
    // Nothing sent and partly sent are kept apart, since only the second can leave a half-printed
    // receipt. With 380 of 500 bytes still waiting, the detail is "wrote 120 of 500 bytes" and the
    // code "short-write".
    if (written == 0) return Failure{QStringLiteral("timeout"), detail, DeviceProblem::notAnswering};
    return Failure{QStringLiteral("short-write"), detail, DeviceProblem::partPrinted};
  }
  port.flush();
  port.close();
  return std::nullopt;
}

// Gives the one answer byte as 0 to 255, or none if the question could not be sent or no answer
// came. Sending and answering each have their own answerMs, so one question can take up to twice
// that.
std::optional<int> ask(QSerialPort& port, int question, int answerMs) {
  port.write(statusQuery(question));
  if (!port.waitForBytesWritten(answerMs) && port.bytesToWrite() > 0) return std::nullopt;
  // The answer may have come in during the write wait. Waiting for more bytes then would run into
  // the timeout with the answer already there.
  if (port.bytesAvailable() == 0 && !port.waitForReadyRead(answerMs)) return std::nullopt;
  char byte = 0;
  if (port.read(&byte, 1) != 1) return std::nullopt;
  // char may be signed: without the cast through quint8, 0x92 could come out as -110 instead of
  // 146.
  return int(quint8(byte));
}

StatusAnswer askStatus(const SerialConnection& connection, bool readBack, int answerMs) {
  QSerialPort port;
  StatusAnswer answer;
  if (std::optional<Failure> failure = openLine(port, connection)) {
    answer.failure = std::move(failure);
    return answer;
  }
  if (readBack) {
    // The first question doubles as a probe: a printer that leaves it unanswered is not asked the
    // other two, which saves their timeouts. Either of those may still come back empty on its own.
    answer.printer = ask(port, 1, answerMs);
    if (answer.printer) {
      answer.offline = ask(port, 2, answerMs);
      answer.paper = ask(port, 4, answerMs);
    }
  }
  port.close();
  return answer;
}

// The port opened but the printer told nothing about itself, so the state stays unknown rather
// than ready.
DeviceStatus connectedOnly() {
  DeviceStatus status;
  status.state = DeviceState::unknown;
  status.message = QStringLiteral("Connected");
  return status;
}

}  // namespace

bool isSerialPortName(const QString& port) {
#ifdef _WIN32
  // Matches capitals only and at most three digits, so "com3" and "COM1234" are both refused.
  static const QRegularExpression pattern(QStringLiteral("^COM[0-9]{1,3}$"));
#else
  static const QRegularExpression pattern(QStringLiteral("^/dev/(tty(S|USB|ACM|AMA)[0-9]{1,3}|pts/[0-9]{1,6})$"));
#endif
  return pattern.match(port).hasMatch();
}

SerialPrinterTransport::SerialPrinterTransport(SerialConnection connection)
    : SerialPrinterTransport(std::move(connection), Limits{}) {}

SerialPrinterTransport::SerialPrinterTransport(SerialConnection connection, Limits limits)
    : _connection(std::move(connection)), _limits(limits) {}

QCoro::Task<> SerialPrinterTransport::send(QByteArray bytes, QString /*jobName*/) {
  // Nothing below the first co_await touches a member; the copies let the operation wait and run
  // without reading the transport again.
  const SerialConnection connection = _connection;
  const int writeMs = int(_limits.write.count());
  co_await PortLines::shared().turn(connection.port);
  // Named, not a temporary inside the co_await: not every compiler keeps a
  // temporary's lifetime right across the suspension.
  std::function<std::optional<Failure>()> work = [connection, bytes, writeMs] {
    return writeAll(connection, bytes, writeMs);
  };
  std::optional<Failure> failure;
  {
    // Made only once the turn is ours. The block ends after the worker has closed the port and
    // before the throw below, so the next operation is released on failure as well.
    const PortHold hold(connection.port);
    QFuture<std::optional<Failure>> job = QtConcurrent::run(std::move(work));
    failure = co_await job;
  }
  if (failure) {
    throw deviceProblem(
        DeviceKind::printer, failure->problem, failure->code,
        {.detail = failure->detail + QStringLiteral(" on ") + connection.port, .state = DeviceState::offline});
  }
}

QCoro::Task<DeviceStatus> SerialPrinterTransport::status(PrinterProfile profile) {
  const SerialConnection connection = _connection;
  const int answerMs = int(_limits.answer.count());
  const bool readBack = profile.statusReadBack;
  co_await PortLines::shared().turn(connection.port);
  std::function<StatusAnswer()> work = [connection, readBack, answerMs] {
    return askStatus(connection, readBack, answerMs);
  };
  StatusAnswer answer;
  try {
    // Inside the try, so the port is passed on before the handler runs.
    const PortHold hold(connection.port);
    QFuture<StatusAnswer> job = QtConcurrent::run(std::move(work));
    answer = co_await job;
  } catch (...) {
    // A reading that cannot be made says nothing about the printer.
    DeviceStatus unknown;
    unknown.state = DeviceState::unknown;
    unknown.message = QStringLiteral("Status unknown");
    co_return unknown;
  }
  if (answer.failure) co_return deviceProblemStatus(answer.failure->problem, DeviceState::offline);
  if (!answer.printer) co_return connectedOnly();
  // printer is set here, but offline and paper may each still be empty.
  co_return decodeStatus(answer.offline, answer.paper, answer.printer);
}

/*
 * Prints by handing the bytes to a queue as one job and then following that job until confirmJob
 * gives a verdict or throws. Queue calls go through the shared PrintQueues object, whose default
 * forwards to the plain system functions. send records the verdict on a submitted job in
 * _confirmed, and status passes that flag to the decoder along with the queue's current words.
 */
#include "core/hardware/transport/print_queue_transport.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {

class SystemPrintQueues final : public PrintQueues {
 public:
  QueueSubmitResult submit(const QString& queue, const QByteArray& bytes, const QString& jobName) override {
    // The byte array is converted by its length, so zero bytes inside the ESC/POS stream are kept.
    return submitQueueJob(queue.toStdString(), bytes.toStdString(), jobName.toStdString());
  }
  JobReading readJob(const QString& queue, std::uint32_t jobId) override {
    return readQueueJob(queue.toStdString(), jobId);
  }
  QueueWords readQueue(const QString& queue) override { return readQueueWords(queue.toStdString()); }
  [[nodiscard]] QString errorPrefix() const override { return QString::fromLatin1(queueErrorPrefix()); }
};

}  // namespace

// One object without fields serves every caller, so sharing it between transports and worker
// threads needs no lock.
std::shared_ptr<PrintQueues> systemPrintQueues() {
  static const auto queues = std::make_shared<SystemPrintQueues>();
  return queues;
}

// The queues pointer must not be null, as it is used without a check.
PrintQueueTransport::PrintQueueTransport(QString name, std::shared_ptr<PrintQueues> queues, JobCheckTiming timing)
    : _name(std::move(name)), _queues(std::move(queues)), _timing(timing) {}

HardwareException PrintQueueTransport::failed(const QueueSubmitResult& result, qsizetype total) const {
  if (result.outcome == QueueSubmitResult::Outcome::shortWrite) {
    return deviceProblem(
        DeviceKind::printer, DeviceProblem::partPrinted, QStringLiteral("short-write"),
        {.detail = QStringLiteral("wrote %1 of %2 bytes to \"%3\"").arg(result.written).arg(total).arg(_name),
         .state = std::nullopt});
  }
  // Both problems report the printer as offline. The code joins prefix and number: error 1030
  // under CUPS becomes "cups-1030".
  const DeviceProblem problem = result.noSuchQueue ? DeviceProblem::notConnected : DeviceProblem::notAnswering;
  return deviceProblem(DeviceKind::printer, problem, _queues->errorPrefix() + QString::number(result.error),
                       {.detail = QStringLiteral("%1 failed on \"%2\" (error %3)")
                                      .arg(QString::fromStdString(result.call), _name)
                                      .arg(result.error),
                        .state = DeviceState::offline});
}

QCoro::Task<> PrintQueueTransport::send(QByteArray bytes, QString jobName) {
  const QueueSubmitResult submitted = _queues->submit(_name, bytes, jobName);
  if (submitted.outcome != QueueSubmitResult::Outcome::submitted) throw failed(submitted, bytes.size());
  const std::shared_ptr<PrintQueues> queues = _queues;
  const QString queue = _name;
  const std::uint32_t jobId = submitted.jobId;
  // Both functions capture copies instead of this, so they own all they need wherever the check
  // runs them.
  std::function<JobReading()> readJob = [queues, queue, jobId] { return queues->readJob(queue, jobId); };
  std::function<QueueWords()> readQueue = [queues, queue] {
    QueueWords words = queues->readQueue(queue);
    // A queue that cannot be opened reads as offline.
    if (!words.opened) words = QueueWords{.attributes = 0, .status = 0x80, .opened = false};
    return words;
  };
  JobCheck check = JobCheck::notConfirmed;
  try {
    auto checking = confirmJob(queue, std::move(readJob), std::move(readQueue), _timing);
    check = co_await checking;
  } catch (const HardwareException&) {
    // Cleared before the exception goes on to the caller, so that a later status reading does not
    // build on an earlier job's success.
    _confirmed = false;
    throw;
  }
  if (check == JobCheck::notConfirmed) {
    _confirmed = false;
    throw deviceProblem(
        DeviceKind::printer, DeviceProblem::notConfirmed, QStringLiteral("not-confirmed"),
        {.detail = QStringLiteral("The job \"%1\" was still in the queue \"%2\" after the wait").arg(jobName, queue),
         .state = DeviceState::unknown});
  }
  _confirmed = true;
}

QCoro::Task<DeviceStatus> PrintQueueTransport::status(PrinterProfile /*profile*/) {
  try {
    const std::shared_ptr<PrintQueues> queues = _queues;
    std::function<QueueWords()> work = [queues, queue = _name] { return queues->readQueue(queue); };
    // The queue is read on a pool thread, so a slow print system does not block the thread that
    // asked.
    QFuture<QueueWords> reading = QtConcurrent::run(std::move(work));
    const QueueWords words = co_await reading;
    // Must come before decoding: the words of an unopened queue are zero and would show no fault
    // bits.
    if (!words.opened) co_return deviceProblemStatus(DeviceProblem::notConnected, DeviceState::offline);
    // The flag is read after the wait, so it includes a send that ended meanwhile, and the
    // transport must still exist at this point.
    co_return decodePrinterStatus(words.status, words.attributes, _confirmed);
  } catch (...) {
    DeviceStatus unknown;
    unknown.state = DeviceState::unknown;
    unknown.message = QStringLiteral("Ready");
    co_return unknown;
  }
}

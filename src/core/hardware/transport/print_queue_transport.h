// The receipt printer behind one of this PC's print queues: the ESC/POS stream
// goes to the queue as one raw job, which is then watched until the printer
// has taken it. Its status comes from the queue's status words, as a queue
// cannot be asked the ESC/POS status questions.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "core/hardware/transport/print_queue_system.h"
#include "core/hardware/transport/printer_transport.h"
#include "core/hardware/transport/queue_job_check.h"

// The queue calls the transport makes; the system's own by default.
class PrintQueues {
 public:
  virtual ~PrintQueues() = default;
  virtual QueueSubmitResult submit(const QString& queue, const QByteArray& bytes, const QString& jobName) = 0;
  virtual JobReading readJob(const QString& queue, std::uint32_t jobId) = 0;
  // Called from a background worker for status readings.
  virtual QueueWords readQueue(const QString& queue) = 0;
  // The start of the code of a failed call ("win32-", "cups-").
  [[nodiscard]] virtual QString errorPrefix() const = 0;
};

[[nodiscard]] std::shared_ptr<PrintQueues> systemPrintQueues();

class PrintQueueTransport final : public PrinterTransport {
 public:
  explicit PrintQueueTransport(QString name, std::shared_ptr<PrintQueues> queues = systemPrintQueues(),
                               JobCheckTiming timing = {});

  [[nodiscard]] const QString& name() const { return _name; }
  // Whether the last job was confirmed as printed.
  [[nodiscard]] bool confirmed() const { return _confirmed; }

  // The job name becomes the queue's document name.
  QCoro::Task<> send(QByteArray bytes, QString jobName) override;
  // The profile is not used: a queue answers with its status words only.
  QCoro::Task<DeviceStatus> status(PrinterProfile profile) override;

 private:
  [[nodiscard]] HardwareException failed(const QueueSubmitResult& result, qsizetype total) const;

  QString _name;
  std::shared_ptr<PrintQueues> _queues;
  JobCheckTiming _timing;
  bool _confirmed = false;
};

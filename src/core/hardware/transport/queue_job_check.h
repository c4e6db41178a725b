// Reading a print queue's status words, and the check after a job is handed to
// a queue that the printer really took it. Plain routines over numbers and
// callbacks, so every outcome can be driven without a real queue.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_status.h"
#include "core/hardware/hardware_exception.h"
#include "core/hardware/transport/print_queue_system.h"
#include "keelson/platform/clock.h"

enum class JobCheck { printed, notConfirmed };

// The status reading of a queue from its Status and Attributes words. A queue
// that only needs attention does not block sending; one with no problem reads
// ready only once a job on it has been confirmed, unknown before.
[[nodiscard]] DeviceStatus decodePrinterStatus(std::uint32_t status, std::uint32_t attributes, bool confirmed = false);

// The failure a job's status word shows (paper out, offline, error, paused),
// or none.
[[nodiscard]] std::optional<HardwareException> jobProblem(std::uint32_t jobStatus, const QString& queueName);

struct JobCheckTiming {
  Millis interval{300};
  Millis limit{4000};
};

// Reads the job until it has left the queue or is marked printed (printed),
// fails at once on a job or queue problem that stops printing, and gives
// notConfirmed once the limit of waiting has been reached. A job whose state
// cannot be read is never taken as printed: the check reads on, and without a
// reading that shows it printed or gone it ends not confirmed. The waits run
// on the clock seam.
[[nodiscard]] QCoro::Task<JobCheck> confirmJob(QString queueName, std::function<JobReading()> readJob,
                                               std::function<QueueWords()> readQueue, JobCheckTiming timing = {});

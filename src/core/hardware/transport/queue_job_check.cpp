/*
 * Translates the status words of a queue and its jobs into device states, and watches one job
 * until its outcome is known. Each round of confirmJob reads the job first, then the queue if the
 * job settled nothing, and then checks the waiting limit. Problems leave as exceptions, the other
 * outcomes as return values. The masks are tested in a fixed order, so a word with several bits
 * set reports the first match.
 */
#include "core/hardware/transport/queue_job_check.h"

namespace {

QString hex(std::uint32_t word) { return QStringLiteral("0x") + QString::number(word, 16); }

QString queueDetail(std::uint32_t status) { return QStringLiteral("The queue has status ") + hex(status); }

}  // namespace

DeviceStatus decodePrinterStatus(std::uint32_t status, std::uint32_t attributes, bool confirmed) {
  // One bit of the mask is enough. A status of 0x90 reports paper out through 0x10, although 0x80
  // also matches the offline test below.
  if (status & 0x58u) return deviceProblemStatus(DeviceProblem::outOfPaper, DeviceState::paperOut);
  if (status & 0x400000u) return deviceProblemStatus(DeviceProblem::lidOpen, DeviceState::coverOpen);
  if ((status & 0x801080u) || (attributes & 0x400u)) {
    return deviceProblemStatus(DeviceProblem::notConnected, DeviceState::offline);
  }
  if (status & 0x1u) return deviceProblemStatus(DeviceProblem::paused, DeviceState::offline);
  // The state is offline here too, but with blocksSend false confirmJob goes on waiting instead of
  // failing.
  if (status & 0x340806u) {
    return deviceProblemStatus(DeviceProblem::needsAttention, DeviceState::offline,
                               {.blocksSend = false, .detail = queueDetail(status)});
  }
  DeviceStatus ready;
  ready.state = confirmed ? DeviceState::ready : DeviceState::unknown;
  ready.message = QStringLiteral("Ready");
  return ready;
}

std::optional<HardwareException> jobProblem(std::uint32_t jobStatus, const QString& queueName) {
  struct Rule {
    std::uint32_t bits;
    DeviceProblem problem;
    DeviceState state;
  };
  // Order decides: a job status of 0x60 is out of paper, not disconnected. Its code is written in
  // decimal, "job-96", and its detail in hex, "0x60".
  static constexpr Rule kRules[] = {
      {0x40u, DeviceProblem::outOfPaper, DeviceState::paperOut},
      {0x20u, DeviceProblem::notConnected, DeviceState::offline},
      {0x602u, DeviceProblem::needsAttention, DeviceState::offline},
      {0x1u, DeviceProblem::paused, DeviceState::offline},
  };
  for (const Rule& rule : kRules) {
    if (!(jobStatus & rule.bits)) continue;
    return deviceProblem(
        DeviceKind::printer, rule.problem, QStringLiteral("job-%1").arg(jobStatus),
        {.detail = QStringLiteral("The print job on \"%1\" has status %2").arg(queueName, hex(jobStatus)),
         .state = rule.state});
  }
  return std::nullopt;
}

QCoro::Task<JobCheck> confirmJob(QString queueName, std::function<JobReading()> readJob,
                                 std::function<QueueWords()> readQueue, JobCheckTiming timing) {
  Millis waited{0};
  for (;;) {
    const JobReading job = readJob();
    if (job.kind == JobReading::Kind::gone) co_return JobCheck::printed;
    if (job.kind == JobReading::Kind::listed) {
      // Tested before jobProblem, so a job marked done counts as printed even if problem bits are
      // set as well.
      if (job.status & 0x1080u) co_return JobCheck::printed;
      if (std::optional<HardwareException> problem = jobProblem(job.status, queueName)) throw *problem;
    }
    const QueueWords queue = readQueue();
    const DeviceStatus status = decodePrinterStatus(queue.status, queue.attributes);
    const bool stops = status.state == DeviceState::offline || status.state == DeviceState::paperOut ||
                       status.state == DeviceState::coverOpen;
    if (stops && status.blocksSend) {
      throw HardwareException(status.message, name(status.state), queueDetail(queue.status), status.state);
    }
    // The limit is checked after a reading, so even a zero limit reads once. With 300 and 4000 the
    // check sleeps 14 times and gives up at 4200.
    if (waited >= timing.limit) co_return JobCheck::notConfirmed;
    co_await sleepFor(timing.interval);
    waited += timing.interval;
  }
}

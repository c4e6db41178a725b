// CUPS raw queues: one job per send in the raw format, so the printer gets the
// ESC/POS bytes unchanged, and the CUPS job and printer states translated into
// the Windows status words the job check decodes.
#ifndef _WIN32
#include "core/hardware/transport/print_queue_system.h"

#include <cups/cups.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace {

// Windows status bits the CUPS states stand for.
constexpr std::uint32_t kQueuePaused = 0x1;
constexpr std::uint32_t kQueueError = 0x2;
constexpr std::uint32_t kQueuePaperJam = 0x8;
constexpr std::uint32_t kQueuePaperOut = 0x10;
constexpr std::uint32_t kQueueOffline = 0x80;
constexpr std::uint32_t kQueueNoToner = 0x40000;
constexpr std::uint32_t kQueueDoorOpen = 0x400000;
// Belongs in the attributes word, while the other queue bits belong in the status word.
constexpr std::uint32_t kQueueWorkOffline = 0x400;
constexpr std::uint32_t kJobPaused = 0x1;
constexpr std::uint32_t kJobError = 0x2;
// Two bits set together, 0x1000 and 0x80.
constexpr std::uint32_t kJobDone = 0x1080;

struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestDeleter>;

// An empty name gives null without asking CUPS, so submitQueueJob reports it as no such queue and
// readQueueWords as not opened.
Dest namedDest(const std::string& queue) {
  if (queue.empty()) return Dest(nullptr);
  return Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr));
}

std::string optionOf(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value == nullptr ? std::string() : std::string(value);
}

// Reads the error CUPS holds for its latest call, so it must run before any further CUPS call
// replaces that error.
QueueSubmitResult failed(const char* call, bool noSuchQueue = false) {
  QueueSubmitResult result;
  result.outcome = QueueSubmitResult::Outcome::failed;
  result.call = call;
  result.error = static_cast<std::int64_t>(cupsLastError());
  result.noSuchQueue = noSuchQueue;
  return result;
}

// A printer's state and state reasons as Windows queue words.
QueueWords wordsOf(const cups_dest_t& dest) {
  QueueWords words;
  words.opened = true;
  // Options are held as text, and IPP numbers the stopped printer state 5.
  if (optionOf(dest, "printer-state") == "5") words.status |= kQueuePaused;
  if (optionOf(dest, "printer-is-accepting-jobs") == "false") words.attributes |= kQueueWorkOffline;
  std::stringstream reasons(optionOf(dest, "printer-state-reasons"));
  // Reasons add up: "media-empty-error,door-open-report" sets 0x10 and 0x400000, giving 0x400010.
  // A reason that matches no stem below, such as "none", adds nothing.
  for (std::string reason; std::getline(reasons, reason, ',');) {
    // Reasons carry a severity suffix ("media-empty-error"); the stem decides.
    const auto has = [&reason](const char* stem) { return reason.rfind(stem, 0) == 0; };
    if (has("media-empty") || has("media-needed")) words.status |= kQueuePaperOut;
    if (has("media-jam")) words.status |= kQueuePaperJam;
    if (has("door-open") || has("cover-open")) words.status |= kQueueDoorOpen;
    if (has("offline") || has("shutdown")) words.status |= kQueueOffline;
    if (has("paused")) words.status |= kQueuePaused;
    if (has("toner-empty") || has("marker-supply-empty")) words.status |= kQueueNoToner;
    if (has("other-error")) words.status |= kQueueError;
  }
  return words;
}

}  // namespace

const char* queueErrorPrefix() { return "cups-"; }

QueueSubmitResult submitQueueJob(const std::string& queue, const std::string& bytes, const std::string& jobName) {
  const Dest dest = namedDest(queue);
  if (!dest) return failed("cupsGetNamedDest", true);
  const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), jobName.c_str(), 0, nullptr);
  if (jobId == 0) return failed("cupsCreateJob");
  // The last argument marks this as the job's final document, so CUPS does not hold the job open
  // for another.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), jobId, jobName.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    return failed("cupsStartDocument");
  }
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    // The error is captured first, because finishing the document is itself a CUPS call and would
    // overwrite it. The finish still has to follow, to end the request that was started.
    QueueSubmitResult result = failed("cupsWriteRequestData");
    cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    return result;
  }
  // IPP has several success codes, and this is the highest of them, so only a greater value is a
  // failure.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return failed("cupsFinishDocument");
  }
  QueueSubmitResult result;
  result.outcome = QueueSubmitResult::Outcome::submitted;
  result.jobId = static_cast<std::uint32_t>(jobId);
  return result;
}

JobReading readQueueJob(const std::string& queue, std::uint32_t jobId) {
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones; without
  // those, a printed job would look gone.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  JobReading reading;
  // A negative count means the list could not be fetched. The reading keeps its default kind,
  // unreadable, so that a failed query is not taken for a job that has left the queue.
  if (count < 0) return reading;
  // Finished jobs stay in the list, so a job missing from it has gone.
  reading.kind = JobReading::Kind::gone;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id != static_cast<int>(jobId)) continue;
    reading.kind = JobReading::Kind::listed;
    std::uint32_t& word = reading.status;
    switch (jobs[i].state) {
      case IPP_JSTATE_COMPLETED:
        word = kJobDone;
        break;
      case IPP_JSTATE_HELD:
        word = kJobPaused;
        break;
      case IPP_JSTATE_STOPPED:
      case IPP_JSTATE_CANCELED:
      case IPP_JSTATE_ABORTED:
        word = kJobError;
        break;
      // Pending and processing jobs land here: listed, with no bit set, which means neither done
      // nor in trouble yet.
      default:
        word = 0;
        break;
    }
  }
  cupsFreeJobs(count, jobs);
  return reading;
}

QueueWords readQueueWords(const std::string& queue) {
  const Dest dest = namedDest(queue);
  // The empty words have opened false, which is what tells this case from a healthy queue whose
  // words are also zero.
  if (!dest) return {};
  return wordsOf(*dest);
}

std::vector<QueueEntry> listPrintQueues() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<QueueEntry> entries;
  for (int i = 0; i < count; ++i) {
    // An instance is a saved set of options for a queue, not a queue of its own, so listing it
    // would repeat the queue's name.
    if (dests[i].instance != nullptr) continue;
    const QueueWords words = wordsOf(dests[i]);
    QueueEntry entry;
    entry.name = dests[i].name;
    entry.driver = optionOf(dests[i], "printer-make-and-model");
    entry.port = optionOf(dests[i], "device-uri");
    entry.attributes = words.attributes;
    entry.status = words.status;
    entries.push_back(std::move(entry));
  }
  // The entries hold their own string copies by now, so they outlive the CUPS array.
  cupsFreeDests(count, dests);
  return entries;
}
#endif

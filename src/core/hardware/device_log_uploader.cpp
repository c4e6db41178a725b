// The device log's upload: what waits, the batches and the back-off.
#include "core/hardware/device_log_uploader.h"

#include <algorithm>

#include "core/hardware/not_a_till_yet.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/json_fields.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {

// Sends the log's entries in batches through the given sender and remembers the last one sent as a
// mark, in memory and in a local document. A timer, a full enough backlog or a recent unexpected
// error leads to flush, which repeats nextBatch, send and writeMark until nothing waits. Batches
// run oldest first, because the mark becomes the last entry of each and all before it counts as
// sent. _running keeps flushes from overlapping, and a failure sets a time before which flush
// returns at once.
const QString kDocument = QStringLiteral("device_log_upload");

}  // namespace

DeviceLogUploader::DeviceLogUploader(DeviceLog& log, DeviceEventSender sender, LocalStore& store, QObject* parent)
    : QObject(parent), _log(log), _send(std::move(sender)), _store(store) {}

DeviceLogUploader::~DeviceLogUploader() {
  *_alive = false;
  stop();
}

// Doubles from 30 seconds: 30, 60, 120, 240, 480, and from the sixth failure 960, cut to 900.
// Clamping the power keeps the shift small however long the failures go on.
Millis DeviceLogUploader::backOff(int failures) {
  const int power = std::clamp(failures - 1, 0, 5);
  return std::clamp(Millis(30000) * (1 << power), Millis(30000), Millis(900000));
}

void DeviceLogUploader::start() {
  // _timer doubles as the sign of being started; a second call would otherwise connect to the log
  // twice.
  if (_timer) return;
  _timer = std::make_unique<SeamTimer>();
  connect(_timer.get(), &SeamTimer::timeout, this, [this] { flush(); });
  _timer->start(kInterval);
  _soon = std::make_unique<SeamTimer>();
  _soon->setSingleShot(true);
  connect(_soon.get(), &SeamTimer::timeout, this, [this] { flush(); });
  _watch = connect(&_log, &DeviceLog::changed, this, &DeviceLogUploader::onLogChanged);
  flush();
}

// Ends the triggers only: a flush already under way carries on. With _timer cleared, start can be
// called again.
void DeviceLogUploader::stop() {
  _timer.reset();
  _soon.reset();
  disconnect(_watch);
}

void DeviceLogUploader::onLogChanged() {
  // A full backlog asks for a flush at once, though flush still keeps to its back-off.
  if (int(waiting().size()) >= kUploadAt) {
    flush();
    return;
  }
  const auto& entries = _log.entries();
  // _soon is null after stop. A timer already running is left alone, so a stream of errors cannot
  // keep pushing the upload back.
  if (entries.empty() || !_soon || _soon->isActive()) return;
  const DeviceLogEntry& newest = entries.back();
  if (!newest.ok && newest.code == QLatin1String("unexpected")) _soon->start(kAfterUnexpectedError);
}

std::vector<DeviceLogEntry> DeviceLogUploader::waiting() const {
  const auto& entries = _log.entries();
  std::size_t from = 0;
  bool afterMark = false;
  if (_mark.id) {
    // Searches from the newest end, where the mark usually is. For a, b, c, d with mark b it stops
    // at i = 2, which is already the index of c, the first entry to send.
    for (std::size_t i = entries.size(); i > 0; --i) {
      if (entries[i - 1].id == *_mark.id) {
        from = i;
        afterMark = true;
        break;
      }
    }
  }
  std::vector<DeviceLogEntry> out;
  for (std::size_t i = from; i < entries.size(); ++i) {
    const DeviceLogEntry& entry = entries[i];
    // An entry without an id could not serve as the mark.
    if (entry.id.isEmpty()) continue;
    // Time decides only when the marked entry is not in memory. After a found mark, position
    // decides, so an entry of the same millisecond is kept.
    if (!afterMark && _mark.at && !(entry.at > *_mark.at)) continue;
    out.push_back(entry);
  }
  return out;
}

QCoro::Task<std::vector<DeviceLogEntry>> DeviceLogUploader::nextBatch(
    std::optional<std::vector<DeviceLogEntry>>& stored) {
  const auto& memory = _log.entries();
  const bool markInMemory = _mark.id && std::any_of(memory.begin(), memory.end(), [this](const DeviceLogEntry& entry) {
                              return entry.id == *_mark.id;
                            });
  // More entries came since the last upload than memory holds: the ones in
  // between are only in the day files.
  const bool gap = _mark.id && _mark.at && !memory.empty() && !markInMemory;
  std::vector<DeviceLogEntry> batch;
  if (gap) {
    // Read at most once per flush, as the caller holds the result. With 2,500 entries since the
    // mark and 2,000 in memory, the oldest 500 are found only here. Each batch moves the mark on
    // until it is an entry in memory and the gap closes.
    if (!stored) stored = co_await _log.stored();
    const auto marked = std::find_if(stored->begin(), stored->end(),
                                     [this](const DeviceLogEntry& entry) { return entry.id == *_mark.id; });
    if (marked != stored->end()) {
      // Everything stored after the marked entry, in the order it was logged:
      // entries made in the same millisecond as the mark are not skipped.
      for (auto entry = std::next(marked); entry != stored->end() && batch.size() < std::size_t(kBatchSize); ++entry) {
        if (!entry->id.isEmpty()) batch.push_back(*entry);
      }
      co_return batch;
    }
    // The marked entry is in no day file either, so times must do: stored entries later than the
    // mark and earlier than memory's oldest go first. The mark is then one of the stored entries,
    // and the next round finds it by id.
    if (!_log.entries().empty() && _log.entries().front().at > *_mark.at) {
      const Instant oldestInMemory = _log.entries().front().at;
      for (const DeviceLogEntry& entry : *stored) {
        if (!entry.id.isEmpty() && entry.at > *_mark.at && entry.at < oldestInMemory) batch.push_back(entry);
      }
    }
  }
  if (batch.empty()) batch = waiting();
  // Cuts off the newest; they stay behind the new mark and come in the next round.
  if (batch.size() > std::size_t(kBatchSize)) batch.resize(kBatchSize);
  co_return batch;
}

QCoro::Task<> DeviceLogUploader::readMark() {
  const std::optional<LocalDocument> document = co_await _store.readJson(kDocument);
  // Without a document the mark stays empty and every entry in memory that has an id counts as
  // waiting.
  if (!document) co_return;
  if (const auto last = document->find("last"); last != document->end() && last->is_string()) {
    _mark.id = textOf(*last);
  }
  if (const auto at = document->find("at"); at != document->end() && at->is_string()) {
    _mark.at = LogTimeZone::current().parse(textOf(*at));
  }
}

QCoro::Task<> DeviceLogUploader::writeMark() {
  LocalDocument document = LocalDocument::object();
  document["last"] = jsonText(_mark.id.value_or(QString()));
  if (_mark.at) document["at"] = jsonText(LogTimeZone::current().format(*_mark.at));
  co_await _store.writeJson(kDocument, std::move(document));
}

QCoro::Task<> DeviceLogUploader::flush() {
  // A second run would start from the same mark and send the same batch again.
  if (_running) co_return;
  // The steady clock keeps the wait right when the PC's time is changed.
  if (_nextAttempt && clockSeam().steadyNow() < *_nextAttempt) co_return;
  _running = true;
  // A copy of the shared flag, held by the coroutine itself, can still be read after the uploader
  // is destroyed during an await.
  const std::shared_ptr<bool> alive = _alive;
  std::exception_ptr failure;
  try {
    if (!_markRead) {
      co_await readMark();
      if (!*alive) co_return;
      _markRead = true;
    }
    std::optional<std::vector<DeviceLogEntry>> stored;
    for (;;) {
      std::vector<DeviceLogEntry> batch = co_await nextBatch(stored);
      if (!*alive) co_return;
      if (batch.empty()) break;
      Json events = Json::array();
      for (const DeviceLogEntry& entry : batch) events.push_back(toEvent(entry));
      // A throw here leaves the mark where it was, so the same entries are offered again after the
      // back-off.
      co_await _send(std::move(events));
      if (!*alive) co_return;
      // Moves on before the document is written: a batch the backend took is
      // not sent twice in this process even when keeping the mark fails.
      _mark = Mark{batch.back().id, batch.back().at};
      co_await writeMark();
      if (!*alive) co_return;
      // Each batch sent and marked ends the series, so a later failure starts again at 30 seconds.
      _failures = 0;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) {
    ++_failures;
    _nextAttempt = clockSeam().steadyNow() + backOff(_failures);
    // _running is still set here, so a flush set off by the report itself returns at once.
    if (!isQuietFailure(failure)) reportError(failure, std::nullopt, QStringLiteral("send device log"));
  }
  // Reached after success and failure alike; the early returns above leave the flag set only when
  // the uploader is gone.
  _running = false;
}

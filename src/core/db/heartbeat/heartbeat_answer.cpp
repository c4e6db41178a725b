// The heartbeat answer's handling, in the order the till applies it.
#include "core/db/heartbeat/heartbeat_answer.h"

#include "core/db/heartbeat/products_catch_up.h"
#include "core/hardware/device_log.h"
#include "keelson/errors.h"

using Json = nlohmann::ordered_json;

// Applies one heartbeat answer in a fixed order: the till's counters first, then the readers one
// after another. A failure in an awaited step leaves handle() at once, so the readers after it are
// not asked for that answer. The catch-up and the log request are only started, and remote support
// is asked without waiting for them. Raised counters go to the store first and then, through
// _useIdentity, to the session.
HeartbeatAnswers::HeartbeatAnswers(TillStore& store, std::function<std::optional<TillIdentity>()> identity,
                                   std::function<void(TillIdentity)> useIdentity, DeviceLog* log, Readers readers)
    : _store(store),
      _identity(std::move(identity)),
      _useIdentity(std::move(useIdentity)),
      _log(log),
      _readers(readers) {}

QCoro::Task<> HeartbeatAnswers::handle(std::optional<Json> answer) {
  // Without an answer the counters are skipped, but the readers are still called and get none.
  if (answer) co_await raiseCounters(*answer);
  if (_readers.receiptLink) co_await _readers.receiptLink->onHeartbeat(answer);
  if (_readers.onlinePriceCheck) co_await _readers.onlinePriceCheck->onHeartbeat(answer);
  if (_readers.keyBackup) co_await _readers.keyBackup->onHeartbeat(answer);
  // Dropping a task does not stop it: these carry on by themselves.
  if (_readers.productsCatchUp) _readers.productsCatchUp->onHeartbeat(answer);
  if (_readers.logRequest) _readers.logRequest->onHeartbeat(answer);
  if (_readers.remoteSupport) co_await _readers.remoteSupport->onHeartbeat(answer);
}

QCoro::Task<> HeartbeatAnswers::raiseCounters(const Json& answer) {
  const auto counters = answer.find("counters");
  if (counters == answer.end() || !counters->is_object()) co_return;
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  // The store raises numbers for a till id, so without an identity there is nothing to raise.
  if (!identity) co_return;
  const TillCountersRead read = readTillCounters(*counters);
  // A refused counter reads as 0, so the rest still raise the till's numbers.
  if (!read.refused.isEmpty()) {
    logTillNumbers(QStringLiteral("refused the cloud's ") + describeRefused(read.refused), false);
  }
  const TillCounters& cloud = read.counters;
  const std::optional<TillIdentity> raised = co_await _store.raiseCounters(identity->tillId, cloud);
  // When the store gives no identity back, the session keeps its own and no entry is logged.
  if (!raised) co_return;
  if (_useIdentity) _useIdentity(*raised);
  // These are the cloud's numbers, not the till's resulting ones; a refused counter therefore
  // shows here as 0.
  logTillNumbers(QStringLiteral("raised to the cloud's: journal %1 · receipt %2 · refund %3 · Z %4 · X %5")
                     .arg(cloud.seq)
                     .arg(cloud.receiptSeq)
                     .arg(cloud.returnSeq)
                     .arg(cloud.zNumber)
                     .arg(cloud.xNumber),
                 true);
}

void HeartbeatAnswers::logTillNumbers(const QString& detail, bool ok) {
  if (!_log) {
    // Without a device log a refusal is reported as an error, while a successful raise passes
    // silently.
    if (!ok) reportError(detail, std::nullopt, QStringLiteral("till numbers"));
    return;
  }
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("till numbers"), ok);
  entry.detail = detail;
  _log->add(std::move(entry));
}

// The log request: a snapshot, then the stored log in batches.
#include "core/hardware/log_request.h"

#include "core/hardware/not_a_till_yet.h"
#include "core/net/app_version.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

// Rethrowing is the only way to see the type behind an exception_ptr. Anything but an ApiException
// with this code gives false, so sendStoredLog passes it on at once instead of waiting.
bool isRateLimited(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.code() == QLatin1String("rate_limited");
  } catch (...) {
    return false;
  }
}

}  // namespace

LogRequest::LogRequest(DeviceLog& log, DeviceEventSender events, SnapshotSender snapshot, SnapshotBuilder build)
    : _log(log), _events(std::move(events)), _snapshot(std::move(snapshot)), _build(std::move(build)) {}

QCoro::Task<> LogRequest::onHeartbeat(std::optional<Json> answer) {
  if (!answer) co_return;
  const auto requested = answer->find("logsRequested");
  // A value that isn't a boolean counts as no request. While one request runs, further heartbeats
  // that ask again are dropped, not queued.
  if (requested == answer->end() || !requested->is_boolean() || !requested->get<bool>() || _busy) co_return;
  _busy = true;
  Json content;
  try {
    content = co_await _build();
  } catch (...) {
    // A failed build still leads to a snapshot: its content is then an object holding just the
    // problem text.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("take a till snapshot"));
    content = Json::object();
    content["problem"] =
        jsonText(QStringLiteral("The till couldn’t read what it holds: ") + errorText(std::current_exception()));
  }
  try {
    Json body = Json::object();
    body["takenAt"] = jsonText(isoNow());
    body["appVersion"] = jsonText(appVersionText());
    body["content"] = std::move(content);
    co_await _snapshot(std::move(body));
    // Runs only once the snapshot has gone through, since a throw above skips it. The stored
    // entries are read before "logs sent" is added, so that entry is not among those sent here.
    const int sent = co_await sendStoredLog();
    DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("logs sent"), true);
    entry.detail = QStringLiteral("snapshot · %1 log entries").arg(sent);
    _log.add(std::move(entry));
  } catch (...) {
    if (!isQuietFailure(std::current_exception())) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("send logs"));
    }
  }
  // Reached after a failure too, because both try blocks catch everything; a flag left set would
  // block every later request.
  _busy = false;
}

QCoro::Task<int> LogRequest::sendStoredLog() {
  std::vector<DeviceLogEntry> stored = co_await _log.stored();
  std::vector<DeviceLogEntry> entries;
  for (DeviceLogEntry& entry : stored) {
    if (!entry.id.isEmpty()) entries.push_back(std::move(entry));
  }
  int sent = 0;
  // With 1200 entries this sends 500, 500 and 200, with two pauses; none follows the last batch.
  for (std::size_t start = 0; start < entries.size(); start += kBatchSize) {
    const std::size_t end = std::min(entries.size(), start + std::size_t(kBatchSize));
    Json events = Json::array();
    for (std::size_t i = start; i < end; ++i) events.push_back(toEvent(entries[i]));
    for (int retries = 0;; ++retries) {
      // The failure is carried out of the handler because C++ forbids co_await inside a catch
      // block, and the wait below needs one.
      std::exception_ptr failure;
      try {
        co_await _events(events);
      } catch (...) {
        failure = std::current_exception();
      }
      if (!failure) break;
      // The count starts afresh for each batch, so a batch gets at most four attempts. Giving up
      // ends the whole send, and later batches are not tried.
      if (!isRateLimited(failure) || retries >= kRateLimitedRetries) std::rethrow_exception(failure);
      co_await sleepFor(kRateLimitedWait);
    }
    sent += int(end - start);
    if (end < entries.size()) co_await sleepFor(kBetweenBatches);
  }
  co_return sent;
}

namespace {

QCoro::Task<> postSnapshot(ApiClient& client, TillStore& store, Json body) {
  const std::optional<QString> authorization = co_await store.authorization();
  if (!authorization) throw NotATillYet();
  ApiPostOptions options;
  options.body = std::move(body);
  const QString path = QStringLiteral("/tills/me/snapshot");
  co_await client.post(path, authorization, std::move(options));
}

}  // namespace

// The sender holds references, so the client and the store must outlive it and any post still
// running.
SnapshotSender apiSnapshotSender(ApiClient& client, TillStore& store) {
  return [&client, &store](Json body) { return postSnapshot(client, store, std::move(body)); };
}

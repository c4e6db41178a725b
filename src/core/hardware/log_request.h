// Support asks for a till's logs through the heartbeat's answer
// ("logsRequested"): the till sends a snapshot of its state, then every
// stored device-log entry in batches of 500, 3 s apart, waiting a minute
// and trying again (up to three times) when the backend says it is busy.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/heartbeat/heartbeat_answer.h"
#include "core/hardware/device_events.h"
#include "core/hardware/device_log.h"
#include "keelson/platform/clock.h"

class ApiClient;
class TillStore;

// Posts the snapshot request body ({"takenAt", "appVersion", "content"}).
using SnapshotSender = std::function<QCoro::Task<>(nlohmann::ordered_json body)>;
// Gathers the till's state for support (see buildTillSnapshot).
using SnapshotBuilder = std::function<QCoro::Task<nlohmann::ordered_json>()>;

class LogRequest : public HeartbeatAnswerReader {
 public:
  static constexpr int kBatchSize = 500;
  static constexpr Millis kBetweenBatches{3000};
  static constexpr Millis kRateLimitedWait{60000};
  static constexpr int kRateLimitedRetries = 3;

  LogRequest(DeviceLog& log, DeviceEventSender events, SnapshotSender snapshot, SnapshotBuilder build);

  // Acts when the answer's "logsRequested" is true and no request runs.
  // Never throws.
  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) override;
  [[nodiscard]] bool isBusy() const { return _busy; }

 private:
  QCoro::Task<int> sendStoredLog();

  DeviceLog& _log;
  DeviceEventSender _events;
  SnapshotSender _snapshot;
  SnapshotBuilder _build;
  bool _busy = false;
};

// POST "/tills/me/snapshot" with the till's Authorization value; NotATillYet
// without one.
SnapshotSender apiSnapshotSender(ApiClient& client, TillStore& store);

// The till's heartbeat: while the till has an identity it tells the backend
// every minute, and about 3 s after a number is taken, how it stands (what
// waits to be uploaded, what was refused, what it holds, today's scans, its
// last numbers and its clock). The answer corrects the till clock and carries
// the backend's requests (see HeartbeatAnswers). Beats never overlap.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/local/scan_stats.h"
#include "core/till/till_identity.h"
#include "keelson/platform/clock.h"

class ApiClient;
class SyncDatabase;
class TillClock;
class TillStore;
class WatchedQuery;

// Posts a heartbeat body and applies the answer.
using HeartbeatSender = std::function<QCoro::Task<>(nlohmann::ordered_json body)>;
// Acts on the answer, or on none when the answer was not a JSON object.
using HeartbeatAnswerHandler = std::function<QCoro::Task<>(std::optional<nlohmann::ordered_json> answer)>;

class TillHeartbeat : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kInterval{60000};
  static constexpr Millis kChangeDelay{3000};

  // Where the figures that other services keep come from; a missing one
  // leaves its keys out of the body.
  struct Figures {
    // Today's scan statistics, or none when there were no scans today.
    std::function<QCoro::Task<std::optional<ScanDay>>()> scansToday;
    // The seconds of the till's first sync, or none when not kept.
    std::function<QCoro::Task<std::optional<qint64>>()> firstSyncSeconds;
  };

  TillHeartbeat(SyncDatabase& db, std::function<std::optional<TillIdentity>()> identity, HeartbeatSender sender,
                TillClock& clock, Figures figures = {}, Millis interval = kInterval, Millis changeDelay = kChangeDelay);
  ~TillHeartbeat() override;

  // Beats now, every interval, and after changes of `till_counter`; nothing
  // when already started.
  void start();
  void stop();
  [[nodiscard]] bool isStarted() const { return _timer != nullptr; }
  // A beat is running.
  [[nodiscard]] bool isBusy() const { return _busy; }

  // One heartbeat, when the till has an identity and no beat is running.
  // Never throws: failures go to the sync log.
  QCoro::Task<> beat();
  // The body of a heartbeat.
  QCoro::Task<nlohmann::ordered_json> body(TillIdentity identity);

 private:
  void counterChanged();

  SyncDatabase& _db;
  std::function<std::optional<TillIdentity>()> _identity;
  HeartbeatSender _send;
  TillClock& _clock;
  Figures _figures;
  Millis _interval;
  Millis _changeDelay;
  std::unique_ptr<SeamTimer> _timer;
  std::unique_ptr<SeamTimer> _changeTimer;
  std::unique_ptr<SeamTimer> _throttle;
  std::unique_ptr<WatchedQuery> _watch;
  bool _notifyAfterThrottle = false;
  bool _busy = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Posts the body to "/tills/heartbeat" with the till's Authorization value
// (failing with NotATillYet without one), teaches the clock the answer's
// "serverTime" with the measured round trip, then hands the answer on. An
// answer that comes once the sender has been destroyed (with its heartbeat)
// is left alone.
HeartbeatSender apiHeartbeatSender(ApiClient& client, TillStore& store, TillClock& clock,
                                   HeartbeatAnswerHandler handler);

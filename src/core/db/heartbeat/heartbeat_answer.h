// What the till does with the heartbeat's answer: raises its numbers to the
// cloud's (refusing, and logging, any it could not number from), then hands
// the answer to each service that reads a part of it (receipt links, the
// online price check, the database key backup, the products catch-up, the log
// request and remote support).
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/till/till_store.h"

class DeviceLog;
class ProductsCatchUp;

// A service that acts on the heartbeat's answer; none when the answer was
// not a JSON object. Each ignores what does not concern it.
class HeartbeatAnswerReader {
 public:
  virtual ~HeartbeatAnswerReader() = default;
  virtual QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) = 0;
};

class HeartbeatAnswers {
 public:
  // Each reader may be missing (none is asked then).
  struct Readers {
    HeartbeatAnswerReader* receiptLink = nullptr;
    HeartbeatAnswerReader* onlinePriceCheck = nullptr;
    // Waited for.
    HeartbeatAnswerReader* keyBackup = nullptr;
    // These two may run for minutes: started, not waited for.
    ProductsCatchUp* productsCatchUp = nullptr;
    HeartbeatAnswerReader* logRequest = nullptr;
    // Present while the session's services exist.
    HeartbeatAnswerReader* remoteSupport = nullptr;
  };

  // `identity` gives the session's till identity, `useIdentity` replaces it
  // with one whose numbers were raised.
  HeartbeatAnswers(TillStore& store, std::function<std::optional<TillIdentity>()> identity,
                   std::function<void(TillIdentity)> useIdentity, DeviceLog* log, Readers readers);

  // Failures of the readers that are waited for reach the caller.
  QCoro::Task<> handle(std::optional<nlohmann::ordered_json> answer);

 private:
  QCoro::Task<> raiseCounters(const nlohmann::ordered_json& answer);
  // A "till numbers" entry of the device log; without a log, a refusal is
  // still reported.
  void logTillNumbers(const QString& detail, bool ok);

  TillStore& _store;
  std::function<std::optional<TillIdentity>()> _identity;
  std::function<void(TillIdentity)> _useIdentity;
  DeviceLog* _log;
  Readers _readers;
};

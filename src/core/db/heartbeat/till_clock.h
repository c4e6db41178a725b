// How far the PC's clock is from the cloud's. Each heartbeat answer tells the
// cloud's time; a difference of 5 s or more from the one known corrects the
// till time (backwards too) and is kept in the device document "till_clock",
// so the till keeps the right time from its next start.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"
#include "keelson/storage/local_store.h"

class TillClock {
 public:
  // Answers whose round trip took longer than this say too little about the time.
  static constexpr Micros kLongestRoundTrip = std::chrono::seconds(10);
  // Smaller differences from the known one are put down to the network.
  static constexpr Micros kSmallestCorrection = std::chrono::seconds(5);

  // `note` is told of each correction in a sentence for the device log.
  explicit TillClock(LocalStore& store, std::function<void(const QString&)> note = {});

  // Reads the kept difference at start and puts the till time on it.
  QCoro::Task<> load();
  // Learns from the cloud's time, sent in an answer that took `roundTrip`.
  QCoro::Task<> learn(Instant serverTime, Micros roundTrip);

  // {"clockDifferenceSeconds", "clockChangedSeconds"}, each only when known.
  [[nodiscard]] nlohmann::ordered_json report() const;
  // Cloud time minus PC time; none until learnt or loaded.
  [[nodiscard]] std::optional<Micros> difference() const { return _difference; }
  // How much the last correction moved a known difference.
  [[nodiscard]] std::optional<Micros> lastChange() const { return _lastChange; }

 private:
  LocalStore& _store;
  std::function<void(const QString&)> _note;
  std::optional<Micros> _difference;
  std::optional<Micros> _lastChange;
};

// "Till clock corrected: the PC is 7 seconds ahead of the cloud" for a
// difference of −7.2 s.
QString clockCorrectionText(Micros difference);

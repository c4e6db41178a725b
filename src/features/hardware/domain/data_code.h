// The access code of the Data tab: six digits that change with the shop's
// calendar day. They are an HMAC of the date under the build's key, so every
// till of one build shows the same code on the same day and the maker's
// support can work it out for staff, while the date alone does not give it
// away. After five wrong codes the gate stays shut for a minute.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "keelson/platform/clock.h"

class DeviceLog;

// The six digits for that shop date under the key.
[[nodiscard]] QString dataCodeFor(QDate shopDate, const QByteArray& key);

class DataCodeGate {
 public:
  static constexpr int kTries = 5;
  static constexpr std::chrono::seconds kLockFor{60};

  enum class Answer { right, wrong, locked };

  // `key` is the build's key; `log` gets "data tab opened" and "data code
  // refused"; `who` names the signed-in staff member, if any.
  DataCodeGate(QByteArray key, std::shared_ptr<DeviceLog> log, std::function<std::optional<QString>()> who = {});

  // Checks a typed code against today's (the shop's date given).
  Answer check(const QString& typed, QDate shopDate);
  // True while wrong codes have shut the gate.
  [[nodiscard]] bool locked() const;
  // False for a build without a key: no code can open the tab.
  [[nodiscard]] bool keyed() const { return !_key.isEmpty(); }

 private:
  QByteArray _key;
  std::shared_ptr<DeviceLog> _log;
  std::function<std::optional<QString>()> _who;
  int _wrong = 0;
  std::optional<std::chrono::steady_clock::time_point> _lockedUntil;
};

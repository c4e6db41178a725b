// Why the cloud last refused this till's credential (HTTP 401: the till was
// moved to another PC, removed in the back office or given a new credential),
// so the sign-in screen can say why the till is back there. The first refusal
// of a run is written to the device log once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/hardware/device_log.h"
#include "keelson/api/api_exception.h"

class TillRefusal : public QObject {
  Q_OBJECT
  // The cloud's reason ("taken_over", "credential_changed", "not_given"), or
  // empty while there is none.
  Q_PROPERTY(QString reason READ reasonText NOTIFY reasonChanged)
  Q_PROPERTY(bool moved READ isMoved NOTIFY reasonChanged)

 public:
  // The one process-wide instance, for whoever watches the reason.
  static TillRefusal& instance();

  // Records a refusal of the till's credential. Never throws.
  static void note(const ApiException& error) noexcept;
  // Forgets the reason; the next refusal is logged again.
  static void clear() noexcept;
  [[nodiscard]] static std::optional<QString> reason();
  // True when the till was moved to another PC or its credential replaced.
  [[nodiscard]] static bool moved();
  // The log refusals go to; none until start-up has opened it.
  static void useLog(DeviceLog* log);

  [[nodiscard]] QString reasonText() const { return _reason.value_or(QString()); }
  [[nodiscard]] bool isMoved() const;

 signals:
  void reasonChanged();

 private:
  TillRefusal() = default;

  std::optional<QString> _reason;
  bool _logged = false;
  QPointer<DeviceLog> _log;
};

// The shop's till settings as a count screen follows them: the latest value
// read, a signal on each new one, and a wait for the first. The X count and
// the Z close both load after the first value arrives, and start the watch
// afresh when staff try a failed load again.
#pragma once

#include <QObject>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/cash/till_settings.h"

class ShiftRepository;
class ShiftWatch;

class ShopSettingsWatch : public QObject {
  Q_OBJECT

 public:
  // Starts watching at once; the repository outlives the watch.
  explicit ShopSettingsWatch(ShiftRepository& shifts, QObject* parent = nullptr);
  ~ShopSettingsWatch() override;

  [[nodiscard]] const std::optional<TillSettings>& latest() const { return _latest; }
  // The first value read, at once when one is known. A caller bounds the wait.
  QCoro::Task<TillSettings> first();
  // Forgets the value read and watches again, so the next first() waits for a fresh read.
  void restart();

 signals:
  void changed();

 private:
  void watch();

  ShiftRepository& _shifts;
  std::unique_ptr<ShiftWatch> _watch;
  std::optional<TillSettings> _latest;
};

// A customer display for session tests: it opens and closes at once and keeps
// the monitors it was opened on and every message sent, to be read back; the
// test can end its process as a crash would (`setRunning(false)`).
#pragma once

#include <QStringList>

#include "features/customer_display/data/customer_display.h"
#include "keelson/customer_display/display_message.h"

class RecordedDisplay final : public CustomerDisplay {
 public:
  QCoro::Task<> open(MonitorInfo monitor) override {
    opened << monitor.id;
    setRunning(true);
    co_return;
  }
  void send(const QString& text) override { sent << text; }
  QCoro::Task<> close() override {
    ++closed;
    setRunning(false);
    co_return;
  }
  [[nodiscard]] bool running() const override { return up; }
  [[nodiscard]] ValueNotifier& runningChanges() override { return changes; }

  // The display process ends, or comes back, by itself.
  void setRunning(bool now) {
    if (up == now) return;
    up = now;
    emit changes.changed();
  }

  // The last message as the display reads it; none before the first.
  [[nodiscard]] std::optional<DisplayMessage> last() const {
    if (sent.isEmpty()) return std::nullopt;
    return decodeDisplayMessage(sent.last());
  }

  QStringList opened;
  QStringList sent;
  int closed = 0;
  bool up = false;
  ValueNotifier changes;
};

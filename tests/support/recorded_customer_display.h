// A customer display for session tests: it opens and closes at once and keeps
// the monitors it was opened on and every message sent, to be read back.
#pragma once

#include <QStringList>

#include "features/customer_display/data/customer_display.h"
#include "keelson/customer_display/display_message.h"

class RecordedDisplay final : public CustomerDisplay {
 public:
  QCoro::Task<> open(MonitorInfo monitor) override {
    opened << monitor.id;
    co_return;
  }
  void send(const QString& text) override { sent << text; }
  QCoro::Task<> close() override {
    ++closed;
    co_return;
  }

  // The last message as the display reads it; none before the first.
  [[nodiscard]] std::optional<DisplayMessage> last() const {
    if (sent.isEmpty()) return std::nullopt;
    return decodeDisplayMessage(sent.last());
  }

  QStringList opened;
  QStringList sent;
  int closed = 0;
};

// Printable lines as the history dialogs hand them to QML, and the
// pending-or-finished load of them that each dialog shows as a spinner, a
// failure note or the receipt paper.
#pragma once

#include <QString>
#include <QVariantList>

#include <exception>
#include <optional>

#include "keelson/receipt/receipt_line.h"

// One map per line: {text, bold, align, size, kind, data}.
[[nodiscard]] QVariantList linesForQml(const ReceiptLines& lines);

struct LinesLoad {
  enum class State { none, loading, failed, loaded };
  State state = State::none;
  ReceiptLines lines{};
  QString failure{};

  // "", "loading", "failed" or "loaded".
  [[nodiscard]] QString face() const;
  void start() { *this = LinesLoad{State::loading, {}, {}}; }
  void succeed(ReceiptLines loaded) { *this = LinesLoad{State::loaded, std::move(loaded), {}}; }
  // The failure worded for staff, reported under the phrase "receipt".
  void fail(const std::exception_ptr& error);
};

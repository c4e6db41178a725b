// The pending-or-finished load of a receipt's printable lines that each
// history dialog shows as a spinner, a failure note or the receipt paper.
#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "keelson/receipt/receipt_line.h"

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

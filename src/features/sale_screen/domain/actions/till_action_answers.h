// What the dialogs that the till actions open answer: a chosen or typed
// reason, a reason for a cash line, and a cash movement that the cash
// movement dialog recorded.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "features/shift/domain/z_rules.h"
#include "features/shift/presentation/cash_reason_picker.h"

// A hold, void or no-sale reason as the till actions record it: the shop reason's id, or none for a typed
// reason, and the reason's name or the typed text.
struct ActionReason {
  std::optional<QString> reasonId{};
  QString text{};

  bool operator==(const ActionReason&) const = default;
  // The text as a record keeps it: none when empty.
  [[nodiscard]] std::optional<QString> textOrNone() const {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  }
};

// A cash movement once it is recorded.
struct RecordedMovement {
  std::int64_t amountPence = 0;
  std::optional<QString> approvedById{};
  std::optional<QString> reason{};
  std::optional<QString> slipNumber{};
  QString staffId{};
  std::optional<QString> supplier{};  // the name of the supplier paid

  bool operator==(const RecordedMovement&) const = default;
};

// Wastage mode: while it is on, the sale screen collects goods to write off
// instead of selling them. It names the person who approved the write-off,
// and lives beside the open sale so the rest of the till can see it.
#pragma once

#include <QString>

#include <optional>

#include "keelson/platform/value_notifier.h"

struct WastageMode {
  QString approvedBy{};  // staff id

  bool operator==(const WastageMode&) const = default;
};

using WastageModeHolder = ValueNotifierOf<std::optional<WastageMode>>;

// The words a step says when its screen is not in this build yet. Every such
// step calls this one function, so no tile or key does nothing without saying
// why, and the steps still to build are found by one name.
#pragma once

#include <QString>

#include "keelson/widgets/toasts.h"

// "<title> is planned — not in this build yet".
[[nodiscard]] QString plannedStepWords(const QString& title);
// The kind of toast those words show as.
inline constexpr ToastKind kPlannedStepKind = ToastKind::warning;

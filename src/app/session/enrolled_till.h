// The enrolled till's id as the demo's in-memory records read it: they name
// the till whose sales they hold by it, and it changes when the till enrols.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;

// Reads the enrolled till's id (none before enrolment) for as long as the
// container's till identity lives.
[[nodiscard]] std::function<std::optional<QString>()> enrolledTillIdOf(ProviderContainer& container);

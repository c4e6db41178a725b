/*
 * Turns the container's till identity into a function that looks up the id at every call, holding
 * the identity weakly between calls.
 */
#include "app/session/enrolled_till.h"

#include <memory>

#include "app/session/session_providers.h"
#include "keelson/platform/provider_container.h"

std::function<std::optional<QString>()> enrolledTillIdOf(ProviderContainer& container) {
  std::weak_ptr<TillIdentityHolder> weak = container.read(tillIdentityProvider);
  return [weak]() -> std::optional<QString> {
    const auto holder = weak.lock();
    if (!holder || !holder->value()) return std::nullopt;
    return holder->value()->tillId;
  };
}

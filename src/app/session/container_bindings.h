// Small pieces both containers' bindings use: the live till's at start-up and
// a training's, so that the two bind a value and read the till's identity in
// one way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/session/session_providers.h"
#include "keelson/platform/provider_container.h"

// An identity getter for a repository made in `container`: it reads the
// container's identity at each call, so it follows set-up, revocation and a
// training's own identity.
inline std::function<std::optional<TillIdentity>()> identityOf(ProviderContainer& container) {
  return [&container] { return container.read(tillIdentityProvider)->value(); };
}

// Binds `provider` to one value made beforehand.
template <typename T>
void bindValue(std::vector<ProviderOverride>& list, const Provider<T>& provider, std::shared_ptr<T> value) {
  list.push_back([&provider, value](ProviderContainer& container) { container.overrideWithValue(provider, value); });
}

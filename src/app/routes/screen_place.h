// Where the till actions' collaborators meet the sale screen: the provider
// container, the screen item their dialogs open over (none once it is gone),
// and the few parts of the screen they read or speak through.
#pragma once

#include <QString>

#include <optional>

#include "features/shift/domain/safe_drop_level.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/widgets/toasts.h"

class LineEditor;
class ProviderContainer;
class QQuickItem;
class SaleScreenController;
class SaleScreenParts;
class TillProfile;

class ScreenPlace {
 public:
  explicit ScreenPlace(SaleScreenParts& parts) : _parts(parts) {}

  [[nodiscard]] ProviderContainer& container() const;
  // The screen item, none once it has gone: a dialog then answers as if closed.
  [[nodiscard]] QQuickItem* over() const;
  [[nodiscard]] SaleScreenController& screen() const;
  void toast(const QString& message, ToastKind kind) const;
  [[nodiscard]] std::optional<ClosedByStoreZ> closedByStoreZ() const;
  // The "Z report due" cover is over the screen.
  [[nodiscard]] bool zLocked() const;
  [[nodiscard]] SafeDropLevel safeDropLevel() const;
  // A profile of its own for the profile dialog, following the signed-in person.
  [[nodiscard]] TillProfile* followedProfile() const;
  [[nodiscard]] LineEditor* lineEditor() const;

 private:
  SaleScreenParts& _parts;
};

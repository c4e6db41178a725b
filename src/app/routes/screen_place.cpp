/*
 * Answers from the sale screen's parts as they stand at each call and stores no state of its own.
 * A part that is absent gives a neutral answer, except the controller, which is expected to be
 * there.
 */
#include "app/routes/screen_place.h"

#include "app/routes/sale_screen_parts.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/presentation/screen/z_due_panel.h"
#include "features/sale_screen/session/closed_by_store_z_watch.h"
#include "features/shift/data/safe_drop_check.h"

ProviderContainer& ScreenPlace::container() const { return _parts._container; }

QQuickItem* ScreenPlace::over() const { return _parts._item.data(); }

// Dereferenced unchecked, as in `toast`, so call these only while the controller exists.
SaleScreenController& ScreenPlace::screen() const { return *_parts._screen; }

void ScreenPlace::toast(const QString& message, ToastKind kind) const { _parts._screen->toast(message, kind); }

std::optional<ClosedByStoreZ> ScreenPlace::closedByStoreZ() const {
  return _parts._closedByZ ? _parts._closedByZ->closed().value() : std::nullopt;
}

bool ScreenPlace::zLocked() const { return _parts._zDue && _parts._zDue->shown(); }

SafeDropLevel ScreenPlace::safeDropLevel() const {
  // Two cases give `none`: there is no watch, or the watch holds no level.
  if (!_parts._safeDropWatch || !_parts._safeDropWatch->value()) return SafeDropLevel::none;
  return *_parts._safeDropWatch->value();
}

TillProfile* ScreenPlace::followedProfile() const { return _parts.followedProfile(nullptr); }

LineEditor* ScreenPlace::lineEditor() const { return _parts._lines; }

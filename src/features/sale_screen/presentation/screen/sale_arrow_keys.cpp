#include "features/sale_screen/presentation/screen/sale_arrow_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include "keelson/widgets/toasts.h"

SaleArrowKeys::SaleArrowKeys(QQuickItem* parent) : WindowArrowKeys(parent) {}

void SaleArrowKeys::setController(SaleScreenController* controller) {
  if (controller == _controller) return;
  _controller = controller;
  emit controllerChanged();
}

void SaleArrowKeys::setScreen(QQuickItem* screen) {
  if (screen == _screen) return;
  _screen = screen;
  emit screenChanged();
}

bool SaleArrowKeys::coveredByDialog() const {
  QQuickWindow* own = window();
  QQuickItem* shown = screen();
  if (!own || !shown) return true;
  // The focus in a dialog, a menu or another screen: the keys are theirs.
  if (QQuickItem* focus = own->activeFocusItem()) {
    if (focus != shown && !shown->isAncestorOf(focus) && !focus->isAncestorOf(shown)) return true;
  }
  // Dialogs are placed over the whole window, after the screen's own branch.
  QQuickItem* root = own->contentItem();
  QQuickItem* branch = shown;
  while (branch->parentItem() && branch->parentItem() != root) branch = branch->parentItem();
  if (branch->parentItem() != root) return false;
  bool above = false;
  for (QQuickItem* child : root->childItems()) {
    if (child == branch) {
      above = true;
      continue;
    }
    // A toast tells; it never takes the keys.
    // A layer that takes no input (a catcher waiting for its box's focus) covers nothing.
    if (!above || !child->isVisible() || !child->isEnabled() || child == currentToast() ||
        child->inherits("QQuickOverlay"))
      continue;
    if (child->z() >= branch->z()) return true;
  }
  return false;
}

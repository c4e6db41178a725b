#include "features/sale_screen/presentation/screen/sale_arrow_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include "keelson/widgets/screen_cover.h"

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
  // A dialog placed over the window, or a popup that covers the screen.
  return frontOver(shown) != nullptr;
}

#include "features/sale_screen/presentation/screen/sale_arrow_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include "keelson/widgets/toasts.h"

SaleArrowKeys::SaleArrowKeys(QQuickItem* parent) : QQuickItem(parent) {}

SaleArrowKeys::~SaleArrowKeys() { listen(false); }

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

void SaleArrowKeys::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemVisibleHasChanged) listen(window() && isVisible());
}

void SaleArrowKeys::listen(bool on) {
  if (on == _listening || !QCoreApplication::instance()) return;
  _listening = on;
  if (on)
    QCoreApplication::instance()->installEventFilter(this);
  else
    QCoreApplication::instance()->removeEventFilter(this);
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

bool SaleArrowKeys::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches the window first and then its items; the window's copy
  // alone moves the selection, once per press or repeat.
  if (event->type() != QEvent::KeyPress || watched != window()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
  if (!_controller || !isVisible() || !isEnabled() || coveredByDialog()) return false;
  return _controller->arrowKey(key->key() == Qt::Key_Up ? -1 : 1);
}

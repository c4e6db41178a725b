#include "keelson/widgets/screen_cover.h"

#include <QQuickWindow>
#include <QVariant>

#include <algorithm>

#include "keelson/widgets/toasts.h"

namespace {

bool leavesKeysBehind(const QObject* object) { return object->property("leavesKeysBehind").toBool(); }

// The window's overlay, where every popup of the window opens: made by the
// first popup, as an item of the window's own.
QQuickItem* overlayOf(const QQuickWindow* window) {
  for (QQuickItem* child : window->contentItem()->childItems()) {
    if (child->inherits("QQuickOverlay")) return child;
  }
  return nullptr;
}

// The popup whose item this is. A popup's background and content were made
// in it (a QML object's owner is the object it was written in), and so were
// the items of a content it did not name.
QObject* popupOf(const QQuickItem* popupItem) {
  if (!popupItem->inherits("QQuickPopupItem")) return nullptr;
  QList<QQuickItem*> level = popupItem->childItems();
  for (int depth = 0; depth < 2 && !level.isEmpty(); ++depth) {
    QList<QQuickItem*> next;
    for (QQuickItem* item : level) {
      QObject* owner = item->parent();
      if (owner && owner->inherits("QQuickPopup")) return owner;
      next += item->childItems();
    }
    level = next;
  }
  return nullptr;
}

// A popup covers the screen while it is modal or wants the focus; a menu, a
// list under a box or the on-screen keyboard is neither.
bool covers(const QQuickItem* popupItem) {
  if (!popupItem->isVisible()) return false;
  const QObject* popup = popupOf(popupItem);
  if (!popup || leavesKeysBehind(popup)) return false;
  return popup->property("modal").toBool() || popup->property("focus").toBool();
}

// `items` in the order they are drawn, the last on top.
QList<QQuickItem*> inDrawnOrder(QList<QQuickItem*> items) {
  std::stable_sort(items.begin(), items.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  return items;
}

QQuickItem* topPopup(const QQuickWindow* window) {
  const QQuickItem* overlay = overlayOf(window);
  if (!overlay) return nullptr;
  const QList<QQuickItem*> drawn = inDrawnOrder(overlay->childItems());
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    if (covers(*it)) return *it;
  }
  return nullptr;
}

// The window's item that holds `screen`: dialogs are placed over the whole
// window beside it.
QQuickItem* branchOf(const QQuickItem* screen, const QQuickItem* root) {
  auto* branch = const_cast<QQuickItem*>(screen);
  while (branch->parentItem() && branch->parentItem() != root) branch = branch->parentItem();
  return branch->parentItem() == root ? branch : nullptr;
}

// Whether `item` was made by a part of the screen: a layer the screen puts
// over the whole window for itself (a catcher of taps beside its box) is its
// own, not a dialog over it.
bool madeBy(const QQuickItem* item, const QQuickItem* screen) {
  for (const QObject* owner = item->parent(); owner; owner = owner->parent()) {
    const auto* part = qobject_cast<const QQuickItem*>(owner);
    if (part && (part == screen || screen->isAncestorOf(part))) return true;
  }
  return false;
}

// Whether anything of `item` is drawn: a dialog's own frame over the window
// is; the holder of a popup (drawn in the overlay) or of an empty loader,
// left behind once its dialog closed, is not.
bool drawsSomething(const QQuickItem* item) {
  for (const QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (child->flags().testFlag(QQuickItem::ItemHasContents) || drawsSomething(child)) return true;
  }
  return false;
}

QQuickItem* topDialog(const QQuickItem* screen, const QQuickWindow* window) {
  QQuickItem* root = window->contentItem();
  QQuickItem* branch = branchOf(screen, root);
  if (!branch) return nullptr;
  const QList<QQuickItem*> drawn = inDrawnOrder(root->childItems());
  const qsizetype own = drawn.indexOf(branch);
  for (qsizetype i = drawn.size() - 1; i > own; --i) {
    QQuickItem* child = drawn.at(i);
    // A toast tells and never takes the keys; a layer that takes no input
    // (a catcher waiting for its box's focus) covers nothing.
    if (!child->isVisible() || !child->isEnabled() || child == currentToast() || child->inherits("QQuickOverlay") ||
        leavesKeysBehind(child) || madeBy(child, screen) || !drawsSomething(child))
      continue;
    return child;
  }
  return nullptr;
}

}  // namespace

QQuickItem* frontOver(const QQuickItem* screen) {
  const QQuickWindow* window = screen ? screen->window() : nullptr;
  if (!window || !screen->isVisible()) return nullptr;
  // The overlay is drawn over everything else of the window.
  if (QQuickItem* popup = topPopup(window)) return popup;
  return topDialog(screen, window);
}

ScreenCover::ScreenCover(QQuickItem* parent) : QQuickItem(parent) {}

// Every connection has the cover as its receiver and goes with it.
ScreenCover::~ScreenCover() = default;

void ScreenCover::setScreen(QQuickItem* screen) {
  if (screen == _screen) return;
  _screen = screen;
  emit screenChanged();
  lookLater();
}

void ScreenCover::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) {
    watch(value.window);
    lookLater();
  }
}

void ScreenCover::watch(QQuickWindow* window) {
  if (window == _window) return;
  unwatch();
  _window = window;
  if (!_window) return;
  _content = _window->contentItem();
  connect(_window, &QQuickWindow::activeFocusItemChanged, this, &ScreenCover::lookLater);
  connect(_content, &QQuickItem::childrenChanged, this, &ScreenCover::lookLater);
}

void ScreenCover::unwatch() {
  for (const QMetaObject::Connection& connection : _watched) disconnect(connection);
  _watched.clear();
  if (_window) disconnect(_window, nullptr, this, nullptr);
  if (_content) disconnect(_content, nullptr, this, nullptr);
  _window = nullptr;
  _content = nullptr;
}

void ScreenCover::lookLater() {
  if (_looking) return;
  _looking = true;
  QMetaObject::invokeMethod(this, &ScreenCover::look, Qt::QueuedConnection);
}

void ScreenCover::look() {
  _looking = false;
  for (const QMetaObject::Connection& connection : _watched) disconnect(connection);
  _watched.clear();
  if (_window && _content) {
    // A dialog shown or hidden, raised or switched off, and a popup opened or
    // closed, each change what stands in front.
    QList<QQuickItem*> items = _content->childItems();
    if (QQuickItem* overlay = overlayOf(_window)) {
      _watched << connect(overlay, &QQuickItem::childrenChanged, this, &ScreenCover::lookLater);
      items += overlay->childItems();
    }
    for (QQuickItem* item : items) {
      _watched << connect(item, &QQuickItem::visibleChanged, this, &ScreenCover::lookLater);
      _watched << connect(item, &QQuickItem::enabledChanged, this, &ScreenCover::lookLater);
      _watched << connect(item, &QQuickItem::zChanged, this, &ScreenCover::lookLater);
    }
  }
  const bool now = frontOver(screen()) != nullptr;
  if (now != _covered) {
    _covered = now;
    emit coveredChanged();
  }
  if (_covered) handKeys();
}

void ScreenCover::handKeys() {
  QQuickItem* front = frontOver(screen());
  if (!front || !_window) return;
  QQuickItem* focus = _window->activeFocusItem();
  if (focus && (focus == front || front->isAncestorOf(focus))) return;
  // The focus in a popup of the overlay that covers nothing (a menu, the
  // on-screen keyboard) was put there on purpose; anywhere else it was left
  // behind the one in front.
  if (const QQuickItem* overlay = overlayOf(_window); focus && overlay && overlay->isAncestorOf(focus)) {
    const QQuickItem* popupItem = focus;
    while (popupItem->parentItem() != overlay) popupItem = popupItem->parentItem();
    if (!covers(popupItem)) return;
  }
  front->forceActiveFocus(Qt::PopupFocusReason);
}

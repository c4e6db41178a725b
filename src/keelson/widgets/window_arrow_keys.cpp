#include "keelson/widgets/window_arrow_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

WindowArrowKeys::WindowArrowKeys(QQuickItem* parent) : QQuickItem(parent) {}

WindowArrowKeys::~WindowArrowKeys() { listen(false); }

void WindowArrowKeys::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemVisibleHasChanged) listen(window() && isVisible());
}

void WindowArrowKeys::listen(bool on) {
  if (on == _listening || !QCoreApplication::instance()) return;
  _listening = on;
  if (on)
    QCoreApplication::instance()->installEventFilter(this);
  else
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowArrowKeys::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches the window first and is then passed to its items: acting on
  // the window's copy alone moves once per key.
  if (event->type() != QEvent::KeyPress || watched != window()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) return false;
  if (!isVisible() || !takesArrows()) return false;
  return arrow(key->key() == Qt::Key_Up ? -1 : 1);
}

// Finding a drawn item by its objectName among the items inside another
// one, for a view whose rows repeat the same names (a line's buttons).
#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

// The first item named `name` at or below `root`, nearest first; none without `root`.
inline QQuickItem* findWithin(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> pending{root};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item) continue;
    if (item->objectName() == name) return item;
    pending << item->childItems();
  }
  return nullptr;
}

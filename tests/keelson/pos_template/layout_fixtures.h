// Small builders for layout items and documents, and readable failure output
// for the layout values, shared by the layout tests.
#pragma once

#include <QTest>

#include "keelson/pos_template/pos_template.h"

// Without an id the item is named after its kind, so a second item of the same kind in one list
// needs its own id to avoid a duplicate.
inline LayoutItem placed(ItemKind kind, int x, int y, int w, int h, const QString& id = {}) {
  LayoutItem item;
  item.id = id.isEmpty() ? toText(kind) : id;
  item.kind = kind;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  return item;
}

// Works on its own copy, so the item passed in can be used again unchanged.
inline LayoutItem withCount(LayoutItem item, int count) {
  item.count = count;
  return item;
}

inline LayoutItem withFlow(LayoutItem item, ButtonFlow flow) {
  item.flow = flow;
  return item;
}

inline OrderedJson parsed(const char* text) { return OrderedJson::parse(text); }

inline QString dumped(const OrderedJson& json) { return QString::fromStdString(json.dump()); }

inline QString idsOf(const QList<LayoutItem>& items) {
  QStringList ids;
  for (const LayoutItem& item : items) ids << item.id;
  return ids.join(u',');
}

// QCOMPARE finds these overloads through the argument's type and frees the result with delete[],
// so the text must come from QTest::toString.
inline char* toString(const LayoutItem& item) {
  return QTest::toString(dumped(item.toJson()) + QStringLiteral(" flow ") + toText(item.flow));
}

inline char* toString(const QuickKey& key) { return QTest::toString(dumped(key.toJson()) + u' ' + toText(key.kind)); }

inline char* toString(const QuickKeyPage& page) { return QTest::toString(dumped(page.toJson())); }

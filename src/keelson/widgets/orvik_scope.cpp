#include "keelson/widgets/orvik_scope.h"

namespace {
std::optional<OrvikStyle> styleOf(const QVariant& value) {
  if (value.canConvert<OrvikStyle>() && value.metaType() == QMetaType::fromType<OrvikStyle>())
    return value.value<OrvikStyle>();
  return std::nullopt;
}

// The item above `item`: its visual parent, except that a popup's content
// belongs under the item that declared the popup, not under the window's
// overlay, so dialogs see the scope of the screen that opened them.
QQuickItem* above(QQuickItem* item) {
  if (item->inherits("QQuickPopupItem")) {
    if (QObject* popup = item->parent())
      if (auto* declarer = qobject_cast<QQuickItem*>(popup->parent())) return declarer;
  }
  return item->parentItem();
}
}  // namespace

OrvikScope::OrvikScope(QQuickItem* parent) : QQuickItem(parent) {}

QVariant OrvikScope::style() const { return _style ? QVariant::fromValue(*_style) : QVariant(); }

void OrvikScope::setStyle(const QVariant& style) { setOrvikStyle(styleOf(style)); }

void OrvikScope::setOrvikStyle(std::optional<OrvikStyle> style) {
  if (style == _style) return;
  _style = style;
  emit styleChanged();
}

OrvikScopeAttached* OrvikScope::qmlAttachedProperties(QObject* object) { return new OrvikScopeAttached(object); }

OrvikScopeAttached::OrvikScopeAttached(QObject* owner) : QObject(owner), _item(qobject_cast<QQuickItem*>(owner)) {
  resolve();
}

QVariant OrvikScopeAttached::of() const { return _style ? QVariant::fromValue(*_style) : QVariant(); }

void OrvikScopeAttached::resolve() {
  for (const auto& watch : std::as_const(_watches)) disconnect(watch);
  _watches.clear();
  _scope = nullptr;
  // Any move of the item or of one of its ancestors may put a different
  // scope above it, so each link of the chain is watched.
  for (QQuickItem* item = _item; item; item = above(item)) {
    if (auto* scope = qobject_cast<OrvikScope*>(item)) {
      _scope = scope;
      _watches.append(connect(scope, &OrvikScope::styleChanged, this, &OrvikScopeAttached::refresh));
      break;
    }
    _watches.append(connect(item, &QQuickItem::parentChanged, this, &OrvikScopeAttached::resolve));
  }
  refresh();
}

void OrvikScopeAttached::refresh() {
  const std::optional<OrvikStyle> style = _scope ? _scope->orvikStyle() : std::nullopt;
  if (style == _style) return;
  _style = style;
  emit ofChanged();
}

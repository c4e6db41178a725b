// How the orvik look in force reaches every control: the shell places one
// scope above all screens and dialogs, and a control asks `OrvikScope.of`
// for the nearest scope's style (undefined: draw the standard look).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <optional>

#include "keelson/theme/orvik_style.h"

class OrvikScopeAttached;

class OrvikScope : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(OrvikScopeAttached)
  // An orvikStyle, or undefined for none.
  Q_PROPERTY(QVariant style READ style WRITE setStyle NOTIFY styleChanged)

 public:
  explicit OrvikScope(QQuickItem* parent = nullptr);

  [[nodiscard]] QVariant style() const;
  void setStyle(const QVariant& style);
  [[nodiscard]] std::optional<OrvikStyle> orvikStyle() const { return _style; }
  void setOrvikStyle(std::optional<OrvikStyle> style);

  static OrvikScopeAttached* qmlAttachedProperties(QObject* object);

 signals:
  // Only when the style really differs: an equal style changes nothing below.
  void styleChanged();

 private:
  std::optional<OrvikStyle> _style;
};

// `OrvikScope.of` on any item: the style of the nearest scope above it.
class OrvikScopeAttached : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QVariant of READ of NOTIFY ofChanged)
  Q_PROPERTY(bool present READ present NOTIFY ofChanged)

 public:
  explicit OrvikScopeAttached(QObject* owner);

  [[nodiscard]] QVariant of() const;
  [[nodiscard]] bool present() const { return _style.has_value(); }
  [[nodiscard]] std::optional<OrvikStyle> orvikStyle() const { return _style; }

 signals:
  void ofChanged();

 private:
  void resolve();
  void refresh();

  QPointer<QQuickItem> _item;
  QPointer<OrvikScope> _scope;
  QList<QMetaObject::Connection> _watches;
  std::optional<OrvikStyle> _style;
};

// Exposes the window fit to QML: the root item binds its scale to this.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/window_fit.h"

class WindowFitter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double designWidth READ designWidth CONSTANT)
  Q_PROPERTY(double designHeight READ designHeight CONSTANT)
public:
  using QObject::QObject;
  [[nodiscard]] double designWidth() const { return kDesignWidth; }
  [[nodiscard]] double designHeight() const { return kDesignHeight; }
  Q_INVOKABLE double scaleFor(double width, double height) const { return windowFitScale(width, height); }
};

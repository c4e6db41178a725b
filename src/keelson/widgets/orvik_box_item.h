// Paints an orvik box (a key's body, the look's card): its vertical
// gradient, edge, corners and shadows. Shadows reach outside the item's
// bounds by their offset and blur, so the item paints into a margin around
// itself.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

#include "keelson/theme/orvik_style.h"

class OrvikBoxItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(OrvikBox box READ box WRITE setBox NOTIFY boxChanged)
  // Room painted around the box for its shadows; the box itself fills the
  // item less this margin on every side.
  Q_PROPERTY(double margin READ margin CONSTANT)

 public:
  explicit OrvikBoxItem(QQuickItem* parent = nullptr);

  [[nodiscard]] OrvikBox box() const { return _box; }
  void setBox(const OrvikBox& box);
  [[nodiscard]] static double margin() { return kMargin; }

  void paint(QPainter* painter) override;

 signals:
  void boxChanged();

 private:
  static constexpr double kMargin = 24;
  OrvikBox _box;
};

// Paints a gradient across the item (the sale screen's ground).
class OrvikGradientItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(OrvikGradient gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY gradientChanged)

 public:
  explicit OrvikGradientItem(QQuickItem* parent = nullptr);

  [[nodiscard]] OrvikGradient gradient() const { return _gradient; }
  void setGradient(const OrvikGradient& gradient);
  [[nodiscard]] double radius() const { return _radius; }
  void setRadius(double radius);

  void paint(QPainter* painter) override;

 signals:
  void gradientChanged();

 private:
  OrvikGradient _gradient;
  double _radius = 0;
};

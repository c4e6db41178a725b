// The stage every display screen stands on: a fixed design canvas, 1280 wide
// on a wide monitor and 1024 on a squarer one, as tall as the monitor's
// proportions make it, scaled to fill the window exactly.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

enum class DisplayShape { wide, standard };

[[nodiscard]] QString label(DisplayShape shape);
[[nodiscard]] int designWidthOf(DisplayShape shape);

struct StageLayout {
  DisplayShape shape = DisplayShape::wide;
  int designWidth = 1280;
  int designHeight = 720;

  bool operator==(const StageLayout&) const = default;
};

// The shape and design size for a window of `width` × `height`.
[[nodiscard]] StageLayout stageLayoutFor(double width, double height);

// The stage's layout as QML binds it: give it the window's size.
class DisplayStageFit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
  Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
  Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
  Q_PROPERTY(QString shape READ shape NOTIFY layoutChanged)
  Q_PROPERTY(int designWidth READ designWidth NOTIFY layoutChanged)
  Q_PROPERTY(int designHeight READ designHeight NOTIFY layoutChanged)
  Q_PROPERTY(double scaleX READ scaleX NOTIFY layoutChanged)
  Q_PROPERTY(double scaleY READ scaleY NOTIFY layoutChanged)

 public:
  using QObject::QObject;
  [[nodiscard]] double windowWidth() const { return _width; }
  [[nodiscard]] double windowHeight() const { return _height; }
  void setWindowWidth(double width);
  void setWindowHeight(double height);
  [[nodiscard]] bool wide() const { return _layout.shape == DisplayShape::wide; }
  [[nodiscard]] QString shape() const { return label(_layout.shape); }
  [[nodiscard]] int designWidth() const { return _layout.designWidth; }
  [[nodiscard]] int designHeight() const { return _layout.designHeight; }
  [[nodiscard]] double scaleX() const { return _width > 0 ? _width / _layout.designWidth : 1; }
  [[nodiscard]] double scaleY() const { return _height > 0 ? _height / _layout.designHeight : 1; }

 signals:
  void layoutChanged();

 private:
  void relayout();

  double _width = 0;
  double _height = 0;
  StageLayout _layout;
};

// The check dialogs' own scale: each is laid out on a fixed design size
// (916 × 632 for the price and product checks) and drawn scaled to the window
// whatever the till's own window fit, never larger than designed. The product
// form inside is placed above the on-screen keyboard.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSizeF>

struct DesignFit {
  Q_GADGET
  QML_VALUE_TYPE(designFit)
  Q_PROPERTY(double tillScale MEMBER tillScale CONSTANT)
  Q_PROPERTY(double dialogScale MEMBER dialogScale CONSTANT)
  Q_PROPERTY(double extraScale MEMBER extraScale CONSTANT)
  Q_PROPERTY(double canvasWidth MEMBER canvasWidth CONSTANT)
  Q_PROPERTY(double canvasHeight MEMBER canvasHeight CONSTANT)
  Q_PROPERTY(double keyboardHeight MEMBER keyboardHeight CONSTANT)

 public:
  // The till's window fit around the dialog, 0.4 to 1.
  double tillScale = 1;
  // The dialog's scale on the window, at most 1.
  double dialogScale = 1;
  // What is applied inside the till's scaled space: dialog ÷ till.
  double extraScale = 1;
  // The design-pixel area the dialog lays itself out in.
  double canvasWidth = 0;
  double canvasHeight = 0;
  // The on-screen keyboard's height in design pixels.
  double keyboardHeight = 0;

  bool operator==(const DesignFit&) const = default;
};

// `handedDown` is the size the dialog is given in its parent's (the till's
// scaled) space, `window` the window's size and `keyboard` the on-screen
// keyboard's height, both in window pixels.
DesignFit designFit(QSizeF handedDown, QSizeF window, QSizeF design, double keyboard);

// Where the product form goes on the canvas: 960 wide (never wider than the
// canvas) and centred,
// below a top gap of 8 with the keyboard up and 40 without, never running
// under the keyboard (the form scrolls inside its height instead).
struct FormPlace {
  Q_GADGET
  QML_VALUE_TYPE(formPlace)
  Q_PROPERTY(double x MEMBER x CONSTANT)
  Q_PROPERTY(double y MEMBER y CONSTANT)
  Q_PROPERTY(double width MEMBER width CONSTANT)
  Q_PROPERTY(double height MEMBER height CONSTANT)
  Q_PROPERTY(double topGap MEMBER topGap CONSTANT)
  Q_PROPERTY(double room MEMBER room CONSTANT)

 public:
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double topGap = 0;
  // The canvas height left above the keyboard.
  double room = 0;

  bool operator==(const FormPlace&) const = default;
};

inline constexpr double kFormWidth = 960;

// 960, or the canvas's width when that is less.
double formWidth(double canvasWidth);

// `formHeight` is the form's own height; a taller form gets the room there
// is and scrolls.
FormPlace formPlace(QSizeF canvas, double keyboard, double formHeight);

// The same for QML: `CheckGeometry.fit(...)` and `CheckGeometry.place(...)`.
class CheckGeometry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE DesignFit fit(double width, double height, double windowWidth, double windowHeight, double designWidth,
                            double designHeight, double keyboard) const {
    return designFit({width, height}, {windowWidth, windowHeight}, {designWidth, designHeight}, keyboard);
  }
  Q_INVOKABLE double formWidth(double canvasWidth) const { return ::formWidth(canvasWidth); }
  Q_INVOKABLE FormPlace place(double canvasWidth, double canvasHeight, double keyboard, double formHeight) const {
    return formPlace({canvasWidth, canvasHeight}, keyboard, formHeight);
  }
};

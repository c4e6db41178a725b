// The Up and Down keys of the sale screen: they move the line selection
// wherever the keyboard focus is on the screen (the product box, the customer
// box, nothing at all), before any text box sees them. A dialog that has the
// focus or stands over the screen keeps its own arrow keys.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/widgets/window_arrow_keys.h"

class SaleArrowKeys : public WindowArrowKeys {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(SaleScreenController* controller READ controller WRITE setController NOTIFY controllerChanged)
  // The screen whose keys these are: by default the item this sits in.
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY screenChanged)

 public:
  explicit SaleArrowKeys(QQuickItem* parent = nullptr);

  [[nodiscard]] SaleScreenController* controller() const { return _controller; }
  void setController(SaleScreenController* controller);
  [[nodiscard]] QQuickItem* screen() const { return _screen ? _screen.data() : parentItem(); }
  void setScreen(QQuickItem* screen);

  // Whether something of the window other than the screen has the keys: the
  // focus in a dialog, or a dialog stacked over the screen.
  [[nodiscard]] bool coveredByDialog() const;

 signals:
  void controllerChanged();
  void screenChanged();

 protected:
  [[nodiscard]] bool takesArrows() const override { return _controller && isEnabled() && !coveredByDialog(); }
  bool arrow(int direction) override { return _controller->arrowKey(direction); }

 private:
  QPointer<SaleScreenController> _controller;
  QPointer<QQuickItem> _screen;
};

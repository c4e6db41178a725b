// The till's own keyboard: which box it types into, whether it is open and on
// which pad, what its keys do to the box, and the height it takes from the
// bottom of the window so dialogs can rise above it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "keelson/widgets/touch/touch_target.h"

class QQuickItem;

class TouchInputController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TouchTarget* target READ target NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool numbers READ numbers NOTIFY changed)
  // The drawn keyboard: shown with a target.
  Q_PROPERTY(bool open READ open NOTIFY changed)
  // The action pad rather than the number pad.
  Q_PROPERTY(bool actionPad READ actionPad NOTIFY changed)
  Q_PROPERTY(QString textBefore READ textBefore NOTIFY changed)
  Q_PROPERTY(double height READ height NOTIFY heightChanged)
  // The window width the keyboard is drawn at; heights are remembered per width.
  Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
  // This controller's height is the one dialogs make room for.
  Q_PROPERTY(bool shareHeight READ shareHeight WRITE setShareHeight NOTIFY shareHeightChanged)
  // The active layout is in touch mode: boxes open this keyboard.
  Q_PROPERTY(bool touch MEMBER _touch NOTIFY touchChanged)

 public:
  explicit TouchInputController(QObject* parent = nullptr);
  ~TouchInputController() override;

  [[nodiscard]] TouchTarget* target() const { return _target; }
  [[nodiscard]] bool shown() const { return _shown; }
  [[nodiscard]] bool numbers() const { return _numbers; }
  [[nodiscard]] bool open() const { return _shown && _target; }
  [[nodiscard]] bool actionPad() const { return _numbers && _target && _target->hasTall(); }
  [[nodiscard]] QString textBefore() const;
  [[nodiscard]] double height() const { return _height; }
  [[nodiscard]] double width() const { return _width; }
  void setWidth(double width);
  [[nodiscard]] bool shareHeight() const { return _shareHeight; }
  void setShareHeight(bool on);

  // "l", "n" or "a" for the layout, "-", and the width rounded.
  [[nodiscard]] QString heightKey(bool numbers) const;
  [[nodiscard]] std::optional<double> heightFor(bool numbers) const;

  Q_INVOKABLE void show(TouchTarget* target);
  Q_INVOKABLE void hide();
  Q_INVOKABLE void focused(TouchTarget* target);
  Q_INVOKABLE void unfocused(TouchTarget* target, bool whileUnmounting = false);
  Q_INVOKABLE void refresh(TouchTarget* target);

  Q_INVOKABLE void type(const QString& text);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  Q_INVOKABLE void enter();
  Q_INVOKABLE void tall();
  Q_INVOKABLE void toggleNumbers();

  // The drawn panel was laid out at this height (0 when not shown).
  Q_INVOKABLE void measured(double panelHeight);

  // The controller of the host around `item`, or the shared one in its window.
  static TouchInputController* maybeOf(QQuickItem* item);

 signals:
  void changed();
  void heightChanged();
  void widthChanged();
  void shareHeightChanged();
  void touchChanged();

 private:
  struct Caret {
    int start;
    int end;
  };
  [[nodiscard]] static Caret caretOf(const TouchValue& value);
  void apply(const TouchValue& before, const QString& text, int caret);
  void setTarget(TouchTarget* target);
  void setHeight(double height);
  void liftNow();

  QPointer<TouchTarget> _target;
  QMetaObject::Connection _tallWatch;
  bool _shown = false;
  bool _numbers = false;
  double _height = 0;
  double _width = 0;
  bool _shareHeight = false;
  bool _touch = false;
  QHash<QString, double> _heights;
};

// Finding the keyboard from QML.
class TouchInput : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  // The keyboard that types into `item`, or null when none is drawn for it.
  Q_INVOKABLE TouchInputController* maybeOf(QQuickItem* item) const { return TouchInputController::maybeOf(item); }
};

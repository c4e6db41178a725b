// What stands over a screen: the dialogs placed over the whole window after
// the screen, and the popups open in the window's overlay that are modal or
// want the focus. While anything stands over it the screen takes no keys and
// the one in front has the keyboard: whenever the focus is left behind it (on
// the screen, on the bare window, on nothing, or on a dialog it covers) the
// cover hands the focus to it.
//
// An item or popup whose `leavesKeysBehind` property is true stands over the
// screen without taking its keys: a warning that opens by itself between
// sales, which the next scan must get past.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

class ScreenCover : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The screen covered: by default the item this sits in.
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY screenChanged)
  Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)

 public:
  explicit ScreenCover(QQuickItem* parent = nullptr);
  ~ScreenCover() override;

  [[nodiscard]] QQuickItem* screen() const { return _screen ? _screen.data() : parentItem(); }
  void setScreen(QQuickItem* screen);
  [[nodiscard]] bool covered() const { return _covered; }

 signals:
  void screenChanged();
  void coveredChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  // Looks again once the current event is done, so that a dialog being made
  // or opened is seen whole.
  void lookLater();
  void look();
  void watch(QQuickWindow* window);
  void unwatch();
  void handKeys();

  QPointer<QQuickItem> _screen;
  QPointer<QQuickWindow> _window;
  QPointer<QQuickItem> _content;
  QList<QMetaObject::Connection> _watched;
  bool _covered = false;
  bool _looking = false;
};

// The item in front of `screen` that has the keys while it stands there: the
// item of the topmost popup that covers the screen, else the topmost dialog
// placed over the window after the screen; none when nothing covers it.
QQuickItem* frontOver(const QQuickItem* screen);

// The till Menu's C++ side: the tiles to show as the grid draws them (words,
// icon, whether a tile can be used and whether it will ask for approval), the
// grid's columns for the number of tiles, and the tile chosen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/domain/actions/menu_tiles.h"

class TillMenuController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showTillMenu")
  // Each: {id, key, title, subtitle, icon, enabled, needsApproval}.
  Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
  Q_PROPERTY(int columns READ columns CONSTANT)

 public:
  // `mayDo` says whether the signed-in person may take a guarded step themselves.
  TillMenuController(const QList<MenuAction>& tiles, const QSet<QString>& ownPermissionOff,
                     const std::function<bool(QString)>& mayDo, QObject* parent = nullptr);

  [[nodiscard]] QVariantList tiles() const { return _tiles; }
  // Four across up to 12 tiles, five beyond.
  [[nodiscard]] int columns() const { return _count > 12 ? 5 : 4; }
  [[nodiscard]] std::optional<QString> chosen() const { return _chosen; }

  Q_INVOKABLE void choose(const QString& id);
  // The dialog closed, by a tile, the close button or a tap outside.
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void dialogClosed();

 private:
  QVariantList _tiles;
  QSet<QString> _usable;
  int _count = 0;
  std::optional<QString> _chosen;
};

// The Menu over the screen; the chosen tile's id, or none when closed.
QCoro::Task<std::optional<QString>> showTillMenu(QQuickItem* over, QList<MenuAction> tiles,
                                                 QSet<QString> ownPermissionOff, std::function<bool(QString)> mayDo);

// The question before leaving wastage mode with lines on it.
class StopWastageController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by askStopWastage")
  Q_PROPERTY(QString title READ title CONSTANT)

 public:
  using QObject::QObject;
  [[nodiscard]] QString title() const { return QStringLiteral("Stop without recording?"); }
  [[nodiscard]] bool confirmed() const { return _confirmed; }
  Q_INVOKABLE void confirm() { _confirmed = true; }
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void dialogClosed();

 private:
  bool _confirmed = false;
};

// True only from "Stop".
QCoro::Task<bool> askStopWastage(QQuickItem* over);

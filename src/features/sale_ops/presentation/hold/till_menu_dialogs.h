// The till's menu of actions as a grid of tiles sized to the screen, and the
// question shown instead of holding a sale when the shop's limit of sales on
// hold is already met.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_ops/domain/menu_actions.h"

class QQuickItem;

// Whether the signed-in person may take a guarded step (by its name); false
// with nobody signed in.
using MayDoStep = std::function<bool(const QString& action)>;

class MenuDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showMenuDialog")
  // {id, key, title, subtitle, icon, enabled, needsApproval} per tile.
  Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
  Q_PROPERTY(double tileHeight READ tileHeight CONSTANT)
  Q_PROPERTY(double gridHeight READ gridHeight CONSTANT)
  Q_PROPERTY(bool compact READ compact CONSTANT)

 public:
  MenuDialogController(QList<MenuTile> tiles, MayDoStep mayDo, double screenHeight, QObject* parent = nullptr);

  [[nodiscard]] QVariantList tiles() const;
  [[nodiscard]] double tileHeight() const { return _size.tileHeight; }
  [[nodiscard]] double gridHeight() const { return _size.gridHeight; }
  [[nodiscard]] bool compact() const { return _size.tileHeight < 104; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<MenuTile>& chosen() const { return _chosen; }

  Q_INVOKABLE void choose(const QString& id);
  Q_INVOKABLE void dismiss();

 signals:
  void closed();

 private:
  [[nodiscard]] bool _enabled(const MenuTile& tile) const;
  void _finish(std::optional<MenuTile> chosen);

  QList<MenuTile> _tiles;
  MayDoStep _mayDo;
  MenuSize _size;
  bool _closed = false;
  std::optional<MenuTile> _chosen;
};

class HoldLimitController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showHoldLimitDialog")
  Q_PROPERTY(QString message READ message CONSTANT)

 public:
  explicit HoldLimitController(qint64 held, QObject* parent = nullptr);

  [[nodiscard]] QString message() const { return holdLimitText(_held); }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool recallChosen() const { return _recall; }

  Q_INVOKABLE void recall();
  Q_INVOKABLE void dismiss();

 signals:
  void closed();

 private:
  qint64 _held = 0;
  bool _closed = false;
  bool _recall = false;
};

// The menu: the layout's items (less those left out) and the extras; answers
// the tile tapped, or none when closed.
QCoro::Task<std::optional<MenuTile>> showMenuDialog(QQuickItem* over, QList<MenuTile> extras,
                                                      QList<QString> layoutIds, QSet<QString> leftOut, MayDoStep mayDo);
// True when staff chose to recall a held sale instead.
QCoro::Task<bool> showHoldLimitDialog(QQuickItem* over, qint64 held);

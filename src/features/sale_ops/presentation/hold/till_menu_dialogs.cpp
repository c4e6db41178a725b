#include "features/sale_ops/presentation/hold/till_menu_dialogs.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

MenuDialogController::MenuDialogController(QList<MenuTile> tiles, MayDoStep mayDo, double screenHeight,
                                           QObject* parent)
    : QObject(parent),
      _tiles(std::move(tiles)),
      _mayDo(std::move(mayDo)),
      _size(menuDialogSize(screenHeight, int(_tiles.size()))) {}

bool MenuDialogController::_enabled(const MenuTile& tile) const {
  if (!tile.permissionOnly || !tile.action) return true;
  return _mayDo && _mayDo(*tile.action);
}

QVariantList MenuDialogController::tiles() const {
  QVariantList tiles;
  for (const MenuTile& tile : _tiles) {
    // A step the person may not take is still offered: it asks for approval when run.
    const bool needsApproval = !tile.permissionOnly && tile.action && !(_mayDo && _mayDo(*tile.action));
    tiles << QVariantMap{{"id", tile.id},
                         {"key", QStringLiteral("menu-") + tile.id},
                         {"title", tile.title},
                         {"subtitle", tile.subtitle},
                         {"icon", tile.icon},
                         {"enabled", _enabled(tile)},
                         {"needsApproval", needsApproval}};
  }
  return tiles;
}

void MenuDialogController::choose(const QString& id) {
  for (const MenuTile& tile : _tiles) {
    if (tile.id == id && _enabled(tile)) {
      _finish(tile);
      return;
    }
  }
}

void MenuDialogController::dismiss() { _finish(std::nullopt); }

void MenuDialogController::_finish(std::optional<MenuTile> chosen) {
  if (_closed) return;
  _closed = true;
  _chosen = std::move(chosen);
  emit closed();
}

HoldLimitController::HoldLimitController(qint64 held, QObject* parent) : QObject(parent), _held(held) {}

void HoldLimitController::recall() {
  if (_closed) return;
  _recall = true;
  _closed = true;
  emit closed();
}

void HoldLimitController::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<std::optional<MenuTile>> showMenuDialog(QQuickItem* over, QList<MenuTile> extras,
                                                      QList<QString> layoutIds, QSet<QString> leftOut,
                                                      MayDoStep mayDo) {
  const double height = over && over->window() ? over->window()->height() : 900;
  auto* controller = new MenuDialogController(menuTiles(layoutIds, leftOut, extras), std::move(mayDo), height);
  QPointer<MenuDialogController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(over, QStringLiteral("Vantrel/SaleOps/presentation/hold/MenuDialog.qml"),
                                               controller, "the till menu");
  co_await qCoro(controller, &MenuDialogController::closed);
  const std::optional<MenuTile> chosen = alive ? alive->chosen() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return chosen;
}

QCoro::Task<bool> showHoldLimitDialog(QQuickItem* over, qint64 held) {
  auto* controller = new HoldLimitController(held);
  QPointer<HoldLimitController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/hold/HoldLimitDialog.qml"), controller, "the hold limit");
  co_await qCoro(controller, &HoldLimitController::closed);
  const bool recall = alive && alive->recallChosen();
  if (dialog) dialog->deleteLater();
  co_return recall;
}

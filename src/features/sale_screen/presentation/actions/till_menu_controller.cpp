/*
 * Opens the till menu and the stop-wastage question as dialogs over the screen and returns each
 * answer as a coroutine result. Each opener makes a controller, hands it to its QML dialog, waits
 * for dialogClosed and reads the answer back. A choice must be stored before the closing signal,
 * because the answer is read once, right after it.
 */
#include "features/sale_screen/presentation/actions/till_menu_controller.h"

#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include "keelson/widgets/dialog_opening.h"

TillMenuController::TillMenuController(const QList<MenuAction>& tiles, const QSet<QString>& ownPermissionOff,
                                       const std::function<bool(QString)>& mayDo, QObject* parent)
    : QObject(parent), _count(static_cast<int>(tiles.size())) {
  for (const MenuAction& tile : tiles) {
    const bool enabled = !ownPermissionOff.contains(tile.id);
    // A missing mayDo grants nothing, so an enabled tile with an action then needs approval. A
    // disabled tile never shows the approval mark.
    const bool approval = enabled && tile.action && !(mayDo && mayDo(*tile.action));
    if (enabled) _usable << tile.id;
    _tiles << QVariantMap{{QStringLiteral("id"), tile.id},
                          {QStringLiteral("key"), QStringLiteral("menu-") + tile.id},
                          {QStringLiteral("title"), tile.title},
                          {QStringLiteral("subtitle"), tile.subtitle},
                          {QStringLiteral("icon"), tile.icon},
                          {QStringLiteral("enabled"), enabled},
                          {QStringLiteral("needsApproval"), approval}};
  }
}

void TillMenuController::choose(const QString& id) {
  // An id that is unknown or disabled leaves the earlier choice standing.
  if (_usable.contains(id)) _chosen = id;
}

QCoro::Task<std::optional<QString>> showTillMenu(QQuickItem* over, QList<MenuAction> tiles,
                                                 QSet<QString> ownPermissionOff, std::function<bool(QString)> mayDo) {
  auto* controller = new TillMenuController(tiles, ownPermissionOff, mayDo);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleScreen/presentation/actions/TillMenuDialog.qml"), controller, "the till menu");
  // Turns null if the controller is destroyed during the wait, which then reads as nothing chosen.
  QPointer<TillMenuController> answer(controller);
  co_await qCoro(controller, &TillMenuController::dialogClosed);
  const std::optional<QString> chosen = answer ? answer->chosen() : std::nullopt;
  // Deferred, since the dialog's own handler may still be running when it emits the closing
  // signal.
  if (dialog) dialog->deleteLater();
  co_return chosen;
}

QCoro::Task<bool> askStopWastage(QQuickItem* over) {
  auto* controller = new StopWastageController;
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleScreen/presentation/actions/StopWastageDialog.qml"), controller,
                     "the stop wastage question");
  QPointer<StopWastageController> answer(controller);
  co_await qCoro(controller, &StopWastageController::dialogClosed);
  const bool confirmed = answer && answer->confirmed();
  if (dialog) dialog->deleteLater();
  co_return confirmed;
}

/*
 * Borrows the quantity dialog to ask for a count and waits until it finishes; closing it, or a
 * quantity of 0, answers none.
 */
#include "features/sale_screen/presentation/items/add_again_dialog.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

#include <qcoro/qcorosignal.h>

#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "keelson/widgets/dialog_opening.h"

QCoro::Task<std::optional<int>> showAddAgainDialog(QQuickItem* over, BasketLine line) {
  QuantityDialogController::Inputs inputs;
  inputs.line = std::move(line);
  inputs.addAgain = true;
  // Shared between the callback and this coroutine, so it stays valid whichever of them ends
  // first.
  const auto count = std::make_shared<std::optional<int>>();
  auto* asking = new QuantityDialogController(std::move(inputs), [count](std::optional<QuantityEdit> edit) {
    if (edit && edit->quantity > 0) *count = edit->quantity;
  });
  const QPointer<QuantityDialogController> alive(asking);
  const QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleScreen/presentation/items/QuantityDialog.qml"), asking, "the add-again dialog");
  // The controller may already be gone after opening; waiting on it then would use a dangling
  // pointer.
  if (alive) co_await qCoro(asking, &QuantityDialogController::finished);
  if (dialog) dialog->deleteLater();
  co_return *count;
}

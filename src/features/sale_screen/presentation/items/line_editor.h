// What a tap on a line of the sale does, and its plus and minus buttons: it
// picks the editor the line needs, opens the quantity and price dialog, asks
// for the approval a price change needs, checks the stock of reduced-price
// labels, and makes the change with one basket operation. The dialogs and
// checks of other parts of the screen are handed on as signals.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/items/quantity_edit.h"
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "keelson/widgets/toasts.h"

// The approval a new total of a line asks for, by its permission name:
// "priceReduce", "priceRaise", "priceOverride", or none for a staff-priced
// line going back to exactly its normal price.
[[nodiscard]] std::optional<QString> priceApprovalFor(const BasketLine& line, int quantity, std::int64_t totalPence);
// Whether the line dialogs may offer to check the product.
[[nodiscard]] bool productCheckable(const Product& product);

class LineEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")

 public:
  struct Services {
    // Must outlive the editor.
    BasketNotifier* basket = nullptr;
    std::shared_ptr<CatalogueRepository> catalogue{};
    std::function<std::optional<QString>()> staffId{};
    std::function<bool()> wastage{};
    // The approver's staff id for a permission, or none when refused.
    std::function<QCoro::Task<std::optional<QString>>(QString permission)> approve{};
    std::function<void(QString message, ToastKind kind)> toast{};
  };

  explicit LineEditor(Services services, QObject* parent = nullptr);

  Q_INVOKABLE void editLine(const QString& lineId);
  Q_INVOKABLE void stepLine(const QString& lineId, int step);
  // Opens the quantity and price dialog on the line, whatever its kind.
  Q_INVOKABLE void showQuantityDialog(const QString& lineId);

  // Applies the quantity dialog's answer to the line.
  QCoro::Task<> applyEdit(QString lineId, QuantityEdit edit);
  QCoro::Task<> step(QString lineId, int step);

 signals:
  // The quantity and price dialog is to be shown; it finishes by itself.
  void quantityDialogOpened(QuantityDialogController* dialog);
  // Cases the screen's other editors take over.
  void wastageLineTapped(const QString& lineId);
  void sellAgainAsked(const QString& lineId);
  void linePriceAsked(const QString& lineId);
  void unitPricesAsked(const QString& lineId);
  void productCheckAsked(const QString& approverId, const QString& productId);
  // The keyboard focus goes back to the product box.
  void refocus();

 private:
  void toast(const QString& message, ToastKind kind) const;
  [[nodiscard]] bool memberForm() const;
  // False, with the cashier told, when selling `more` thousandths of a
  // reduced label would pass what is left of it.
  QCoro::Task<bool> reducedLeftFor(BasketLinePtr line, std::int64_t more);

  Services _s;
};

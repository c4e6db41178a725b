// What a tap on a line of the sale does, and its plus and minus buttons: it
// picks the editor the line needs, opens the quantity and price dialog, asks
// for the approval a price change needs, checks the stock of reduced-price
// labels, and makes the change with one basket operation. The dialogs of
// other parts of the screen are handed on as signals (a voided line goes to
// the screen, which sells it again), a product check to its step.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/items/quantity_edit.h"
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "features/sale_screen/presentation/items/unit_price_dialog_controller.h"
#include "features/sale_screen/presentation/items/waste_line_dialog_controller.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "keelson/widgets/toasts.h"

// The approval a new total of a line asks for, by its permission name:
// "priceReduce", "priceRaise", "priceOverride", or none for a staff-priced
// line going back to exactly its normal price.
[[nodiscard]] std::optional<QString> priceApprovalFor(const BasketLine& line, int quantity, std::int64_t totalPence);
// Whether the line dialogs may offer to check the product.
[[nodiscard]] bool productCheckable(const Product& product);

// What a line's edits ask of the session around the screen.
class LineEditorSession {
 public:
  virtual ~LineEditorSession() = default;
  [[nodiscard]] virtual std::optional<QString> staffId() const = 0;
  [[nodiscard]] virtual bool wastage() const = 0;
  // The approver's staff id for a permission, or none when refused.
  virtual QCoro::Task<std::optional<QString>> approve(QString permission) = 0;
  virtual void toast(QString message, ToastKind kind) = 0;
  // A price keyed in the product box, when there is one.
  [[nodiscard]] virtual std::optional<std::int64_t> keyedPrice() const = 0;
  // The signed-in person may key a price (or another person allowed it).
  virtual QCoro::Task<bool> mayEnterPrice() = 0;
  // Remembers a keyed price of the product for the rest of the day.
  virtual QCoro::Task<> keepPriceForToday(QString productId, std::int64_t pence) = 0;
  // The paid in and out lines below the basket lines, and which is selected.
  [[nodiscard]] virtual int cashLineCount() const = 0;
  [[nodiscard]] virtual std::optional<int> selectedCashLine() const = 0;
  virtual void selectCashLine(std::optional<int> index) = 0;
};

class LineEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")

 public:
  struct Services {
    // Must outlive the editor.
    BasketNotifier* basket = nullptr;
    std::shared_ptr<CatalogueRepository> catalogue{};
    // The shop's wastage reasons; the wastage dialog waits while there are none.
    QPointer<ReasonList> wasteReasons{};
  };

  // `session` and `productCheck` must outlive the editor.
  LineEditor(Services services, LineEditorSession& session, ProductCheckStep& productCheck, QObject* parent = nullptr);

  Q_INVOKABLE void editLine(const QString& lineId);
  Q_INVOKABLE void stepLine(const QString& lineId, int step);
  // Opens the quantity and price dialog on the line, whatever its kind.
  Q_INVOKABLE void showQuantityDialog(const QString& lineId);
  // Opens the unit price dialog on a counted line whose units may be priced apart.
  Q_INVOKABLE void showUnitPriceDialog(const QString& lineId);
  // Opens the wastage line dialog on a line of the written-off goods.
  Q_INVOKABLE void showWasteLineDialog(const QString& lineId);
  // The discount key: the selected line's price goes through the quantity dialog.
  Q_INVOKABLE void discountLine();
  // The arrow keys and the line up and down keys: -1 or +1.
  Q_INVOKABLE void moveLine(int step);
  Q_INVOKABLE void priceLine(const QString& lineId, qint64 pence) { auto run = keyPrice(lineId, pence); }

  // A price keyed for a line that waits for one.
  QCoro::Task<> keyPrice(QString lineId, std::int64_t pence);
  // The unit price dialog's answer: the price of every unit, or none.
  QCoro::Task<> applyUnitPrices(QString lineId, std::optional<QList<std::int64_t>> prices, bool checkProduct = false);
  // The wastage line dialog's answer.
  void applyWaste(const QString& lineId, int quantity, const QString& reason, const QString& reasonId);

  // Applies the quantity dialog's answer to the line.
  QCoro::Task<> applyEdit(QString lineId, QuantityEdit edit);
  QCoro::Task<> step(QString lineId, int step);

 signals:
  // The quantity and price dialog is to be shown; it finishes by itself.
  void quantityDialogOpened(QuantityDialogController* dialog);
  // The unit price dialog is to be shown; it finishes by itself.
  void unitPriceDialogOpened(UnitPriceDialogController* dialog);
  // The wastage line dialog is to be shown; it finishes by itself.
  void wasteLineDialogOpened(WasteLineDialogController* dialog);
  // A voided line was tapped: the screen asks how many to sell again and sells them.
  void sellAgainAsked(const QString& lineId);
  // Cases the screen's other editors take over.
  void linePriceAsked(const QString& lineId);
  // The keyboard focus goes back to the product box.
  void refocus();
  // The product box is to be emptied.
  void searchCleared();

 private:
  void toast(const QString& message, ToastKind kind) const;
  [[nodiscard]] bool memberForm() const;
  // False, with the cashier told, when selling `more` thousandths of a
  // reduced label would pass what is left of it.
  QCoro::Task<bool> reducedLeftFor(BasketLinePtr line, std::int64_t more);
  // Asks for approval; false (and the focus given back) when refused or gone.
  QCoro::Task<bool> approved(QString permission, std::optional<QString>& approver);

  Services _s;
  LineEditorSession& _session;
  // The product check of a line's product, with the line's scanned code and,
  // for a weighed line, its pack note (both empty when there is none).
  ProductCheckStep& _productCheck;
};

/*
 * Joins receipt printing to the running session and opens the receipt screens. The printing object
 * gets its stores from the container and everything that can change during a session through an
 * adapter, which looks it up when asked. Each screen function is a coroutine that first takes
 * shared ownership of what its screen uses, then awaits the screen, so those objects stay alive
 * until it closes. The path also runs the other way: printing can ask the adapter for the receipt
 * list, which opens through the same function the sale screen can call.
 */
#include "app/session/receipt_providers.h"

#include <memory>

#include "app/permissions/guard_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/receipt/presentation/history/receipt_list_controller.h"
#include "features/receipt/presentation/history/receipt_search_controller.h"
#include "features/receipt/presentation/history/transaction_history_controller.h"
#include "features/receipt/presentation/printing/history_printing_of.h"

namespace {

// What the prints read of the running session: its devices, identity,
// signed-in person, shift, receipt links and voucher name, the reprint
// approval and the receipt list over the screen.
class SessionReceiptPrinting final : public ReceiptPrintingSession {
 public:
  // Keeps the holders and not their values, so a print made after a new sign-in, shift or printer
  // change sees the state of that moment.
  explicit SessionReceiptPrinting(ProviderContainer& container)
      : _container(container),
        _devices(container.read(tillDevicesProvider)),
        _identity(container.read(tillIdentityProvider)),
        _staff(container.read(currentStaffProvider)),
        _shift(container.read(currentShiftProvider)),
        _link(container.read(receiptLinkProvider)),
        _switchShown(container.read(printerSwitchShownProvider)),
        _reasons(container.read(shiftReasonListsProvider)),
        _guard(container.read(actionGuardProvider)) {}

  [[nodiscard]] std::shared_ptr<TillPrinter> printer() const override { return _devices->printer(); }
  [[nodiscard]] std::optional<TillIdentity> identity() const override { return _identity->value(); }
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return _staff->value(); }
  // None while no shift is open.
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftIdOf(*_shift); }
  [[nodiscard]] std::optional<QString> receiptUrl(const std::optional<QString>& token) const override {
    return _link->urlFor(token);
  }
  [[nodiscard]] bool printerSwitchShown() const override { return _switchShown->value(); }
  [[nodiscard]] QString voucherName() const override { return _reasons->voucherTender().name; }
  // The answer comes from the session's action guard, so the caller must await it before printing
  // the copy.
  QCoro::Task<bool> allowReprint() override { return _guard->allowAction(PosAction::reprint); }
  // The list is the shop's way of reprinting; it opens over the screen asked from.
  void showReceiptList(QQuickItem* over) override {
    // The list is started and not awaited, so this returns while it is still open. Tying the empty
    // follow-up to `over` means it is not called once that item has gone.
    QCoro::connect(openReceiptList(_container, over), over, [] {});
  }

 private:
  // Kept by reference because the receipt list reads its own providers when it opens, so the
  // container must outlive this object.
  ProviderContainer& _container;
  std::shared_ptr<TillDevices> _devices;
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ShiftHolder> _shift;
  std::shared_ptr<ReceiptLink> _link;
  std::shared_ptr<ValueNotifierOf<bool>> _switchShown;
  std::shared_ptr<ShiftReasonLists> _reasons;
  std::shared_ptr<ActionGuard> _guard;
};

}  // namespace

const Provider<ReceiptPrinting> receiptPrintingProvider{
    "receiptPrintingProvider", [](ProviderContainer& container) {
      ReceiptStores stores{container.read(saleRepositoryProvider), container.read(staffRepositoryProvider),
                           container.read(printerSwitchProvider), container.read(shopRepositoryProvider)};
      return std::make_shared<ReceiptPrinting>(std::move(stores), std::make_shared<SessionReceiptPrinting>(container));
    }};

QCoro::Task<> reprintLastReceipt(ProviderContainer& container, QQuickItem* over) {
  auto printing = container.read(receiptPrintingProvider);
  co_await printing->reprintLast(over);
}

QCoro::Task<std::optional<SaleRecord>> findReceipt(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto settings = container.read(tillSettingsProvider);
  auto printing = container.read(receiptPrintingProvider);
  // `inputs` points at `history`, and both live in this coroutine's frame. Awaiting the dialog
  // here, instead of handing its task back, keeps them in place until it closes.
  HistoryPrintingOf history(*printing, over);
  ReceiptSearchInputs inputs{
      .sales = sales.get(),
      .printing = &history,
      .refundsEnabled = [settings]() -> std::optional<bool> {
        // None means the settings have not arrived, which the dialog can tell from false, where
        // refunds are switched off.
        return settings->value() ? std::optional<bool>(settings->value()->refundsEnabled) : std::nullopt;
      },
  };
  co_return co_await showFindReceiptDialog(over, inputs);
}

QCoro::Task<> openTransactionHistory(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto printing = container.read(receiptPrintingProvider);
  HistoryPrintingOf history(*printing, over);
  co_await showReceiptHistory(over, *sales, history);
}

QCoro::Task<> openReceiptList(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto printing = container.read(receiptPrintingProvider);
  auto reasons = container.read(shiftReasonListsProvider);
  // The list wears the classic look's keys whenever the layout in force is one of its looks.
  const bool classic = isClassicLook(container.read(activeTemplateProvider)->value().look);
  HistoryPrintingOf history(*printing, over);
  co_await showReceiptList(over, *sales, history, reasons->voucherTender().name, classic);
}

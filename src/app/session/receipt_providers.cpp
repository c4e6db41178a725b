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

std::function<QCoro::Task<bool>()> reprintApproval(ProviderContainer& container) {
  return [guard = container.read(actionGuardProvider)] { return guard->allowAction(PosAction::reprint); };
}

}  // namespace

const Provider<ReceiptPrinting> receiptPrintingProvider{
    "receiptPrintingProvider", [](ProviderContainer& container) {
      auto devices = container.read(tillDevicesProvider);
      auto identity = container.read(tillIdentityProvider);
      auto staff = container.read(currentStaffProvider);
      auto shift = container.read(currentShiftProvider);
      auto link = container.read(receiptLinkProvider);
      auto switchShown = container.read(printerSwitchShownProvider);
      auto reasons = container.read(shiftReasonListsProvider);
      auto sales = container.read(saleRepositoryProvider);
      ReceiptPrintingSession session{
          .printer = [devices] { return devices->printer(); },
          .sales = sales,
          .staff = container.read(staffRepositoryProvider),
          .identity = [identity] { return identity->value(); },
          .signedIn = [staff] { return staff->value(); },
          .openShiftId = [shift] { return shiftIdOf(*shift); },
          .receiptUrl = [link](const std::optional<QString>& token) { return link->urlFor(token); },
          .printerSwitch = container.read(printerSwitchProvider),
          .printerSwitchShown = [switchShown] { return switchShown->value(); },
          .voucherName = [reasons] { return reasons->voucherTender().name; },
          .allowReprint = reprintApproval(container),
          .showReceiptList = {},
      };
      // The list is the shop's way of reprinting; it opens over the screen asked from.
      ProviderContainer* ref = &container;
      session.showReceiptList = [ref](QQuickItem* over) { QCoro::connect(openReceiptList(*ref, over), over, [] {}); };
      return std::make_shared<ReceiptPrinting>(std::move(session));
    }};

QCoro::Task<> reprintLastReceipt(ProviderContainer& container, QQuickItem* over) {
  auto printing = container.read(receiptPrintingProvider);
  co_await printing->reprintLast(over);
}

QCoro::Task<std::optional<SaleRecord>> findReceipt(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto settings = container.read(tillSettingsProvider);
  auto printing = container.read(receiptPrintingProvider);
  HistoryPrintingOf history(*printing, over, reprintApproval(container));
  ReceiptSearchInputs inputs{
      .sales = sales.get(),
      .printing = &history,
      .refundsEnabled = [settings]() -> std::optional<bool> {
        return settings->value() ? std::optional<bool>(settings->value()->refundsEnabled) : std::nullopt;
      },
  };
  co_return co_await showFindReceiptDialog(over, inputs);
}

QCoro::Task<> openTransactionHistory(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto printing = container.read(receiptPrintingProvider);
  HistoryPrintingOf history(*printing, over, reprintApproval(container));
  co_await showReceiptHistory(over, *sales, history);
}

QCoro::Task<> openReceiptList(ProviderContainer& container, QQuickItem* over) {
  auto sales = container.read(saleRepositoryProvider);
  auto printing = container.read(receiptPrintingProvider);
  auto reasons = container.read(shiftReasonListsProvider);
  // The list wears the classic look's keys whenever the layout in force is one of its looks.
  const bool classic = isClassicLook(container.read(activeTemplateProvider)->value().look);
  HistoryPrintingOf history(*printing, over, reprintApproval(container));
  co_await showReceiptList(over, *sales, history, reasons->voucherTender().name, classic);
}

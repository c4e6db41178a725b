/*
 * Opens the dialogs the sale's steps ask for and turns their answers into the types those steps
 * use. Each method first takes the screen item from its ScreenPlace and goes no further when there
 * is none. What a dialog needs is read from the provider container and held in the coroutine's
 * locals, so it is still there while the dialog is open. The refund window needs the most: a
 * reason list, a till adapter and a card refunder are built for each opening.
 */
#include "app/routes/sale_dialogs.h"

#include <QQuickItem>

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/routes/refund_window_parts.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/receipt/presentation/printing/slip_dialog.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/session_operations.h"
#include "features/sale_ops/presentation/hold/basket_reason_dialog.h"
#include "features/sale_ops/presentation/hold/till_menu_dialogs.h"
#include "features/sale_ops/presentation/recall/recall_dialog.h"
#include "features/sale_ops/presentation/refund/refund_dialog.h"
#include "features/sale_screen/presentation/actions/till_menu_controller.h"
#include "features/shift/domain/reason_kind.h"
#include "features/shift/presentation/reason_picker.h"
#include "keelson/platform/provider_container.h"

namespace {

// No answer stays no reason, so the caller can tell a dialog that gave nothing from one that gave
// a reason.
std::optional<ActionReason> actionReasonOf(const std::optional<ReasonAnswer>& answer) {
  if (!answer) return std::nullopt;
  return ActionReason{answer->id, answer->name};
}

// The reason dialog `show` opens over the screen for the basket, as the shop's rules ask.
template <typename Show>
QCoro::Task<std::optional<ActionReason>> basketReason(const ScreenPlace& place, Show show, BasketPtr basket) {
  QQuickItem* item = place.over();
  if (!item) co_return std::nullopt;
  ProviderContainer& c = place.container();
  // Copied before the dialog opens, so it works by the rules of that moment; the value is empty
  // while the settings are not loaded.
  const std::optional<TillSettings> rules = c.read(tillSettingsProvider)->value();
  // A local share, so the list behind the reference given to the dialog lives until the answer is
  // in.
  auto reasons = c.read(shiftReasonListsProvider);
  auto asking = show(item, basket, *reasons, rules);
  const std::optional<ReasonAnswer> answer = co_await std::move(asking);
  co_return actionReasonOf(answer);
}

}  // namespace

QCoro::Task<std::optional<ActionReason>> SaleDialogs::holdReason(BasketPtr basket) {
  co_return co_await basketReason(_place, showHoldSaleDialog, std::move(basket));
}

QCoro::Task<std::optional<ActionReason>> SaleDialogs::voidSaleReason(BasketPtr basket) {
  co_return co_await basketReason(_place, showVoidTransactionDialog, std::move(basket));
}

QCoro::Task<std::optional<ActionReason>> SaleDialogs::noSaleReason() {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  ProviderContainer& c = _place.container();
  auto reasons = c.read(shiftReasonListsProvider);
  // The settings are looked up when the dialog calls read, not now. With none loaded by then,
  // noSettings stands in, so the dialog need not handle a missing value.
  auto read = [settings = c.read(tillSettingsProvider)]() -> QCoro::Task<TillSettings> {
    co_return settings->value().value_or(TillSettings::noSettings());
  };
  auto asking = showNoSaleReasonDialog(item, *reasons, read);
  const std::optional<ReasonAnswer> answer = co_await std::move(asking);
  co_return actionReasonOf(answer);
}

QCoro::Task<bool> SaleDialogs::holdLimitReached(int heldCount) {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  co_return co_await showHoldLimitDialog(item, heldCount);
}

QCoro::Task<void> SaleDialogs::recall() {
  QQuickItem* item = _place.over();
  if (!item) co_return;
  ProviderContainer& c = _place.container();
  auto recalling = showRecallDialog(item, c.read(saleRepositoryProvider), *c.read(basketProvider),
                                    c.read(staffRepositoryProvider), std::nullopt);
  co_await std::move(recalling);
}

QCoro::Task<std::optional<QString>> SaleDialogs::menu(QList<MenuAction> tiles, QSet<QString> ownPermissionOff) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  // Steps are named by their stored names; an unknown name may not be taken.
  auto mayTake = [guard = _place.container().read(actionGuardProvider)](const QString& step) {
    const std::optional<PosAction> action = posActionFromText(step);
    // A name that is no action stops at the first test, as there would be no value to ask the
    // guard about.
    return action && guard->mayDo(*action);
  };
  auto asking = showTillMenu(item, std::move(tiles), std::move(ownPermissionOff), mayTake);
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<SaleRecord>> SaleDialogs::findReceipt() {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  // The leading :: calls the free function; the plain name would find this method.
  co_return co_await ::findReceipt(_place.container(), item);
}

QCoro::Task<std::optional<ReturnRecord>> SaleDialogs::refundWindow(StaffMember approver,
                                                                   std::optional<SaleRecord> sale) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  ProviderContainer& c = _place.container();
  auto shifts = c.read(shiftRepositoryProvider);
  auto sales = c.read(saleRepositoryProvider);
  auto catalogue = c.read(catalogueRepositoryProvider);
  // The refund window's collaborators, kept for as long as it is open.
  auto refundReasons = new ReasonList(
      [shifts](auto onList, auto onError) {
        // The closure owns a share of the shift repository, so the list can start its watch at any
        // time.
        return shifts->watchReasons(ReasonKind::refund, std::move(onList), std::move(onError));
      },
      QStringLiteral("watchRefundReasons"), item);
  // One object fills four of the services below: session, approvals, journal and scale.
  TillRefundParts till(c, item);
  const std::unique_ptr<CardLegRefunder> cards = cardLegRefunderOf(c, item);
  const RefundServices services{.sales = *sales,
                                .catalogue = *catalogue,
                                .reasons = *refundReasons,
                                .session = till,
                                .approvals = till,
                                .journal = till,
                                .cards = *cards,
                                .scale = till};
  std::optional<ReturnRecord> refund = co_await showRefundDialog(item, services, approver, sale);
  // The list is a child of the screen item and would otherwise stay until the item goes, one more
  // for each refund window opened.
  refundReasons->deleteLater();
  co_return refund;
}

void SaleDialogs::refundSlip(ReturnRecord refund, std::optional<QString> receiptNumber) {
  QQuickItem* item = _place.over();
  if (!item) return;
  auto receipts = _place.container().read(receiptPrintingProvider);
  // The caller does not wait for the slip, so the task is started and let go. The printing object
  // is passed as a shared pointer, since this function returns while the slip may still be on
  // show.
  QCoro::connect(showRefundSlip(item, receipts, std::move(refund), std::move(receiptNumber)), item, [] {});
}

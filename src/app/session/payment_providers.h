// The payment side of the session: one payment controller per session over
// the open sale, the device-local pending card document and the abandoned
// card payments, and the session's side of the payment and card windows.
// Each default serves the demo (nothing linked, no card payments service);
// start-up binds the till's own card payments service where it has one.
#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/session/session_providers.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/domain/card_refunds.h"
#include "features/payment/presentation/card_refund.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/linked_refund.h"
#include "features/payment/presentation/payment_window_services.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale_ops/presentation/refund/refund_dialog.h"
#include "keelson/platform/provider_container.h"

class ActionGuard;
class QQuickItem;
class SaleRepository;
class ShiftReasonLists;
class TillDevices;

// The backend's card payments service; none where the till has none (the demo).
extern const Provider<CardPaymentsApi> cardPaymentsApiProvider;
// Kept in this PC's own store, so a card payment in flight outlives the process.
extern const Provider<PendingCardStore> pendingCardStoreProvider;
extern const Provider<AbandonedCards> abandonedCardsProvider;
extern const Provider<PaymentController> paymentProvider;
// Set by the sale screen while its payment window is open.
extern const Provider<FlagHolder> paymentWindowOpenProvider;

// Card by hand through the session's gate: the step's own permission or an
// approver, and a journal row naming who allowed it and for how much.
class SessionCardByHand final : public CardByHandPermission {
 public:
  explicit SessionCardByHand(ProviderContainer& container);

  QCoro::Task<std::optional<QString>> approveCardByHand() override;
  QCoro::Task<> journalCardByHand(QString approverId, qint64 pence) override;

 private:
  std::weak_ptr<ActionGuard> _guard;
  std::weak_ptr<SaleRepository> _sales;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ShiftHolder> _shift;
};

// The session's side of the payment and card windows: the payment, the
// till's card machines, card by hand, whether the card machine can be used
// and the shop's voucher tender. A window holds it for as long as it is open.
class SessionPaymentWindows final : public CardReadiness, public ShopVoucher {
 public:
  explicit SessionPaymentWindows(ProviderContainer& container);

  [[nodiscard]] CardWindowServices cardWindows();
  [[nodiscard]] bool cardActive() const override;
  [[nodiscard]] VoucherTender voucherTender() const override;
  [[nodiscard]] bool voucherHidden() const override;

 private:
  std::shared_ptr<PaymentController> _payment;
  std::weak_ptr<TillDevices> _devices;
  std::shared_ptr<ShiftReasonLists> _reasons;
  std::unique_ptr<CardMachines> _machines;
  SessionCardByHand _byHand;
};

extern const Provider<SessionPaymentWindows> paymentWindowsProvider;

// Card refunds through the backend without the card: one per session, so a
// leg this till has seen approved is never sent again. None where the till
// has no card payments service (the demo).
extern const Provider<CardRefunds> cardRefundsProvider;

// How the refund window gives a card leg back: through the backend in the
// card refund window when the refund plan says so, otherwise on the linked
// card machine in the on-machine refund window, each over `screen`.
[[nodiscard]] std::unique_ptr<CardLegRefunder> cardLegRefunderOf(ProviderContainer& container, QQuickItem* screen);

// The card pay key: the card windows over `screen`, on the linked machine or by hand.
QCoro::Task<> payByCardOn(ProviderContainer& container, QQuickItem* screen);

// At the sale screen's start: finishes a card payment the till stopped in the
// middle of, in the card window over `screen`. False when none was waiting.
QCoro::Task<bool> resumeWaitingCard(ProviderContainer& container, QQuickItem* screen);

#include "app/session/payment_providers.h"

#include <QPointer>
#include <QQuickItem>

#include <utility>

#include "app/journal_writer.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/till_devices.h"
#include "keelson/format/shop_time.h"

namespace {

// The cash lines kept with the sale count as paid-outs only when every one of
// them is one and something is being sold.
QList<CashLine> paidOutsOnSale(const CashLines& lines, const BasketNotifier& basket) {
  if (lines.lines().isEmpty() || basket.empty()) return {};
  for (const CashLine& line : lines.lines()) {
    if (line.type != CashMovementType::paidOut) return {};
  }
  return lines.lines();
}

// A card machine of that maker takes the money itself: the till cannot send
// it back.
bool paymentsaveLinked(const LinkedCardMachineNotifier& linked) {
  const std::optional<QString>& id = linked.value().id;
  return id && cardMachineMakerOf(*id) == CardMachineMaker::paymentsave;
}

qint64 winningsOnSale(const CashLines& lines, const BasketNotifier& basket) {
  qint64 paid = 0;
  for (const CashLine& line : paidOutsOnSale(lines, basket)) paid += line.amountPence;
  const BasketPtr& sale = basket.basket();
  const qint64 due = sale->subtotalPence() - sale->discountPence();
  return std::clamp<qint64>(paid, 0, std::max<qint64>(due, 0));
}

// What the open sale owes besides its tenders, from its basket and cash lines.
class OpenSaleDue final : public SaleDue {
 public:
  OpenSaleDue(std::shared_ptr<BasketNotifier> basket, std::shared_ptr<CashLines> lines)
      : _basket(std::move(basket)), _lines(std::move(lines)) {}

  [[nodiscard]] qint64 payableTotal() const override {
    return _basket->basket()->totalPence() - winningsOnSale(*_lines, *_basket);
  }
  [[nodiscard]] QList<CashLine> paidOuts() const override { return paidOutsOnSale(*_lines, *_basket); }
  [[nodiscard]] qint64 winningsCredit() const override { return winningsOnSale(*_lines, *_basket); }
  void clearPaidOuts() override { _lines->clear(); }

 private:
  std::shared_ptr<BasketNotifier> _basket;
  std::shared_ptr<CashLines> _lines;
};

// The drawer's expected cash from the open shift's figures.
class ShiftDrawerChange final : public DrawerChange {
 public:
  ShiftDrawerChange(bool warning, std::shared_ptr<DrawerCash> cash) : _warning(warning), _cash(std::move(cash)) {}

  [[nodiscard]] bool shortChangeWarning() const override { return _warning; }
  QCoro::Task<std::optional<qint64>> expectedCash() override {
    auto reading = (*_cash)();
    const std::optional<std::int64_t> pence = co_await std::move(reading);
    co_return pence;
  }
  // The expected cash is read afresh at every check, so a float topped up
  // since counts without more ado: there is nothing kept to refresh.
  void refresh() override {}

 private:
  bool _warning;
  std::shared_ptr<DrawerCash> _cash;
};

// The till's card machines as its devices hold them now; none once the
// devices are gone.
class TillCardMachines final : public CardMachines {
 public:
  TillCardMachines(std::weak_ptr<TillDevices> devices, std::shared_ptr<LinkedCardMachineNotifier> linked)
      : _devices(std::move(devices)), _linked(std::move(linked)) {}

  [[nodiscard]] std::shared_ptr<CardTerminal> terminal() const override {
    auto living = _devices.lock();
    return living ? living->terminal() : nullptr;
  }
  [[nodiscard]] std::shared_ptr<CardTerminal> followUpTerminal() const override {
    auto living = _devices.lock();
    return living ? living->followUpTerminal() : nullptr;
  }
  QCoro::Task<> linkReady() override {
    if (auto living = _devices.lock()) co_await living->cardLinkReady();
  }
  [[nodiscard]] bool cardByHand() const override {
    auto living = _devices.lock();
    return living && living->cardByHand();
  }
  [[nodiscard]] std::optional<QString> notLinkedReason() const override {
    auto living = _devices.lock();
    if (living && living->config().terminal == TerminalDriver::standalone) {
      return QStringLiteral("This PC’s card machine setting is Not linked.");
    }
    return std::nullopt;
  }
  [[nodiscard]] bool cannotSendBack() const override { return paymentsaveLinked(*_linked); }

 private:
  std::weak_ptr<TillDevices> _devices;
  std::shared_ptr<LinkedCardMachineNotifier> _linked;
};

class SessionShift final : public TillShift {
 public:
  explicit SessionShift(std::shared_ptr<ShiftHolder> shift) : _shift(std::move(shift)) {}
  [[nodiscard]] std::optional<QString> openShiftId() const override {
    return _shift->value() ? std::optional<QString>(_shift->value()->id) : std::nullopt;
  }

 private:
  std::shared_ptr<ShiftHolder> _shift;
};

class TillCardSound final : public CardSound {
 public:
  explicit TillCardSound(std::shared_ptr<TillSound> sounds) : _sounds(std::move(sounds)) {}
  QCoro::Task<> play() override { return _sounds->cardProcessing(); }

 private:
  std::shared_ptr<TillSound> _sounds;
};

// The session's payment with the seams it was made over; the controller is
// declared last, so it goes before the values it uses.
struct PaymentSession {
  explicit PaymentSession(ProviderContainer& ref)
      : basket(ref.read(basketProvider)),
        due(basket, ref.read(cashLinesProvider)),
        drawer(*ref.read(shortChangeWarningProvider), ref.read(drawerCashProvider)),
        devices(ref.read(tillDevicesProvider)),
        machines(devices, ref.read(linkedCardMachineProvider)),
        shift(ref.read(currentShiftProvider)),
        sound(ref.read(tillSoundProvider)),
        payment(PaymentController::Services{.cards = {.basket = *basket,
                                                      .due = due,
                                                      .machines = machines,
                                                      .shift = shift,
                                                      .sound = sound,
                                                      .pending = ref.read(pendingCardStoreProvider),
                                                      .abandoned = ref.read(abandonedCardsProvider),
                                                      .sales = ref.read(saleRepositoryProvider),
                                                      .log = ref.read(deviceLogProvider)},
                                            .drawer = drawer}) {}

  std::shared_ptr<BasketNotifier> basket;
  OpenSaleDue due;
  ShiftDrawerChange drawer;
  std::shared_ptr<TillDevices> devices;
  TillCardMachines machines;
  SessionShift shift;
  TillCardSound sound;
  PaymentController payment;
};

}  // namespace

const Provider<CardPaymentsApi> cardPaymentsApiProvider{
    "cardPaymentsApiProvider", [](ProviderContainer&) -> std::shared_ptr<CardPaymentsApi> { return nullptr; }};

const Provider<PendingCardStore> pendingCardStoreProvider{
    "pendingCardStoreProvider",
    [](ProviderContainer& ref) { return std::make_shared<PendingCardStore>(ref.read(hardwareStoreProvider)); }};

const Provider<AbandonedCards> abandonedCardsProvider{
    "abandonedCardsProvider", [](ProviderContainer& ref) {
      return std::make_shared<AbandonedCards>(AbandonedCards::Services{.store = ref.read(pendingCardStoreProvider),
                                                                       .api = ref.read(cardPaymentsApiProvider),
                                                                       .sales = ref.read(saleRepositoryProvider),
                                                                       .log = ref.read(deviceLogProvider)});
    }};

const Provider<FlagHolder> paymentWindowOpenProvider{
    "paymentWindowOpenProvider", [](ProviderContainer&) { return std::make_shared<FlagHolder>(false); }};

const Provider<PaymentController> paymentProvider{
    "paymentProvider", [](ProviderContainer& ref) {
      auto session = std::make_shared<PaymentSession>(ref);
      std::shared_ptr<PaymentController> payment(session, &session->payment);
      // The open sale asks the payment about tenders and cashback from now on;
      // a cashback it held until now (brought back with a saved sale) moves over.
      const std::int64_t heldCashback = ref.read(openSaleContextProvider)->paymentCashbackPence();
      ref.read(openSalePaymentProvider)->attach(payment, ref.read(pendingCardStoreProvider));
      if (heldCashback > 0) payment->setCashback(heldCashback);
      return payment;
    }};

SessionCardByHand::SessionCardByHand(ProviderContainer& container)
    : _guard(container.read(actionGuardProvider)),
      _sales(container.read(saleRepositoryProvider)),
      _staff(container.read(currentStaffProvider)),
      _shift(container.read(currentShiftProvider)) {}

QCoro::Task<std::optional<QString>> SessionCardByHand::approveCardByHand() {
  auto living = _guard.lock();
  if (!living) co_return std::nullopt;
  auto approving = living->approveAction(PosAction::cardByHand);
  const std::optional<StaffMember> approver = co_await std::move(approving);
  if (!approver) co_return std::nullopt;
  co_return approver->id;
}

QCoro::Task<> SessionCardByHand::journalCardByHand(QString approverId, qint64 pence) {
  auto living = _sales.lock();
  if (!living) co_return;
  const std::optional<StaffMember> member = _staff->value();
  TillJournalEntry entry = TillJournalEntry::approval(labelOf(PosAction::cardByHand), approverId, tillNow(),
                                                      shiftIdOf(*_shift), member ? member->id : QString());
  if (!member) entry.staffId.reset();
  entry.amountPence = pence;
  JournalWriter write = [living](TillJournalEntry written) { return living->logJournal(std::move(written)); };
  auto writing = logJournalReported(std::move(write), std::move(entry), QStringLiteral("till journal card by hand"));
  co_await std::move(writing);
}

// A card is taken by hand only with the step's own permission or a manager's
// approval, and the journal names who allowed it.
SessionPaymentWindows::SessionPaymentWindows(ProviderContainer& container)
    : _payment(container.read(paymentProvider)),
      _devices(container.read(tillDevicesProvider)),
      _reasons(container.read(shiftReasonListsProvider)),
      _machines(std::make_unique<TillCardMachines>(_devices, container.read(linkedCardMachineProvider))),
      _byHand(container) {}

CardWindowServices SessionPaymentWindows::cardWindows() {
  return CardWindowServices{.payment = *_payment, .machines = *_machines, .byHand = _byHand};
}

bool SessionPaymentWindows::cardActive() const {
  auto living = _devices.lock();
  return living && living->cardActive();
}

VoucherTender SessionPaymentWindows::voucherTender() const { return _reasons->voucherTender(); }

bool SessionPaymentWindows::voucherHidden() const { return _reasons->hiddenTenders().contains(TenderKind::voucher); }

const Provider<SessionPaymentWindows> paymentWindowsProvider{
    "paymentWindowsProvider", [](ProviderContainer& ref) { return std::make_shared<SessionPaymentWindows>(ref); }};

const Provider<CardRefunds> cardRefundsProvider{
    "cardRefundsProvider", [](ProviderContainer& ref) -> std::shared_ptr<CardRefunds> {
      auto api = std::dynamic_pointer_cast<CardRefundsApi>(ref.read(cardPaymentsApiProvider));
      if (!api) return nullptr;
      return std::make_shared<CardRefunds>(std::move(api));
    }};

namespace {

// What the on-machine refund window runs on: the till's card machines and
// card sound as its devices hold them, the PC's pending card document, the
// abandoned card payments and the device log; one for the session, so that
// it outlives every refund window.
struct CardRefundSession {
  explicit CardRefundSession(ProviderContainer& ref)
      : machines(ref.read(tillDevicesProvider), ref.read(linkedCardMachineProvider)),
        sound(ref.read(tillSoundProvider)),
        pending(ref.read(pendingCardStoreProvider)),
        abandoned(ref.read(abandonedCardsProvider)),
        log(ref.read(deviceLogProvider)) {}

  [[nodiscard]] CardRefundServices services() {
    return CardRefundServices{
        .machines = machines, .sound = sound, .pending = pending, .abandoned = abandoned, .log = log};
  }

  TillCardMachines machines;
  TillCardSound sound;
  std::shared_ptr<PendingCardStore> pending;
  std::shared_ptr<AbandonedCards> abandoned;
  std::shared_ptr<DeviceLog> log;
};

const Provider<CardRefundSession> cardRefundSessionProvider{
    "cardRefundSessionProvider", [](ProviderContainer& ref) { return std::make_shared<CardRefundSession>(ref); }};

// A card leg given back on the card machine, in the on-machine refund window
// over the refund window.
class CardMachineLegs final : public CardLegRefunder {
 public:
  CardMachineLegs(QQuickItem* screen, std::shared_ptr<CardRefundSession> session)
      : _over(screen), _session(std::move(session)) {}

  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString) override {
    if (!_over) co_return std::nullopt;
    // The machine is told which card payment the money goes back to.
    const std::optional<QString> refundOf = leg.payment.card ? leg.payment.card->providerRef : std::nullopt;
    // Held for the whole refund, whatever becomes of these legs meanwhile.
    const std::shared_ptr<CardRefundSession> session = _session;
    auto refunding = refundOnCardMachine(_over.data(), leg.pence, refundOf, session->services());
    const std::optional<CardResult> result = co_await refunding;
    if (!result) co_return std::nullopt;
    co_return CardLegDone{.cardType = result->cardType, .last4 = result->cardLast4};
  }

 private:
  QPointer<QQuickItem> _over;
  std::shared_ptr<CardRefundSession> _session;
};

// A card leg given back through the backend, in the card refund window over
// the refund window; refused there when the till has no card refund service.
class BackendLegs final : public CardLegRefunder {
 public:
  BackendLegs(QQuickItem* screen, std::shared_ptr<CardRefunds> refunds, std::shared_ptr<CardRefundSession> session)
      : _over(screen), _refunds(std::move(refunds)), _session(std::move(session)) {}

  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString reason) override {
    if (!_over) co_return std::nullopt;
    // Held for the whole refund, whatever becomes of these legs meanwhile.
    const std::shared_ptr<CardRefundSession> session = _session;
    const LinkedRefundServices services{.refunds = _refunds, .sound = session->sound, .log = session->log};
    auto refunding = showCardRefundDialog(_over.data(), std::move(leg), std::move(reason), services);
    const std::optional<CardRefundResult> result = co_await refunding;
    if (!result) co_return std::nullopt;
    co_return CardLegDone{.cardType = result->cardType, .last4 = result->last4};
  }

 private:
  QPointer<QQuickItem> _over;
  std::shared_ptr<CardRefunds> _refunds;
  std::shared_ptr<CardRefundSession> _session;
};

}  // namespace

std::unique_ptr<CardLegRefunder> cardLegRefunderOf(ProviderContainer& container, QQuickItem* screen) {
  auto session = container.read(cardRefundSessionProvider);
  return std::make_unique<CardLegsThrough>(
      std::make_unique<BackendLegs>(screen, container.read(cardRefundsProvider), session),
      std::make_unique<CardMachineLegs>(screen, session));
}

// Both hold the windows' session side for the whole run, whatever the
// container does meanwhile.
QCoro::Task<> payByCardOn(ProviderContainer& container, QQuickItem* screen) {
  auto windows = container.read(paymentWindowsProvider);
  auto paying = payByCard(screen, windows->cardWindows());
  co_await paying;
}

QCoro::Task<bool> resumeWaitingCard(ProviderContainer& container, QQuickItem* screen) {
  auto windows = container.read(paymentWindowsProvider);
  auto resuming = resumeCardPayment(screen, windows->cardWindows());
  co_return co_await resuming;
}

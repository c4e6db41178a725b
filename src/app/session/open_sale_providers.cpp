/*
 * Builds the open sale and the values beside it from the session's providers, and connects the
 * signals between them. The sale sees the session through one context object, and reaches the
 * payment through a link attached later, because the payment is itself made over the sale. Where a
 * value uses others by reference, its factory returns it through `keeping`, which holds those
 * others for as long as the value lives. Followers hear only of changes, so factories hand over
 * the current state when they make a value. Reads that wait hold what they need in their own task.
 */
#include "app/session/open_sale_providers.h"

#include <QPointer>

#include <chrono>
#include <tuple>
#include <utility>

#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/errors.h"

// One read of the number, static so that it relies on no living notifier while it waits. After two
// quick refreshes the reads carry 1 and 2; the answer to 1 finds the count at 2 and is dropped.
struct NextReceiptRead {
  static QCoro::Task<> run(QPointer<NextReceiptNumber> self, std::shared_ptr<SaleRepository> sales, int asked) {
    std::optional<QString> number;
    try {
      number = co_await sales->nextReceiptNumber();
    } catch (...) {
      // No caller waits for this task, so a failure has to be reported here or it would reach
      // nobody.
      reportError(std::current_exception(), std::nullopt, QStringLiteral("next receipt number"));
      co_return;
    }
    // The pointer is tested first, as the notifier may have been destroyed during the wait and its
    // count could not be read.
    if (!self || self->_asked != asked) co_return;
    // The answer is taken as it comes, even when it is none or the same number as before, and the
    // signal follows either way.
    self->_number = std::move(number);
    emit self->changed();
  }
};

// The first read starts before anyone can connect to the signal, so a user should also look at
// `value()` after connecting.
NextReceiptNumber::NextReceiptNumber(std::shared_ptr<SaleRepository> sales, QObject* parent)
    : QObject(parent), _sales(std::move(sales)) {
  refresh();
}

// Raising the count before the read starts makes every earlier read stale at once. The returned
// task is dropped on purpose: a QCoro coroutine runs on without it.
void NextReceiptNumber::refresh() { auto started = NextReceiptRead::run(this, _sales, ++_asked); }

namespace {

// A value made over others, holding them until it is gone itself: the value
// goes first, then what it was made over.
template <typename T, typename... Kept>
std::shared_ptr<T> keeping(std::unique_ptr<T> value, std::shared_ptr<Kept>... kept) {
  // Members are destroyed in reverse order, so `value` must stay declared after `kept`. The other
  // way round, the value's destructor could reach objects that are already gone.
  struct Held {
    std::tuple<std::shared_ptr<Kept>...> kept;
    std::unique_ptr<T> value;
  };
  auto held = std::make_shared<Held>(Held{{std::move(kept)...}, std::move(value)});
  // Taken before `held` is moved from in the next step.
  T* raw = held->value.get();
  // The pointer shares the count of the whole `Held` but points at the value, so callers see a
  // plain `T` and the last one to let go frees everything.
  return std::shared_ptr<T>(std::move(held), raw);
}

// None while the till has no identity. None differs from every site id, so gaining or losing the
// identity counts as a change of site.
std::optional<QString> siteIdOf(const TillIdentityHolder& identity) {
  return identity.value() ? std::optional<QString>(identity.value()->site.id) : std::nullopt;
}

// The open sale's view of the session.
class SessionOpenSaleContext final : public OpenSaleContext {
 public:
  // Shared pointers, so the context keeps alive everything it reads and listens to.
  struct Sources {
    std::shared_ptr<StaffHolder> staff;
    std::shared_ptr<ShiftHolder> shift;
    std::shared_ptr<TillIdentityHolder> identity;
    std::shared_ptr<TillSettingsHolder> settings;
    std::shared_ptr<CatalogueRepository> catalogue;
    std::shared_ptr<StaffRepository> staffRepository;
    std::shared_ptr<SyncStatusNotifier> syncStatus;
    std::shared_ptr<ValueNotifierOf<std::optional<SaleRecord>>> lastSale;
    std::shared_ptr<NextReceiptNumber> nextReceipt;
    std::shared_ptr<OpenSalePaymentLink> payment;
    std::shared_ptr<WastageModeHolder> wastage;
    // Copied when the context is made; a later change of the providers' values is not seen here.
    bool cashbackWithSale = true;
    bool cashbackCharge = true;
  };

  explicit SessionOpenSaleContext(Sources sources) : _s(std::move(sources)) {
    connect(_s.staff.get(), &ValueNotifier::changed, this, &OpenSaleContext::signedInChanged);
    connect(_s.settings.get(), &ValueNotifier::changed, this, &OpenSaleContext::tillSettingsChanged);
    // The promotions belong to the shop: only a change of site reads them afresh.
    connect(_s.identity.get(), &ValueNotifier::changed, this, [this] {
      if (siteIdOf(*_s.identity) != _watchedSite) _watchPromotions();
    });
    // Started even when no site is known yet; the watched site is then none, and the first
    // identity starts a new watch.
    _watchPromotions();
  }

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return _s.staff->value(); }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftIdOf(*_s.shift); }
  [[nodiscard]] std::optional<TillSettings> tillSettings() const override { return _s.settings->value(); }
  // None means no list has arrived since the last change of site, while an empty list is an
  // answer: the shop has no promotions.
  [[nodiscard]] std::optional<QList<Promotion>> promotions() const override { return _promotions; }
  // Goods written off are not sold: no per-sale limit holds them back.
  [[nodiscard]] bool wastageMode() const override { return _s.wastage && _s.wastage->value().has_value(); }
  [[nodiscard]] bool cashbackWithSale() const override { return _s.cashbackWithSale; }
  [[nodiscard]] bool cashbackChargeAllowed() const override { return _s.cashbackCharge; }

  // The payment in progress, through the session's payment controller once
  // it is made; before that the open sale's own cashback is held here.
  [[nodiscard]] bool tendersTaken() const override { return _s.payment->tendersTaken(); }
  // A cashback of 2000 pence held here is the answer until a payment is attached. From then on the
  // link answers, with 500 if that is the payment's amount, and the amount held here is not used
  // again.
  [[nodiscard]] std::int64_t paymentCashbackPence() const override {
    return _s.payment->cashbackPence().value_or(_cashbackPence);
  }
  // Written to both places: before a payment is attached the link does nothing with it, and the
  // amount held here is what the payment provider later moves over.
  void setPaymentCashback(std::int64_t pence) override {
    _cashbackPence = pence;
    _s.payment->setCashback(pence);
  }
  QCoro::Task<std::int64_t> cashbackOnTheMachine(QString shiftId) override {
    // Held by the task, so a container that goes meanwhile leaves the read whole.
    auto payment = _s.payment;
    auto reading = payment->cashbackOnTheMachine(std::move(shiftId));
    co_return co_await reading;
  }

  void changeQueued() override { _s.syncStatus->queued(); }
  // The recorded sale has used up its receipt number, so the next one is read again. That read is
  // not waited for, so followers of the last sale may still see the old number.
  void saleRecorded(const SaleRecord& record) override {
    _s.nextReceipt->refresh();
    _s.lastSale->set(record);
  }

  // Searches the staff list of the till's site. No site, no such person and a failed read all give
  // none, so the caller cannot tell them apart; only the failure is reported.
  QCoro::Task<std::optional<QString>> staffName(QString staffId) override {
    const auto siteId = siteIdOf(*_s.identity);
    if (!siteId) co_return std::nullopt;
    // Held by the task, so a container that goes meanwhile leaves the read whole.
    auto repository = _s.staffRepository;
    try {
      const QList<StaffMember> staff = co_await repository->staffForSite(*siteId);
      for (const StaffMember& member : staff) {
        if (member.id == staffId) co_return member.name;
      }
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("name on a sale left open"));
    }
    co_return std::nullopt;
  }

 private:
  // The old watch and its list go before the new watch starts, so one shop's promotions are not
  // offered while another's are being read. Followers are told of the loss only if there was a
  // list, then again at each list that arrives.
  void _watchPromotions() {
    _watchedSite = siteIdOf(*_s.identity);
    _watch.reset();
    const bool had = _promotions.has_value();
    _promotions.reset();
    if (had) emit promotionsChanged();
    _watch = _s.catalogue->watchPromotions(
        [this](const QList<Promotion>& list) {
          _promotions = list;
          emit promotionsChanged();
        },
        reported(QStringLiteral("watchPromotions")));
  }

  Sources _s;
  // The site the present watch was started for, compared at each identity change to tell a new
  // site from other changes.
  std::optional<QString> _watchedSite;
  std::optional<QList<Promotion>> _promotions;
  // Its callback writes the promotions through a bare `this`. Declared after them, it is destroyed
  // before them.
  std::unique_ptr<CatalogueWatch> _watch;
  // Counts only until a payment is attached; later writes still land here but are no longer read.
  std::int64_t _cashbackPence = 0;
};

// Tells `target` the signed-in person's id after every change, for as long as it lives.
template <typename Target>
void followPerson(const std::shared_ptr<StaffHolder>& staff, Target* target) {
  // The target is the connection's context, so the connection ends with it. The bare holder
  // pointer is good because the holder itself sends the signal. Nothing is sent at connecting, so
  // the target must be made with the current id.
  QObject::connect(staff.get(), &ValueNotifier::changed, target,
                   [target, holder = staff.get()] { target->personIs(staffIdOf(*holder)); });
}

}  // namespace

const Provider<NextReceiptNumber> nextReceiptProvider{
    "nextReceiptProvider", [](ProviderContainer& container) {
      return std::make_shared<NextReceiptNumber>(container.read(saleRepositoryProvider));
    }};

void OpenSalePaymentLink::attach(std::weak_ptr<PaymentController> payment, std::shared_ptr<PendingCardStore> pending) {
  // Kept apart from the weak pointer, which looks the same when never set and when its payment is
  // gone. The flag is not lowered again.
  _attached = true;
  // Weak, because the payment holds the basket, the basket holds its context and the context holds
  // this link; a shared pointer would close the circle and none of them would be freed.
  _payment = std::move(payment);
  _pending = std::move(pending);
}

// One tender of whatever size is enough. A payment that is gone has none.
bool OpenSalePaymentLink::tendersTaken() const {
  auto living = _payment.lock();
  return living && !living->state().tenders.isEmpty();
}

// Three answers: none before attaching, the payment's own amount while it lives, and 0 once it is
// gone, so that the caller does not fall back to an old amount.
std::optional<std::int64_t> OpenSalePaymentLink::cashbackPence() const {
  if (!_attached) return std::nullopt;
  auto living = _payment.lock();
  return living ? living->state().cashbackPence : 0;
}

void OpenSalePaymentLink::setCashback(std::int64_t pence) {
  if (auto living = _payment.lock()) living->setCashback(pence);
}

// With a waiting sale payment of shift A that carries 2000 pence cashback, asking for A gives 2000
// and asking for B gives 0. A waiting payment of another kind, or none, also gives 0.
QCoro::Task<std::int64_t> OpenSalePaymentLink::cashbackOnTheMachine(QString shiftId) {
  if (!_pending) co_return 0;
  // A copy of the pointer, so the store outlives the wait even if this link does not; no member is
  // touched afterwards.
  auto pending = _pending;
  auto reading = pending->read();
  const std::optional<PendingCard> card = co_await reading;
  if (!card || card->kind != CardKind::sale || card->shiftId != shiftId) co_return 0;
  co_return card->cashbackPence;
}

const Provider<OpenSalePaymentLink> openSalePaymentProvider{
    "openSalePaymentProvider", [](ProviderContainer&) { return std::make_shared<OpenSalePaymentLink>(); }};

// Reads the payment link, not the payment provider: the payment reads the basket and the basket
// reads this context, so reading the payment here would go round in a circle.
const Provider<OpenSaleContext> openSaleContextProvider{
    "openSaleContextProvider", [](ProviderContainer& container) -> std::shared_ptr<OpenSaleContext> {
      return std::make_shared<SessionOpenSaleContext>(SessionOpenSaleContext::Sources{
          .staff = container.read(currentStaffProvider),
          .shift = container.read(currentShiftProvider),
          .identity = container.read(tillIdentityProvider),
          .settings = container.read(tillSettingsProvider),
          .catalogue = container.read(catalogueRepositoryProvider),
          .staffRepository = container.read(staffRepositoryProvider),
          .syncStatus = container.read(syncStatusProvider),
          .lastSale = container.read(lastSaleProvider),
          .nextReceipt = container.read(nextReceiptProvider),
          .payment = container.read(openSalePaymentProvider),
          .wastage = container.read(wastageProvider),
          .cashbackWithSale = *container.read(cashbackWithSaleProvider),
          .cashbackCharge = *container.read(cashbackChargeProvider),
      });
    }};

const Provider<CashLines> cashLinesProvider{"cashLinesProvider", [](ProviderContainer& container) {
                                              auto selected = container.read(cashLineSelectedProvider);
                                              auto lines = std::make_unique<CashLines>();
                                              // Clearing the selection in the lines also empties
                                              // the session's selected line. The bare holder
                                              // pointer stays good because `keeping` holds the
                                              // holder for as long as the lines live.
                                              QObject::connect(
                                                  lines.get(), &CashLines::selectionCleared, lines.get(),
                                                  [holder = selected.get()] { holder->set(std::nullopt); });
                                              return keeping(std::move(lines), selected);
                                            }};

const Provider<ValueNotifierOf<std::optional<CashLine>>> cashLineProvider{
    "cashLineProvider", [](ProviderContainer& container) {
      auto lines = container.read(cashLinesProvider);
      const auto first = [](const CashLines& from) {
        return from.lines().isEmpty() ? std::nullopt : std::optional<CashLine>(from.lines().first());
      };
      auto line = std::make_unique<ValueNotifierOf<std::optional<CashLine>>>(first(*lines));
      QObject::connect(lines.get(), &CashLines::changed, line.get(),
                       [holder = line.get(), source = lines.get(), first] {
                         auto now = first(*source);
                         // Set only when the first line differs: adding B after A changes nothing
                         // here, while removing A then makes B the value.
                         if (now != holder->value()) holder->set(std::move(now));
                       });
      return keeping(std::move(line), lines);
    }};

const Provider<WastageModeHolder> wastageProvider{
    "wastageProvider", [](ProviderContainer&) { return std::make_shared<WastageModeHolder>(std::nullopt); }};

const Provider<BasketNotifier> basketProvider{
    "basketProvider", [](ProviderContainer& container) {
      auto context = container.read(openSaleContextProvider);
      auto cashLines = container.read(cashLinesProvider);
      auto leftOpen = container.read(leftOpenProvider);
      BasketNotifier::Services services{.sales = container.read(saleRepositoryProvider),
                                        .catalogue = container.read(catalogueRepositoryProvider),
                                        .store = container.read(basketStoreProvider)};
      // The context, cash lines and left-open value go in by reference, so `keeping` must hold
      // them; the services are shared pointers and need no such help.
      auto notifier = std::make_unique<BasketNotifier>(*context, std::move(services), *cashLines, *leftOpen);
      return keeping(std::move(notifier), context, cashLines, leftOpen);
    }};

const Provider<SaleEndedNotifier> saleEndedProvider{
    "saleEndedProvider", [](ProviderContainer& container) {
      auto basket = container.read(basketProvider);
      auto staff = container.read(currentStaffProvider);
      auto lights = container.read(statusLightsProvider);
      const bool totalsOn = *container.read(saleEndedTotalsOnProvider);
      // The person and the drawer's state are given as they are now, since the connections made
      // next pass on only later changes.
      auto ended = std::make_unique<SaleEndedNotifier>(*basket, staffIdOf(*staff), lights->drawerOpen(), totalsOn);
      followPerson(staff, ended.get());
      // The finished sale stays on show until the drawer opened for it shuts.
      QObject::connect(lights.get(), &StatusLights::changed, ended.get(),
                       [ended = ended.get(), lights = lights.get()] { ended->drawerStatusIs(lights->drawerOpen()); });
      return keeping(std::move(ended), basket, staff, lights);
    }};

const Provider<SaleEndedOnShowNotifier> saleEndedOnShowProvider{
    "saleEndedOnShowProvider", [](ProviderContainer& container) {
      auto ended = container.read(saleEndedProvider);
      const bool totalsOn = *container.read(saleEndedTotalsOnProvider);
      // Brought to whole milliseconds, so a time of 30 seconds becomes 30000.
      const Millis ttl = std::chrono::duration_cast<Millis>(*container.read(saleEndedTotalsTtlProvider));
      // Holding `ended` is enough, as its pointer already keeps the basket, the staff holder and
      // the lights.
      return keeping(std::make_unique<SaleEndedOnShowNotifier>(*ended, totalsOn, ttl), ended);
    }};

const Provider<OpenByHandNotifier> openByHandProvider{"openByHandProvider", [](ProviderContainer& container) {
                                                        auto staff = container.read(currentStaffProvider);
                                                        auto hold =
                                                            std::make_unique<OpenByHandNotifier>(staffIdOf(*staff));
                                                        followPerson(staff, hold.get());
                                                        return keeping(std::move(hold), staff);
                                                      }};

const Provider<PrinterSwitch> printerSwitchProvider{
    "printerSwitchProvider", [](ProviderContainer& container) {
      auto staff = container.read(currentStaffProvider);
      auto shift = container.read(currentShiftProvider);
      auto printer = std::make_unique<PrinterSwitch>(staffIdOf(*staff), shiftIdOf(*shift));
      followPerson(staff, printer.get());
      // Each change of the holder is passed on, even one that leaves the shift's id as it was.
      QObject::connect(shift.get(), &ValueNotifier::changed, printer.get(),
                       [target = printer.get(), holder = shift.get()] { target->shiftIs(shiftIdOf(*holder)); });
      return keeping(std::move(printer), staff, shift);
    }};

// The shift is given as a callback, so its id is looked up when it is needed and not fixed when
// the places are made. The callback's bare pointer and the two references are why all three
// holders are kept.
const Provider<SessionPlaces> sessionPlacesProvider{
    "sessionPlacesProvider", [](ProviderContainer& container) {
      auto staff = container.read(currentStaffProvider);
      auto shift = container.read(currentShiftProvider);
      auto endedBy = container.read(shiftEndedByProvider);
      auto places = std::make_unique<SessionPlaces>(SessionPlaces{
          .currentStaff = *staff,
          .openShiftId = [holder = shift.get()] { return shiftIdOf(*holder); },
          .shiftEndedBy = *endedBy,
          .sales = container.read(saleRepositoryProvider),
      });
      return keeping(std::move(places), staff, shift, endedBy);
    }};

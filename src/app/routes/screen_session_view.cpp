#include "app/routes/screen_session_view.h"

#include "app/quick_keys/cashback_key_facts.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/session/support_providers.h"
#include "app/training/container/training_providers.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/platform/provider_container.h"

struct ScreenSessionView::Sources {
  explicit Sources(ProviderContainer& c) : cashback(c) {}

  std::shared_ptr<StaffHolder> staff;
  std::shared_ptr<ShiftHolder> shift;
  std::shared_ptr<TillSettingsHolder> settings;
  std::shared_ptr<ValueNotifierOf<PosTemplate>> layout;
  std::shared_ptr<ShiftReasonLists> reasons;
  std::shared_ptr<PaymentController> payment;
  std::shared_ptr<FlagHolder> zDue;
  std::shared_ptr<ValueNotifierOf<std::optional<LeftOpenSale>>> leftOpen;
  std::shared_ptr<AbandonedCards> abandoned;
  std::shared_ptr<RemoteSupportController> remote;
  CashbackKeyFacts cashback;
};

ScreenSessionView::ScreenSessionView(const ScreenPlace& place)
    : _place(place), _s(std::make_unique<Sources>(place.container())) {
  ProviderContainer& c = place.container();
  _s->staff = c.read(currentStaffProvider);
  _s->shift = c.read(currentShiftProvider);
  _s->settings = c.read(tillSettingsProvider);
  _s->layout = c.read(activeTemplateProvider);
  _s->reasons = c.read(shiftReasonListsProvider);
  _s->payment = c.read(paymentProvider);
  _s->zDue = c.read(zDueProvider);
  _s->leftOpen = c.read(leftOpenProvider);
  _s->abandoned = c.read(abandonedCardsProvider);
  _s->remote = c.read(remoteSupportProvider);
}

ScreenSessionView::~ScreenSessionView() = default;

std::optional<StaffMember> ScreenSessionView::signedIn() const { return _s->staff->value(); }
std::optional<Shift> ScreenSessionView::openShift() const { return _s->shift->value(); }
std::optional<TillSettings> ScreenSessionView::tillSettings() const { return _s->settings->value(); }
bool ScreenSessionView::training() const { return *_place.container().read(inTrainingProvider); }
bool ScreenSessionView::tendersTaken() const { return _s->payment->state().tendersTaken(); }
bool ScreenSessionView::paymentSaving() const { return _s->payment->state().saving; }
bool ScreenSessionView::mounted() const { return _place.over() != nullptr; }
bool ScreenSessionView::zOverdue() const { return _s->zDue->value(); }
std::optional<PosTemplate> ScreenSessionView::layout() const { return _s->layout->value(); }
// The quick-key pages show no action keys of their own on this till.
QList<TillAction> ScreenSessionView::quickKeyActions() const { return {}; }
QString ScreenSessionView::voucherName() const { return _s->reasons->voucherTender().name; }
bool ScreenSessionView::voucherOpensDrawer() const { return _s->reasons->voucherTender().opensDrawer; }
std::optional<PaymentState> ScreenSessionView::paymentState() const { return _s->payment->state(); }
// A layout with pay keys takes payment on the screen itself.
bool ScreenSessionView::paysOnScreen() const { return _s->layout->value().paysOnScreen(); }
bool ScreenSessionView::cardWindowOpen() const { return _s->payment->cardWindowOpen(); }
// The dialogs over the screen are modal, so the screen takes no step while one is open.
bool ScreenSessionView::onTop() const { return true; }
QList<AbandonedCard> ScreenSessionView::cardNews() const { return _s->abandoned->news(); }
std::optional<ClosedByStoreZ> ScreenSessionView::closedByStoreZ() const { return _place.closedByStoreZ(); }
bool ScreenSessionView::zLocked() const { return _place.zLocked(); }
bool ScreenSessionView::leftOpen() const { return _s->leftOpen->value().has_value(); }
SafeDropLevel ScreenSessionView::safeDropLevel() const { return _place.safeDropLevel(); }

std::optional<QString> ScreenSessionView::remoteSupportRequest() const {
  const std::optional<RemoteRequest>& waiting = _s->remote->state().request;
  return waiting ? std::optional<QString>(waiting->id) : std::nullopt;
}

// The same rule as places the key on the quick-key pages, so a key on show
// is never a key that does nothing.
bool ScreenSessionView::cashbackKeyOffered() const { return _s->cashback.offered(); }

QString ScreenSessionView::productBoxText() const { return _place.screen().searchText(); }
void ScreenSessionView::clearProductBox() { _place.screen().clearSearch(); }

// The actions' next step waits for nothing: the screen draws between events.
QCoro::Task<void> ScreenSessionView::nextFrame() { co_return; }
// The sync client hears every write through the database, so nothing more is told here.
void ScreenSessionView::changeQueued() {}

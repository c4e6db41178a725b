/*
 * Holds the session's shared state and the values derived from it, with in-memory or do-nothing
 * defaults for its services. The derived providers share one pattern: read the sources, make a
 * holder, connect a recalculation to the sources, then run it once for the starting value. Changes
 * flow down a chain: the identity picks the settings watch, the settings give the Z lock and the
 * float flag, and these join the shift and the clock in the due flags and the reminder. Database
 * watches belong to the holder they fill and are replaced when the till or shift changes.
 */
#include "app/session/session_providers.h"

#include <QDate>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/session/enrolled_till.h"
#include "core/data/mock_shop_repository.h"
#include "core/demo/mock_store.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/shift/data/mock_reconcile_repository.h"
#include "features/shift/data/mock_shift_repository.h"
#include "keelson/cash/z_reminders.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"

namespace {

// Derived flags tell their listeners only of a real change, so the router
// does not run its redirect for a value that stayed the same.
template <typename T>
void setIfChanged(ValueNotifierOf<T>& holder, T value) {
  // The comparison comes before the move, and an equal value is dropped without a signal. A due
  // flag worked out as true on ten clock ticks running tells its listeners once.
  if (holder.value() != value) holder.set(std::move(value));
}

// A store in memory with the one user made over it, kept alive together.
template <typename User>
std::shared_ptr<User> overMemoryStore() {
  // Member order matters: the store is built before the user that refers to it and destroyed after
  // it.
  struct Both {
    MemoryLocalStore store;
    User user{store};
  };
  auto both = std::make_shared<Both>();
  // This shared pointer points at the user but owns the whole pair, so the store lives until the
  // last holder of the user lets go.
  return std::shared_ptr<User>(both, &both->user);
}

// Runs `follow` now and after every change of `source`, for as long as
// `target` lives.
void follow(const ValueNotifier* source, QObject* target, const std::function<void()>& follow) {
  // Only the connection is made here, so each caller makes the first call itself after connecting.
  // With `target` as the context, Qt drops the connection when the target is destroyed, and the
  // plain holder pointer inside the callback is not used after that.
  QObject::connect(source, &ValueNotifier::changed, target, follow);
}

}  // namespace

const Provider<TillIdentityHolder> tillIdentityProvider{
    "tillIdentityProvider", [](ProviderContainer&) { return std::make_shared<TillIdentityHolder>(std::nullopt); }};

// Empty while the till has no identity.
QString shopCountry(ProviderContainer& container) {
  const std::optional<TillIdentity> till = container.read(tillIdentityProvider)->value();
  return till ? till->locale.country : QString();
}
const Provider<StaffHolder> currentStaffProvider{
    "currentStaffProvider", [](ProviderContainer&) { return std::make_shared<StaffHolder>(std::nullopt); }};
const Provider<ShiftHolder> currentShiftProvider{
    "currentShiftProvider", [](ProviderContainer&) { return std::make_shared<ShiftHolder>(std::nullopt); }};
const Provider<FlagHolder> gettingStartedProvider{
    "gettingStartedProvider", [](ProviderContainer&) { return std::make_shared<FlagHolder>(false); }};

namespace {

// Makes a new holder on each call, so two providers of the same value type do not share one.
template <typename T>
std::shared_ptr<ValueNotifierOf<std::optional<T>>> noneYet() {
  return std::make_shared<ValueNotifierOf<std::optional<T>>>(std::nullopt);
}

}  // namespace

const Provider<ValueNotifierOf<std::optional<LeftOpenSale>>> leftOpenProvider{
    "leftOpenProvider", [](ProviderContainer&) { return noneYet<LeftOpenSale>(); }};
const Provider<ValueNotifierOf<std::optional<ShiftEndedBy>>> shiftEndedByProvider{
    "shiftEndedByProvider", [](ProviderContainer&) { return noneYet<ShiftEndedBy>(); }};
const Provider<ValueNotifierOf<std::optional<SaleRecord>>> lastSaleProvider{
    "lastSaleProvider", [](ProviderContainer&) { return noneYet<SaleRecord>(); }};
const Provider<ValueNotifierOf<std::optional<int>>> cashLineSelectedProvider{
    "cashLineSelectedProvider", [](ProviderContainer&) { return noneYet<int>(); }};

// These switches and the time below are plain values and not holders, so a reader gets no signal
// and has to read them again to see another value.
const Provider<bool> saleEndedTotalsOnProvider{"saleEndedTotalsOnProvider",
                                               [](ProviderContainer&) { return std::make_shared<bool>(true); }};
const Provider<std::chrono::seconds> saleEndedTotalsTtlProvider{
    "saleEndedTotalsTtlProvider", [](ProviderContainer&) { return std::make_shared<std::chrono::seconds>(60); }};
const Provider<bool> cashbackWithSaleProvider{"cashbackWithSaleProvider",
                                              [](ProviderContainer&) { return std::make_shared<bool>(true); }};
const Provider<bool> cashbackChargeProvider{"cashbackChargeProvider",
                                            [](ProviderContainer&) { return std::make_shared<bool>(true); }};
const Provider<bool> shortChangeWarningProvider{"shortChangeWarningProvider",
                                                [](ProviderContainer&) { return std::make_shared<bool>(false); }};

// The sale, shift and reconcile defaults all take their data from the one mock store provider, and
// the till id from the same helper, so they work over the same demo data.
const Provider<SaleRepository> saleRepositoryProvider{
    "saleRepositoryProvider", [](ProviderContainer& container) -> std::shared_ptr<SaleRepository> {
      return std::make_shared<MockSaleRepository>(container.read(mockStoreProvider), enrolledTillIdOf(container));
    }};
const Provider<ShiftRepository> shiftRepositoryProvider{
    "shiftRepositoryProvider", [](ProviderContainer& container) -> std::shared_ptr<ShiftRepository> {
      return std::make_shared<MockShiftRepository>(container.read(mockStoreProvider), enrolledTillIdOf(container));
    }};
const Provider<ReconcileRepository> reconcileRepositoryProvider{
    "reconcileRepositoryProvider", [](ProviderContainer& container) -> std::shared_ptr<ReconcileRepository> {
      return std::make_shared<MockReconcileRepository>(container.read(mockStoreProvider),
                                                       enrolledTillIdOf(container));
    }};
// This store and the Z due store each get a memory store of their own, so their keys cannot meet,
// and what they hold ends with the process.
const Provider<BasketStore> basketStoreProvider{"basketStoreProvider",
                                                [](ProviderContainer&) { return overMemoryStore<BasketStore>(); }};
const Provider<ZDueStore> zDueStoreProvider{"zDueStoreProvider",
                                            [](ProviderContainer&) { return overMemoryStore<ZDueStore>(); }};
const Provider<ReceiptLink> receiptLinkProvider{"receiptLinkProvider",
                                                [](ProviderContainer&) { return std::make_shared<ReceiptLink>(); }};
const Provider<SyncStatusNotifier> syncStatusProvider{
    "syncStatusProvider", [](ProviderContainer&) { return std::make_shared<SyncStatusNotifier>(); }};
const Provider<SyncNow> syncNowProvider{"syncNowProvider", [](ProviderContainer&) {
                                          // The co_return makes this lambda a coroutine, so a
                                          // caller can await a sync that finishes at once having
                                          // done nothing.
                                          return std::make_shared<SyncNow>([]() -> QCoro::Task<> { co_return; });
                                        }};
const Provider<QObject> syncControllerProvider{"syncControllerProvider",
                                               [](ProviderContainer&) { return std::make_shared<QObject>(); }};
// Holds an empty function and not a null one, so it can be called without a check.
const Provider<StaffActivity> staffActivityProvider{
    "staffActivityProvider", [](ProviderContainer&) { return std::make_shared<StaffActivity>([] {}); }};

const Provider<TillSettingsHolder> tillSettingsProvider{
    "tillSettingsProvider", [](ProviderContainer& container) {
      auto settings = std::make_shared<TillSettingsHolder>(std::nullopt);
      auto identity = container.read(tillIdentityProvider);
      auto repository = container.read(shiftRepositoryProvider);
      auto* holder = settings.get();
      // The recalculation is copied into the connection and also called directly, so the current
      // watch sits behind a shared pointer that both copies see. The QPointer clears itself if the
      // watch is deleted elsewhere, for example along with its parent.
      auto current = std::make_shared<QPointer<ShiftWatch>>();
      const auto again = [holder, identity = identity.get(), repository, current] {
        // The old watch goes before the identity is looked at, so settings of the former till have
        // no watch left to arrive through. On the first run the pointer is null and the delete
        // does nothing.
        delete current->data();
        if (!identity->value()) {
          // A till without identity gets the explicit no-settings value, which readers can tell
          // from none, the state before anything has arrived.
          holder->set(TillSettings::noSettings());
          return;
        }
        auto watch = repository->watchTillSettings([holder](const TillSettings& value) { holder->set(value); },
                                                   reported(QStringLiteral("watchTillSettings")));
        // The holder becomes the owner before the unique pointer lets go. The watch's callback
        // writes to the holder through a plain pointer, so the watch must not outlive it.
        watch->setParent(holder);
        *current = watch.release();
      };
      follow(identity.get(), holder, again);
      again();
      return settings;
    }};

// Starts at the time it is made and moves only when set. Whatever depends on the time is worked
// out again on each set, not by the passing of time itself.
const Provider<InstantHolder> tillClockProvider{
    "tillClockProvider", [](ProviderContainer&) { return std::make_shared<InstantHolder>(tillNow()); }};

const Provider<FlagHolder> zDueLockProvider{"zDueLockProvider", [](ProviderContainer& container) {
                                              auto settings = container.read(tillSettingsProvider);
                                              // False until settings arrive, so the lock is not on
                                              // while they are still loading.
                                              auto lock = std::make_shared<FlagHolder>(false);
                                              auto* holder = lock.get();
                                              // A settings value that is loading again keeps the last one: only a
                                              // value that arrived moves the flag.
                                              const auto again = [holder, settings = settings.get()] {
                                                if (settings->value())
                                                  setIfChanged(*holder, settings->value()->zEveryDay);
                                              };
                                              follow(settings.get(), holder, again);
                                              again();
                                              return lock;
                                            }};

const Provider<FlagHolder> zDueProvider{
    "zDueProvider", [](ProviderContainer& container) {
      auto lock = container.read(zDueLockProvider);
      auto shift = container.read(currentShiftProvider);
      auto clock = container.read(tillClockProvider);
      auto due = std::make_shared<FlagHolder>(false);
      auto* holder = due.get();
      // The sources are captured as plain pointers because each connection keeps a copy of this
      // lambda: a source shared into its own connection would keep itself alive. The sources must
      // therefore outlive this holder.
      const auto again = [holder, lock = lock.get(), shift = shift.get(), clock = clock.get()] {
        // The order of the tests matters: the opening time may be read only once a shift is known
        // to be there. With no shift the flag is false, whatever the lock and the clock say.
        setIfChanged(*holder, lock->value() && shift->value() && zDue(clock->value(), shift->value()->openedAt));
      };
      follow(lock.get(), holder, again);
      follow(shift.get(), holder, again);
      follow(clock.get(), holder, again);
      again();
      return due;
    }};

const Provider<ShopRepository> shopRepositoryProvider{
    "shopRepositoryProvider",
    [](ProviderContainer&) -> std::shared_ptr<ShopRepository> { return std::make_shared<MockShopRepository>(); }};

namespace {

// The shop date of `now` as "2025-03-07".
QString shopDateText(Instant now) { return shopTime(now).date().toString(Qt::ISODate); }

// The arguments are taken by value because the coroutine outlasts the call that started it.
QCoro::Task<std::optional<int>> closeMinuteOf(std::shared_ptr<ShopRepository> shops, QString siteId, QString date) {
  try {
    const OpeningHoursTexts texts = co_await shops->openingHours(siteId, date);
    // Qt counts weekdays from Monday as 1 to Sunday as 7, so "2025-03-07", a Friday, gives 5.
    const int weekday = QDate::fromString(date, Qt::ISODate).dayOfWeek();
    co_return zCloseMinute(hoursOfDay(texts.special, weekday, texts.weekly));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("reading the shop closing time"));
  }
  // Reached only after a failed read, which has been reported by then; the caller sees it as no
  // closing minute.
  co_return std::nullopt;
}

}  // namespace

const Provider<ValueNotifierOf<std::optional<int>>> zCloseMinuteProvider{
    "zCloseMinuteProvider", [](ProviderContainer& container) {
      auto identity = container.read(tillIdentityProvider);
      auto clock = container.read(tillClockProvider);
      auto shops = container.read(shopRepositoryProvider);
      auto minute = std::make_shared<ValueNotifierOf<std::optional<int>>>(std::nullopt);
      auto* holder = minute.get();
      // Worked out again only when the shop or the shop date changes, not on
      // every tick; a late answer for an earlier day is dropped.
      auto asked = std::make_shared<std::pair<QString, QString>>();
      // The shop and date last asked for start out empty. The date text of a valid time is not, so
      // the first run gets past the comparison below even without a shop.
      const auto again = [holder, identity = identity.get(), clock = clock.get(), shops, asked] {
        const QString site = identity->value() ? identity->value()->site.id : QString();
        const QString date = shopDateText(clock->value());
        // A clock moving from 10:00 to 10:01 stops here, while one passing midnight in shop time
        // goes on with the new date. The pair is recorded before the answer comes, so a failed
        // read is asked again only when the shop or date changes.
        if (asked->first == site && asked->second == date) return;
        *asked = {site, date};
        if (site.isEmpty()) {
          // The recorded shop is empty by now, so an answer still on its way for the former shop
          // no longer matches and cannot bring its minute back.
          setIfChanged(*holder, std::optional<int>());
          return;
        }
        const QPointer<ValueNotifier> guard(holder);
        QCoro::connect(closeMinuteOf(shops, site, date), holder,
                       [holder, guard, asked, site, date](std::optional<int> minute) {
                         // If the till moves from shop A to shop B while A's hours are being read,
                         // A's answer fails this test and only B's is kept. Until B's answer
                         // comes, the holder keeps its earlier minute.
                         if (guard && asked->first == site && asked->second == date) setIfChanged(*holder, minute);
                       });
      };
      follow(identity.get(), holder, again);
      follow(clock.get(), holder, again);
      again();
      return minute;
    }};

const Provider<ValueNotifierOf<std::optional<int>>> zReminderDueProvider{
    "zReminderDueProvider", [](ProviderContainer& container) {
      auto close = container.read(zCloseMinuteProvider);
      auto lock = container.read(zDueLockProvider);
      auto clock = container.read(tillClockProvider);
      auto shift = container.read(currentShiftProvider);
      auto due = std::make_shared<ValueNotifierOf<std::optional<int>>>(std::nullopt);
      auto* holder = due.get();
      // Any of four sources can move the reminder: the closing minute arrives late, the lock
      // follows the settings, and the shift and clock change during the day.
      const auto again = [holder, close = close.get(), lock = lock.get(), clock = clock.get(), shift = shift.get()] {
        if (!shift->value()) {
          setIfChanged(*holder, std::optional<int>());
          return;
        }
        // The closing minute may still be none here and is passed on as it is. Ticks that give the
        // same slot again are not signalled, so listeners hear once for each new slot.
        setIfChanged(*holder, zReminderSlot(close->value(), lock->value(), clock->value(), shift->value()->openedAt));
      };
      follow(close.get(), holder, again);
      follow(lock.get(), holder, again);
      follow(clock.get(), holder, again);
      follow(shift.get(), holder, again);
      again();
      return due;
    }};

const Provider<StaffIdHolder> xByProvider{
    "xByProvider", [](ProviderContainer& container) {
      auto shift = container.read(currentShiftProvider);
      auto repository = container.read(shiftRepositoryProvider);
      auto xBy = std::make_shared<StaffIdHolder>(std::nullopt);
      auto* holder = xBy.get();
      auto current = std::make_shared<QPointer<ShiftWatch>>();
      auto watchedShift = std::make_shared<std::optional<QString>>();
      const auto again = [holder, shift = shift.get(), repository, current, watchedShift] {
        const std::optional<QString> shiftId =
            shift->value() ? std::optional<QString>(shift->value()->id) : std::nullopt;
        // The shift holder can be set again with the same shift, and this keeps the running watch
        // then. A shift whose watch has gone gets a new one. Without a shift before or now there
        // is nothing to do, as on a first run with no shift open.
        if (shiftId == *watchedShift && (!shiftId || *current)) return;
        *watchedShift = shiftId;
        // The former shift's watch is deleted before the new one is made, so at most one watch
        // fills the holder.
        delete current->data();
        if (!shiftId) {
          setIfChanged(*holder, std::optional<QString>());
          return;
        }
        auto watch = repository->watchXBy(
            *shiftId, [holder](const std::optional<QString>& staff) { setIfChanged(*holder, staff); },
            reported(QStringLiteral("watchXBy")));
        // As with the settings watch, the holder owns it from here and takes it along when
        // destroyed.
        watch->setParent(holder);
        *current = watch.release();
      };
      follow(shift.get(), holder, again);
      again();
      return xBy;
    }};

const Provider<FlagHolder> floatDueProvider{"floatDueProvider", [](ProviderContainer& container) {
                                              auto settings = container.read(tillSettingsProvider);
                                              auto xBy = container.read(xByProvider);
                                              auto due = std::make_shared<FlagHolder>(false);
                                              auto* holder = due.get();
                                              // The float flag of the last settings that arrived; yes before any did.
                                              auto floatCount = std::make_shared<bool>(true);
                                              const auto again = [holder, settings = settings.get(), xBy = xBy.get(),
                                                                  floatCount] {
                                                // The flag is shared so that the copies in both
                                                // connections and the direct call below remember the
                                                // same value. Settings that go back to none leave it
                                                // as it was.
                                                if (settings->value()) *floatCount = settings->value()->xFloatCount;
                                                // With an X by someone and no settings yet, the
                                                // count is due. Settings that arrive with the float
                                                // count off turn it to false, and a later change of
                                                // the X alone keeps it false.
                                                setIfChanged(*holder, xBy->value().has_value() && *floatCount);
                                              };
                                              follow(settings.get(), holder, again);
                                              follow(xBy.get(), holder, again);
                                              again();
                                              return due;
                                            }};

const Provider<FlagHolder> xFinishingProvider{"xFinishingProvider",
                                              [](ProviderContainer&) { return std::make_shared<FlagHolder>(false); }};

// None when nobody is signed in, so callers need not look into the holder themselves.
std::optional<QString> staffIdOf(const StaffHolder& staff) {
  return staff.value() ? std::optional<QString>(staff.value()->id) : std::nullopt;
}

std::optional<QString> shiftIdOf(const ShiftHolder& shift) {
  return shift.value() ? std::optional<QString>(shift.value()->id) : std::nullopt;
}

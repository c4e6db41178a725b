/*
 * Builds the parts of the customer display and wires them to the session. Basket, payment, receipt
 * link and voucher tender are drawn together into a snapshot, while a data source, the till
 * database or the demo shop, feeds a value holder. The runner takes both, with the driver, the
 * chosen monitor and the media keeper, and its word on whether the display answers goes on to the
 * presence light. The data provider holds bare defaults unless bindCustomerDisplayData has put its
 * override on the container's list.
 */
#include "app/session/customer_display_providers.h"

#include <QGuiApplication>

#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "core/hardware/hardware_exception.h"
#include "features/customer_display/domain/display_snapshot_of.h"
#include "features/customer_display/data/demo_display_data.h"
#include "features/customer_display/data/display_data_reader.h"
#include "features/customer_display/data/display_media_cache.h"
#include "features/customer_display/data/process_customer_display.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

// Takes the display by value so that the coroutine's frame owns a share of it; with a reference,
// the display could be gone while close is still running.
QCoro::Task<> closeAtEnd(std::shared_ptr<CustomerDisplay> display) { co_await display->close(); }

// The slides' media fetched into the cache folder the display process reads;
// nobody waits for the fetching, and its failures are reported.
class CachedMediaKeeper final : public DisplayMediaKeeper {
 public:
  void keep(QStringList addresses) override {
    auto keeping = reportingFailures(_cache.keep(std::move(addresses)), QStringLiteral("customer display media"));
  }

 private:
  DisplayMediaCache _cache;
};

// The shop's display data read from the till database, for the shop this
// till belongs to: the defaults while it belongs to none, and a new watch
// once it is enrolled into a shop (or another).
class DatabaseDisplayData final : public DisplayDataSource {
 public:
  DatabaseDisplayData(std::shared_ptr<SyncDatabase> db, std::shared_ptr<TillIdentityHolder> identity)
      : _db(std::move(db)), _identity(std::move(identity)) {}

  // The returned object carries the whole watch: it is the context of the identity connection and
  // the parent of the database watch, so deleting it ends both.
  std::unique_ptr<QObject> watch(std::function<void(const DisplayData&)> onData,
                                 std::function<void(const std::exception_ptr&)>) override {
    auto owner = std::make_unique<QObject>();
    QObject* holder = owner.get();
    // The reads report their own failures and keep the last data.
    const auto follow = [db = _db, identity = _identity, holder, onData, shop = std::make_shared<QString>()] {
      const std::optional<TillIdentity>& till = identity->value();
      // Organisation "a" and site "b" give "a/b". Without an identity the key is a default
      // QString, just as shop starts out, so a till not yet enrolled returns below without opening
      // a watch.
      const QString now = till ? till->organisationId + QLatin1Char('/') + till->site.id : QString();
      // A change of identity within the same shop, such as a new till name, leaves the running
      // watch alone.
      if (now == *shop) return;
      *shop = now;
      // The old shop's watch goes before the new one starts, so two shops never feed the same
      // onData. Only direct children are listed because deleting them takes their own children
      // along; listing those too would delete them twice.
      for (QObject* old : holder->findChildren<QObject*>(Qt::FindDirectChildrenOnly)) delete old;
      if (!db || !till) return;
      // The unique_ptr gives the watch up and the holder takes it as a child, which leaves it with
      // one owner and lets the loop above find it at the next change of shop.
      watchDisplayData(db, till->organisationId, till->site.id, onData).release()->setParent(holder);
    };
    QObject::connect(_identity.get(), &ValueNotifier::changed, holder, follow);
    // The connection hears only later changes, so the shop the till has now is looked up by hand.
    follow();
    return owner;
  }

 private:
  std::shared_ptr<SyncDatabase> _db;
  std::shared_ptr<TillIdentityHolder> _identity;
};

// The demo shop's display data, read again whenever the demo shop changes.
class DemoDisplayData final : public DisplayDataSource {
 public:
  DemoDisplayData(std::shared_ptr<MockStore> store, QString businessName)
      : _store(std::move(store)), _businessName(std::move(businessName)) {}

  // Each change of the store builds the display data anew. The first read runs before this
  // returns, so onData must be ready to be called by then. Deleting the returned object, which is
  // the connection's context, ends the watch.
  std::unique_ptr<QObject> watch(std::function<void(const DisplayData&)> onData,
                                 std::function<void(const std::exception_ptr&)>) override {
    auto watch = std::make_unique<QObject>();
    const auto read = [store = _store, name = _businessName, onData] {
      onData(demoDisplayData(*store, name, tillNow()));
    };
    QObject::connect(_store.get(), &MockStore::changes, watch.get(), read);
    read();
    return watch;
  }

 private:
  std::shared_ptr<MockStore> _store;
  QString _businessName;
};

}  // namespace

std::shared_ptr<DisplayDataSource> databaseDisplayData(std::shared_ptr<SyncDatabase> db,
                                                       std::shared_ptr<TillIdentityHolder> identity) {
  return std::make_shared<DatabaseDisplayData>(std::move(db), std::move(identity));
}

std::shared_ptr<DisplayDataSource> demoDisplayDataSource(std::shared_ptr<MockStore> store, QString businessName) {
  return std::make_shared<DemoDisplayData>(std::move(store), std::move(businessName));
}

bool canListDisplayMonitors() {
#ifdef TILL_TEST_SWITCHES
  // The end-to-end tests give the offscreen platform monitors of their own.
  if (qEnvironmentVariableIsSet("TILL_TEST_LIST_MONITORS")) return true;
#endif
  // The cast gives null both for an application without a GUI and for no application at all, so
  // the monitors are not asked about in either case.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && canListMonitors();
}

const Provider<CustomerDisplay> customerDisplayDriverProvider{
    "customerDisplayDriverProvider", [](ProviderContainer&) {
      // Two shared pointers are at work. The one handed out does not delete the display: its
      // deleter owns the real pointer and, when the last holder lets go, starts the closing with a
      // copy of it. The display is destroyed once that copy is gone too.
      const std::shared_ptr<CustomerDisplay> display = createCustomerDisplay();
      // The display process goes with the session; the closing holds the
      // display until it is done.
      return std::shared_ptr<CustomerDisplay>(display.get(),
                                              [display](CustomerDisplay*) { auto closing = closeAtEnd(display); });
    }};

const Provider<MonitorSource> monitorSourceProvider{
    "monitorSourceProvider",
    [](ProviderContainer&) -> std::shared_ptr<MonitorSource> { return std::make_shared<SystemMonitorSource>(); }};

const Provider<ChosenDisplayMonitor> customerDisplayScreenProvider{
    "customerDisplayScreenProvider", [](ProviderContainer& ref) {
      auto config = ref.read(hardwareConfigProvider);
      auto chosen = std::make_shared<ChosenDisplayMonitor>(ref.read(monitorSourceProvider), canListDisplayMonitors(),
                                                           [config] { return config->value().displayScreen; });
      // The getter above reads the setting at call time, so a recheck after the change already
      // sees the newly chosen screen.
      QObject::connect(config.get(), &ValueNotifier::changed, chosen.get(), &ChosenDisplayMonitor::recheck);
      return chosen;
    }};

const Provider<DisplaySnapshotNotifier> displaySnapshotProvider{
    "displaySnapshotProvider", [](ProviderContainer& ref) {
      auto basket = ref.read(basketProvider);
      auto payment = ref.read(paymentProvider);
      auto link = ref.read(receiptLinkProvider);
      auto reasons = ref.read(shiftReasonListsProvider);
      auto snapshot = std::make_shared<DisplaySnapshotNotifier>([basket, payment, link, reasons] {
        const PaymentState& state = payment->state();
        // An amount taken by hand counts as paying by being there at all, so even 0 pence would
        // count.
        const bool paying = state.cardInProgress || state.cardByHandPence.has_value();
        // The receipt link only matters once the sale is saved.
        const std::optional<QString> receipt =
            state.done ? link->urlFor(state.done->record.receiptToken) : std::optional<QString>();
        return displaySnapshotOf(*basket->basket(), state.tenders, paying, receipt, state.done.has_value(),
                                 reasons->voucherTender().name);
      });
      DisplaySnapshotNotifier* holder = snapshot.get();
      // The snapshot is a plain function of its sources, so each source that should redraw it
      // needs a connection here. The receipt link has none: it is read along with the rest at each
      // refresh.
      QObject::connect(basket.get(), &BasketNotifier::changed, holder, &DisplaySnapshotNotifier::refresh);
      QObject::connect(payment.get(), &PaymentController::changed, holder, &DisplaySnapshotNotifier::refresh);
      QObject::connect(reasons.get(), &ShiftReasonLists::voucherTenderChanged, holder,
                       &DisplaySnapshotNotifier::refresh);
      return snapshot;
    }};

const Provider<ValueNotifierOf<DisplayData>> customerDisplayDataProvider{
    "customerDisplayDataProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifierOf<DisplayData>>(DisplayData{}); }};

const Provider<DisplayMediaKeeper> displayMediaKeeperProvider{
    "displayMediaKeeperProvider",
    [](ProviderContainer&) -> std::shared_ptr<DisplayMediaKeeper> {
      // Set up once per run of the till, before the runner first hands it
      // addresses, so the till fetches into the folder the display reads.
      static const bool setUp = [] {
        auto settingUp = initMediaCache();
        return true;
      }();
      (void)setUp;
      return std::make_shared<CachedMediaKeeper>();
    }};

const Provider<CustomerDisplayRunner> customerDisplayRunnerProvider{
    "customerDisplayRunnerProvider", [](ProviderContainer& ref) {
      auto runner = std::make_shared<CustomerDisplayRunner>(
          CustomerDisplayRunner::Parts{.display = ref.read(customerDisplayDriverProvider),
                                       .monitor = ref.read(customerDisplayScreenProvider),
                                       .snapshot = ref.read(displaySnapshotProvider),
                                       .data = ref.read(customerDisplayDataProvider),
                                       .media = ref.read(displayMediaKeeperProvider)});
      // The display's status light says when the display would not start.
      auto presence = ref.read(customerDisplayPresentProvider);
      // Raw pointers are enough, as the connection ends when either the runner or the presence is
      // destroyed. A shared pointer to the runner, stored in the runner's own connection, would
      // keep it alive for good.
      const auto report = [runner = runner.get(), presence = presence.get()] {
        presence->setNotAnswering(runner->notAnswering());
      };
      QObject::connect(runner.get(), &CustomerDisplayRunner::answeringChanged, presence.get(), report);
      // Passes on the state the runner already has, since a signal sent before the connection was
      // made is not heard.
      report();
      return runner;
    }};

void bindCustomerDisplayData(std::vector<ProviderOverride>& list,
                             std::function<std::shared_ptr<DisplayDataSource>(ProviderContainer&)> sourceOf) {
  list.push_back([sourceOf](ProviderContainer& container) {
    container.overrideWith(customerDisplayDataProvider, [sourceOf](ProviderContainer& ref) {
      // Made when the data is built, not when the binding is listed. The source may be gone once
      // this factory returns, so a watch must hold what it needs itself: both sources above copy
      // their shared pointers into the lambdas they connect.
      const std::shared_ptr<DisplayDataSource> source = sourceOf(ref);
      auto data = std::make_shared<ValueNotifierOf<DisplayData>>(DisplayData{});
      // A raw pointer, because the watch becomes a child of the data: a shared pointer in its
      // callback would make the data keep itself alive.
      auto* holder = data.get();
      std::unique_ptr<QObject> watch = source->watch([holder](const DisplayData& read) { holder->set(read); },
                                                     reported(QStringLiteral("customer display data")));
      // The watch goes with the data it feeds.
      watch->setParent(holder);
      (void)watch.release();
      return data;
    });
  });
}

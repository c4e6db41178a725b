/*
 * Builds the whole till at start-up and hands it over as a list of provider overrides. The steps
 * open the log, store, clock and database, read the identity, shift, layout and staff member to
 * begin with, and then make the sync, heartbeat and support services, each in need of some made
 * before it. All of them live in one shared start context, which the bindings keep alive. The
 * context learns of the session's container only when the sync controller is first read; until
 * then callbacks find no container. Taking a till out of use and closing everything down are
 * handled here too.
 */
#include "app/start/composition_root.h"

#include <QFile>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "app/session/container_bindings.h"
#include "app/session/customer_display_providers.h"
#include "app/session/device_providers.h"
#include "app/session/enrolled_till.h"
#include "app/session/idle_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/people_providers.h"
#include "app/session/service_controller.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/session/support_providers.h"
#include "app/session/support_snapshot.h"
#include "app/start/start_context.h"
#include "app/training/container/training_opener.h"
#include "app/training/mode/training_mode_providers.h"
#include "core/bounded_step.h"
#include "core/data/powersync_linked_card_machine_repository.h"
#include "core/data/powersync_shop_repository.h"
#include "core/db/local/found_items.h"
#include "core/db/local/online_checks.h"
#include "core/db/local/scan_misses.h"
#include "core/db/local/scan_stats.h"
#include "core/db/locked_database.h"
#include "core/demo/mock_store.h"
#include "core/hardware/device_events.h"
#include "core/hardware/linked_card_machine_watch.h"
#include "core/net/app_version.h"
#include "core/net/trusted_roots.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/auth/data/api_staff_repository.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/auth/data/powersync_staff_repository.h"
#include "features/back_office/data/mock_people_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/data/mock_customer_repository.h"
#include "features/customers/data/mock_prk_repository.h"
#include "features/customers/data/powersync_customer_repository.h"
#include "features/customers/data/powersync_prk_repository.h"
#include "features/payment/data/card_payments_api.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "features/pos_template/data/powersync_pos_template_repository.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/local_shared_catalogue.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/data/mock_shared_catalogue_repository.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/shift/data/mock_reconcile_repository.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/powersync_reconcile_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/stock/data/mock_stock_repository.h"
#include "features/stock/data/powersync_stock_repository.h"
#include "features/stock/data/stock_repository.h"
#include "features/support/data/mock_support_repository.h"
#include "features/sync/data/powersync_status_notifier.h"
#include "features/sync/data/unsent_reader.h"
#include "keelson/device_facts.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/storage/secret_store.h"

using namespace std::chrono_literals;

namespace {

using Context = std::shared_ptr<StartContext>;

// Bounds the wait for the staff list in resumeStaff, so a slow read cannot hold up the first
// screen for longer than three seconds.
constexpr Millis kStaffResumeLimit{3000};
const QString kResumePhrase = QStringLiteral("resume staff session");
constexpr std::chrono::minutes kDefaultAutoSignOut{30};

// Made the first time the provider is read, once per container. The context
// is kept alive by the binding for as long as the container lives.
template <typename T, typename Make>
void bindMade(std::vector<ProviderOverride>& list, const Provider<T>& provider, const Context& context, Make make) {
  // What goes in the list is a recipe, not an object: make runs in each container built from it,
  // so two containers get two objects. The provider is captured by reference, so it must be one
  // that outlives the list, as the global providers do.
  list.push_back([&provider, context, make](ProviderContainer& container) {
    container.overrideWith(
        provider, [context, make](ProviderContainer& ref) -> std::shared_ptr<T> { return make(ref, *context); });
  });
}

// Joins the parts that apply with a dot between them. The file's own text always comes first; a
// newly made key adds "new key", a note is added only for an encrypted file, and the path of a
// set-aside file comes last.
QString tillDatabaseDetail(const PosDatabase& database) {
  QStringList parts{deviceLogText(database.file)};
  if (database.keyMade) parts << QStringLiteral("new key");
  if (database.file.note && database.file.encrypted) parts << *database.file.note;
  if (database.file.lockedPath) parts << *database.file.lockedPath;
  return parts.join(QStringLiteral(" · "));
}

// The member to sign in again: the one saved on this PC, when they belong to
// this shop, were active within the shop's sign-out window and still work here.
QCoro::Task<std::optional<StaffMember>> resumeStaff(Context context, TillIdentity identity) {
  try {
    // The third argument is the step that takes the till out of use, which the session's own staff
    // repository passes as revoke. It does nothing here, because the sync client, the drain and
    // the container that revoke works on are not made yet.
    auto cloud = std::make_shared<ApiStaffRepository>(
        *context->api, *context->store, []() -> QCoro::Task<> { co_return; }, *context->tillStore);
    PowerSyncStaffRepository staff(context->database.db, cloud);
    const QList<StaffMember> active = co_await withinLimit(staff.staffForSite(identity.site.id), kStaffResumeLimit);
    PowerSyncShopRepository shop(context->database.db);
    const TillSettings settings = co_await shop.shopSettings(identity.site.id);
    // A shop setting of 10 gives a window of ten minutes; a shop without the setting gets the
    // default of thirty.
    const auto window =
        settings.autoSignOutMinutes ? std::chrono::minutes(*settings.autoSignOutMinutes) : kDefaultAutoSignOut;
    co_return co_await context->staffSession->resume(identity.site.id, active, window);
  } catch (...) {
    // Any failure ends in nobody being resumed. The start goes on, and the member signs in by
    // hand.
    reportError(std::current_exception(), std::nullopt, kResumePhrase);
  }
  co_return std::nullopt;
}

// The layout in force, read before the first screen so the sale screen opens
// on it: the first the layout store gives within two seconds, else none.
QCoro::Task<std::optional<PosTemplate>> preloadLayout(std::shared_ptr<SyncDatabase> db,
                                                      std::optional<TillIdentity> identity) {
  PowerSyncPosTemplateRepository layouts(std::move(db), [identity] { return identity; });
  auto first = std::make_shared<ValueNotifierOf<std::optional<PosTemplate>>>(std::nullopt);
  // Shared, like the notifier above, because the callbacks and the waiting coroutine can outlast
  // this function's own wait.
  auto failure = std::make_shared<std::exception_ptr>();
  auto watch = layouts.watchTemplate(
      [first](const PosTemplate& layout) {
        // Only the first layout is kept; one that arrives while the wait is ending does not
        // replace it.
        if (!first->value()) first->set(layout);
      },
      [first, failure](const std::exception_ptr& error) {
        *failure = error;
        // Sets the value it already has, purely to raise the changed signal that the wait below is
        // listening for. This relies on set signalling even when the value stays the same.
        first->set(first->value());
      });
  // The pointers are passed as parameters, not captured: a coroutine copies its parameters into
  // its own frame, while captures stay in the lambda object, which is gone when this function
  // returns.
  auto arrival = [](std::shared_ptr<ValueNotifierOf<std::optional<PosTemplate>>> first,
                    std::shared_ptr<std::exception_ptr> failure) -> QCoro::Task<> {
    // Looks before it waits, since a layout or an error may have come already while watchTemplate
    // was being called, and its signal would not come again.
    if (!first->value() && !*failure) co_await qCoro(first.get(), &ValueNotifier::changed);
  };
  std::optional<PosTemplate> layout;
  try {
    co_await withinLimit(arrival(first, failure), Millis(2000));
    // Sends the watch's error through the same catch as a wait that fails, so both are reported
    // and leave the layout empty. An error counts even when a layout came before it.
    if (*failure) std::rethrow_exception(*failure);
    layout = first->value();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("preload the POS layout"));
  }
  // A wait still running after the limit ends here, with nothing to give.
  first->set(first->value());
  co_return layout;
}

// The staff list after each refresh: the signed-in member's record follows
// the cloud's. A member no longer on the list stays signed in until the
// removed-staff lock, which belongs to the idle lock, takes them off.
StaffRefreshed keepSignedIn(ProviderContainer& container) {
  // Keeps a reference to the container, so the staff repositories that hold this callback must not
  // call it after the container is gone.
  return [&container](const QList<StaffMember>& staff) {
    auto current = container.read(currentStaffProvider);
    if (!current->value()) return;
    auto removed = container.read(removedStaffLockProvider);
    for (const StaffMember& member : staff) {
      if (member.id == current->value()->id) {
        current->set(member);
        // Being on the list again takes back an earlier mark as removed, so a member who was
        // missing from one refresh and is there in the next stays signed in.
        removed->setRemoved(std::nullopt);
        return;
      }
    }
    removed->setRemoved(current->value()->id);
    // The empty callback is there for its capture: it holds the lock object until its run has
    // ended.
    QCoro::connect(removed->run(), qApp, [removed] {});
  };
}

// Runs a task that nobody waits for, with the application as its context. It catches nothing
// itself, so a task that can fail should come through runGuarded or runKeeping, which report the
// error with a phrase saying what was being done.
void startDetached(QCoro::Task<> task) {
  QCoro::connect(std::move(task), qApp, [] {});
}

// Takes the task by value so that it lives in this coroutine's frame for as long as it runs. The
// error ends here: whoever waits for the guarded task sees it finish normally.
QCoro::Task<> guarded(QCoro::Task<> task, QString phrase) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, phrase);
  }
}

void runGuarded(QCoro::Task<> task, const QString& phrase) { startDetached(guarded(std::move(task), phrase)); }

// Like guarded, keeping `owner` (whose operation `task` is) alive until the
// task ends: a start that is thrown away must not leave a load behind that
// resumes into an object already gone.
template <typename Owner>
QCoro::Task<> guardedKeeping(std::shared_ptr<Owner> owner, QCoro::Task<> task, QString phrase) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, phrase);
  }
  // Lets go of the owner only now, after the task has ended, whether it finished or threw.
  owner.reset();
}

template <typename Owner>
void runKeeping(const std::shared_ptr<Owner>& owner, QCoro::Task<> task, const QString& phrase) {
  startDetached(guardedKeeping(owner, std::move(task), phrase));
}

// The till's background services over the start context.
class StartedServices final : public BackgroundServices {
 public:
  explicit StartedServices(Context context) : _context(std::move(context)) {}

  void follow(const TillIdentity& identity) override {
    // A reference is enough in this class: _context shares ownership, so the start context lives
    // at least as long as this object.
    StartContext& c = *_context;
    useCurrency(identity.locale.currency);
    // Not waited for, so sync connects straight away while the zone is still being read. The
    // database is held until the read is done.
    runKeeping(c.database.db, useShopZone(*c.database.db, identity), QStringLiteral("follow the shop's time zone"));
    c.sync->connectWith(c.connector);
  }

  // The steps for the drawer watch and the logo sync read from the container, which is null until
  // the sync controller's binding has set it, so they may run only after that. Each step also
  // holds a plain reference to the context, so the list must not be kept longer than this object.
  [[nodiscard]] std::vector<ServiceStep> startSteps() const override {
    StartContext& c = *_context;
    return {
        {QStringLiteral("rest fall-back"), [&c] { c.fallback->start(); }},
        {QStringLiteral("device-log uploader"), [&c] { c.uploader->start(); }},
        {QStringLiteral("support outbox"), [&c] { c.support->start(); }},
        {QStringLiteral("drawer watch"), [&c] { c.container->read(drawerWatchProvider)->start(); }},
        {QStringLiteral("logo sync"), [&c] { c.container->read(receiptLogoSyncProvider)->start(); }},
        {QStringLiteral("heartbeat"), [&c] { c.heartbeat->start(); }},
        {QStringLiteral("local clean-up"), [&c] { c.cleanup->start(); }},
    };
  }

  // Covers the same services as startSteps in an order of its own, with the heartbeat and the
  // clean-up right after the fall-back. A service added to one list needs its step in the other,
  // and a stop in dispose.
  [[nodiscard]] std::vector<ServiceStep> stopSteps() const override {
    StartContext& c = *_context;
    return {
        {QStringLiteral("rest fall-back"), [&c] { c.fallback->stop(); }},
        {QStringLiteral("heartbeat"), [&c] { c.heartbeat->stop(); }},
        {QStringLiteral("local clean-up"), [&c] { c.cleanup->stop(); }},
        {QStringLiteral("device-log uploader"), [&c] { c.uploader->stop(); }},
        {QStringLiteral("support outbox"), [&c] { c.support->stop(); }},
        {QStringLiteral("drawer watch"), [&c] { c.container->read(drawerWatchProvider)->stop(); }},
        {QStringLiteral("logo sync"), [&c] { c.container->read(receiptLogoSyncProvider)->stop(); }},
    };
  }

  void dispose() override {
    _context->heartbeat->stop();
    _context->cleanup->stop();
    _context->uploader->stop();
    _context->support->stop();
    _context->fallback->stop();
    if (ProviderContainer* container = _context->container) {
      // Asks first whether the object was ever made, since reading the provider would otherwise
      // create a drawer watch or logo sync only to stop it.
      if (container->has(drawerWatchProvider)) container->read(drawerWatchProvider)->stop();
      if (container->has(receiptLogoSyncProvider)) container->read(receiptLogoSyncProvider)->stop();
    }
    // From here the callbacks that hold the context find no container and leave the session alone.
    // With the getter gone too, currentIdentity falls back to the raised or starting identity
    // instead of asking a container that is going away.
    _context->container = nullptr;
    _context->identityGetter = nullptr;
  }

  // A session is saved only with both a member and a till, because it is stored under the site.
  // With either missing the saved one is cleared, so the next start has nobody to resume.
  void staffChanged(const std::optional<StaffMember>& member, const std::optional<TillIdentity>& identity) override {
    if (member && identity) {
      runGuarded(_context->staffSession->save(*member, identity->site.id), QStringLiteral("staff session"));
    } else {
      runGuarded(_context->staffSession->clear(), QStringLiteral("staff session"));
    }
  }

 private:
  Context _context;
};

// The key backup as one of the heartbeat's readers.
class KeyBackupReader final : public HeartbeatAnswerReader {
 public:
  explicit KeyBackupReader(DatabaseKeyBackup& backup) : _backup(backup) {}
  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) override {
    // A heartbeat without an answer tells nothing about the backup, so it is not passed on.
    if (answer) co_await _backup.onHeartbeat(std::move(*answer));
  }

 private:
  DatabaseKeyBackup& _backup;
};

// The session's remote support as one of the heartbeat's readers: told of
// each answer once the session exists, without the heartbeat waiting for it.
class RemoteSupportReader final : public HeartbeatAnswerReader {
 public:
  // Weak, because the context owns this reader; a shared pointer back would keep the context alive
  // for ever.
  explicit RemoteSupportReader(std::weak_ptr<StartContext> context) : _context(std::move(context)) {}
  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) override {
    auto living = _context.lock();
    // An answer that comes before the session exists is dropped here, not stored for later.
    if (!living || !living->container) co_return;
    auto controller = living->container->read(remoteSupportProvider);
    // Started and left to run, so the heartbeat's other work does not wait for remote support. The
    // controller is passed along to stay alive until its own task is done.
    startDetached(keepUntilDone(controller, controller->onHeartbeat(std::move(answer))));
  }

 private:
  static QCoro::Task<> keepUntilDone(std::shared_ptr<RemoteSupportController> controller, QCoro::Task<> task) {
    co_await std::move(task);
    controller.reset();
  }

  std::weak_ptr<StartContext> _context;
};

// Replaces just the sale, shift, customer, support and remote-support repositories. For the demo,
// buildOverrides adds only the customer display's data to these, and everything else stays with
// its provider's default.
void bindDemo(std::vector<ProviderOverride>& list) {
  // The in-memory repositories over the one demo shop of the container.
  list.push_back([](ProviderContainer& container) {
    // The sale and shift repositories read the same mockStoreProvider, so within one container
    // they work over one demo store; a second container gets a store of its own.
    container.overrideWith(saleRepositoryProvider, [](ProviderContainer& ref) -> std::shared_ptr<SaleRepository> {
      return std::make_shared<MockSaleRepository>(ref.read(mockStoreProvider), enrolledTillIdOf(ref));
    });
    container.overrideWith(shiftRepositoryProvider, [](ProviderContainer& ref) -> std::shared_ptr<ShiftRepository> {
      return std::make_shared<MockShiftRepository>(ref.read(mockStoreProvider), enrolledTillIdOf(ref));
    });
    // The demo shop's regulars, to be found from the sale screen's customer box.
    container.overrideWith(customerRepositoryProvider, [](ProviderContainer&) -> std::shared_ptr<CustomerRepository> {
      return std::make_shared<MockCustomerRepository>(demoShopCustomers());
    });
    // Support tickets and remote support stay on the PC in the demo.
    container.overrideWith(supportRepositoryProvider, [](ProviderContainer&) -> std::shared_ptr<SupportRepository> {
      return std::make_shared<MockSupportRepository>();
    });
    container.overrideWith(remoteSupportRepositoryProvider,
                           [](ProviderContainer&) -> std::shared_ptr<RemoteSupportRepository> {
                             return std::make_shared<MockRemoteSupportRepository>();
                           });
  });
}

// Puts a set-aside database back when this PC was set up again as its till
// and the cloud gave back its key, then starts the till again over it.
QCoro::Task<> recoverDatabase(std::shared_ptr<StartContext> context, QString tillId, QString organisationId,
                              QString key) {
  // Remembers whether the running start has begun to shut down, which decides what a failure
  // means: before that the till can go on as it is, after it only a fresh start helps.
  auto closed = std::make_shared<bool>(false);
  try {
    const auto close = [context, closed]() -> QCoro::Task<> {
      *closed = true;
      // What writes to the database is stopped before the database closes: first the fall-back and
      // the heartbeat, then the sync connection.
      context->fallback->stop();
      context->heartbeat->stop();
      context->sync->disconnectFromService();
      co_await context->database.db->close();
    };
    const bool back = co_await recoverLockedDatabase(close, key, *context->store, organisationId,
                                                     context->database.path, tillId, *context->tillStore);
    // Nothing was put back, so there is nothing to start again over.
    if (!back) co_return;
    context->note(QStringLiteral("till database"), true,
                  QStringLiteral("set-aside database back in, with its key from the cloud"));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("recover the locked database"));
    // After closing began, a failed recovery still goes on to the restart below, because this
    // start no longer has a database to work with.
    if (!*closed) co_return;
  }
  // The whole start runs again over the database that is back.
  clockSeam().schedule(Millis(300), [] {
    // The hook is looked up when the timer fires, not when it is set; without a hook nothing
    // happens.
    if (restartHook()) restartHook()();
  });
}

// Set-up's steps over the start: the drain of a previous till's changes and
// the database set aside on this PC.
class StartSetUpSteps final : public TillSetUpSteps {
 public:
  // The context is held weakly, since the object is made through a binding that may outlive it,
  // but the drain by plain reference. The steps must therefore not be used after the drain is
  // gone.
  StartSetUpSteps(std::weak_ptr<StartContext> context, TillDrain& drain, QString databasePath)
      : _context(std::move(context)), _drain(drain), _databasePath(std::move(databasePath)) {}

  QCoro::Task<> beforeSetUp() override { return _drain.beforeSetUp(); }
  QCoro::Task<> afterSetUp(QString tillId, QString organisationId) override {
    return _drain.afterSetUp(std::move(tillId), std::move(organisationId));
  }
  // The leading colons are needed: inside the class the plain name would find this method again
  // and not the free function.
  QCoro::Task<std::optional<QString>> lockedDatabaseTill() override { return ::lockedDatabaseTill(_databasePath); }
  QCoro::Task<> recoverDatabase(QString tillId, QString organisationId, QString databaseKey) override {
    // Once the start has been given up there is no database to recover into, so the step ends
    // quietly. Otherwise the free function takes its own share of the context and keeps it alive
    // through the recovery.
    if (auto living = _context.lock()) co_await ::recoverDatabase(living, tillId, organisationId, databaseKey);
  }

 private:
  std::weak_ptr<StartContext> _context;
  TillDrain& _drain;
  QString _databasePath;
};

QCoro::Task<> setAsideAgainWhenUnnoted(StartContext& c) {
  // A database set aside without its note (the note could not be written)
  // must not be followed by a start as the old till over an empty database:
  // the set-aside is finished now, or start-up stops here.
  const QString path = c.database.path;
  // Nothing to finish when no file was set aside, or when its note is there and can be read.
  if (!QFile::exists(lockedPathOf(path)) || readLockedInfo(path)) co_return;
  // With no identity stored the PC would not start as the old till anyway.
  if (!co_await c.tillStore->readIdentity()) co_return;
  // Deliberately outside any try: unlike the first attempt in buildOverrides, a failure here
  // leaves the function and stops the start.
  co_await setAsideLockedDatabase(*c.store, lockedPathOf(path), *c.tillStore);
}

}  // namespace

StartContext::~StartContext() {
  // The error hook outlives this object and looks at this flag before it writes, so it must be
  // down before the log is moved away.
  if (alive) *alive = false;
  // The services stop before the database they use; then the database
  // closes. Work already under way (a drain pass, a store write) may still
  // resume once: what it reaches stays until the database has closed and the
  // event loop has turned once more.
  if (heartbeat) heartbeat->stop();
  if (cleanup) cleanup->stop();
  if (uploader) uploader->stop();
  if (fallback) fallback->stop();
  if (drain) drain->stop();
  if (sync) sync->disconnectFromService();
  struct Leftovers {
    std::unique_ptr<TillNumberKeeper> numberKeeper;
    std::unique_ptr<LocalCleanupJob> cleanup;
    std::unique_ptr<TillHeartbeat> heartbeat;
    std::unique_ptr<HeartbeatAnswers> answers;
    std::unique_ptr<LogRequest> logRequest;
    std::unique_ptr<HeartbeatAnswerReader> keyBackupReader;
    std::unique_ptr<DatabaseKeyBackup> keyBackup;
    std::unique_ptr<ProductsCatchUp> catchUp;
    std::shared_ptr<ProductSearchIndex> searchIndex;
    std::unique_ptr<DeviceLogUploader> uploader;
    std::unique_ptr<TillDrain> drain;
    std::unique_ptr<CloudFallback> fallback;
    std::shared_ptr<PosConnector> connector;
    std::shared_ptr<SyncClient> sync;
    std::unique_ptr<StaffSession> staffSession;
    std::unique_ptr<ApiShiftCloud> shiftCloud;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<TillStore> tillStore;
    std::unique_ptr<TillClock> clock;
    std::unique_ptr<DeviceLocalStore> store;
    std::unique_ptr<DeviceLog> log;
    std::shared_ptr<SyncDatabase> db;
  };
  // Shared, because the callbacks below must carry it. Moving the parts here lets this destructor
  // return at once while the database is still closing. No weak pointer to the context can be
  // locked any more, so callbacks that check one already do nothing.
  auto left = std::make_shared<Leftovers>();
  left->numberKeeper = std::move(numberKeeper);
  left->cleanup = std::move(cleanup);
  left->heartbeat = std::move(heartbeat);
  left->answers = std::move(answers);
  left->logRequest = std::move(logRequest);
  left->keyBackupReader = std::move(keyBackupReader);
  left->keyBackup = std::move(keyBackup);
  left->catchUp = std::move(catchUp);
  left->searchIndex = std::move(searchIndex);
  left->uploader = std::move(uploader);
  left->drain = std::move(drain);
  left->fallback = std::move(fallback);
  left->connector = std::move(connector);
  left->sync = std::move(sync);
  left->staffSession = std::move(staffSession);
  left->shiftCloud = std::move(shiftCloud);
  left->api = std::move(api);
  left->tillStore = std::move(tillStore);
  left->clock = std::move(clock);
  left->store = std::move(store);
  left->log = std::move(log);
  left->db = database.db;
  // A demo, or a start that ended before the database was opened, has nothing to close, and the
  // parts go right here.
  if (!left->db) return;
  // The inner empty lambda holds the parts for one more turn of the event loop after the close, so
  // a task that was about to resume still finds them.
  QCoro::connect(left->db->close(), qApp, [left] { QTimer::singleShot(0, qApp, [left] {}); });
}

void StartContext::note(const QString& op, bool ok, const QString& detail) {
  // Notes made before the log is open are dropped, as is the case throughout in the demo, which
  // opens none.
  if (!log) return;
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, op, ok);
  entry.detail = detail;
  log->add(std::move(entry));
}

// The session's identity comes first when there is a getter, even if it gives none: a till taken
// out of use must not fall back to the one it started as. Before the session, an identity raised
// by a heartbeat goes before the one read at start.
std::optional<TillIdentity> currentIdentity(const StartContext& context) {
  if (context.identityGetter) return context.identityGetter();
  return context.raisedIdentity ? context.raisedIdentity : context.startIdentity;
}

// One hook for the whole process, returned by reference so that the caller can set it. It is empty
// until someone does, so check it before calling.
std::function<void()>& restartHook() {
  static std::function<void()> hook;
  return hook;
}

// Gives a new container at each call, with the bindings applied in list order. Objects from
// bindMade are made anew in it, but the start context behind them is shared, and that remembers
// only the container whose sync controller was read last.
std::unique_ptr<ProviderContainer> StartBindings::makeContainer() const {
  auto container = std::make_unique<ProviderContainer>();
  for (const ProviderOverride& bind : overrides) bind(*container);
  return container;
}

// Looks at the real type behind each provider, so a binding that was forgotten and left at its
// mock stops the start instead of taking sales into memory. Reading the providers also creates
// their objects. The first mock found is named in the error, for example "A live till is using the
// demo's sale repository". A new repository with a mock needs a line here.
void checkNoDemoRepositories(ProviderContainer& container) {
  const auto refuse = [](const char* name) {
    throw std::logic_error(std::string("A live till is using the demo's ") + name);
  };
  if (dynamic_cast<MockSaleRepository*>(container.read(saleRepositoryProvider).get())) refuse("sale repository");
  if (dynamic_cast<MockShiftRepository*>(container.read(shiftRepositoryProvider).get())) refuse("shift repository");
  if (dynamic_cast<MockReconcileRepository*>(container.read(reconcileRepositoryProvider).get()))
    refuse("reconcile repository");
  if (dynamic_cast<MockCatalogueRepository*>(container.read(catalogueRepositoryProvider).get()))
    refuse("catalogue repository");
  if (dynamic_cast<MockStockRepository*>(container.read(stockRepositoryProvider).get())) refuse("stock repository");
  if (dynamic_cast<MockCustomerRepository*>(container.read(customerRepositoryProvider).get()))
    refuse("customer repository");
  if (dynamic_cast<MockPrkRepository*>(container.read(prkRepositoryProvider).get())) refuse("loyalty repository");
  if (dynamic_cast<MockPosTemplateRepository*>(container.read(posTemplateRepositoryProvider).get()))
    refuse("layout repository");
  if (dynamic_cast<MockStaffRepository*>(container.read(staffRepositoryProvider).get())) refuse("staff repository");
  if (dynamic_cast<MockAuthRepository*>(container.read(authRepositoryProvider).get())) refuse("set-up repository");
  if (dynamic_cast<MockSharedCatalogueRepository*>(container.read(sharedCatalogueRepositoryProvider).get()))
    refuse("shared catalogue");
  if (dynamic_cast<MockSupportRepository*>(container.read(supportRepositoryProvider).get())) refuse("support tickets");
  if (dynamic_cast<MockRemoteSupportRepository*>(container.read(remoteSupportRepositoryProvider).get()))
    refuse("remote support");
  if (dynamic_cast<MockPeopleRepository*>(container.read(peopleRepositoryProvider).get())) refuse("people repository");
}

// Takes the till out of use. The drain is put on record before sync is cut off, so a PC switched
// off in between can take it up again: buildOverrides starts a recorded drain when it finds no
// identity.
QCoro::Task<> revoke(ProviderContainer& container, StartContext& context) {
  context.fallback->stop();
  co_await context.tillStore->startDrain();
  context.sync->disconnectFromService();
  context.drain->start();
  // The shift and the member go before the identity, so whatever reacts to the till losing its
  // identity already finds nobody signed in and no shift open.
  container.read(currentShiftProvider)->set(std::nullopt);
  container.read(currentStaffProvider)->set(std::nullopt);
  container.read(tillIdentityProvider)->set(std::nullopt);
}

// Does its work once per start. buildOverrides calls it early when it must reach the network
// before there is a frame, and the usual call later then finds the flag set and returns.
void afterFirstFrame(StartContext& c) {
  if (c.demo || c.rootsTrusted) return;
  c.rootsTrusted = true;
  // One that cannot be added is noted and the till goes on.
  for (const QString& failed : trustExtraRoots()) c.note(QStringLiteral("trusted roots"), false, failed);
}

// The order of the steps matters more than their numbers, which do not run strictly upwards. A
// failure that is not caught inside a step leaves the coroutine, and the context made so far is
// then taken down by its destructor.
QCoro::Task<StartBindings> buildOverrides(StartOptions options) {
  StartBindings bindings;
  auto context = std::make_shared<StartContext>();
  bindings.context = context;
  auto& list = bindings.overrides;
  StartContext& c = *context;
  c.demo = options.demo;
  // The demo ends here, with no log, store, database or cloud client. Members such as fallback and
  // sync stay null in its context, so code that takes a context has to allow for that or be kept
  // to a live till.
  if (options.demo) {
    bindDemo(list);
    bindCustomerDisplayData(list, [](ProviderContainer& ref) {
      const std::optional<TillIdentity> till = ref.read(tillIdentityProvider)->value();
      return demoDisplayDataSource(ref.read(mockStoreProvider), till ? till->organisationName : QString());
    });
    co_return bindings;
  }

  // 1. The device log, and errors noted in it for as long as this start lives.
  c.log = co_await DeviceLog::open();
  // The hook is global and can outlive this start, so it holds the log as a plain pointer and uses
  // it only while the flag of this start is still true.
  errorLogHook() = [log = c.log.get(), alive = std::weak_ptr<bool>(c.alive)](
                       const QString& where, const std::exception_ptr& error, const ErrorStack& stack) {
    if (auto living = alive.lock(); living && *living) log->appError(where, error, stack);
  };
  // 2. The extra trusted roots come after the first frame (`afterFirstFrame`).
  // 3. The device's own store.
  std::unique_ptr<SecretStore> secrets = options.secrets ? options.secrets() : systemSecretStore();
  c.store = co_await DeviceLocalStore::open(std::move(secrets));
  // 4. The device log and store, and this PC's hardware settings, for the devices.
  const std::shared_ptr<LocalStore> store(context, c.store.get());
  // Both pointers are aliases: they point at the store and the log but share ownership of the
  // whole context. A device that keeps one therefore keeps the start alive as well.
  co_await bindDevices(list, store, std::shared_ptr<DeviceLog>(context, c.log.get()));
  // 5. The till clock.
  c.clock = std::make_unique<TillClock>(*c.store, [log = c.log.get()](const QString& message) {
    DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("till clock"), true);
    entry.detail = message;
    log->add(std::move(entry));
  });
  // Loaded before the database, whose later steps set the floor of the clock, and before the
  // heartbeat that is given this clock.
  co_await c.clock->load();
  // 6. The till store and the PIN lockout.
  c.tillStore = std::make_unique<TillStore>(*c.store);
  // One object for both staff repositories bound below, so they share a single lockout state.
  c.lockout = std::make_shared<PinLockout>(c.store.get());
  // 8. The API client, whose unreachable calls are noted in the log.
  c.api =
      options.backendUrl.isEmpty() ? std::make_unique<ApiClient>() : std::make_unique<ApiClient>(options.backendUrl);
  // 7.
  c.note(QStringLiteral("till started"), true,
         QStringLiteral("version ") + appVersionText() + QStringLiteral(" · ") + deviceOs() + QStringLiteral(" · ") +
             c.api->baseUrl());
  // The note above names the client's address, which is why step 8 had to come before step 7.
  c.api->onNetworkError = [log = c.log.get()](const QString& kind, const QString& detail) {
    DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("cloud call"), false);
    entry.code = kind;
    entry.message = QStringLiteral("Can’t reach the server");
    entry.detail = detail;
    log->add(std::move(entry));
  };
  c.shiftCloud = std::make_unique<ApiShiftCloud>(*c.api, *c.tillStore);
  // 9, 11. The till database.
  c.database = co_await openPosDatabase(*c.store);
  // 10. A practice database left by an earlier run goes.
  try {
    // Only a leftover copy is at stake, so a failure to delete it is reported and the start goes
    // on.
    deleteDatabaseFiles(trainingDatabasePath());
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("remove the training database"));
  }
  // 11.
  c.note(QStringLiteral("till database"), c.database.file.state != DbFileState::locked, tillDatabaseDetail(c.database));
  // 12. A file this PC's key does not open was set aside: the PC is set up again.
  if (c.database.file.state == DbFileState::locked && c.database.file.lockedPath) {
    try {
      co_await setAsideLockedDatabase(*c.store, *c.database.file.lockedPath, *c.tillStore);
    } catch (...) {
      // Reported and no more, because the check that follows looks at the same file again and
      // stops the start if the set-aside is still unfinished for a known till.
      reportError(std::current_exception(), std::nullopt, QStringLiteral("set the locked database aside"));
    }
  }
  co_await setAsideAgainWhenUnnoted(c);
  // 13, 14. The identity, its currency, the shop's zone and the clock's floor.
  c.startIdentity = co_await c.tillStore->readIdentity();
  // A PC that is not set up yet has no shop to ask, so it shows pounds until follow sets the
  // shop's own currency.
  useCurrency(c.startIdentity ? c.startIdentity->locale.currency : QStringLiteral("GBP"));
  if (c.startIdentity) {
    // Waited for, unlike in follow, so the shop's zone is in force before the open shift and the
    // saved staff session are looked at.
    co_await useShopZone(*c.database.db, *c.startIdentity);
    co_await TillAudit::holdClock(*c.database.db, *c.startIdentity);
  }
  // 15. The open shift.
  if (c.startIdentity) {
    const auto identity = c.startIdentity;
    // Reads from the till's own database with the local-only calls in place of the cloud's, so the
    // open shift is known without the network. The identity is passed as a fixed value, as there
    // is no session to ask yet.
    PowerSyncShiftRepository shifts(
        c.database.db, [identity] { return identity; }, localOnlyShiftCloud());
    c.startShift = co_await shifts.currentShift();
  }
  // 16. The layout in force.
  c.startLayout = co_await preloadLayout(c.database.db, c.startIdentity);
  // 17. The staff session and the member to resume.
  c.staffSession = std::make_unique<StaffSession>(*c.store);
  // Needs the staff session made just above, as well as the API client, the till store and the
  // database, all of which resumeStaff reaches through the context.
  if (c.startIdentity) c.resumedMember = co_await resumeStaff(context, *c.startIdentity);
  // 18. Sync: the connector, the REST fall-back and the previous till's drain.
  std::weak_ptr<StartContext> weak = context;
  // From here on, callbacks kept by the context's own parts capture the weak pointer. A shared one
  // would make the context own itself, and its destructor, which stops the services and closes the
  // database, would not run.
  c.sync = std::make_shared<SyncClient>(c.database.db);
  c.connector = std::make_shared<PosConnector>(
      *c.api,
      [weak] {
        auto living = weak.lock();
        // Without a session there are no values to clear, so the call is let go here.
        if (!living || !living->container) return;
        runGuarded(revoke(*living->container, *living), QStringLiteral("revoke the till"));
      },
      *c.tillStore);
  c.fallback = std::make_unique<CloudFallback>(*c.api, *c.connector, c.database.db, *c.tillStore, *c.sync);
  c.drain = std::make_unique<TillDrain>(*c.sync, *c.connector, *c.tillStore);
  // 19.
  if (!c.startIdentity && co_await c.tillStore->drain()) {
    // The drain goes to the cloud before any screen is shown, so the extra roots have to be added
    // now.
    afterFirstFrame(c);
    c.drain->start();
  }
  // 20.
  c.uploader = std::make_unique<DeviceLogUploader>(*c.log, apiDeviceEventSender(*c.api, *c.tillStore), *c.store);
  // 22.
  c.receiptLink = std::make_shared<ReceiptLink>(c.store.get());
  // Not waited for: the till starts with the link's initial state and the stored one follows when
  // it has been read. The price check switch below is loaded the same way.
  runKeeping(c.receiptLink, c.receiptLink->load(), QStringLiteral("load the receipt link"));
  c.onlinePriceCheck = std::make_shared<OnlinePriceCheck>(c.store.get(), false);
  runKeeping(c.onlinePriceCheck, c.onlinePriceCheck->load(), QStringLiteral("load the price check switch"));
  // 23. The products catch-up, when heartbeats say the till holds too few.
  c.catchUp =
      std::make_unique<ProductsCatchUp>(*c.database.db, apiProductsPull(*c.api, *c.tillStore),
                                        [db = c.database.db](nlohmann::ordered_json tables) -> QCoro::Task<qint64> {
                                          co_return co_await keepSyncedRows(*db, std::move(tables));
                                        });
  // 24. The database key's backup in the cloud.
  c.keyBackup = std::make_unique<DatabaseKeyBackup>(*c.store, apiDatabaseKeySender(*c.api, *c.tillStore));
  c.keyBackupReader = std::make_unique<KeyBackupReader>(*c.keyBackup);
  // 25. The cloud's request for the log and a support snapshot.
  c.logRequest = std::make_unique<LogRequest>(*c.log, apiDeviceEventSender(*c.api, *c.tillStore),
                                              apiSnapshotSender(*c.api, *c.tillStore),
                                              [weak]() -> QCoro::Task<nlohmann::ordered_json> {
                                                auto living = weak.lock();
                                                // The start was given up while the request was under
                                                // way; an empty object is sent back in place of the
                                                // facts.
                                                if (!living) co_return nlohmann::ordered_json::object();
                                                co_return co_await supportSnapshot(*living);
                                              });
  // 26. The first-sync timer and the product search index.
  // The timer owns what it follows, so a start given up on leaves nothing behind.
  auto* progress = new SyncClientProgressOf(c.sync);
  c.firstSyncTimer = std::make_shared<FirstSyncTimer>(c.database.db, progress);
  progress->setParent(c.firstSyncTimer.get());
  runKeeping(c.firstSyncTimer, c.firstSyncTimer->start(), QStringLiteral("first sync timer"));
  c.searchIndex = std::make_shared<ProductSearchIndex>(c.database.db);
  runKeeping(c.searchIndex, c.searchIndex->start(), QStringLiteral("start the product search index"));
  // 27. The heartbeat, whose answer may raise the till's numbers.
  c.remoteSupportReader = std::make_unique<RemoteSupportReader>(weak);
  // Looks the identity up at each call, so the heartbeat, the clean-up and the number keeper
  // follow a set-up, a revoke or raised numbers, and do not stay with the identity read at start.
  const auto identityNow = [weak]() -> std::optional<TillIdentity> {
    auto living = weak.lock();
    return living ? currentIdentity(*living) : std::nullopt;
  };
  c.answers = std::make_unique<HeartbeatAnswers>(
      *c.tillStore, identityNow,
      [weak](TillIdentity raised) {
        auto living = weak.lock();
        if (!living) return;
        // Kept in the context even when there is no session to tell. The binding of
        // tillIdentityProvider further down starts from it, so numbers learned in the first
        // heartbeat are not lost.
        living->raisedIdentity = raised;
        if (living->container) living->container->read(tillIdentityProvider)->set(raised);
      },
      c.log.get(),
      HeartbeatAnswers::Readers{.receiptLink = c.receiptLink.get(),
                                .onlinePriceCheck = c.onlinePriceCheck.get(),
                                .keyBackup = c.keyBackupReader.get(),
                                .productsCatchUp = c.catchUp.get(),
                                .logRequest = c.logRequest.get(),
                                .remoteSupport = c.remoteSupportReader.get()});
  c.heartbeat = std::make_unique<TillHeartbeat>(
      *c.database.db, identityNow,
      apiHeartbeatSender(*c.api, *c.tillStore, *c.clock,
                         [weak](std::optional<nlohmann::ordered_json> answer) -> QCoro::Task<> {
                           auto living = weak.lock();
                           // An answer that comes in after the context is gone is dropped.
                           if (living) co_await living->answers->handle(std::move(answer));
                         }),
      *c.clock,
      TillHeartbeat::Figures{
          .scansToday = [stats = std::make_shared<ScanStats>(c.database.db)] { return stats->today(); },
          .firstSyncSeconds = [db = c.database.db] { return FirstSyncTimer::read(db); }});
  c.cleanup = std::make_unique<LocalCleanupJob>(
      c.database.db, identityNow, [log = c.log.get()](const QString& message, bool ok) {
        DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("clear old sales"), ok);
        entry.detail = message;
        log->add(std::move(entry));
      });
  // 28. A till without its counter row learns its numbers before the first screen.
  if (c.startIdentity && !co_await TillAudit::hasCounter(*c.database.db, *c.startIdentity)) {
    // The first beat below goes to the cloud ahead of the first frame, so the extra roots must be
    // in place.
    afterFirstFrame(c);
    try {
      // Waits three seconds at most. A till that is offline still starts, with the failure
      // reported and the numbers left to a later heartbeat. What the beat raises is stored before
      // the identity binding reads it.
      co_await withinLimit(c.heartbeat->beat(), Millis(3000));
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("first heartbeat"));
    }
  }
  // 29. The numbers kept outside the database follow the session's identity.
  c.numberKeeper = keepNumbersOutsideDatabase(*c.database.db, *c.tillStore, identityNow);

  // 30. The support ticket outbox; whether the getting-started guide waits to be shown.
  c.support = std::make_shared<ApiSupportRepository>(
      *c.api, [tills = c.tillStore.get()] { return tills->authorization(); }, *c.store);
  co_await bindGettingStarted(list, store);
  // A training still marked as running is closed after the first frame.
  list.push_back([store](ProviderContainer& container) {
    container.overrideWithValue(trainingStoreProvider, std::make_shared<TrainingStore>(store));
  });

  // 31. The bindings.
  bindDatabaseReaders(list, c.database.db);
  // Training runs over a practice copy of this database.
  bindTrainingOpener(list, store, c.database.db);
  bindCustomerDisplayData(list, [db = c.database.db](ProviderContainer& ref) {
    return databaseDisplayData(db, ref.read(tillIdentityProvider));
  });
  // The Data tab repairs the till's data through its own sync client.
  bindTillData(list, c.database.db,
               std::make_shared<ClientTillDataSync>(
                   c.sync,
                   [weak] {
                     auto living = weak.lock();
                     // Connects again only while this PC is a till; one whose identity is gone
                     // must not start syncing.
                     if (living && currentIdentity(*living)) living->sync->connectWith(living->connector);
                   },
                   [weak]() -> ProductsCatchUp* {
                     auto living = weak.lock();
                     return living ? living->catchUp.get() : nullptr;
                   }));
  // A value already made is bound as it is, so the heartbeat's reader and the screens share one
  // receipt link. The same goes for the price check switch and the support outbox, which the
  // services also start and stop.
  bindValue(list, receiptLinkProvider, c.receiptLink);
  bindValue(list, supportRepositoryProvider, std::shared_ptr<SupportRepository>(c.support));
  bindMade(list, remoteSupportRepositoryProvider, context,
           [](ProviderContainer&, StartContext& s) -> std::shared_ptr<RemoteSupportRepository> {
             return std::make_shared<ApiRemoteSupportRepository>(
                 *s.api, [tills = s.tillStore.get()] { return tills->authorization(); });
           });
  // The back office's Users pages reach the backend's staff accounts as this till.
  bindMade(list, peopleRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) { return apiPeopleRepository(ref, *s.api, *s.tillStore); });
  bindValue(list, onlinePriceCheckProvider, c.onlinePriceCheck);
  bindValue(list, unsentReaderProvider, std::make_shared<UnsentReader>(unsentReaderOf(c.database.db)));
  // The same order as in currentIdentity before a session: raised numbers from the first heartbeat
  // win over the identity read earlier.
  const auto startValue = c.raisedIdentity ? c.raisedIdentity : c.startIdentity;
  bindMade(list, tillIdentityProvider, context, [startValue](ProviderContainer&, StartContext&) {
    return std::make_shared<TillIdentityHolder>(startValue);
  });
  // The shift and the member found during start become the first values of the session, so the
  // first screen need not wait for another read. A container built later from these bindings
  // begins with the same two.
  bindMade(list, currentShiftProvider, context,
           [](ProviderContainer&, StartContext& s) { return std::make_shared<ShiftHolder>(s.startShift); });
  bindMade(list, currentStaffProvider, context,
           [](ProviderContainer&, StartContext& s) { return std::make_shared<StaffHolder>(s.resumedMember); });
  // The card payments service, reached as this till.
  bindMade(list, cardPaymentsApiProvider, context,
           [](ProviderContainer&, StartContext& s) -> std::shared_ptr<CardPaymentsApi> {
             return std::make_shared<RestCardPaymentsApi>(
                 *s.api, [store = s.tillStore.get()] { return store->authorization(); });
           });
  // The card machine linked to this till, from its synced row, for whichever
  // till this PC is now.
  bindMade(list, linkedCardMachineProvider, context, [](ProviderContainer& ref, StartContext& s) {
    auto linked = std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{});
    auto identity = ref.read(tillIdentityProvider);
    // A pointer to a pointer: follow puts a new watch in the slot, and the deleter below reaches
    // whichever one is there at the end.
    auto watch = std::make_shared<std::unique_ptr<LinkedCardMachineWatch>>();
    auto machines = std::make_shared<PowerSyncLinkedCardMachineRepository>(s.database.db);
    // Assigning the new watch destroys the one before it, so a PC set up as another till stops
    // following the old till's machine. While there is no identity the watch is given an empty
    // till id.
    auto follow = [machines, holder = identity.get(), linked, watch] {
      const QString tillId = holder->value() ? holder->value()->tillId : QString();
      *watch = std::make_unique<LinkedCardMachineWatch>(*machines, tillId, linked);
    };
    // Called once by hand for the identity already there, since the signal tells only of later
    // changes.
    follow();
    QObject::connect(identity.get(), &ValueNotifier::changed, linked.get(), follow);
    // The watch goes with the notifier it feeds.
    return std::shared_ptr<LinkedCardMachineNotifier>(linked.get(),
                                                      [linked, watch](LinkedCardMachineNotifier*) mutable {
                                                        watch->reset();
                                                        linked.reset();
                                                      });
  });
  bindMade(list, initialPosTemplateProvider, context, [](ProviderContainer&, StartContext& s) {
    return std::make_shared<std::optional<PosTemplate>>(s.startLayout);
  });
  bindMade(list, staffActivityProvider, context, [](ProviderContainer&, StartContext& s) {
    // Saving the time of the last activity is not waited for, and a failure is only reported, so
    // it cannot hold up or break what the member is doing.
    return std::make_shared<StaffActivity>(
        [session = s.staffSession.get()] { runGuarded(session->touch(), QStringLiteral("staff session")); });
  });
  bindMade(list, basketStoreProvider, context,
           [](ProviderContainer&, StartContext& s) { return std::make_shared<BasketStore>(*s.store); });
  bindMade(list, zDueStoreProvider, context,
           [](ProviderContainer&, StartContext& s) { return std::make_shared<ZDueStore>(*s.store); });
  bindMade(list, authRepositoryProvider, context,
           [weak](ProviderContainer&, StartContext& s) -> std::shared_ptr<AuthRepository> {
             // Sets the steps up with the weak context, so the repository that keeps them does not
             // itself hold the start alive.
             auto steps = std::make_shared<StartSetUpSteps>(weak, *s.drain, s.database.path);
             // The repository holds the steps by reference: its deleter keeps them.
             return std::shared_ptr<AuthRepository>(new ApiAuthRepository(*s.api, *s.tillStore, *steps),
                                                    [steps](AuthRepository* repository) { delete repository; });
           });
  bindMade(list, staffRepositoryProvider, context,
           [weak](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<StaffRepository> {
             // The database repository works through this cloud one. Both get the same lockout and
             // the same kind of refresh callback, so the signed-in member's record follows the
             // list whichever of them refreshed it.
             auto cloud = std::make_shared<ApiStaffRepository>(
                 *s.api, *s.store,
                 [weak, &ref]() -> QCoro::Task<> {
                   // The real revoke, unlike the empty step in resumeStaff: it clears the values
                   // of this very container, which must outlive the repository because it is held
                   // by reference.
                   if (auto living = weak.lock()) co_await revoke(ref, *living);
                 },
                 *s.tillStore, StaffRepositoryOptions{.lockout = s.lockout, .onRefreshed = keepSignedIn(ref)});
             auto staff = std::make_shared<PowerSyncStaffRepository>(
                 s.database.db, cloud, StaffRepositoryOptions{.lockout = s.lockout, .onRefreshed = keepSignedIn(ref)});
             // The list watched is the shop's the till belongs to: none before
             // it is set up, and a new one when it is set up or moved.
             auto identity = ref.read(tillIdentityProvider);
             // Weak, because the connection below belongs to the identity holder, which can
             // outlast the repository; a shared pointer in it would keep the repository and its
             // watch alive.
             const std::weak_ptr<PowerSyncStaffRepository> watcher = staff;
             auto follow = [watcher, holder = identity.get()] {
               const auto living = watcher.lock();
               if (!living) return;
               if (const auto& till = holder->value()) {
                 living->watch(till->site.id);
               } else {
                 living->dispose();
               }
             };
             // Starts the watch for a till that is already set up; later changes come through the
             // signal.
             follow();
             QObject::connect(identity.get(), &ValueNotifier::changed, identity.get(), follow);
             return staff;
           });
  bindMade(list, catalogueRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<CatalogueRepository> {
             // Uses the one search index that was started above, not one of its own. identityOf
             // gives a function that is asked when needed, so this repository and those below that
             // take it follow the session's identity without being made again.
             return std::make_shared<PowerSyncCatalogueRepository>(s.database.db, s.searchIndex, identityOf(ref),
                                                                   [] { return tillNow(); });
           });
  bindMade(list, saleRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<SaleRepository> {
             return std::make_shared<PowerSyncSaleRepository>(s.database.db, identityOf(ref));
           });
  bindMade(list, stockRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<StockRepository> {
             return std::make_shared<PowerSyncStockRepository>(s.database.db, identityOf(ref));
           });
  // These scan records are bound as ready objects over the same database, so they are shared by
  // whichever container is built from the list.
  bindValue(list, scanStatsProvider, std::make_shared<ScanStats>(c.database.db));
  bindValue(list, foundItemsProvider, std::make_shared<FoundItems>(c.database.db));
  bindValue(list, onlineChecksProvider, std::make_shared<OnlineChecks>(c.database.db));
  bindValue(list, scanMissesProvider, std::make_shared<ScanMisses>(c.database.db));
  bindMade(list, sharedCatalogueRepositoryProvider, context,
           [](ProviderContainer&, StartContext& s) -> std::shared_ptr<SharedCatalogueRepository> {
             // Copied out so that the callback holds the database itself. Rows that come from the
             // shared catalogue are written to the till's database through it, where the local
             // catalogue beside it reads.
             auto db = s.database.db;
             return std::make_shared<ApiSharedCatalogueRepository>(
                 *s.api,
                 [db](OrderedJson tables) -> QCoro::Task<void> { co_await keepSyncedRows(*db, std::move(tables)); },
                 std::make_shared<LocalSharedCatalogue>(db), *s.tillStore);
           });
  bindMade(list, posTemplateRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<PosTemplateRepository> {
             return std::make_shared<PowerSyncPosTemplateRepository>(s.database.db, identityOf(ref));
           });
  bindMade(list, customerRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<CustomerRepository> {
             return std::make_shared<PowerSyncCustomerRepository>(s.database.db, identityOf(ref));
           });
  bindMade(list, prkRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<PrkRepository> {
             return std::make_shared<PowerSyncPrkRepository>(
                 s.database.db, identityOf(ref), *s.api,
                 [tills = s.tillStore.get()] { return tills->authorization(); });
           });
  bindMade(list, reconcileRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<ReconcileRepository> {
             return std::make_shared<PowerSyncReconcileRepository>(s.database.db, identityOf(ref));
           });
  bindMade(list, shiftRepositoryProvider, context,
           [](ProviderContainer& ref, StartContext& s) -> std::shared_ptr<ShiftRepository> {
             // The session's repository has the real cloud calls, unlike the local-only one that
             // read the open shift during start.
             return std::make_shared<PowerSyncShiftRepository>(s.database.db, identityOf(ref), s.shiftCloud->calls());
           });
  bindMade(list, syncStatusProvider, context, [](ProviderContainer&, StartContext& s) {
    return std::make_shared<PowerSyncStatusNotifier>(s.database.db, *s.sync, *s.fallback,
                                                     std::make_unique<LastSyncKeeper>(*s.store));
  });
  bindMade(list, syncNowProvider, context, [](ProviderContainer&, StartContext& s) {
    // A sync on demand is one extra tick of the REST fall-back, run outside its own timing.
    return std::make_shared<SyncNow>([fallback = s.fallback.get()]() { return fallback->tick(); });
  });
  bindMade(list, syncControllerProvider, context, [context](ProviderContainer& ref, StartContext& s) {
    // This is where the session becomes known to the start. Until the sync controller is read, a
    // revoke is ignored and heartbeat answers do not reach remote support. The pointer is a plain
    // one, so dispose has to clear it before the container goes.
    s.container = &ref;
    // From now on currentIdentity asks the container, so the heartbeat and the other services see
    // each change of the identity at once.
    s.identityGetter = identityOf(ref);
    // The services get a share of the context, which keeps the database and the cloud client alive
    // for as long as the controller may still start or stop them.
    return std::make_shared<ServiceController>(ref, std::make_unique<StartedServices>(context));
  });
  co_return bindings;
}

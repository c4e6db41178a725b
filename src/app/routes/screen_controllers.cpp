/*
 * Builds the controllers behind the login, getting started, open till and sale screens out of
 * values read from the session's container. Small adapter classes answer what a feature asks of
 * the session, so the controllers get interfaces and plain pointers, not the container. Lifetime
 * is the rule to watch: a service is made before the controller that refers to it and then becomes
 * its child, while shared session values are captured in an empty handler on `destroyed`, which
 * holds them until that object goes. The sale screen's factory also forwards scan events to crash
 * reporting.
 */
#include "app/routes/screen_controllers.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include "app/crash/crash_reporting.h"
#include "app/getting_started/getting_started_guide.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/routes/session_sale_screen.h"
#include "app/routes/till_approvals.h"
#include "app/session/device_providers.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/session/till_login_session.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/hardware/presentation/drawer_question.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/session_operations.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/open_till_controller.h"
#include "features/shift/presentation/reason_lists.h"
#include "features/staff_login/presentation/login_controller.h"
#include "app/training/container/training_providers.h"
#include "app/training/screens/training_steps.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

// Starts work nobody waits for and returns at its first suspension. With no caller left to catch
// an exception, a failure ends in `reportError` under `phrase`.
void runReported(QCoro::Task<> task, QString phrase) {
  // The lambda captures nothing on purpose: it is gone once `runReported` returns, while the
  // coroutine may still be suspended. The task and phrase are by-value parameters, so they live in
  // the coroutine's own frame.
  auto run = [](QCoro::Task<> task, QString phrase) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, phrase);
    }
  };
  // The application object is the context, so the running work is tied to no screen; the empty
  // callback is there because nothing follows the finish.
  QCoro::connect(run(std::move(task), std::move(phrase)), qApp, [] {});
}

}  // namespace

// The session comes first and without a parent, because the controller takes it by reference in
// its constructor and can own it only afterwards.
QObject* makeLoginController(ProviderContainer& container, QObject* parent) {
  auto* session = new TillLoginSession(container);
  auto* controller = new LoginController(container.read(authRepositoryProvider),
                                         container.read(staffRepositoryProvider), *session, parent);
  // Deleted after the controller's own clean-up, which may still speak to it.
  session->setParent(controller);
  return controller;
}

namespace {

// The guide's rows open System diagnostics over the guide, as the sale
// screen's menu does, once someone who may open them is signed in or approves.
class SessionGuideDiagnostics final : public GuideDiagnostics {
 public:
  explicit SessionGuideDiagnostics(ProviderContainer& container) : _container(container) {}

  QCoro::Task<bool> allowAdmin(QQuickItem* over) override {
    // Nobody can be asked to approve without a screen to ask over.
    if (!over) co_return false;
    // The asker learns its screen item before the guard runs, so a question raised during the
    // check has a place to open. An asker of another type is left as it is.
    if (auto* asker = dynamic_cast<DialogApprovalAsker*>(_container.read(approvalAskerProvider).get())) {
      asker->setScreen(over);
    }
    // Held in the coroutine's frame so that the guard stays alive across the wait for an answer.
    const std::shared_ptr<ActionGuard> guard = _container.read(actionGuardProvider);
    co_return co_await guard->allowAction(PosAction::adminMenu);
  }

  QCoro::Task<void> showHardwareCheck(DeviceKind kind, QQuickItem* over) override {
    // The leading `::` picks the free function; without it the name would find this method. The
    // drawer question is given the same item, so it opens over the same screen as the check.
    auto showing = ::showHardwareCheck(_container, over, std::make_shared<ScreenDrawerQuestion>(over), kind);
    co_await std::move(showing);
  }

 private:
  ProviderContainer& _container;
};

// One for the session: a guide's open diagnostics may outlive the guide.
const Provider<SessionGuideDiagnostics> guideDiagnosticsProvider{
    "guideDiagnosticsProvider",
    [](ProviderContainer& container) { return std::make_shared<SessionGuideDiagnostics>(container); }};

}  // namespace

QObject* makeGettingStartedGuide(ProviderContainer& container, QObject* parent) {
  // Captured by value in the button's handler below, which keeps the holder alive as long as the
  // guide can be pressed.
  auto pending = container.read(gettingStartedProvider);
  auto lights = container.read(statusLightsProvider);
  auto* guide =
      new GettingStartedGuide(QStringLiteral("Skip for now"), *container.read(guideDiagnosticsProvider), parent);
  QObject::connect(guide, &GettingStartedGuide::mainPressed, guide, [pending] { pending->set(false); });
  // Read once while building: a till without an identity leaves `setTill` uncalled, and a later
  // change of identity does not reach this guide.
  if (const auto& identity = container.read(tillIdentityProvider)->value()) {
    guide->setTill(identity->site.name, identity->tillNumber);
  }
  // The guide's rows follow the till's status lights while it is shown.
  auto feed = [guide, lights = lights.get()] {
    guide->setLight(DeviceKind::printer, lights->printer());
    guide->setLight(DeviceKind::drawer, lights->till());
    guide->setLight(DeviceKind::terminal, lights->card());
    guide->setLight(DeviceKind::scanner, lights->scanner());
  };
  // Fills the rows at once; `changed` speaks only of later changes, so without this call they
  // would wait for the first one.
  feed();
  QObject::connect(lights.get(), &StatusLights::changed, guide, feed);
  // `feed` has only a plain pointer to the lights. This empty handler owns the shared one and lets
  // go of it with the guide.
  QObject::connect(guide, &QObject::destroyed, [lights] {});
  return guide;
}

namespace {

// What the count screens read of the running session and ask of it.
class SessionCountScreens final : public CountScreenSession {
 public:
  // The values are read once and shared for this object's life, so calls work on what the
  // container gave at construction. The training flag is the exception, read afresh in
  // `exitTraining`.
  explicit SessionCountScreens(ProviderContainer& container)
      : _container(container),
        _staff(container.read(currentStaffProvider)),
        _identity(container.read(tillIdentityProvider)),
        _sales(container.read(saleRepositoryProvider)),
        _status(container.read(syncStatusProvider)),
        _syncNow(container.read(syncNowProvider)),
        _devices(container.read(tillDevicesProvider)),
        _byHand(container.read(openByHandProvider)),
        _basket(container.read(basketProvider)),
        _cashLines(container.read(cashLinesProvider)) {}

  [[nodiscard]] std::optional<QString> signedInStaffId() const override { return staffIdOf(*_staff); }
  [[nodiscard]] std::optional<TillIdentity> till() const override { return _identity->value(); }
  // Either kind of line is enough: an empty basket with one cash line still counts as an open
  // sale.
  [[nodiscard]] bool saleOpen() const override { return !_basket->empty() || !_cashLines->lines().isEmpty(); }
  void writeQueued() override { _status->queued(); }
  // False when nobody is signed in, which the first test also needs to be before the value is
  // dereferenced. It looks only at the signed-in person's own right and asks no one to approve.
  [[nodiscard]] bool mayOpenDrawer() const override {
    return _staff->value() && mayDo(*_staff->value(), PosAction::noSale);
  }
  void journal(const TillJournalEntry& entry) override { logTillJournal(_sales, entry); }
  // Returns without waiting for the sync, so the caller learns nothing of its outcome; a failure
  // is reported.
  void syncNow() override { runReported((*_syncNow)(), QStringLiteral("sync now")); }
  [[nodiscard]] bool openByHand() const override { return _byHand->held(); }
  QCoro::Task<std::optional<QString>> approveReopen(QQuickItem* over) override {
    co_return co_await approverOver(over, PosAction::reopenTill);
  }
  QCoro::Task<std::optional<QString>> approveSafeDrop(QQuickItem* over) override {
    co_return co_await approverOver(over, PosAction::safeDrop);
  }
  QCoro::Task<bool> openDrawerForCash() override {
    // The drawer is fetched at each call and its pointer moved into the task, which then shares
    // ownership while it runs.
    std::shared_ptr<CashDrawer> drawer = _devices->drawer();
    co_return co_await ::openDrawerForCash(std::move(drawer));
  }
  // True means the question was started, not that training has ended. False means there was no
  // screen to ask over or the till is not in training, and then nothing happens.
  bool exitTraining(QQuickItem* over) override {
    if (!over || !*_container.read(inTrainingProvider)) return false;
    runReported(askToExitTraining(over, _container), QStringLiteral("exit training mode"));
    return true;
  }

 private:
  // The signed-in person when they may, else whoever approves over `over`
  // (nobody, without a screen to ask over).
  QCoro::Task<std::optional<QString>> approverOver(QQuickItem* over, PosAction action) {
    const std::optional<StaffMember> person = co_await approveActionOver(_container, over, action);
    if (!person) co_return std::nullopt;
    co_return person->id;
  }

  ProviderContainer& _container;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<SyncStatusNotifier> _status;
  std::shared_ptr<SyncNow> _syncNow;
  std::shared_ptr<TillDevices> _devices;
  std::shared_ptr<OpenByHandNotifier> _byHand;
  std::shared_ptr<BasketNotifier> _basket;
  std::shared_ptr<CashLines> _cashLines;
};

}  // namespace

// `shifts`, `currentShift` and `reasons` are plain pointers that own nothing, so the session
// values behind them must outlive the use of the inputs. `session` is shared and lives with the
// inputs themselves.
CountScreenInputs countScreenInputsOf(ProviderContainer& container) {
  CountScreenInputs inputs;
  inputs.shifts = container.read(shiftRepositoryProvider).get();
  inputs.currentShift = container.read(currentShiftProvider).get();
  inputs.session = std::make_shared<SessionCountScreens>(container);
  inputs.reasons = container.read(shiftReasonListsProvider).get();
  return inputs;
}

QObject* makeOpenTillController(ProviderContainer& container, QObject* parent) {
  auto* controller = new OpenTillController(countScreenInputsOf(container), parent);
  // The inputs point into these session values: the controller keeps them.
  auto keep = std::make_shared<std::tuple<std::shared_ptr<ShiftRepository>, std::shared_ptr<ShiftReasonLists>>>(
      container.read(shiftRepositoryProvider), container.read(shiftReasonListsProvider));
  // `destroyed` comes from the QObject base destructor, after the controller's own has run, so the
  // pointers in its inputs still hold during its clean-up.
  QObject::connect(controller, &QObject::destroyed, [keep] {});
  return controller;
}

// `host` is passed on by reference to the services, which live as long as the controller, so it
// has to outlast them both.
QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent, SaleScreenHost& host,
                                  SaleScreenModes modes) {
  auto basket = container.read(basketProvider);
  auto staff = container.read(currentStaffProvider);
  auto cashLines = container.read(cashLinesProvider);
  auto saleEnded = container.read(saleEndedProvider);
  auto endedOnShow = container.read(saleEndedOnShowProvider);
  // The layout in force, as the session follows it.
  auto layout = container.read(activeTemplateProvider);
  // One object answers every interface from `session` to `dayPrices` in the inputs below. It has
  // no parent yet, since the controller that will own it needs these references first.
  auto* services = new SessionSaleScreen(container, host);
  // Designated initialisers must follow the order in which the struct declares its fields, so a
  // new field goes in at its declared place.
  SaleScreenInputs inputs{.basket = basket.get(),
                          .endedOnShow = endedOnShow.get(),
                          .catalogue = container.read(catalogueRepositoryProvider),
                          .cashLines = cashLines.get(),
                          .signedIn = staff.get(),
                          .saleEnded = saleEnded.get(),
                          .scanStats = container.read(scanStatsProvider),
                          .session = *services,
                          .layout = *services,
                          .opening = *services,
                          .records = *services,
                          .priceEntry = *services,
                          .departmentSales = *services,
                          .waitingPrices = *services,
                          .questions = *services,
                          .weighed = *services,
                          .dayPrices = *services,
                          .receipts = modes.receipts,
                          .wastageKeys = modes.wastageKeys};
  auto* controller = new SaleScreenController(std::move(inputs), parent);
  // The services go with the controller, after its own clean-up.
  services->setParent(controller);
  // Controller and services need each other: the services go in through the constructor, and the
  // controller is handed back here once it exists.
  services->showOn(controller);
  // The scan pipeline's breadcrumbs and reports go to crash reporting.
  QObject::connect(controller, &SaleScreenController::scanStepped, controller,
                   [](const QString& step) { CrashReporting::instance().scanStepBreadcrumb(step); });
  QObject::connect(controller, &SaleScreenController::scanLogged, controller,
                   [](int length, qint64 ms, const QString& problem, const QString& via) {
                     // An empty problem text means there was none: "" is passed as `nullopt`,
                     // while "no match" is passed as that text.
                     CrashReporting::instance().scanBreadcrumb(
                         length, ms, problem.isEmpty() ? std::nullopt : std::optional(problem), via);
                   });
  QObject::connect(controller, &SaleScreenController::scanQueueFull, controller, [](int waiting, const QString& step) {
    CrashReporting::instance().reportScanQueueFull(waiting, step);
  });
  QObject::connect(controller, &SaleScreenController::scanKeys, controller, [](const QString& message, int length) {
    CrashReporting::instance().scanKeysBreadcrumb(message, length);
  });
  QObject::connect(controller, &SaleScreenController::scanKeysLost, controller,
                   [](const QString& focus) { CrashReporting::instance().reportScanKeysLost(focus); });
  QObject::connect(controller, &SaleScreenController::scanStuck, controller,
                   [](const QString& focus, int waiting, int seconds, const QString& step, const QString& via) {
                     CrashReporting::instance().reportScanStuck(focus, waiting, seconds, step, via);
                   });
  // The holder is the sender here, so `keep` below includes it: were it released, changes of
  // layout would no longer arrive.
  QObject::connect(layout.get(), &ValueNotifier::changed, controller, &SaleScreenController::layoutChanged);
  // Wastage mode is the session's: the screen follows it in and out.
  auto wastage = container.read(wastageProvider);
  // The wastage holder is not among the inputs; it is kept below for the sake of this signal.
  QObject::connect(wastage.get(), &ValueNotifier::changed, controller, &SaleScreenController::wastageChanged);
  // The inputs point into these session values: the controller keeps them.
  auto keep = std::make_shared<std::tuple<decltype(basket), decltype(staff), decltype(layout), decltype(cashLines),
                                          decltype(saleEnded), decltype(endedOnShow), decltype(wastage)>>(
      basket, staff, layout, cashLines, saleEnded, endedOnShow, wastage);
  QObject::connect(controller, &QObject::destroyed, [keep] {});
  return controller;
}

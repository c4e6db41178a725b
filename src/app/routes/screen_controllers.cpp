#include "app/routes/screen_controllers.h"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/crash/crash_reporting.h"
#include "app/getting_started/getting_started_guide.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/session/till_login_session.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/session_operations.h"
#include "features/sale_ops/presentation/keyed_price/enter_price.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/open_till_controller.h"
#include "features/shift/presentation/reason_lists.h"
#include "features/staff_login/presentation/login_controller.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

void runReported(QCoro::Task<> task, QString phrase) {
  auto run = [](QCoro::Task<> task, QString phrase) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, phrase);
    }
  };
  QCoro::connect(run(std::move(task), std::move(phrase)), qApp, [] {});
}

}  // namespace

QObject* makeLoginController(ProviderContainer& container, QObject* parent) {
  auto* session = new TillLoginSession(container);
  auto* controller = new LoginController(container.read(authRepositoryProvider),
                                         container.read(staffRepositoryProvider), *session, parent);
  // Deleted after the controller's own clean-up, which may still speak to it.
  session->setParent(controller);
  return controller;
}

QObject* makeGettingStartedGuide(ProviderContainer& container, QObject* parent) {
  auto pending = container.read(gettingStartedProvider);
  auto lights = container.read(statusLightsProvider);
  auto* guide = new GettingStartedGuide(
      QStringLiteral("Skip for now"), [pending] { pending->set(false); },
      []() -> QCoro::Task<bool> { co_return false; }, [](DeviceKind) -> QCoro::Task<void> { co_return; }, parent);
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
  feed();
  QObject::connect(lights.get(), &StatusLights::changed, guide, feed);
  QObject::connect(guide, &QObject::destroyed, [lights] {});
  return guide;
}

namespace {

// What the count screens read of the running session and ask of it.
class SessionCountScreens final : public CountScreenSession {
 public:
  explicit SessionCountScreens(ProviderContainer& container)
      : _staff(container.read(currentStaffProvider)),
        _identity(container.read(tillIdentityProvider)),
        _sales(container.read(saleRepositoryProvider)),
        _status(container.read(syncStatusProvider)),
        _syncNow(container.read(syncNowProvider)),
        _devices(container.read(tillDevicesProvider)) {}

  [[nodiscard]] std::optional<QString> signedInStaffId() const override { return staffIdOf(*_staff); }
  [[nodiscard]] std::optional<TillIdentity> till() const override { return _identity->value(); }
  void writeQueued() override { _status->queued(); }
  [[nodiscard]] bool mayOpenDrawer() const override {
    return _staff->value() && mayDo(*_staff->value(), PosAction::noSale);
  }
  void journal(const TillJournalEntry& entry) override { logTillJournal(_sales, entry); }
  void syncNow() override { runReported((*_syncNow)(), QStringLiteral("sync now")); }
  [[nodiscard]] bool openByHand() const override { return false; }
  // Someone entitled to reopen approves by being the one signed in; asking
  // another member for approval comes with the approval dialog.
  QCoro::Task<std::optional<QString>> approveReopen() override {
    const std::optional<StaffMember> person = _staff->value();
    if (person && mayDo(*person, PosAction::reopenTill)) co_return person->id;
    co_return std::nullopt;
  }
  QCoro::Task<bool> openDrawerForCash() override {
    std::shared_ptr<CashDrawer> drawer = _devices->drawer();
    co_return co_await ::openDrawerForCash(std::move(drawer));
  }
  // This build has no training mode to leave.
  bool exitTraining() override { return false; }

 private:
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<SyncStatusNotifier> _status;
  std::shared_ptr<SyncNow> _syncNow;
  std::shared_ptr<TillDevices> _devices;
};

}  // namespace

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
  QObject::connect(controller, &QObject::destroyed, [keep] {});
  return controller;
}

KeyedPriceServices keyedPriceServicesOf(ProviderContainer& container, QQuickItem* over,
                                        std::function<void(const QString&)> warn) {
  auto staff = container.read(currentStaffProvider);
  auto guard = container.read(actionGuardProvider);
  KeyedPriceServices services;
  services.over = over;
  services.basket = container.read(basketProvider).get();
  services.catalogue = container.read(catalogueRepositoryProvider);
  services.signedIn = [staff] { return staff->value(); };
  services.approveEnterPrice = [guard]() -> QCoro::Task<bool> {
    auto approving = guard->approveAction(PosAction::enterPrice);
    const std::optional<StaffMember> approver = co_await approving;
    co_return approver.has_value();
  };
  services.warn = std::move(warn);
  return services;
}

QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent,
                                  std::function<QCoro::Task<>()> resumeWaitingCard, std::function<QQuickItem*()> over) {
  auto basket = container.read(basketProvider);
  auto staff = container.read(currentStaffProvider);
  auto settings = container.read(tillSettingsProvider);
  auto log = container.read(deviceLogProvider);
  // The layout in force, as the session follows it.
  auto layout = container.read(activeTemplateProvider);

  SaleScreenInputs inputs;
  inputs.basket = basket.get();
  auto cashLines = container.read(cashLinesProvider);
  inputs.cashLines = cashLines.get();
  inputs.signedIn = staff.get();
  auto saleEnded = container.read(saleEndedProvider);
  inputs.saleEnded = saleEnded.get();
  auto endedOnShow = container.read(saleEndedOnShowProvider);
  inputs.endedOnShow = endedOnShow.get();
  inputs.catalogue = container.read(catalogueRepositoryProvider);
  inputs.staffId = [staff] { return staffIdOf(*staff); };
  inputs.ageLookMargin = [settings] { return settings->value() ? settings->value()->ageLookMargin : 7; };
  inputs.refundsOn = [settings] { return !settings->value() || settings->value()->refundsEnabled; };
  inputs.hasSearch = [layout] { return layout->value().single(ItemKind::search).has_value(); };
  inputs.hasProductButtons = [layout] { return layout->value().hasProductButtons(); };
  // A layout with its own pay keys has no Charge on the sale panel.
  inputs.hasTender = [layout] { return layout->value().paysOnScreen(); };
  inputs.chargeStep = [layout] { return buttonHeightStep(layout->value().charge); };
  inputs.styledLook = [layout] { return layout->value().look != LayoutLook::standard; };
  auto clock = container.read(tillClockProvider);
  inputs.tick = [clock] { clock->set(tillNow()); };
  // Staff without the permission are refused here until a manager's
  // approval can be asked for on this screen.
  inputs.allowDepartmentSale = [staff]() -> QCoro::Task<bool> {
    co_return staff->value() && mayDo(*staff->value(), PosAction::departmentSale);
  };
  inputs.log = [log](DeviceLogEntry entry) { log->add(std::move(entry)); };
  inputs.scanStats = container.read(scanStatsProvider);
  auto sounds = container.read(tillSoundProvider);
  inputs.unknownBarcodeSound = [sounds] { return sounds->unknownBarcode(); };
  // A card payment left waiting when the till stopped is resumed here, once
  // the open sale is back.
  inputs.resumeWaitingCard = resumeWaitingCard ? std::move(resumeWaitingCard) : []() -> QCoro::Task<> { co_return; };

  // A product without a price is priced on the keypad before it is added.
  auto shown = std::make_shared<QPointer<SaleScreenController>>();
  if (over) {
    inputs.askPrice = [&container, over, shown](Product product) -> QCoro::Task<std::optional<std::int64_t>> {
      QQuickItem* item = over();
      if (!item) co_return std::nullopt;
      KeyedPriceServices services = keyedPriceServicesOf(container, item, [shown](const QString& message) {
        if (*shown) (*shown)->toast(message, ToastKind::warning);
      });
      auto asking = askNewPrice(std::move(services), std::move(product));
      co_return co_await asking;
    };
    // Who may key a price: anyone signed in, else the approval decides.
    inputs.mayEnterPrice = [&container, over, shown]() -> QCoro::Task<bool> {
      QQuickItem* item = over();
      if (!item) co_return false;
      KeyedPriceServices services = keyedPriceServicesOf(container, item, [shown](const QString& message) {
        if (*shown) (*shown)->toast(message, ToastKind::warning);
      });
      co_return co_await mayEnterPrice(services);
    };
    // A price keyed for the line waiting for one is remembered for the rest
    // of the shop day, so the next scan of that barcode is priced by itself.
    inputs.priceLine = [&container, over, basket, shown](QString lineId, std::int64_t pence) {
      const BasketLinePtr line = basket->basket()->lineById(lineId);
      if (!line || !*shown) return;
      const Product product = line->product;
      const auto warn = [shown](const QString& message) {
        if (*shown) (*shown)->toast(message, ToastKind::warning);
      };
      if (!basket->setLinePrice(lineId, pence)) {
        warn(kSaleTooBig);
        return;
      }
      QCoro::connect(keepPriceForToday(keyedPriceServicesOf(container, over(), warn), product, pence), shown->data(),
                     [] {});
    };
  }

  // A sale left open by someone else or a sale that did not save covers the
  // screen: the arrow keys leave the lines alone under it.
  auto leftOpen = container.read(leftOpenProvider);
  auto payment = container.read(paymentProvider);
  inputs.screenCovered = [leftOpen, payment] {
    const PaymentState& now = payment->state();
    return leftOpen->value().has_value() || (now.saveFailures > 0 && !now.done);
  };
  // The product keys' look is read afresh each time the screen opens.
  inputs.dropButtonLook = [look = container.read(buttonLookProvider)] { look->drop(); };

  auto* controller = new SaleScreenController(std::move(inputs), parent);
  *shown = controller;
  // The scan pipeline's breadcrumbs and reports go to crash reporting.
  QObject::connect(controller, &SaleScreenController::scanStepped, controller,
                   [](const QString& step) { CrashReporting::instance().scanStepBreadcrumb(step); });
  QObject::connect(controller, &SaleScreenController::scanLogged, controller,
                   [](int length, qint64 ms, const QString& problem, const QString& via) {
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
  QObject::connect(layout.get(), &ValueNotifier::changed, controller, &SaleScreenController::layoutChanged);
  // The inputs point into these session values: the controller keeps them.
  auto keep =
      std::make_shared<std::tuple<decltype(basket), decltype(staff), decltype(settings), decltype(log),
                                  decltype(layout), decltype(cashLines), decltype(saleEnded), decltype(endedOnShow)>>(
          basket, staff, settings, log, layout, cashLines, saleEnded, endedOnShow);
  QObject::connect(controller, &QObject::destroyed, [keep] {});
  return controller;
}

#include "app/session/customer_display_providers.h"

#include <QGuiApplication>

#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "core/hardware/hardware_exception.h"
#include "features/customer_display/domain/display_snapshot_of.h"
#include "features/hardware/presentation/screen_monitors.h"

namespace {

// Stands in for the display process until this build can start one: it keeps
// the newest message, as the real display does before it connects, and says
// the display does not answer when asked to open.
class UnstartedCustomerDisplay final : public CustomerDisplay {
 public:
  QCoro::Task<> open(MonitorInfo) override {
    throw deviceProblem(DeviceKind::display, DeviceProblem::notAnswering, QStringLiteral("display-start"));
    co_return;
  }
  void send(const QString& text) override { _last = text; }
  QCoro::Task<> close() override { co_return; }

 private:
  QString _last;
};

std::shared_ptr<CustomerDisplay> makeCustomerDisplay() { return std::make_shared<UnstartedCustomerDisplay>(); }

QCoro::Task<> closeAtEnd(std::shared_ptr<CustomerDisplay> display) { co_await display->close(); }

// The windowing system's screens.
class ScreenMonitorSource final : public MonitorSource {
 public:
  QCoro::Task<QList<MonitorInfo>> list() override { co_return screenMonitors(); }
};

// Nothing is fetched: the slides show what the display can reach itself.
class NoMediaKept final : public DisplayMediaKeeper {
 public:
  void keep(QStringList) override {}
};

}  // namespace

bool canListDisplayMonitors() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::platformName() != QStringLiteral("offscreen");
}

const Provider<CustomerDisplay> customerDisplayDriverProvider{
    "customerDisplayDriverProvider", [](ProviderContainer&) {
      const std::shared_ptr<CustomerDisplay> display = makeCustomerDisplay();
      // The display process goes with the session; the closing holds the
      // display until it is done.
      return std::shared_ptr<CustomerDisplay>(display.get(),
                                              [display](CustomerDisplay*) { auto closing = closeAtEnd(display); });
    }};

const Provider<MonitorSource> monitorSourceProvider{
    "monitorSourceProvider",
    [](ProviderContainer&) -> std::shared_ptr<MonitorSource> { return std::make_shared<ScreenMonitorSource>(); }};

const Provider<ChosenDisplayMonitor> customerDisplayScreenProvider{
    "customerDisplayScreenProvider", [](ProviderContainer& ref) {
      auto config = ref.read(hardwareConfigProvider);
      auto chosen = std::make_shared<ChosenDisplayMonitor>(ref.read(monitorSourceProvider), canListDisplayMonitors(),
                                                           [config] { return config->value().displayScreen; });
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
        const bool paying = state.cardInProgress || state.cardByHandPence.has_value();
        // The receipt link only matters once the sale is saved.
        const std::optional<QString> receipt =
            state.done ? link->urlFor(state.done->record.receiptToken) : std::optional<QString>();
        return displaySnapshotOf(*basket->basket(), state.tenders, paying, receipt, state.done.has_value(),
                                 reasons->voucherTender().name);
      });
      DisplaySnapshotNotifier* holder = snapshot.get();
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
    [](ProviderContainer&) -> std::shared_ptr<DisplayMediaKeeper> { return std::make_shared<NoMediaKept>(); }};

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
      const auto report = [runner = runner.get(), presence = presence.get()] {
        presence->setNotAnswering(runner->notAnswering());
      };
      QObject::connect(runner.get(), &CustomerDisplayRunner::answeringChanged, presence.get(), report);
      report();
      return runner;
    }};

void bindCustomerDisplayData(std::vector<ProviderOverride>& list, std::shared_ptr<DisplayDataSource> source) {
  list.push_back([source](ProviderContainer& container) {
    container.overrideWith(customerDisplayDataProvider, [source](ProviderContainer&) {
      auto data = std::make_shared<ValueNotifierOf<DisplayData>>(DisplayData{});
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

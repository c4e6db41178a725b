// What a training runs on in place of the till's devices and cloud services:
// prints framed by "TRAINING" lines on the real printer, a drawer that stays
// shut, a practice card machine named after the linked machine's maker, card
// refunds approved without a call, cloud look-ups refused, a sync status that
// never waits, and a card payment taken in training that reaches no backend.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "app/session/customer_display_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "app/training/devices/training_device_overrides.h"
#include "app/training/devices/training_devices.h"
#include "app/training/devices/training_services.h"
#include "core/demo/mock_store.h"
#include "features/customers/data/prk_repository.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/domain/card_refunds.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "support/fake_card_service.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/running_screens.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Keeps every job and counts the kicks; fails every print with `failWith`.
class NotingPrinter final : public TillPrinter {
 public:
  // One print as the real printer received it, after the training wrapper has added its marks, so
  // a test can compare title, lines and order exactly.
  struct Job {
    QString title;
    ReceiptLines lines;
  };
  QList<Job> jobs;
  int kicks = 0;
  // Stays set once given, so each later print fails too. The check comes before the job is noted,
  // so a failed print leaves no trace in `jobs`.
  std::optional<HardwareException> failWith;

  QString describe() const override { return QStringLiteral("Counter printer"); }
  bool canKickDrawer() const override { return true; }
  QCoro::Task<DeviceStatus> status() override { co_return DeviceStatus{}; }
  QCoro::Task<> testPage(std::optional<QString>) override { co_return; }
  QCoro::Task<> print(QList<ReceiptLine> lines, QString title) override {
    // Thrown inside a coroutine, so the caller meets it when it awaits the task.
    if (failWith) throw *failWith;
    jobs.append({title, lines});
    co_return;
  }
  QCoro::Task<> kickDrawer() override {
    ++kicks;
    co_return;
  }
};

// The till's drawer: counts every opening and every question.
class CountingDrawer final : public CashDrawer {
 public:
  explicit CountingDrawer(bool connected) : _connected(connected) {}
  int opens = 0;
  int asked = 0;
  QString describe() const override { return QStringLiteral("Till drawer"); }
  bool connected() const override { return _connected; }
  QCoro::Task<> open() override {
    ++opens;
    co_return;
  }
  // Answers `false`, a known "shut", where the training drawer must answer with an empty optional.
  // A question that slipped through would therefore show in the answer as well as in `asked`.
  QCoro::Task<std::optional<bool>> isOpen() override {
    ++asked;
    co_return false;
  }

 private:
  bool _connected;
};

// The till's card machine: linked or not, and counting what it is asked.
class CountingTerminal final : public CardTerminal {
 public:
  explicit CountingTerminal(bool linked) : _linked(linked) {}
  int charges = 0;
  QString describe() const override { return QStringLiteral("Till card machine"); }
  bool linked() const override { return _linked; }
  // Approves without waiting and names no provider, so a charge that wrongly came here would
  // differ from a practice one in its timing, its provider and this count.
  QCoro::Task<CardResult> charge(qint64, QString reference, CardChargeOptions) override {
    ++charges;
    co_return CardResult{.outcome = CardOutcome::approved, .reference = reference};
  }
  QCoro::Task<std::optional<CardResult>> recover(QString, CardRecoverOptions) override { co_return std::nullopt; }
  QCoro::Task<> cancel(QString, bool) override { co_return; }
  QCoro::Task<DeviceStatus> status() override { co_return DeviceStatus{}; }

 private:
  bool _linked;
};

// A till container on devices of the test's choosing, and the training
// container made beside it from the till's.
struct Till {
  // Declared first because members are built in order and destroyed in reverse: the clock is there
  // before either container and outlives both.
  FakeClock clock;
  std::shared_ptr<NotingPrinter> printer = std::make_shared<NotingPrinter>();
  std::shared_ptr<CountingDrawer> drawer;
  std::shared_ptr<CountingTerminal> terminal;
  ProviderContainer till;
  // Declared after `till`, so it is destroyed before the container its overrides were made from.
  ProviderContainer training;

  // The defaults give a connected drawer, an unlinked card machine with no id, and default
  // settings. `linked` and `machineId` are set apart, so a test can have a link without an id or
  // an id without a link.
  explicit Till(bool drawerConnected = true, bool linked = false, std::optional<QString> machineId = std::nullopt,
                HardwareConfig settings = HardwareConfig::defaults())
      : drawer(std::make_shared<CountingDrawer>(drawerConnected)),
        terminal(std::make_shared<CountingTerminal>(linked)) {
    till.overrideWithValue(initialHardwareConfigProvider, std::make_shared<HardwareConfig>(settings));
    // `machineId` is captured by value, since the constructor's parameter is gone once the
    // constructor returns and the callback may run later.
    till.overrideWith(linkedCardMachineProvider, [machineId](ProviderContainer&) {
      return std::make_shared<LinkedCardMachineNotifier>(
          LinkedCardMachine{.loaded = true, .failed = false, .id = machineId});
    });
    // Captures `this` to reach the fake devices, so a Till has to stay where it was built; copying
    // or moving it would leave the callback pointing at the old one.
    till.overrideWith(tillDevicesProvider, [this](ProviderContainer& ref) {
      TillDevices::Services services;
      services.linkedCardMachine = ref.read(linkedCardMachineProvider);
      // The same shared objects the tests hold go in here, so their counters and job list show
      // what really reached the till's devices.
      services.fixedPrinter = printer;
      services.fixedDrawer = drawer;
      services.fixedTerminal = terminal;
      return std::make_shared<TillDevices>(ref.read(hardwareConfigProvider), ref.read(deviceLogProvider),
                                           std::make_shared<PracticeFaults>(), std::move(services));
    });
    // Has to follow the till's own overrides: the training's are made from `till`, and whatever
    // they read from it must come from the fakes above.
    for (const ProviderOverride& apply : trainingDeviceOverrides(till)) apply(training);
  }

  // Reads from the training container, not the till's. What these devices pass on is then checked
  // on `printer`, `drawer` and `terminal`.
  [[nodiscard]] std::shared_ptr<TillDevices> devices() { return training.read(tillDevicesProvider); }
};

// Makes one line of default style per word, in order, and no lines for an empty list. It builds
// both the input and the expected print, so the two differ only by what the wrapper adds.
ReceiptLines texts(const QStringList& words) {
  ReceiptLines lines;
  for (const QString& word : words) lines.append(ReceiptLine(word));
  return lines;
}

// A one-line cash sale whose figures agree with each other: the line, the subtotal, the total and
// the payment are all 300 pence.
SaleRecord sale() {
  SaleRecord made;
  made.id = "sale-1";
  made.shiftId = "shift-1";
  made.staffId = "staff-1";
  made.receiptSeq = 1;
  made.receiptNumber = "T1-00001";
  made.subtotalPence = 300;
  made.totalPence = 300;
  made.vatPence = 50;
  made.soldAt = tillNow();
  SaleLineRecord line;
  line.id = "line-1";
  line.productId = "p1";
  line.name = "Chocolate digestives";
  line.quantity = 1;
  line.unitPricePence = 300;
  line.totalPence = 300;
  // VAT is inside the price: at 20%, 300 × 20 / 120 = 50 pence.
  line.vatPence = 50;
  line.vatRate = 20;
  made.lines = {line};
  PaymentRecord cash;
  cash.id = "pay-1";
  cash.method = PaymentMethod::cash;
  cash.amountPence = 300;
  cash.tenderedPence = 500;
  // 500 tendered less 300 due leaves 200 pence in change.
  cash.changePence = 200;
  made.payments = {cash};
  return made;
}

// Runs `step` and answers the failure it ends with, if any.
template <typename T>
std::optional<ApiException> refusalOf(QCoro::Task<T> step) {
  // Only the failure matters, so a result is dropped. Exceptions other than ApiException are not
  // caught here and go on to the test.
  try {
    awaitTask(std::move(step));
  } catch (const ApiException& refused) {
    return refused;
  }
  return std::nullopt;
}

// Handed to RestCardPaymentsApi as a function to call for its authorization; it completes at once
// with a fixed value.
QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

}  // namespace

class TestTrainingDevices : public QObject {
  Q_OBJECT

 private slots:
  // The empty row shows that both marks are printed even with nothing between them.
  void printsCarryTheTrainingMarksFirstAndLast_data() {
    QTest::addColumn<QStringList>("given");
    QTest::newRow("no lines") << QStringList{};
    QTest::newRow("a receipt") << QStringList{"Corner Shop", "Milk 1.20", "TOTAL 1.20"};
  }
  void printsCarryTheTrainingMarksFirstAndLast() {
    QFETCH(QStringList, given);
    Till till;
    awaitTask(till.devices()->printer()->print(texts(given), QStringLiteral("receipt T1-00001")));

    QCOMPARE(till.printer->jobs.size(), 1);
    QCOMPARE(till.printer->jobs[0].title, QStringLiteral("receipt T1-00001"));
    // Two lines for the empty row and five for the receipt. Since the expected marks come from
    // trainingMarkLine() itself, their wording and style are checked separately below.
    ReceiptLines expected{trainingMarkLine()};
    expected.append(texts(given));
    expected.append(trainingMarkLine());
    QCOMPARE(till.printer->jobs[0].lines, expected);
    const ReceiptLine& mark = till.printer->jobs[0].lines.front();
    QCOMPARE(mark.text(), QStringLiteral("TRAINING"));
    QVERIFY(mark.bold());
    QCOMPARE(mark.align(), ReceiptAlign::center);
    QCOMPARE(mark.size(), ReceiptSize::large);
    // The wrapper shows the real printer's name, not one of its own.
    QCOMPARE(till.devices()->printer()->describe(), QStringLiteral("Counter printer"));
  }

  void aFailingPrinterFailsTheTrainingPrint() {
    Till till;
    // The last argument is what comes back as the failure's code(), which is compared below to
    // show that the same failure came through the wrapper.
    till.printer->failWith = deviceProblem(DeviceKind::printer, DeviceProblem::outOfPaper, QStringLiteral("paper-out"));
    try {
      awaitTask(till.devices()->printer()->print(texts({"Milk"}), QStringLiteral("receipt")));
      // Reached only if the print finished normally, which would mean the wrapper had swallowed
      // the printer's failure.
      QFAIL("the print did not fail");
    } catch (const HardwareException& failure) {
      QCOMPARE(failure.code(), QStringLiteral("paper-out"));
    }
  }

  // The till's own receipt printing, on a network printer, with the sale's
  // receipt built as it is for any sale.
  void aSaleReceiptPrintsBetweenTrainingMarksOnTheRealPrinter() {
    FakeClock clock;
    FakePrinter paper;
    // The fake printer is made first because its port goes into these settings. Till is not used
    // here, since it fixes the printer; this container has to make its own from the settings.
    HardwareConfig settings = HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::escpos,
         .connection = PrinterConnection(NetworkConnection{QStringLiteral("127.0.0.1"), paper.port()})});
    ProviderContainer till;
    till.overrideWithValue(initialHardwareConfigProvider, std::make_shared<HardwareConfig>(settings));
    ProviderContainer training;
    for (const ProviderOverride& apply : trainingDeviceOverrides(till)) apply(training);

    QVERIFY(awaitTask(training.read(receiptPrintingProvider)->printSaleReceipt(nullptr, sale())));
    // The bytes come over a network connection, so the check is repeated while events are handled,
    // not made once.
    QTRY_VERIFY(paper.received().contains("Chocolate digestives"));
    const QByteArray bytes = paper.received();
    QCOMPARE(bytes.count("TRAINING"), 2);
    QVERIFY(bytes.indexOf("TRAINING") < bytes.indexOf("Chocolate digestives"));
    // Last positions are compared because the receipt number may be printed more than once, and
    // the closing mark must follow the final one.
    QVERIFY(bytes.lastIndexOf("TRAINING") > bytes.lastIndexOf("T1-00001"));
    // Nothing of the training's stays on the till's own prints.
    const qsizetype before = bytes.size();
    QVERIFY(awaitTask(till.read(receiptPrintingProvider)->printSaleReceipt(nullptr, sale())));
    // The fake printer keeps the bytes of both prints in one run, so only those past `before`
    // belong to the till's own receipt. The size is tested first so that there is something new to
    // look at.
    QTRY_VERIFY(paper.received().size() > before && paper.received().mid(before).contains("Chocolate digestives"));
    QVERIFY(!paper.received().mid(before).contains("TRAINING"));
  }

  // New settings saved during training rebuild the devices; the training's
  // printer and drawer stay, so no second connection to the printer is made
  // and the drawer still never opens.
  void settingsSavedInTrainingKeepTheTrainingDevices() {
    Till till;
    // Held from before the save, so the checks below are on the very object that has to live
    // through the change of settings.
    const std::shared_ptr<TillDevices> devices = till.devices();
    // Practice drivers are chosen because they differ from the devices in use: had the save
    // replaced the training's printer or drawer, describe() would no longer match.
    awaitTask(till.training.read(hardwareConfigProvider)
                  ->save(HardwareConfig::defaults().copyWith(
                      {.printer = PrinterDriver::practice, .drawer = DrawerDriver::practice})));
    QCOMPARE(devices->printer()->describe(), QStringLiteral("Counter printer"));
    QCOMPARE(devices->drawer()->describe(), TrainingDrawer::kDescribe);
    awaitTask(devices->printer()->print(texts({"Milk"}), QStringLiteral("receipt")));
    // The print after the save still reached the till's own printer, not a practice one.
    QCOMPARE(till.printer->jobs.size(), 1);
  }

  void theDrawerStaysShut_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("a drawer set up") << true;
    QTest::newRow("no drawer") << false;
  }
  void theDrawerStaysShut() {
    QFETCH(bool, connected);
    Till till(connected);
    // `connected` follows the till's drawer in both rows, so a till without a drawer does not
    // appear to gain one in training.
    const std::shared_ptr<CashDrawer> drawer = till.devices()->drawer();
    QCOMPARE(drawer->describe(), QStringLiteral("Training: the drawer stays shut"));
    QCOMPARE(drawer->connected(), connected);
    // A cash sale opens the drawer as it would at the till; nothing moves.
    QCOMPARE(awaitTask(openDrawerForCash(drawer)), connected);
    awaitTask(drawer->open());
    // Empty means "not known": the training drawer gives no answer and does not pass the question
    // on, as `asked` staying at 0 shows below.
    QCOMPARE(awaitTask(drawer->isOpen()), std::optional<bool>());
    // The second way to the drawer is a kick through the printer. It has to be stopped too, even
    // though prints are passed on.
    awaitTask(till.devices()->printer()->kickDrawer());
    QCOMPARE(till.drawer->opens, 0);
    QCOMPARE(till.drawer->asked, 0);
    QCOMPARE(till.printer->kicks, 0);
  }

  // The rows tie the shape of the machine's id to a maker: a "teya:" start gives teya, an
  // "@paymentsave" end gives paymentsave, and "tm_123" gives dojo.
  void cardPaymentsArePractisedUnderTheLinkedMachinesMaker_data() {
    QTest::addColumn<std::optional<QString>>("machineId");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("cashback");
    QTest::newRow("Teya") << std::optional<QString>(QStringLiteral("teya:m1")) << "teya" << false;
    QTest::newRow("Paymentsave") << std::optional<QString>(QStringLiteral("till@paymentsave")) << "paymentsave"
                                 << false;
    QTest::newRow("Dojo") << std::optional<QString>(QStringLiteral("tm_123")) << "dojo" << true;
    // With no id the maker is still given as dojo, but cashback is not allowed, unlike the row
    // with a Dojo id.
    QTest::newRow("linked without an id") << std::optional<QString>() << "dojo" << false;
  }
  void cardPaymentsArePractisedUnderTheLinkedMachinesMaker() {
    QFETCH(std::optional<QString>, machineId);
    QFETCH(QString, provider);
    QFETCH(bool, cashback);
    Till till(true, true, machineId);
    const std::shared_ptr<TillDevices> devices = till.devices();
    const std::shared_ptr<CardTerminal> terminal = devices->terminal();
    QCOMPARE(terminal->describe(), QStringLiteral("Practice card machine"));
    QVERIFY(terminal->linked());
    // Follow-up questions must go to the same object that took the charge, as that is where the
    // kept result is found by recover() below.
    QCOMPARE(devices->followUpTerminal(), terminal);
    QVERIFY(devices->cardActive());
    QVERIFY(!devices->cardByHand());
    QCOMPARE(devices->cashbackAllowed(), cashback);

    auto charging = terminal->charge(300, QStringLiteral("card-1"), {});
    // Tests the edge of the wait: one millisecond short of kStep the charge is still open, and at
    // exactly kStep it is answered.
    till.clock.advance(PracticeTerminal::kStep - 1ms);
    QVERIFY(!charging.isReady());
    till.clock.advance(1ms);
    const CardResult result = awaitTask(std::move(charging));
    QCOMPARE(result.outcome, CardOutcome::approved);
    QCOMPARE(result.reference, QStringLiteral("card-1"));
    QCOMPARE(result.provider, std::optional<QString>(provider));
    QCOMPARE(result.message, std::optional<QString>());

    // Results are kept by reference: "card-1" gives back the charge just made, with its provider,
    // while "card-2" was never charged and gives an empty answer.
    const std::optional<CardResult> kept = awaitTask(terminal->recover(QStringLiteral("card-1"), {}));
    QVERIFY(kept);
    QCOMPARE(kept->provider, std::optional<QString>(provider));
    QCOMPARE(awaitTask(terminal->recover(QStringLiteral("card-2"), {})), std::optional<CardResult>());
    QCOMPARE(till.terminal->charges, 0);
  }

  void aCardPaymentCancelledBeforeItsAnswerIsCancelled() {
    Till till(true, true, QStringLiteral("teya:m1"));
    const std::shared_ptr<CardTerminal> terminal = till.devices()->terminal();
    auto charging = terminal->charge(300, QStringLiteral("card-1"), {});
    // The clock has not moved since the charge began, so the payment is still open when the
    // cancel, under the same reference, arrives.
    awaitTask(terminal->cancel(QStringLiteral("card-1"), false));
    // The charge gives its answer once the step has passed, and by then the answer is "cancelled"
    // and no longer "approved".
    till.clock.advance(PracticeTerminal::kStep);
    const CardResult result = awaitTask(std::move(charging));
    QCOMPARE(result.outcome, CardOutcome::cancelled);
    // A cancelled charge carries a message, where an approved one leaves it empty.
    QVERIFY(result.message);
  }

  // The faults staff set for the till's own practice machine are for the
  // till, not for a trainee.
  void theTillsPracticeFaultsDoNotReachTraining() {
    ProviderContainer till;
    till.overrideWithValue(
        initialHardwareConfigProvider,
        std::make_shared<HardwareConfig>(HardwareConfig::defaults().copyWith({.terminal = TerminalDriver::practice})));
    FakeClock clock;
    // Set before the training's overrides are made, so a fault carried over from the till at that
    // moment would show as a declined charge below.
    till.read(tillDevicesProvider)->practiceFaults()->set(DeviceKind::terminal, PracticeFault::declined);
    ProviderContainer training;
    for (const ProviderOverride& apply : trainingDeviceOverrides(till)) apply(training);
    auto charging = training.read(tillDevicesProvider)->terminal()->charge(300, QStringLiteral("card-1"), {});
    clock.advance(PracticeTerminal::kStep);
    QCOMPARE(awaitTask(std::move(charging)).outcome, CardOutcome::approved);
  }

  void cardRefundsAreApprovedAtOnceWithoutACall() {
    Till till(true, true, QStringLiteral("teya:m1"));
    const std::shared_ptr<CardRefunds> refunds = till.training.read(cardRefundsProvider);
    QVERIFY(refunds);
    // The clock is not advanced anywhere in this test, so a refund that waited for a practice step
    // would not finish here.
    const CardRefundResult result =
        awaitTask(refunds->refund(300, QStringLiteral("Faulty"), QStringLiteral("R1"), QStringLiteral("P1")));
    QCOMPARE(result.outcome, CardRefundOutcome::approved);
    QCOMPARE(result.cardType, std::optional<QString>(QStringLiteral("VISA")));
    QCOMPARE(result.last4, std::optional<QString>(QStringLiteral("0000")));
    // Asks the service underneath directly, to see the raw answer. Its providerRef is built from
    // the refund's own reference: "R1" gives "practice-refund-R1".
    const OrderedJson answer =
        awaitTask(TrainingCardRefunds().refund(CardRefundRequest{.reference = QStringLiteral("R1"),
                                                                 .refundOf = QStringLiteral("P1"),
                                                                 .amountPence = 300,
                                                                 .reason = QStringLiteral("Faulty")}));
    QCOMPARE(QString::fromStdString(answer.at("providerRef").get<std::string>()), QStringLiteral("practice-refund-R1"));
  }

  // Unlinked, the training's card machine is the one the settings name, and
  // there is no card refund service.
  void anUnlinkedTillKeepsTheSettingsCardMachine() {
    // The till has a machine id but its terminal is not linked, which shows that an id alone does
    // not count as a link.
    Till till(true, false, QStringLiteral("teya:m1"),
              HardwareConfig::defaults().copyWith({.terminal = TerminalDriver::standalone}));
    const std::shared_ptr<TillDevices> devices = till.devices();
    QCOMPARE(devices->terminal()->describe(), QStringLiteral("Not linked"));
    QVERIFY(devices->cardByHand());
    // The training does not take over the till's id "teya:m1" while the terminal is unlinked.
    QCOMPARE(till.training.read(linkedCardMachineProvider)->value().id, std::optional<QString>());
    QVERIFY(!till.training.read(cardRefundsProvider));
    QVERIFY(!till.training.read(cardPaymentsApiProvider));
  }

  void cloudStepsAreRefusedInTraining() {
    Till till;
    const std::shared_ptr<PrkRepository> loyalty = till.training.read(prkRepositoryProvider);
    const std::shared_ptr<SharedCatalogueRepository> catalogue = till.training.read(sharedCatalogueRepositoryProvider);
    // These three questions have a plain "no" or "nothing found" to give, so they answer that
    // instead of throwing.
    QVERIFY(!awaitTask(loyalty->connected()));
    QCOMPARE(awaitTask(loyalty->held(QStringLiteral("member-1"))), std::optional<PrkMember>());
    QCOMPARE(awaitTask(catalogue->findShared(QStringLiteral("5000000000001"))), std::optional<SharedItem>());

    // Each step is run while this list is being built, and the loop below only looks at how it
    // ended. The member steps go through `loyalty`, the price, product and category steps through
    // `catalogue`.
    const QList<std::pair<const char*, std::optional<ApiException>>> steps{
        {"member card", refusalOf(loyalty->identify(QStringLiteral("PRK123")))},
        {"member search", refusalOf(loyalty->search(QStringLiteral("Smith")))},
        {"price check", refusalOf(catalogue->lookUpForPriceCheck(QStringLiteral("5000000000001")))},
        {"online price", refusalOf(catalogue->checkPriceOnline(QStringLiteral("5000000000001")))},
        {"community", refusalOf(catalogue->checkCommunity(QStringLiteral("5000000000001")))},
        {"add product", refusalOf(catalogue->addFromPriceCheck(PriceCheckAdd{.code = QStringLiteral("5")}))},
        {"make category", refusalOf(catalogue->makeCategory("5", "ann", "Biscuits", "Grocery"))},
    };
    for (const auto& [step, refusal] : steps) {
      // An empty refusal means the step succeeded. The check comes before the refusal is read, and
      // it names the step that went wrong.
      QVERIFY2(refusal, step);
      QCOMPARE(refusal->code(), QStringLiteral("network"));
      QCOMPARE(refusal->message(), QStringLiteral("Not available in training mode."));
      // There is no HTTP status, because no server gave this answer.
      QCOMPARE(refusal->status(), std::optional<int>());
    }
    QVERIFY(!till.training.read(onlinePriceCheckProvider)->onlinePriceCheck());
  }

  void theSyncStatusNeverWaits() {
    Till till;
    const std::shared_ptr<SyncStatusNotifier> sync = till.training.read(syncStatusProvider);
    // Kept as a copy to compare with after the three calls below; queuing, sending and toggling
    // must all leave the whole status as it was.
    const SyncStatus start = sync->status();
    QVERIFY(start.online);
    QCOMPARE(start.unsent, 0);
    QCOMPARE(start.rejected, 0);
    QCOMPARE(start.problem, std::optional<QString>());
    QCOMPARE(start.lastSync(), std::optional<Instant>(tillNow()));
    sync->queued();
    awaitTask(sync->queuedSendNow());
    sync->toggleOnline();
    QCOMPARE(sync->status(), start);
    // Toggling changes nothing, and the status also says beforehand that it is not on offer.
    QVERIFY(!sync->mayToggleOnline());
  }

  // Remote support and the sounds are the till's own objects: a support
  // request can be answered in training, and no second controller asks the
  // backend. No customer display runs from the training.
  void trainingBorrowsTheTillsRemoteSupportAndSounds() {
    Till till;
    // Compares the pointers, so an equal but separate object in the training would fail.
    QCOMPARE(till.training.read(remoteSupportProvider), till.till.read(remoteSupportProvider));
    QCOMPARE(till.training.read(tillSoundProvider), till.till.read(tillSoundProvider));
    QVERIFY(!till.training.read(customerDisplayRunnerProvider));
  }

  // A till whose machine is linked through the backend's card payments
  // service: a card payment in training is approved by the practice machine
  // and recorded under the linked maker, and the backend hears nothing.
  void aTrainingCardPaymentReachesNoBackend() {
    StartPc pc;
    FakeCardService service{pc.backend};
    // A real client aimed at the fake backend, so a card call that did get out would be recorded
    // there and found at the end.
    ApiClient client{pc.backend.baseUrl()};
    StartBindings live = awaitTask(buildOverrides(pc.options(true)));
    auto api = std::make_shared<RestCardPaymentsApi>(client, tillAuthorization);
    // Added after the overrides from buildOverrides, to put the card service, a quiet sound and a
    // linked machine in their place. `api` is captured by value, so the callback shares ownership
    // of it.
    live.overrides.push_back([api](ProviderContainer& c) {
      c.overrideWithValue<CardPaymentsApi>(cardPaymentsApiProvider, api);
      c.overrideWithValue<TillSound>(tillSoundProvider, std::make_shared<QuietSound>());
      c.overrideWith(linkedCardMachineProvider, [](ProviderContainer&) {
        return std::make_shared<LinkedCardMachineNotifier>(
            LinkedCardMachine{.loaded = true, .failed = false, .id = QStringLiteral("teya:m1")});
      });
    });
    auto till = live.makeContainer();
    // Checks the starting point: if the live till were not linked, a backend that heard nothing
    // would prove little.
    QVERIFY(till->read(tillDevicesProvider)->terminal()->linked());

    // A second set of start bindings, so the training gets a container of its own and shares with
    // the till only what the training overrides bring across.
    StartBindings practice = awaitTask(buildOverrides(pc.options(true)));
    // Added last, on top of the start's own overrides. `till` is declared before `training` and so
    // outlives the container that borrows from it.
    for (ProviderOverride& apply : trainingDeviceOverrides(*till)) practice.overrides.push_back(std::move(apply));
    auto training = practice.makeContainer();
    Shift shift;
    shift.id = QStringLiteral("shift-1");
    // The same id as the staff member set below, so the person selling is the one who opened the
    // shift.
    shift.openedBy = QStringLiteral("ann");
    shift.openedAt = tillNow();
    training->read(currentShiftProvider)->set(shift);
    StaffMember ann;
    ann.id = QStringLiteral("ann");
    ann.name = QStringLiteral("Ann Smith");
    training->read(currentStaffProvider)->set(ann);

    auto basket = training->read(basketProvider);
    const Product* sold = nullptr;
    for (const Product& product : training->read(mockStoreProvider)->products) {
      // Picks a plain item: priced above zero, sold singly, with no age check, kit, department
      // entry or limit per sale. A single add() should then answer `added`. The price is tested
      // for presence before it is read.
      if (product.forSale() && product.pricePence && *product.pricePence > 0 && product.saleUnit == SaleUnit::each &&
          !product.ageRestricted && !product.isKit && !product.departmentItem && !product.maxPerSale) {
        sold = &product;
        break;
      }
    }
    QVERIFY(sold);
    QCOMPARE(basket->add(*sold), AddOutcome::added);
    auto payment = training->read(paymentProvider);
    // Started but not awaited: the payment waits on the fake clock, which moves only when the loop
    // below advances it.
    auto paying = payment->card();
    // Stops after 60 rounds, so a payment that never ends fails the isReady() check below instead
    // of hanging the test.
    for (int i = 0; i < 60 && !paying.isReady(); ++i) {
      QCoreApplication::processEvents();
      const Micros next = pc.clock.nextDueIn();
      // A negative value is skipped as nothing to wait for. Otherwise the clock moves to the next
      // due time, by a second at most: something due in 2500 ms takes steps of 1000, 1000 and 500.
      if (next >= Micros(0)) pc.clock.advance(std::min<Micros>(next, Millis(1000)));
    }
    QVERIFY(paying.isReady());
    QVERIFY(payment->state().done);
    const QList<PaymentRecord> payments = payment->state().done->record.payments;
    QCOMPARE(payments.size(), 1);
    // The card details are optional, so their presence is checked before the provider is read.
    // "teya" comes from the linked id "teya:m1", though the practice machine took the payment.
    QVERIFY(payments[0].card);
    QCOMPARE(payments[0].card->provider, QStringLiteral("teya"));
    QVERIFY(pc.backend.requestsTo(QStringLiteral("/card-payments")).isEmpty());
    // Wider than the check above: other requests to the backend are allowed, but a path with
    // "card" anywhere in it fails the test, and the path is printed.
    for (const FakeRequest& request : pc.backend.requests()) {
      QVERIFY2(!request.path.contains(QStringLiteral("card")), qPrintable(request.path));
    }
  }
};

// The Q_OBJECT class is defined in this .cpp, so its generated meta-object code has to be included
// here, after the class.
QTEST_MAIN(TestTrainingDevices)
#include "tst_training_devices.moc"

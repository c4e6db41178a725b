// The till's printers and cash drawers: the receipt printer on a loopback
// network printer prints, refuses to send while out of paper or offline and
// kicks the drawer; the queue-like cases (a job nobody can confirm, a problem
// the queue prints through) run on a scripted transport; the practice devices
// fail as their faults say on the fake clock; every operation lands in the
// device log once, under the right source, with the failure's own code.
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "core/hardware/cash_drawer.h"
#include "core/hardware/printer/escpos_builder.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/hardware/till_printer.h"
#include "core/hardware/transport/open_transport.h"
#include "keelson/receipt/receipt_renderer.h"
#include "scripted_transport.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Drives the till's printers and drawers through their coroutine interfaces and compares the
// bytes, status, failure and log entry that come out. A test builds its device on a loopback
// socket, a scripted transport or a set of practice faults, and wraps it in a logging class when
// the log matters. Operations return tasks: awaitTask runs one to its end, and failureOf turns one
// that must fail into the exception it raised. The clock, printer, log and fault set are made anew
// before each test, so the order of the tests does not matter. The metatype declarations let these
// types be columns of the data-driven tests.
Q_DECLARE_METATYPE(FakePrinter::Condition)
Q_DECLARE_METATYPE(DeviceState)
Q_DECLARE_METATYPE(DrawerSensor)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(PracticeFault)

namespace {

// The expected sentence comes from deviceMessage, so the tests pin which problem is reported and
// for which kind of device, not its wording.
QString printerSays(DeviceProblem problem) { return deviceMessage(problem, DeviceKind::printer); }
QString drawerSays(DeviceProblem problem) { return deviceMessage(problem, DeviceKind::drawer); }

// Runs a task that must fail and hands back its HardwareException, so code, message, state and
// detail can be checked one by one. An exception of another type passes straight through, and a
// task that succeeds ends in the runtime_error below, so neither is mistaken for the expected
// failure.
template <typename Task>
HardwareException failureOf(Task&& task) {
  try {
    awaitTask(task);
  } catch (const HardwareException& failure) {
    // Returned by value, because the caught exception ends with this handler.
    return failure;
  }
  throw std::runtime_error("the operation did not fail");
}

// The short receipt shared by the print tests. They search the received bytes for its first line,
// so a change to that text has to be made in those checks too.
QList<ReceiptLine> receipt() {
  return {ReceiptLine(QStringLiteral("Corner Shop"), {.bold = true, .center = true}),
          ReceiptLine(QStringLiteral("Milk 1L                   1.20")),
          ReceiptLine(QStringLiteral("TOTAL                    £1.20"), {.bold = true})};
}

// A printer whose status is set by the test, to read the drawer pin through.
class PinPrinter final : public TillPrinter {
 public:
  // The raw pin level put into the status: true is high, false is low, and empty means the level
  // was not read.
  std::optional<bool> pin;
  // Makes status() fail with a plain runtime_error, which is not a HardwareException, so the
  // drawer has to cope with an error type it does not know.
  bool statusFails = false;
  // Counts the calls to status(), failed ones included, since it goes up before the throw. A test
  // can use it to prove that the printer was not asked.
  int statusReads = 0;

  QString describe() const override { return QStringLiteral("pin printer"); }
  bool canKickDrawer() const override { return true; }
  QCoro::Task<DeviceStatus> status() override {
    ++statusReads;
    // This is a coroutine, so the exception is kept in the task and comes out where the caller
    // awaits it, not at the call.
    if (statusFails) throw std::runtime_error("port gone");
    DeviceStatus status = statusOf(DeviceState::ready, QStringLiteral("Ready"));
    // The drawer's level travels inside the printer's status, which is where PrinterKickDrawer
    // looks for it.
    status.drawerPin = pin;
    co_return status;
  }
  QCoro::Task<> testPage(std::optional<QString>) override { co_return; }
  QCoro::Task<> print(QList<ReceiptLine>, QString) override { co_return; }
  QCoro::Task<> kickDrawer() override { co_return; }
};

}  // namespace

// Data-driven tests come in pairs: the function ending in _data fills a table and its partner
// fetches each column by name and type. A renamed column still compiles and fails only when the
// test runs.
class TestTillPrinter : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before and cleanup after each test function, and again for each row of a
  // data-driven one. The clock is made first and dropped after the log and printer, so it is in
  // place for as long as they are. A new fault set replaces the last one, so no fault leaks into
  // the next test.
  void init() {
    _clock = std::make_unique<FakeClock>();
    _printer = std::make_unique<FakePrinter>();
    _log = std::make_shared<DeviceLog>();
    _faults = std::make_shared<PracticeFaults>();
  }
  void cleanup() {
    _log.reset();
    _printer.reset();
    _clock.reset();
  }

  // --- the ESC/POS printer over the network ---

  void describesItsModelAndConnection() {
    // The description joins the model's name, the kind of connection and the address; the port,
    // 9100, is left out of it.
    const NetworkConnection connection{QStringLiteral("10.0.0.9"), 9100};
    EscPosPrinter printer(connection, PrinterProfile::byId(QStringLiteral("epson-tm-t20")), openTransport(connection));
    QCOMPARE(printer.describe(), QStringLiteral("Epson TM-T20 · Network: 10.0.0.9"));
  }

  void printsAReceiptOnTheNetworkPrinter() {
    auto printer = loopbackPrinter();
    awaitTask(printer->print(receipt(), QStringLiteral("receipt 0001-0042")));
    // The bytes cross a socket, so the receiving end may still be reading when print() returns.
    // QTRY_VERIFY keeps the event loop running and checks again until the text is there or its
    // time is up.
    QTRY_VERIFY(_printer->received().contains("Corner Shop"));
    QVERIFY(_printer->received().contains("Milk 1L"));
  }

  // A printer that is out of paper, open or not answering gets nothing: the
  // staff read the printer's own sentence and the receipt is not half printed.
  void aPrinterInTroubleGetsNoBytes_data() {
    QTest::addColumn<FakePrinter::Condition>("condition");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("paper out") << FakePrinter::Condition::paperOut << "paperOut"
                               << printerSays(DeviceProblem::outOfPaper);
    QTest::newRow("lid open") << FakePrinter::Condition::coverOpen << "coverOpen"
                              << printerSays(DeviceProblem::lidOpen);
    // The code and the sentence differ here: the code says offline, while the staff read that the
    // printer is not answering.
    QTest::newRow("offline") << FakePrinter::Condition::offline << "offline"
                             << printerSays(DeviceProblem::notAnswering);
  }
  void aPrinterInTroubleGetsNoBytes() {
    QFETCH(FakePrinter::Condition, condition);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // Set before print() is called, because the printer's condition is what decides whether the
    // receipt is sent.
    _printer->setCondition(condition);
    LoggedPrinter printer(loopbackPrinter(), _log);

    const HardwareException failure = failureOf(printer.print(receipt(), QStringLiteral("receipt 7")));

    QCOMPARE(failure.code(), code);
    QCOMPARE(failure.message(), message);
    QVERIFY(!_printer->received().contains("Corner Shop"));
    const DeviceLogEntry& entry = _log->entries().back();
    // The logged operation carries the job name after "print: ", so a failed receipt can be found
    // in the log by its number.
    QCOMPARE(entry.op, QStringLiteral("print: receipt 7"));
    QVERIFY(entry.source == LogSource::printer);
    QVERIFY(!entry.ok);
    // The log keeps the failure's own code, not "unexpected".
    QCOMPARE(entry.code, code);
    QCOMPARE(entry.message, message);
  }

  void aPrinterThatIsNotThereFailsAsNotAnswering() {
    // The port is not the one _printer uses, so the connection itself has to fail and there is no
    // status to go by.
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), FakePrinter::unusedPort()};
    EscPosPrinter printer(connection, PrinterProfile{}, openTransport(connection));
    const HardwareException failure = failureOf(printer.print(receipt(), QStringLiteral("receipt")));
    QCOMPARE(failure.message(), printerSays(DeviceProblem::notAnswering));
    // The failure carries a device state as well as a sentence, and a printer that cannot be
    // reached counts as offline, not unknown.
    QCOMPARE(failure.state(), DeviceState::offline);
  }

  void kicksTheDrawerThroughTheNetworkPrinter() {
    auto printer = std::make_shared<LoggedPrinter>(loopbackPrinter(), _log);
    // The drawer shares ownership of the printer and kicks through it. DrawerSensor::none is
    // enough, as this test does not ask whether the drawer is open.
    PrinterKickDrawer drawer(printer, DrawerSensor::none);

    awaitTask(drawer.open());

    // Compared whole, not searched: a kick sends the drawer command and nothing else. The profile
    // has to match the one in loopbackPrinter(), since the kick bytes are built from it.
    QTRY_COMPARE(_printer->received(), drawerKickBytes(PrinterProfile{}));
    // One entry, although a drawer and a printer both took part. The LoggedPrinter writes it when
    // the kick passes through, and files it under the drawer, not the printer.
    QCOMPARE(_log->entries().size(), std::size_t(1));
    QVERIFY(_log->entries().back().source == LogSource::drawer);
    QCOMPARE(_log->entries().back().op, QStringLiteral("open drawer"));
    QVERIFY(_log->entries().back().ok);
  }

  void aDrawerOnAPrinterThatIsNotThereFailsToOpen() {
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), FakePrinter::unusedPort()};
    auto printer = std::make_shared<LoggedPrinter>(
        std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection)), _log);
    // The drawer has a sensor so that isOpen() below really has to ask the printer. With
    // DrawerSensor::none the answer would be empty without asking, and the last check would prove
    // nothing.
    PrinterKickDrawer drawer(printer, DrawerSensor::openLow);

    const HardwareException failure = failureOf(drawer.open());

    // The sentence is the printer's, not the drawer's, because it was the printer that could not
    // be reached.
    QCOMPARE(failure.message(), printerSays(DeviceProblem::notAnswering));
    QCOMPARE(_log->entries().back().op, QStringLiteral("open drawer"));
    QVERIFY(!_log->entries().back().ok);
    // The sensor cannot be read either: no answer, not an error.
    QCOMPARE(awaitTask(drawer.isOpen()), std::nullopt);
  }

  // --- the ESC/POS printer on a queue-like transport ---

  void aProblemTheQueuePrintsThroughSendsThenFailsAsPartPrinted() {
    auto transport = std::make_shared<ScriptedTransport>();
    // The final false marks the status as not blocking: the lid reads open, but the queue still
    // takes the job. Left blocking, the status would stop the receipt before it was sent.
    transport->statuses = {statusOf(DeviceState::coverOpen, printerSays(DeviceProblem::lidOpen), false)};
    EscPosPrinter printer(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile{}, transport);

    const HardwareException failure = failureOf(printer.print(receipt(), QStringLiteral("receipt")));

    QCOMPARE(transport->sent.size(), 1);
    // Sentence and code say different things on purpose: the staff learn that the receipt is
    // partly printed, while code and state still name the open lid as the cause.
    QCOMPARE(failure.message(), printerSays(DeviceProblem::partPrinted));
    QCOMPARE(failure.code(), QStringLiteral("coverOpen"));
    QCOMPARE(failure.state(), DeviceState::coverOpen);
  }

  // A design from the cloud with 20,000 text parts makes over a megabyte of receipt.
  void aReceiptFromAnOversizedDesignPrintsAsFarAsOneReceiptMayAndSaysSo() {
    Json layout = Json::array();
    // Each text is 36 characters plus a line feed, so 20,000 of them make 740,000 bytes before any
    // formatting is added.
    for (int i = 0; i < 20000; ++i) {
      layout.push_back({{"part", "bottom_text"}, {"show", true}, {"text", "Thank you for shopping with us today"}});
    }
    // The layout goes into the row as JSON text, not as a nested array, hence the dump() inside
    // the outer object.
    const ReceiptDesign design = ReceiptDesign::fromRow(Json{{"layout", layout.dump()}});
    // A small sale whose sums agree, one item at 120 pence paid with 120 in cash, so the length
    // comes from the design alone.
    const ReceiptDoc sale{.number = "3-00042",
                          .items = {ReceiptItem{.name = "Milk 1L", .amountPence = 120, .quantity = 1}},
                          .subtotalPence = 120,
                          .totalPence = 120,
                          .payments = {ReceiptPayment{.label = "Cash", .amountPence = 120}}};
    const ReceiptLines lines = renderReceipt(sale, false, design, ReceiptShop{.name = "Corner Shop"});
    // Guards the set-up: if rendering had already shortened the receipt, the printer's limit would
    // not be reached and the checks below would mean little.
    QVERIFY(lines.size() > 20000);
    auto transport = std::make_shared<ScriptedTransport>();
    LoggedPrinter printer(
        std::make_shared<EscPosPrinter>(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile{}, transport), _log);

    const HardwareException failure = failureOf(printer.print(lines, QStringLiteral("receipt 3-00042")));

    // What does not fit is dropped, not sent as a second job. The one job stays within
    // kMaxReceiptBytes and that includes the notice about the missing rest.
    QCOMPARE(transport->sent.size(), 1);
    QVERIFY(transport->sent.at(0).size() <= kMaxReceiptBytes);
    QVERIFY(transport->sent.at(0).contains("Thank you for shopping with us today\n"));
    QVERIFY(transport->sent.at(0).contains("The rest was too long to print\n"));
    // Only the receipt's lines are cut short, not the end of the job: these printer bytes still
    // have to come last, after the notice.
    QVERIFY(transport->sent.at(0).endsWith(QByteArray::fromHex("1D564200")));
    QCOMPARE(failure.message(), QString::fromUtf8("The receipt printer only printed part of it: the receipt is too "
                                                  "long. Ask a manager to check the shop\u2019s receipt design."));
    const DeviceLogEntry& entry = _log->entries().back();
    QVERIFY(!entry.ok);
    QCOMPARE(entry.code, QStringLiteral("too-long"));
    // The total is the number of lines passed to print(). How many were left out is not pinned,
    // because that moves with the byte limit and the formatting.
    QVERIFY2(entry.detail->endsWith(QStringLiteral(" of %1 lines left out").arg(lines.size())),
             qPrintable(*entry.detail));
  }

  void anUnconfirmedReceiptCountsAsPrintedWithoutALookAfter() {
    auto transport = std::make_shared<ScriptedTransport>();
    // The transport reports a job it could not confirm, which is not the same as a job that
    // failed. Calling it a failure would lead staff to print a receipt that may already be on
    // paper.
    transport->sendFailure = deviceProblem(DeviceKind::printer, DeviceProblem::notConfirmed, "not-confirmed");
    // The second status is there to catch a mistake: if print() looked at the printer again after
    // sending, it would meet paper out and fail.
    transport->statuses = {statusOf(DeviceState::ready, QStringLiteral("Ready")),
                           statusOf(DeviceState::paperOut, printerSays(DeviceProblem::outOfPaper))};
    EscPosPrinter printer(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile{}, transport);

    awaitTask(printer.print(receipt(), QStringLiteral("receipt")));
    // The single read is the one made before sending.
    QCOMPARE(transport->statusReads, 1);
    // A drawer kick the queue could not confirm went out too.
    awaitTask(printer.kickDrawer());
    QCOMPARE(transport->jobNames.last(), QStringLiteral("Open drawer"));
  }

  void aTestPageIsGoodOnlyWhenThePrinterReadsReadyAfterwards_data() {
    QTest::addColumn<DeviceState>("after");
    QTest::addColumn<bool>("sendUnconfirmed");
    QTest::addColumn<QString>("code");
    // An empty code stands for a test page that has to succeed.
    QTest::newRow("ready") << DeviceState::ready << false << "";
    QTest::newRow("unknown") << DeviceState::unknown << false << "not-confirmed";
    QTest::newRow("paper out, not blocking") << DeviceState::paperOut << false << "paperOut";
    // The printer reads ready afterwards, yet the missing confirmation is enough to fail the page.
    // print() lets the same transport failure pass, so the two must not share that rule.
    QTest::newRow("queue cannot confirm") << DeviceState::ready << true << "not-confirmed";
  }
  void aTestPageIsGoodOnlyWhenThePrinterReadsReadyAfterwards() {
    QFETCH(DeviceState, after);
    QFETCH(bool, sendUnconfirmed);
    QFETCH(QString, code);
    auto transport = std::make_shared<ScriptedTransport>();
    // Listed in the order they are read: the first status lets the page go out, the second is what
    // the printer says afterwards. It is marked as not blocking, so only its state can decide the
    // result.
    transport->statuses = {statusOf(DeviceState::ready, QStringLiteral("Ready")),
                           statusOf(after, QStringLiteral("Said so"), false)};
    if (sendUnconfirmed) {
      transport->sendFailure = deviceProblem(DeviceKind::printer, DeviceProblem::notConfirmed, "not-confirmed");
    }
    EscPosPrinter printer(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile{}, transport);

    auto page = printer.testPage(QStringLiteral("Till 2"));
    if (code.isEmpty()) {
      awaitTask(page);
      QCOMPARE(transport->jobNames, QStringList{QStringLiteral("Test page")});
      return;
    }
    const HardwareException failure = failureOf(page);
    QCOMPARE(failure.code(), code);
    // Two rows end in the code not-confirmed. State and detail tell them apart: here the printer
    // was asked and gave no clear answer, and the detail keeps its words and the state's name.
    if (after == DeviceState::unknown) {
      QCOMPARE(failure.state(), DeviceState::unknown);
      QCOMPARE(failure.detail(), QStringLiteral("After the test page the printer said \"Said so\" (unknown)"));
    }
  }

  // The logo is drawn for the paper: 384 dots across on 58 mm paper, else 576.
  void printsTheLogoAtThePapersWidth_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("dots");
    QTest::newRow("80 mm") << "generic-80" << 576;
    QTest::newRow("58 mm") << "generic-58" << 384;
  }
  void printsTheLogoAtThePapersWidth() {
    QFETCH(QString, profile);
    QFETCH(int, dots);
    QTemporaryDir dir;
    // The printer gets a pointer to rasters, which is built on cache, which is built on dir.
    // Declared in this order, they are destroyed after the printer that uses them.
    LogoCache cache{DiskLogos(dir.path())};
    LogoRaster rasters(cache);
    const QString address = QStringLiteral("https://cdn.example.com/logo.png");
    // At 600 dots the picture is wider than either paper, so both rows have to scale it down, to
    // 576 or to 384.
    QImage black(600, 2, QImage::Format_Grayscale8);
    black.fill(0);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    black.save(&buffer, "PNG");
    QVERIFY(cache.store(address, picture));
    auto transport = std::make_shared<ScriptedTransport>();
    EscPosPrinter printer(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile::byId(profile), transport,
                          &rasters);
    // The logo stands above and below the shop name, while the map of rasters holds it once, under
    // its address. Both lines have to find it there.
    const QList<ReceiptLine> lines{ReceiptLine::logo(address), ReceiptLine(QStringLiteral("Corner Shop")),
                                   ReceiptLine::logo(address)};

    awaitTask(printer.print(lines, QStringLiteral("receipt")));

    // The expected bytes come from the same toRaster and receiptBytes functions, so this pins the
    // width taken from the profile, not the raster format. A picture made 576 dots wide for
    // generic-58 would not match the expected 384.
    const QHash<QString, Raster> logos{{address, *toRaster(picture, dots)}};
    QCOMPARE(transport->sent, QList<QByteArray>{receiptBytes(lines, PrinterProfile::byId(profile), logos)});
  }

  // --- the other printers ---

  void practicePrinterPlaysItsFault_data() {
    QTest::addColumn<PracticeFault>("fault");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("works") << PracticeFault::none << DeviceState::ready << ""
                           << "Ready";
    QTest::newRow("paper out") << PracticeFault::paperOut << DeviceState::paperOut << "paperOut"
                               << printerSays(DeviceProblem::outOfPaper);
    QTest::newRow("lid open") << PracticeFault::coverOpen << DeviceState::coverOpen << "coverOpen"
                              << printerSays(DeviceProblem::lidOpen);
    // The status shows a slow printer as offline, but the failure keeps its own code and sentence,
    // so a timeout can still be told from a printer that is off.
    QTest::newRow("too slow") << PracticeFault::timeout << DeviceState::offline << "timeout"
                              << printerSays(DeviceProblem::tookTooLong);
    QTest::newRow("card faults leave it working") << PracticeFault::declined << DeviceState::ready << ""
                                                  << "Ready";
  }
  void practicePrinterPlaysItsFault() {
    QFETCH(PracticeFault, fault);
    QFETCH(DeviceState, state);
    QFETCH(QString, code);
    QFETCH(QString, message);
    _faults->set(DeviceKind::printer, fault);
    PracticePrinter printer(_faults);

    // The status comes back without the clock being moved; only the print below has to wait.
    const DeviceStatus status = awaitTask(printer.status());
    QCOMPARE(status.state, state);
    QCOMPARE(status.message, message);

    auto print = printer.print(receipt(), QStringLiteral("receipt"));
    // A practice print takes 250 ms of fake time: still running at 249, finished at 250. The task
    // starts when print() is called, so the time counts before it is awaited, and the failing rows
    // wait as long as the working ones.
    _clock->advance(249ms);
    QVERIFY(!print.isReady());
    _clock->advance(1ms);
    if (code.isEmpty()) {
      awaitTask(print);
      return;
    }
    const HardwareException failure = failureOf(print);
    QCOMPARE(failure.code(), code);
    QCOMPARE(failure.message(), message);
    QCOMPARE(failure.detail(), QStringLiteral("practice fault"));
  }

  void practiceKickObeysTheDrawersFault() {
    // Both devices get a fault, and different ones, so the result shows whose was used. The
    // printer carries out the kick, but the drawer's fault decides: offline, not paper out.
    _faults->set(DeviceKind::printer, PracticeFault::paperOut);
    _faults->set(DeviceKind::drawer, PracticeFault::offline);
    PracticePrinter printer(_faults);

    auto kick = printer.kickDrawer();
    _clock->advance(100ms);
    const HardwareException failure = failureOf(kick);
    QCOMPARE(failure.message(), drawerSays(DeviceProblem::notAnswering));
    QCOMPARE(failure.code(), QStringLiteral("offline"));
  }

  void unavailablePrinterFailsWithItsReasonAndReadsOffline() {
    UnavailablePrinter printer(QStringLiteral("Not set up"),
                               deviceProblem(DeviceKind::printer, DeviceProblem::notSetUp, "no-connection"));
    // Print and kick both raise the failure handed to the constructor, with its code unchanged.
    QCOMPARE(failureOf(printer.print(receipt(), QStringLiteral("receipt"))).code(), QStringLiteral("no-connection"));
    QCOMPARE(failureOf(printer.kickDrawer()).code(), QStringLiteral("no-connection"));
    // Unlike print and kick, status() does not throw. It turns the failure into an offline status
    // that blocks sending, and its message is the failure's sentence, not the short "Not set up"
    // text.
    const DeviceStatus status = awaitTask(printer.status());
    QCOMPARE(status.state, DeviceState::offline);
    QCOMPARE(status.message, printerSays(DeviceProblem::notSetUp));
    QVERIFY(status.blocksSend);
  }

  void printWindowPrintsUnderTheJobNameAndCannotKick() {
    QStringList titles;
    // A lambda's captures live in the lambda object, not in the coroutine's frame. This one ends
    // without suspending, so it is done with titles before the call returns; a version that waited
    // would need the lambda kept alive until it finished.
    SystemDialogPrinter printer([&titles](QList<ReceiptLine>, QString title) -> QCoro::Task<> {
      titles.append(title);
      co_return;
    });
    awaitTask(printer.print(receipt(), QStringLiteral("receipt 9")));
    awaitTask(printer.testPage(std::nullopt));
    QCOMPARE(titles, (QStringList{QStringLiteral("receipt 9"), QStringLiteral("Test page")}));
    const HardwareException failure = failureOf(printer.kickDrawer());
    QCOMPARE(failure.message(), drawerSays(DeviceProblem::noPrinterForDrawer));
    QCOMPARE(failure.code(), QStringLiteral("no-drawer-port"));
  }

  void aRepeatedProblemStatusIsLoggedOnceUntilThePrinterRecovers() {
    auto transport = std::make_shared<ScriptedTransport>();
    const DeviceStatus paperOut = statusOf(DeviceState::paperOut, printerSays(DeviceProblem::outOfPaper));
    transport->statuses = {paperOut};
    LoggedPrinter printer(
        std::make_shared<EscPosPrinter>(QueueConnection{QStringLiteral("Receipt")}, PrinterProfile{}, transport), _log);

    awaitTask(printer.status());
    // Ten minutes pass between the two reads, so the second goes unlogged because the problem is
    // the same, not because it came soon after the first.
    _clock->advance(10min);
    awaitTask(printer.status());
    QCOMPARE(_log->entries().size(), std::size_t(1));
    QCOMPARE(_log->entries().back().op, QStringLiteral("status"));
    QCOMPARE(_log->entries().back().code, QStringLiteral("paperOut"));

    transport->statuses = {statusOf(DeviceState::ready, QStringLiteral("Ready")), paperOut};
    // Set back together with the new list, so that the reads start again at its first status:
    // ready, then paper out.
    transport->statusReads = 0;
    awaitTask(printer.status());
    awaitTask(printer.status());
    // Two entries in all, one for each time the paper ran out. The ready reading in between adds
    // none, but it makes the next paper out count as new.
    QCOMPARE(_log->entries().size(), std::size_t(2));
  }

  // --- the drawers ---

  void drawerSensorReadsThePinBySense_data() {
    // The sensor value names the level at which the drawer is open. With openLow, a low pin
    // (false) gives open (true) and a high pin gives shut; openHigh is the other way round. An
    // unread pin stays unread, as guessing either way could mislead.
    QTest::addColumn<DrawerSensor>("sensor");
    QTest::addColumn<std::optional<bool>>("pin");
    QTest::addColumn<std::optional<bool>>("open");
    QTest::newRow("open low, pin low") << DrawerSensor::openLow << std::optional<bool>(false)
                                       << std::optional<bool>(true);
    QTest::newRow("open low, pin high") << DrawerSensor::openLow << std::optional<bool>(true)
                                        << std::optional<bool>(false);
    QTest::newRow("open high, pin high") << DrawerSensor::openHigh << std::optional<bool>(true)
                                         << std::optional<bool>(true);
    QTest::newRow("open high, pin low") << DrawerSensor::openHigh << std::optional<bool>(false)
                                        << std::optional<bool>(false);
    QTest::newRow("pin not read") << DrawerSensor::openHigh << std::optional<bool>() << std::optional<bool>();
  }
  void drawerSensorReadsThePinBySense() {
    QFETCH(DrawerSensor, sensor);
    QFETCH(std::optional<bool>, pin);
    QFETCH(std::optional<bool>, open);
    auto printer = std::make_shared<PinPrinter>();
    printer->pin = pin;
    PrinterKickDrawer drawer(printer, sensor);
    QCOMPARE(awaitTask(drawer.isOpen()), open);
  }

  void withoutASensorThePrinterIsNotAsked() {
    auto printer = std::make_shared<PinPrinter>();
    printer->pin = true;
    PrinterKickDrawer drawer(printer, DrawerSensor::openHigh);
    // This drawer has a sensor and does ask, but the read throws. isOpen() turns that into no
    // answer instead of passing the error on.
    printer->statusFails = true;
    QCOMPARE(awaitTask(drawer.isOpen()), std::nullopt);

    PrinterKickDrawer blind(printer, DrawerSensor::none);
    // The answer is empty whether or not the printer is asked, so only the unchanged count shows
    // that the drawer without a sensor left it alone.
    const int reads = printer->statusReads;
    QCOMPARE(awaitTask(blind.isOpen()), std::nullopt);
    QCOMPARE(printer->statusReads, reads);
  }

  void aDrawerNotConnectedOpensQuietly() {
    LoggedDrawer drawer(std::make_shared<UnlinkedDrawer>(), _log);
    QVERIFY(!drawer.connected());
    awaitTask(drawer.open());
    // No drawer is linked, so open() succeeds without doing anything and the logging class writes
    // no entry.
    QVERIFY(_log->entries().empty());
    QCOMPARE(awaitTask(drawer.isOpen()), std::nullopt);
  }

  void practiceDrawerReadsOpenForThreeSeconds() {
    LoggedDrawer drawer(std::make_shared<PracticeDrawer>(_faults), _log);
    QCOMPARE(awaitTask(drawer.isOpen()), false);
    auto open = drawer.open();
    _clock->advance(100ms);
    awaitTask(open);
    QCOMPARE(awaitTask(drawer.isOpen()), true);
    // The three seconds run from the end of the opening, 100 ms in: still open 2,999 ms later and
    // shut at 3,000.
    _clock->advance(2999ms);
    QCOMPARE(awaitTask(drawer.isOpen()), true);
    _clock->advance(1ms);
    QCOMPARE(awaitTask(drawer.isOpen()), false);
    // isOpen() was called four times and left no trace; only the opening is logged. LoggedDrawer
    // names it "open", while a kick through LoggedPrinter is named "open drawer".
    QCOMPARE(_log->entries().size(), std::size_t(1));
    QVERIFY(_log->entries().back().source == LogSource::drawer);
    QCOMPARE(_log->entries().back().op, QStringLiteral("open"));
  }

  void practiceDrawerThatIsNotAnsweringStaysShut() {
    _faults->set(DeviceKind::drawer, PracticeFault::offline);
    LoggedDrawer drawer(std::make_shared<PracticeDrawer>(_faults), _log);
    auto open = drawer.open();
    _clock->advance(100ms);
    const HardwareException failure = failureOf(open);
    QCOMPARE(failure.message(), drawerSays(DeviceProblem::notAnswering));
    QCOMPARE(failure.detail(), QStringLiteral("practice fault"));
    // Read at the moment of the failure, with the clock not moved on: had the failed opening
    // started the three seconds, the drawer would still read open here.
    QCOMPARE(awaitTask(drawer.isOpen()), false);
    QCOMPARE(_log->entries().back().code, QStringLiteral("offline"));
  }

 private:
  // Builds a printer with the default profile on the port of this test's _printer, so conditions
  // set on _printer apply to it. It needs init to have run.
  std::shared_ptr<TillPrinter> loopbackPrinter() {
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), _printer->port()};
    return std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
  }

  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<FakePrinter> _printer;
  // Shared with the logging classes, which write to it while the test reads its entries.
  std::shared_ptr<DeviceLog> _log;
  std::shared_ptr<PracticeFaults> _faults;
};

QTEST_GUILESS_MAIN(TestTillPrinter)
#include "tst_till_printer.moc"

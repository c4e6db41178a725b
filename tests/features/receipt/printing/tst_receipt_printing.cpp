// Printing receipts and slips: reprinting the last receipt (an original with
// no approval, a copy after it), the printer switch around each print, a
// failed or cancelled print that counts as nothing, slips printed at once
// under "always", and the copy mark on kept X and Z reports.
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "core/data/mock_shop_repository.h"
#include "core/demo/mock_store.h"
#include "core/hardware/device_log.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/hardware/transport/open_transport.h"
#include "fake_receipt_session.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/receipt/data/printing/receipt_print_exception.h"
#include "features/receipt/data/printing/system_receipt_printer.h"
#include "features/receipt/presentation/printing/receipt_print_action.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "features/receipt/presentation/printing/slip_dialog.h"
#include "features/sale/data/mock_sale_repository.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/cash_slip.h"
#include "keelson/shift_report/shift_read.h"
#include "keelson/widgets/toasts.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// Keeps every job it is given; fails with the given error, and notes whether
// the printer switch was on while it printed.
class NotingPrinter final : public TillPrinter {
 public:
  // One finished print, as it was handed to print().
  struct Job {
    QString title;
    ReceiptLines lines;
  };
  QList<Job> jobs;
  // Null lets prints succeed. Otherwise it is thrown before the job is kept, so jobs holds
  // successful prints only.
  std::exception_ptr failWith;
  // When null, the switch is not looked at.
  std::shared_ptr<PrinterSwitch> watched;
  // Empty until print() is reached, which tells a print that was skipped from one made with the
  // switch off.
  std::optional<bool> switchWhilePrinting;

  QString describe() const override { return QStringLiteral("noting printer"); }
  bool canKickDrawer() const override { return false; }
  // Answers ready even when failWith is set, so a failure comes from the print itself.
  QCoro::Task<DeviceStatus> status() override {
    DeviceStatus ready;
    ready.state = DeviceState::ready;
    co_return ready;
  }
  QCoro::Task<> testPage(std::optional<QString>) override { co_return; }
  QCoro::Task<> kickDrawer() override { co_return; }
  QCoro::Task<> print(QList<ReceiptLine> lines, QString title) override {
    // Read before the throw, so a failing print leaves its note too.
    if (watched) switchWhilePrinting = watched->on();
    if (failWith) std::rethrow_exception(failWith);
    jobs.append({title, lines});
    co_return;
  }
};

// Compares the whole text, so the mark has to be a line of its own without padding; its centring
// is kept in the line's alignment.
bool hasCopyMark(const ReceiptLines& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const ReceiptLine& line) { return line.text() == QLatin1String("*** COPY ***"); });
}

// The sums agree: 2 at 120 make 240, the 20% VAT inside 240 is 240 / 6 = 40, and 500 tendered less
// 260 change is 240. Each call gives the same ids, so two calls stand for the same sale when
// prints are counted.
SaleRecord sale() {
  SaleRecord made;
  made.id = "sale-1";
  made.shiftId = "shift-1";
  made.staffId = "staff-1";
  made.receiptSeq = 1;
  made.receiptNumber = "1-00001";
  made.subtotalPence = 240;
  made.totalPence = 240;
  made.vatPence = 40;
  made.soldAt = tillNow();
  SaleLineRecord line;
  line.id = "line-1";
  line.productId = "p1";
  line.name = "Chocolate digestives";
  line.quantity = 2;
  line.unitPricePence = 120;
  line.totalPence = 240;
  line.vatPence = 40;
  line.vatRate = 20;
  made.lines = {line};
  PaymentRecord cash;
  cash.id = "pay-1";
  cash.method = PaymentMethod::cash;
  cash.amountPence = 240;
  cash.tenderedPence = 500;
  cash.changePence = 260;
  made.payments = {cash};
  return made;
}

// A till with one screen, the demo's sale store and a printer of the test's choosing.
struct Till {
  // Declared first, so it exists before the other members are built and goes after them.
  FakeClock clock;
  // Shared with the sale repository: tests put sales and slips straight into it and read the
  // journal back from it.
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(store);
  std::shared_ptr<MockShopRepository> shops = std::make_shared<MockShopRepository>();
  std::shared_ptr<NotingPrinter> noting = std::make_shared<NotingPrinter>();
  std::shared_ptr<FakeReceiptSession> session = std::make_shared<FakeReceiptSession>();
  // The references here reach into the session, so setting till.printer or till.approve changes
  // what the session answers next. The session must stay declared above them, as members are built
  // in that order.
  std::shared_ptr<TillPrinter>& printer = session->printerNow;
  // Starts off, which the tests that show the key without setting the switch count on.
  std::shared_ptr<PrinterSwitch> printerSwitch = std::make_shared<PrinterSwitch>(std::nullopt, std::nullopt);
  bool& switchShown = session->switchShown;
  bool& approve = session->approve;
  int& approvalsAsked = session->approvalsAsked;
  int& listsShown = session->listsShown;
  std::optional<TillIdentity>& identity = session->identityNow;
  QmlHarness harness;
  std::shared_ptr<ReceiptPrinting> printing;

  Till() {
    // The setting is shared by the whole process, so it is cleared here for toasts to appear.
    setSilencedToastKinds({});
    printer = noting;
    // Lets the noting printer see how the switch stands in the middle of a print.
    noting->watched = printerSwitch;
    // Toasts need a window to appear over, so without this screen no test could go on and the run
    // is aborted.
    if (!harness.load("import QtQuick\nItem { objectName: \"screen\"; width: 1440; height: 900 }")) {
      qFatal("%s", qPrintable(harness.errors()));
    }
    // Made last, from the stores and session prepared above. It keeps asking the session, so a
    // printer or identity set later by a test still counts.
    printing = std::make_shared<ReceiptPrinting>(
        ReceiptStores{sales, std::make_shared<MockStaffRepository>(), printerSwitch, shops}, session);
  }

  QQuickItem* screen() const { return harness.find("screen"); }

  // Keeps the receiptPrinted entries, in the order they were written, and passes over other
  // events.
  QList<TillJournalEntry> printsJournalled() const {
    QList<TillJournalEntry> entries;
    for (const TillJournalEntry& entry : std::as_const(store->journal)) {
      if (entry.event == TillJournalEvent::receiptPrinted) entries << entry;
    }
    return entries;
  }
  // The number of prints recorded under a key: a sale's id, a slip's number or a job's printKey.
  // This record is apart from the journal, and some prints write to one and not the other.
  qint64 printsOf(const QString& key) { return awaitTask(sales->receiptPrints(key)); }
};

// The toast over this till's window; one left over from an earlier test's window is not it.
QString toastText(const Till& till) {
  QQuickItem* toast = currentToast();
  // The current toast is shared by the process, hence the window check. An empty answer means no
  // toast for this till, and the tests compare with an empty string to say so.
  if (!toast || toast->window() != till.harness.window()) return {};
  for (QQuickItem* child : toast->findChildren<QQuickItem*>()) {
    if (child->objectName() == QLatin1String("toast-message")) return child->property("text").toString();
  }
  return {};
}

}  // namespace

class TestReceiptPrinting : public QObject {
  Q_OBJECT

 private slots:
  void reprintingTheLastReceipt_data() {
    QTest::addColumn<bool>("printedBefore");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<int>("approvalsAsked");
    QTest::addColumn<QString>("title");  // empty: nothing printed
    // Approval would be refused in this row, yet the original prints: that shows it was not asked
    // for.
    QTest::newRow("never printed: an original, no approval") << false << false << 0 << "Receipt 1-00001";
    QTest::newRow("printed before: a copy after approval") << true << true << 1 << "Receipt 1-00001 copy";
    QTest::newRow("printed before, approval refused") << true << false << 1 << "";
  }
  void reprintingTheLastReceipt() {
    QFETCH(bool, printedBefore);
    QFETCH(bool, approve);
    QFETCH(int, approvalsAsked);
    QFETCH(QString, title);
    Till till;
    till.store->sales << sale();
    // Goes through the real path, so the print is recorded and the reprint finds it. The job is
    // then cleared and the journal's length noted, so that the checks below see the reprint alone.
    if (printedBefore) QVERIFY(awaitTask(till.printing->printSaleReceipt(till.screen(), sale())));
    till.noting->jobs.clear();
    const qsizetype journalled = till.printsJournalled().size();
    till.approve = approve;

    awaitTask(till.printing->reprintLast(till.screen()));

    QCOMPARE(till.approvalsAsked, approvalsAsked);
    // A refusal leaves no trace: no job and no new journal entry.
    if (title.isEmpty()) {
      QCOMPARE(till.noting->jobs.size(), 0);
      QCOMPARE(till.printsJournalled().size(), journalled);
      return;
    }
    QCOMPARE(till.noting->jobs.size(), 1);
    QCOMPARE(till.noting->jobs[0].title, title);
    QCOMPARE(hasCopyMark(till.noting->jobs[0].lines), printedBefore);
    QCOMPARE(till.printsJournalled().size(), journalled + 1);
    const TillJournalEntry entry = till.printsJournalled().last();
    QCOMPARE(entry.saleId, std::optional<QString>("sale-1"));
    QCOMPARE(entry.amountPence, std::optional<std::int64_t>(240));
    // An original has no reason at all, not an empty one.
    QCOMPARE(entry.reason, printedBefore ? std::optional<QString>("Copy") : std::nullopt);
  }

  void aReprintReachesThePrinterWithTheCopyMark() {
    Till till;
    FakePrinter paper;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), paper.port()};
    // Replaces the noting printer in the session, so real ESC/POS bytes go over a local socket to
    // the fake printer.
    till.printer = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
    till.store->sales << sale();
    QVERIFY(awaitTask(till.printing->printSaleReceipt(till.screen(), sale())));
    // The bytes come in through the event loop, so they may not be there yet when the print
    // returns.
    QTRY_VERIFY(paper.received().contains("1-00001"));
    QVERIFY(!paper.received().contains("*** COPY ***"));
    // The fake printer adds everything to one buffer, so the length reached now is where the
    // reprint is read from.
    const qsizetype firstJob = paper.received().size();

    awaitTask(till.printing->reprintLast(till.screen()));

    QTRY_VERIFY(paper.received().size() > firstJob);
    const QByteArray reprint = paper.received().mid(firstJob);
    QVERIFY(reprint.contains("*** COPY ***"));
    QVERIFY(reprint.contains("Chocolate digestives"));
    QCOMPARE(till.approvalsAsked, 1);
  }

  // Without a number there is nothing to look up earlier prints by, so even the first reprint asks
  // for approval and carries the mark.
  void aCashSlipWithoutANumberAlwaysReprintsAsACopy() {
    Till till;
    CashSlipRecord slip;
    slip.type = CashMovementType::paidIn;
    slip.amountPence = 1500;
    slip.at = tillNow();
    slip.shiftId = "shift-1";
    slip.staffId = "staff-1";
    // The store has no sales, which makes this slip the last thing to print.
    till.store->cashSlips << slip;

    awaitTask(till.printing->reprintLast(till.screen()));

    QCOMPARE(till.approvalsAsked, 1);
    QCOMPARE(till.noting->jobs.size(), 1);
    QVERIFY(till.noting->jobs[0].title.startsWith("Paid in "));
    QVERIFY(till.noting->jobs[0].title.endsWith(" copy"));
    QVERIFY(hasCopyMark(till.noting->jobs[0].lines));
    // value(0) gives a blank entry when the journal is empty, so a missing entry fails the
    // comparison instead of ending the run.
    const TillJournalEntry entry = till.printsJournalled().value(0);
    QCOMPARE(entry.name, std::optional<QString>("Paid in"));
    QCOMPARE(entry.amountPence, std::optional<std::int64_t>(1500));
    QCOMPARE(entry.reason, std::optional<QString>("Copy"));
  }

  void nothingToReprintSaysSo() {
    Till till;
    awaitTask(till.printing->reprintLast(till.screen()));
    QCOMPARE(toastText(till), "Nothing to print yet");
    // With neither a sale nor a slip to print, nobody is asked to approve.
    QCOMPARE(till.approvalsAsked, 0);
  }

  void aShopThatPrintsFromTheListOpensItInstead() {
    Till till;
    till.store->receiptPrint = ReceiptPrint::list;
    awaitTask(till.printing->reprintLast(till.screen()));
    QCOMPARE(till.listsShown, 1);
    // The store is as empty as in the test before, but the list opens without looking for a last
    // receipt, so no "nothing to print" is shown.
    QCOMPARE(toastText(till), QString());
  }

  void thePrinterSwitchAroundAPrint_data() {
    // Whether the till has the printer key at all; "on" is how the switch stands beforehand and
    // "automatic" is a print nobody asked for by hand.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<bool>("onWhilePrinting");
    QTest::addColumn<bool>("onAfter");
    // Without a key staff could not turn the switch on, so its position is not obeyed and is left
    // as it was.
    QTest::newRow("no key: an automatic print goes") << false << false << true << false << true << false << false;
    // The printer is not reached here, so the value for "on while printing" is not checked.
    QTest::newRow("off: an automatic print is skipped") << true << false << true << false << false << false << false;
    // The switch goes on for this one print and back off after it, so later automatic prints are
    // still skipped.
    QTest::newRow("off: by hand it is on for the print") << true << false << false << false << true << true << false;
    QTest::newRow("on: stays on") << true << true << true << false << true << true << true;
    // The printer saw the switch on; it went off because of the failure, which holds back the next
    // automatic receipt.
    QTest::newRow("on: a failure turns it off") << true << true << true << true << false << true << false;
  }
  void thePrinterSwitchAroundAPrint() {
    QFETCH(bool, shown);
    QFETCH(bool, on);
    QFETCH(bool, automatic);
    QFETCH(bool, fails);
    QFETCH(bool, printed);
    QFETCH(bool, onWhilePrinting);
    QFETCH(bool, onAfter);
    Till till;
    till.switchShown = shown;
    till.printerSwitch->set(on);
    if (fails) till.noting->failWith = std::make_exception_ptr(ReceiptPrintException());

    const bool answer =
        awaitTask(till.printing->printReceipt(till.screen(), {ReceiptLine("Receipt")}, "Receipt 1-00001", automatic));

    QCOMPARE(answer, printed);
    QCOMPARE(till.noting->jobs.size(), printed ? 1 : 0);
    // A skipped print leaves the note empty, so it is compared only where the printer was called.
    if (printed || fails) QCOMPARE(till.noting->switchWhilePrinting, std::optional<bool>(onWhilePrinting));
    QCOMPARE(till.printerSwitch->on(), onAfter);
    // A skipped print is quiet: staff turned the switch off themselves, so only a failure brings a
    // toast.
    QCOMPARE(toastText(till), fails ? kReceiptPrinterFailed : QString());
  }

  void aFailedPrintCountsForNothing() {
    Till till;
    // A plain error rather than a ReceiptPrintException: it has to end in the same toast and the
    // same false answer.
    till.noting->failWith = std::make_exception_ptr(std::runtime_error("socket closed"));
    QVERIFY(!awaitTask(till.printing->printSaleReceipt(till.screen(), sale())));
    QCOMPARE(toastText(till), kReceiptPrinterFailed);
    QCOMPARE(till.printsJournalled().size(), 0);
    QCOMPARE(till.printsOf("sale-1"), 0);

    till.noting->failWith = nullptr;
    QVERIFY(awaitTask(till.printing->printSaleReceipt(till.screen(), sale())));
    // The title has no "copy", which shows that the failed attempt was not taken for a first
    // print.
    QCOMPARE(till.noting->jobs.value(0).title, "Receipt 1-00001");
    QVERIFY(!hasCopyMark(till.noting->jobs.value(0).lines));
  }

  void aReceiptTooLongToPrintWholeTellsStaffWhyAndCountsForNothing() {
    Till till;
    till.switchShown = true;
    // Starts on, so that the check at the end can see the failure turn it off.
    till.printerSwitch->set(true);
    FakePrinter paper;
    const NetworkConnection connection{QStringLiteral("127.0.0.1"), paper.port()};
    till.printer = std::make_shared<EscPosPrinter>(connection, PrinterProfile{}, openTransport(connection));
    ReceiptLines lines;
    // 20,000 lines of 36 characters are 720,000 bytes of text alone; the test needs them to pass
    // kMaxReceiptBytes.
    for (int i = 0; i < 20000; ++i) lines << ReceiptLine(QStringLiteral("Thank you for shopping with us today"));

    // Paper did come out, but a receipt cut short answers false like any failed print.
    QVERIFY(!awaitTask(till.printing->printReceipt(till.screen(), lines, "Receipt 1-00001")));

    QTRY_VERIFY(paper.received().contains("The rest was too long to print\n"));
    // The closing notice counts towards the limit, so room has to be kept for it.
    QVERIFY(paper.received().size() <= kMaxReceiptBytes);
    QCOMPARE(toastText(till), QString::fromUtf8("The receipt printer only printed part of it: the receipt is too long. "
                                                "Ask a manager to check the shop\u2019s receipt design."));
    // As after any failed print, the next automatic receipt waits for staff.
    QVERIFY(!till.printerSwitch->on());
  }

  void aCancelledPrintWindowRecordsNothing() {
    Till till;
    int shown = 0;
    SystemReceiptPrinter window(
        [&shown](QString, ReceiptPageFormat, std::function<void(QPrinter&)>) -> QCoro::Task<bool> {
          // Stands in for the print window: it counts that it was opened and answers false, which
          // is a cancel.
          ++shown;
          co_return false;
        });
    till.printer = std::make_shared<SystemDialogPrinter>(window.asPrintWindow());
    till.switchShown = true;

    QVERIFY(!awaitTask(till.printing->printSaleReceipt(till.screen(), sale())));

    // The window did open, so the empty counts below come from the cancel and not from a print
    // that was skipped.
    QCOMPARE(shown, 1);
    QCOMPARE(till.printsJournalled().size(), 0);
    QCOMPARE(till.printsOf("sale-1"), 0);
    // Cancelling is the staff's own choice, so no error is shown.
    QCOMPARE(toastText(till), QString());
    // The switch was off and went on for a print by hand; a cancel has to put it back as a
    // finished print does.
    QVERIFY(!till.printerSwitch->on());
  }

  // The print window as the till's devices run it, every print written to the
  // device log: a cancel is no printer fault, so it never lights the printer
  // up as broken, yet it still counts as nothing printed.
  void thePrintWindowInTheDeviceLog_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<bool>("loggedOk");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("toast");
    QTest::newRow("printed") << "print" << true << true << QString() << QString();
    // Logged as ok with a code of its own, so the entry tells a cancel from a print while the
    // printer keeps its good standing.
    QTest::newRow("cancelled") << "cancel" << false << true << "cancelled" << QString();
    // The window throws a plain error, which the log files under "unexpected" and staff see as the
    // usual printer failure.
    QTest::newRow("broken") << "fail" << false << false << "unexpected" << kReceiptPrinterFailed;
  }
  void thePrintWindowInTheDeviceLog() {
    QFETCH(QString, outcome);
    QFETCH(bool, printed);
    QFETCH(bool, loggedOk);
    QFETCH(QString, code);
    QFETCH(QString, toast);
    Till till;
    SystemReceiptPrinter window(
        [outcome](QString, ReceiptPageFormat, std::function<void(QPrinter&)>) -> QCoro::Task<bool> {
          if (outcome == "fail") throw std::runtime_error("no print system");
          co_return outcome == "print";
        });
    auto log = std::make_shared<DeviceLog>();
    // The logging printer wraps the window's printer, so the entry is written from the outcome of
    // the inner print. The test keeps the log to read it afterwards.
    till.printer = std::make_shared<LoggedPrinter>(std::make_shared<SystemDialogPrinter>(window.asPrintWindow()), log);

    QCOMPARE(awaitTask(till.printing->printSaleReceipt(till.screen(), sale())), printed);

    QCOMPARE(till.printsOf("sale-1"), printed ? 1 : 0);
    QCOMPARE(toastText(till), toast);
    // One print writes one entry, whichever way it ends.
    QCOMPARE(log->entries().size(), size_t(1));
    const DeviceLogEntry& entry = log->entries().front();
    QVERIFY(entry.source == LogSource::printer);
    QCOMPARE(entry.op, "print: Receipt 1-00001");
    QCOMPARE(entry.ok, loggedOk);
    // A print without trouble has no code; it is read as empty text to match the data column.
    QCOMPARE(entry.code.value_or(QString()), code);
    // Follows the ok flag and not the code, so "cancelled" leaves no last problem.
    QCOMPARE(log->lastProblem(LogSource::printer).has_value(), !loggedOk);
  }

  void slipsUnderAlwaysPrintAtOnce_data() {
    QTest::addColumn<bool>("switchKeyOff");
    QTest::addColumn<bool>("printed");
    QTest::newRow("printed and counted") << false << true;
    QTest::newRow("printer switch off: nothing") << true << false;
  }
  void slipsUnderAlwaysPrintAtOnce() {
    QFETCH(bool, switchKeyOff);
    QFETCH(bool, printed);
    Till till;
    till.store->receiptPrint = ReceiptPrint::always;
    // With the key shown the switch's starting position, off, is obeyed, and the slip counts as an
    // automatic print.
    till.switchShown = switchKeyOff;

    // Under "always" the slip prints without waiting for a button, so the task can be awaited with
    // nobody at the screen. The slip's number is the key its print is recorded under.
    awaitTask(showCashSlip(till.screen(), till.printing, 25000, std::nullopt, QString("A1234T1D7KQ2MX"),
                           QString("Can number 0042"), "staff-1", labelOf(CashMovementType::safeDrop)));

    QCOMPARE(till.noting->jobs.size(), printed ? 1 : 0);
    QCOMPARE(till.printsOf("A1234T1D7KQ2MX"), printed ? 1 : 0);
    // Slips asked for by nobody write no journal entry.
    QCOMPARE(till.printsJournalled().size(), 0);
    if (printed) {
      QCOMPARE(till.noting->jobs[0].title, cashSlipFileName("Safe drop", tillNow(), 1));
      QVERIFY(!hasCopyMark(till.noting->jobs[0].lines));
    }
  }

  void thePrintButtonTriesAgainAfterAFailureAndStaysPrinted() {
    Till till;
    till.switchShown = true;  // a button prints even with the switch off
    int afterPrint = 0;
    int linesAsked = 0;
    ReceiptPrintAction::Job job;
    job.fileName = "Refund R1-00007";
    // The key the print is recorded under, apart from the title on the job.
    job.printKey = "refund-7";
    // The lines are asked for when a print is tried and not when the button is made, so the count
    // of calls shows how many attempts got that far.
    job.lines = [&linesAsked]() -> QCoro::Task<ReceiptLines> {
      ++linesAsked;
      co_return ReceiptLines{ReceiptLine("REFUND")};
    };
    ReceiptPrintAction button(till.printing, job);
    QObject::connect(&button, &ReceiptPrintAction::printSucceeded, [&afterPrint] { ++afterPrint; });
    QCOMPARE(button.label(), "Print receipt");
    QVERIFY(button.enabled());

    till.noting->failWith = std::make_exception_ptr(ReceiptPrintException());
    awaitTask(button.run(till.screen()));
    // A failure gives the button back with its first label, and neither the record nor the signal
    // may say it printed.
    QVERIFY(button.enabled());
    QVERIFY(!button.printed());
    QCOMPARE(button.label(), "Print receipt");
    QCOMPARE(till.printsOf("refund-7"), 0);
    QCOMPARE(afterPrint, 0);

    till.noting->failWith = nullptr;
    awaitTask(button.run(till.screen()));
    // Success is final: the button stays off so that the same slip is not printed twice from it.
    QVERIFY(!button.enabled());
    QCOMPARE(button.label(), "Printed");
    QCOMPARE(button.icon(), "check");
    QCOMPARE(till.noting->jobs.value(0).title, "Refund R1-00007");
    QCOMPARE(till.printsOf("refund-7"), 1);
    QCOMPARE(afterPrint, 1);
    // The button writes the print record only, no journal entry.
    QCOMPARE(till.printsJournalled().size(), 0);

    awaitTask(button.run(till.screen()));
    // Two calls: the failed attempt and the good one. The third run stops before asking for lines
    // or printing.
    QCOMPARE(linesAsked, 2);
    QCOMPARE(till.noting->jobs.size(), 1);
  }

  void receiptsNameOnlyStaffStillOnTheList_data() {
    QTest::addColumn<bool>("onTheList");
    QTest::newRow("on the shop's staff list") << true;
    QTest::newRow("has left the shop") << false;
  }
  void receiptsNameOnlyStaffStillOnTheList() {
    QFETCH(bool, onTheList);
    Till till;
    till.identity = TillIdentity{};
    // The identity has to be set, as the "Till 3" line checked below takes its number from it.
    till.identity->tillNumber = 3;
    const StaffMember member = demoStaff().first();
    SaleRecord sold = sale();
    // An id that is on no staff list, so there is no name to look up for the sale.
    sold.staffId = onTheList ? member.id : QStringLiteral("someone-who-left");
    // Builds the lines without printing them; no printer or print record is involved.
    const ReceiptLines lines = awaitTask(till.printing->saleReceiptLines(sold, false));
    const bool named = std::any_of(lines.begin(), lines.end(), [&member](const ReceiptLine& line) {
      return line.text().contains(member.receiptName());
    });
    QCOMPARE(named, onTheList);
    // The till's line is there in both rows, so a member who has left takes away the name and not
    // the rest of the line.
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const ReceiptLine& line) { return line.text().startsWith(QStringLiteral("Till 3")); }));
  }

  // A receipt is headed with the shop the till was set up for, and never
  // with another shop's details.
  void aReceiptIsHeadedWithTheTillsOwnShop() {
    Till till;
    till.identity = TillIdentity{};
    till.identity->organisationName = QStringLiteral("Maple Corner Ltd");
    // Id, name and address. The one address has a comma, and the check below looks for "4 Station
    // Road" as a whole line, so the address must be split there.
    till.identity->site = {QStringLiteral("demo-site-maple"),
                           QStringLiteral("Maple Corner"),
                           QStringLiteral("4 Station Road, Leeds"),
                           {},
                           {}};
    QStringList printed;
    for (const ReceiptLine& line : awaitTask(till.printing->saleReceiptLines(sale(), false)))
      printed << line.text().trimmed();
    // The head: the lines above the first rule.
    const QStringList head = printed.mid(0, printed.indexOf(QString(42, u'-')));
    QVERIFY(!head.isEmpty() && head.size() < printed.size());
    QVERIFY2(head.contains(QStringLiteral("Maple Corner")), qPrintable(head.join(u'|')));
    QVERIFY2(head.contains(QStringLiteral("4 Station Road")), qPrintable(head.join(u'|')));
    // Looked for in the whole receipt, not just the head. "Maple Corner" does not contain "Corner
    // Shop", so a match could not come from this shop's own name.
    QVERIFY2(!printed.join(u'\n').contains(QStringLiteral("Corner Shop")), qPrintable(printed.join(u'|')));
  }

  void copiesOfKeptReportsCarryTheMarkAfterTheirHeading_data() {
    QTest::addColumn<ReceiptLines>("kept");
    // The index of the mark in the copy, which equals the number of kept lines above it.
    QTest::addColumn<int>("markAt");
    const ReceiptLine rule(QString(42, u'-'));
    // The shop's name and the title both stand above the mark, which goes in before the rule.
    QTest::newRow("after the heading") << ReceiptLines{ReceiptLine("Corner Shop"), ReceiptLine("MID-DAY CHECK"), rule}
                                       << 2;
    // A second title further down gets no mark of its own.
    QTest::newRow("after the first heading only")
        << ReceiptLines{ReceiptLine("END OF DAY REPORT"), rule, ReceiptLine("MID-DAY CHECK")} << 1;
    // "Z REPORT 12" is not one of the titles looked for, so the mark goes to the very top rather
    // than being left out.
    QTest::newRow("no heading: first") << ReceiptLines{ReceiptLine("Z REPORT 12"), rule} << 0;
  }
  void copiesOfKeptReportsCarryTheMarkAfterTheirHeading() {
    QFETCH(ReceiptLines, kept);
    QFETCH(int, markAt);
    const ReceiptLines copy = shiftReportCopyLines(kept, 42);
    // One line is added and no kept line is replaced.
    QCOMPARE(copy.size(), kept.size() + 1);
    QCOMPARE(copy[markAt].text(), "*** COPY ***");
    QVERIFY(copy[markAt].bold());
    QCOMPARE(copy[markAt].align(), ReceiptAlign::center);
  }

  // The copy is made from the report as the till prints it, so the mark is
  // found under the title the report really carries, logo or not.
  void aReprintedXOrZCarriesTheMarkUnderItsTitle_data() {
    QTest::addColumn<bool>("z");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QString>("title");
    QTest::newRow("X at the shift end") << false << false << false << "X REPORT (SHIFT END)";
    QTest::newRow("X read mid-shift") << false << true << false << "X REPORT";
    QTest::newRow("Z") << true << false << false << "Z REPORT (DAY END)";
    QTest::newRow("Z under the shop's logo") << true << false << true << "Z REPORT (DAY END)";
  }
  void aReprintedXOrZCarriesTheMarkUnderItsTitle() {
    QFETCH(bool, z);
    QFETCH(bool, shiftOpen);
    QFETCH(bool, logo);
    QFETCH(QString, title);
    ShiftReadOptions options;
    options.shiftOpen = shiftOpen;
    options.xNumber = 4;
    // All rows carry an X number; a Z number on top of it makes the report a Z.
    if (z) options.zNumber = 2;
    options.shop.name = QStringLiteral("Corner Shop");
    if (logo) {
      options.shop.logoUrl = QStringLiteral("https://shop.example/logo.png");
      options.shopDetails = QSet<QString>{QStringLiteral("logo")};
    }
    // Uses the lines the till really prints, so the titles in shiftRead and those
    // shiftReportCopyLines looks for are held together. If one were reworded alone, the mark would
    // land at the top and this test would fail.
    const ReceiptLines kept = shiftRead(ShiftTotals{}, std::nullopt, tillNow(), false, 0, 10'000, options);
    // The logo takes the first line and pushes the title to the second.
    const qsizetype titleAt = logo ? 1 : 0;
    QCOMPARE(kept[titleAt].text(), title);

    const ReceiptLines copy = shiftReportCopyLines(kept, 42);

    QCOMPARE(copy[titleAt].text(), title);
    QCOMPARE(copy[titleAt + 1].text(), "*** COPY ***");
    QCOMPARE(copy.size(), kept.size() + 1);
  }

  void aReportCopyIsJournalledButNeverCounted() {
    Till till;
    ShiftReportCopy report{.shiftId = "shift-9",
                           .z = true,
                           .reportNumber = "Z-0012",
                           .printedBy = "staff-2",
                           .lines = {ReceiptLine("Z REPORT")},
                           .width = 42};
    QVERIFY(awaitTask(till.printing->printShiftReportCopy(till.screen(), report)));
    // Made of the report's letter, its number and "copy": "Z", "Z-0012" and "copy".
    QCOMPARE(till.noting->jobs.value(0).title, "Z Z-0012 copy");
    const TillJournalEntry entry = till.printsJournalled().value(0);
    QCOMPARE(entry.name, std::optional<QString>("Z report"));
    // Shift and staff come from the report being copied; nobody is signed in and no shift is open
    // in this session.
    QCOMPARE(entry.shiftId, std::optional<QString>("shift-9"));
    QCOMPARE(entry.staffId, std::optional<QString>("staff-2"));
    QCOMPARE(entry.amountPence, std::optional<std::int64_t>(0));
    // The copy is approved by no count of earlier prints, so the journal is the one place it is
    // recorded.
    QCOMPARE(till.printsOf("shift-9"), 0);
  }
};

// A GUI application is needed here, because the till loads a QML screen and toasts appear over its
// window.
QTEST_MAIN(TestReceiptPrinting)
#include "tst_receipt_printing.moc"

// The receipt history dialogs drawn offscreen over a real till database and
// driven by their controls' names: the receipt search by number and by day
// with its pickers, the found receipt and its refund question, the receipt
// dialog and its print, the transaction history and the receipt list. Each
// dialog saves a picture for review.
#include <QFont>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "fake_history_printing.h"
#include "features/receipt/presentation/history/date_picker_controller.h"
#include "features/receipt/presentation/history/receipt_dialog_controller.h"
#include "features/receipt/presentation/history/receipt_list_controller.h"
#include "features/receipt/presentation/history/receipt_search_controller.h"
#include "features/receipt/presentation/history/time_picker_controller.h"
#include "features/receipt/presentation/history/transaction_history_controller.h"
#include "features/sale/data/sale_db_fixture.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/theme/orvik_look.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

using namespace std::chrono;

// Builds a moment from UTC calendar parts. London is an hour ahead in June, so utc(2025, 6, 16, 7,
// 45) shows on screen as 08:45.
Instant utc(int year, unsigned month, unsigned day, int hour, int minute) {
  return Instant(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute);
}

// One test's whole world: the shop with its database and clock, a fake printer and an offscreen
// window. Dialogs hold pointers and references into it, so it has to outlive the dialogs opened
// over it.
struct Screen : SaleShop {
  FakeHistoryPrinting printing;
  QmlHarness harness;
  // Three states: empty while the shop's settings are still loading, then true or false. A test
  // sets it before opening the search.
  std::optional<bool> refundsEnabled;
  // Numbers the sales so that each gets its own id, sale-1, sale-2 and so on.
  int made = 0;

  // The zone is set before the first sale, as it decides which shop day a sale falls on. The clock
  // then stands at 09:00 in London on Monday 16 June 2025. Without a window no test can go on, so
  // a failed load ends the run.
  Screen() {
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    clock.setPcNow(utc(2025, 6, 16, 8, 0));
    if (!harness.load("import QtQuick\nItem { width: 1440; height: 900 }")) qFatal("%s", qPrintable(harness.errors()));
  }

  [[nodiscard]] QQuickItem* over() const { return qobject_cast<QQuickItem*>(harness.root()); }
  // Sells one of each item at the given moment, with prices in pence, so 250 is £2.50. The clock
  // is left at that moment, so a test that needs a later "now" must set it again after its last
  // sale.
  SaleRecord sellAt(Instant at, QList<std::pair<QString, std::int64_t>> items = {{"Tea", 250}}) {
    clock.setPcNow(at);
    ++made;
    const QString id = QStringLiteral("sale-%1").arg(made);
    QList<BasketLine> lines;
    for (const auto& [name, price] : items) {
      // The helper is given the lower-case name, and the name as written is put back afterwards,
      // since that is the one the receipt tests look for.
      Product product = saleProduct(name.toLower(), price);
      product.name = name;
      // The line id joins the sale id and the item name, so names must differ within one sale to
      // keep line ids distinct.
      lines << countedLine(id + "-" + name, product, 1);
    }
    return sell(basketOf(lines, id));
  }
  // Gives back every line of the sale in cash, at whatever time the clock shows. Set the clock
  // first when the order of history entries matters. A Tea sold at 250 comes back as a refund of
  // £2.50.
  ReturnRecord refundAll(const SaleRecord& sale) {
    QList<RefundLine> lines;
    for (const auto& line : sale.lines) lines << RefundLine::ofSaleLine(line, 1000);
    return awaitTask(
        sales.recordReturn("boss", lines, PaymentMethod::cash, sale, std::nullopt, "Faulty", "shift-1", "staff-1"));
  }
  // Hands out pointers to this screen's own members and a function that reads refundsEnabled when
  // it is called, not when the inputs are made.
  ReceiptSearchInputs searchInputs() {
    return {&sales, &printing, [this] { return refundsEnabled; }};
  }

  // Several items may carry the same name, some of them hidden, so the first visible one is taken.
  // An item inside a hidden parent counts as hidden too. Null means nothing by that name shows,
  // which the tests also use to check for absence.
  [[nodiscard]] QQuickItem* shown(const QString& name) const {
    for (QQuickItem* item : harness.findAll(name)) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }
  // The placeholder keeps a missing item apart from one whose text is empty, so comparing with an
  // empty string also proves that the item shows.
  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = shown(name);
    return item ? item->property("text").toString() : QStringLiteral("<not shown>");
  }
  [[nodiscard]] QString label(const QString& name) const {
    QQuickItem* item = shown(name);
    return item ? item->property("label").toString() : QStringLiteral("<not shown>");
  }
  // A control counts as live when it shows and its action property holds something. A button that
  // is drawn but has no action gives false, as does one that is not shown.
  [[nodiscard]] bool acts(const QString& name) const {
    QQuickItem* item = shown(name);
    return item && item->property("action").isValid() && !item->property("action").isNull();
  }
  // The text lines drawn on the receipt paper that shows.
  [[nodiscard]] QString paper() const {
    // The placeholder starts with "<", which whatTheFoundReceiptOffers relies on to wait until a
    // paper shows.
    if (!shown(QStringLiteral("receipt-paper"))) return QStringLiteral("<no paper>");
    QStringList texts;
    // Lines are joined in the order the search returns them, and hidden ones are left out, so the
    // result can be compared with the printed text line for line.
    for (QQuickItem* line : harness.findAll(QStringLiteral("receipt-line"))) {
      if (line->isVisible()) texts << line->property("text").toString();
    }
    return texts.join(u'\n');
  }
  // The faces of the texts inside a shown item.
  [[nodiscard]] QSet<QString> faces(const QString& name) const {
    QSet<QString> found;
    // A named std::function, because the walk has to call itself for the children at each depth.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      // Having both a text and a font marks an item as drawing text; containers are passed over
      // but their children are still visited.
      if (item->property("text").isValid() && item->property("font").isValid()) {
        found.insert(item->property("font").value<QFont>().family());
      }
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    if (QQuickItem* item = shown(name)) walk(item);
    return found;
  }
  // A missing item is recorded as a failure, but the check returns from this helper only, so the
  // calling test runs on to its next line.
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    QVERIFY2(item, qPrintable(name + " is not shown"));
    harness.click(item);
    // Lets the window catch up with the click, so the caller can check the result of a direct
    // change at once. Work that waits on a task still needs a QTRY check.
    harness.settle();
  }
};

// The dialog's outcome once its task ends.
template <typename T>
struct Outcome {
  // Empty until the task ends. The search's own answer is optional too, so there are two levels:
  // the outer one says the dialog has ended, the inner one whether it ended with a sale.
  std::optional<T> value;
  bool done = false;
};

// Waits for a dialog in the background. A QCoro task starts at once and hands control back at its
// first wait, so the test can go on clicking while the dialog is open. The outcome is held by
// reference and must live until then. The value is stored before done is set, so whoever sees done
// may read it.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, Outcome<T>& outcome) {
  outcome.value = co_await std::move(task);
  outcome.done = true;
}

// The same for dialogs that give no answer, as there is no value to keep. It only ever sets done
// to true, so a flag used again must be cleared first.
QCoro::Task<> keepVoid(QCoro::Task<> task, bool& done) {
  co_await std::move(task);
  done = true;
}

}  // namespace

// Each slot builds its own Screen and so starts from an empty shop. Most drive a whole dialog
// through its named controls; a few work on a controller directly where no drawing is needed.
class TestReceiptHistoryUi : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after every test function and every data row. The shop's time zone is not
  // part of the Screen, so it would otherwise carry over into the next test.
  void cleanup() {
    resetShopTimeForTests();
    resetCurrencyForTests();
  }

  void aReceiptNumberOpensTheFoundReceiptAndItsRefund() {
    Screen screen;
    screen.sellAt(utc(2025, 6, 16, 7, 0));
    // The second of two sales is searched for, so finding it shows that the number really narrows
    // the search.
    const SaleRecord wanted = screen.sellAt(utc(2025, 6, 16, 7, 30), {{"Tea", 250}, {"Milk", 95}});
    Outcome<std::optional<SaleRecord>> outcome;
    keep(showFindReceiptDialog(screen.over(), screen.searchInputs()), outcome);
    screen.harness.settle();
    QVERIFY(screen.shown("find-receipt-number-form"));
    QVERIFY(!screen.shown("find-receipt-date-form"));
    screen.harness.saveScreen("receipt-search-number");

    screen.click("find-receipt-number");
    screen.harness.type(wanted.receiptNumber);
    screen.click("find-receipt-search");
    // One sale found: its receipt opens at once, as a copy.
    QTRY_VERIFY(screen.shown("found-receipt-refund"));
    QCOMPARE(screen.text("dialog-title").isEmpty(), false);
    QVERIFY(screen.paper().contains("*** COPY ***"));
    QVERIFY(screen.paper().contains(wanted.receiptNumber));
    screen.harness.saveScreen("receipt-search-found");

    screen.click("found-receipt-refund");
    QTRY_VERIFY(screen.shown("refund-question-yes"));
    screen.harness.saveScreen("receipt-search-refund-question");
    screen.click("refund-question-no");
    QTRY_VERIFY(!screen.shown("refund-question-yes"));
    QVERIFY(screen.shown("found-receipt-refund"));  // "No" leaves the receipt open

    // Closing the receipt leaves the one-row list on screen.
    screen.click("close-receipt");
    QTRY_VERIFY(!screen.shown("found-receipt-refund"));
    QVERIFY(screen.shown("find-receipt-" + wanted.id));
    QVERIFY(!screen.shown("find-receipt-more"));
    screen.harness.saveScreen("receipt-search-results-number");

    // Tapping the row opens it again; a confirmed refund closes both dialogs with the sale.
    screen.click("find-receipt-" + wanted.id);
    QTRY_VERIFY(screen.shown("found-receipt-refund"));
    screen.click("found-receipt-refund");
    QTRY_VERIFY(screen.shown("refund-question-yes"));
    screen.click("refund-question-yes");
    QTRY_VERIFY(outcome.done);
    // The task has ended, so the outer optional is filled; has_value asks the inner one whether a
    // sale was chosen.
    QVERIFY(outcome.value->has_value());
    QCOMPARE(outcome.value->value().id, wanted.id);
    QTRY_VERIFY(!screen.shown("find-receipt-change"));
  }

  // The shop's setting is weighed before the sale's own state. With refunds off, neither the
  // button nor the "none left" note shows, even for a refunded sale. With refunds on, a fully
  // refunded sale shows the note in place of the button.
  void whatTheFoundReceiptOffers_data() {
    QTest::addColumn<bool>("refunded");
    QTest::addColumn<std::optional<bool>>("refunds");
    QTest::addColumn<bool>("refundButton");
    QTest::addColumn<bool>("noneLeft");
    QTest::newRow("fully refunded") << true << std::optional<bool>(true) << false << true;
    // An unknown setting is treated like an allowed one, so the button is offered while settings
    // load.
    QTest::newRow("settings still loading") << false << std::optional<bool>() << true << false;
    QTest::newRow("shop takes no refunds") << false << std::optional<bool>(false) << false << false;
    QTest::newRow("refunded, shop takes none") << true << std::optional<bool>(false) << false << false;
  }
  void whatTheFoundReceiptOffers() {
    QFETCH(bool, refunded);
    QFETCH(std::optional<bool>, refunds);
    QFETCH(bool, refundButton);
    QFETCH(bool, noneLeft);
    Screen screen;
    screen.refundsEnabled = refunds;
    const SaleRecord sale = screen.sellAt(utc(2025, 6, 16, 7, 0));
    // Refunded before the dialog opens, so the search already finds the sale with nothing left to
    // give back.
    if (refunded) screen.refundAll(sale);
    Outcome<std::optional<SaleRecord>> outcome;
    keep(showFindReceiptDialog(screen.over(), screen.searchInputs()), outcome);
    screen.harness.settle();
    screen.click("find-receipt-number");
    screen.harness.type(sale.receiptNumber);
    screen.harness.key(Qt::Key_Return);  // enter searches too
    // paper() gives "<no paper>" until the receipt is drawn, so this waits for a real one before
    // looking for the button or the note.
    QTRY_VERIFY(!screen.paper().startsWith("<"));
    screen.harness.settle();
    QCOMPARE(bool(screen.shown("found-receipt-refund")), refundButton);
    QCOMPARE(bool(screen.shown("found-receipt-none-left")), noneLeft);
    if (noneLeft) screen.harness.saveScreen("receipt-search-found-none-left");
  }

  // Puts 23 sales on Sunday the 15th in London. One is just after midnight, and 22 lie between
  // 09:00 and 09:21, which is two more than a page of twenty.
  void searchingByDayWithThePickers() {
    Screen screen;
    screen.sellAt(utc(2025, 6, 14, 23, 10));                              // 00:10 on Sunday 15th in London
    screen.sellAt(utc(2025, 6, 15, 8, 0));                                // 09:00
    for (int n = 1; n <= 21; ++n) screen.sellAt(utc(2025, 6, 15, 8, n));  // 09:01 to 09:21
    // The last sale left the clock on the 15th at 09:21. Moving on to the 16th makes the 15th
    // yesterday.
    screen.clock.setPcNow(utc(2025, 6, 16, 8, 0));
    Outcome<std::optional<SaleRecord>> outcome;
    keep(showFindReceiptDialog(screen.over(), screen.searchInputs()), outcome);
    screen.harness.settle();

    screen.click("find-receipt-by-date");
    QVERIFY(screen.shown("find-receipt-date-form"));
    // The form starts on today, so there is no later day to step to. Once yesterday is picked, the
    // same control acts.
    QVERIFY(!screen.acts("find-receipt-day-after"));
    QVERIFY(screen.acts("find-receipt-day-before"));
    // The time is optional and starts empty, which searches the whole day.
    QCOMPARE(screen.text("find-receipt-time"), QString());
    screen.harness.saveScreen("receipt-search-date");

    screen.click("find-receipt-day");
    QTRY_VERIFY(screen.shown("date-picker-choose"));
    QCOMPARE(screen.text("date-picker-month"), "June 2025");
    QVERIFY(!screen.acts("date-picker-month-after"));  // the month of the last allowed day
    QVERIFY(screen.acts("date-picker-month-before"));
    // Days after today cannot be picked.
    screen.click("date-picker-2025-06-20");
    screen.click("date-picker-2025-06-15");
    screen.harness.saveScreen("date-picker");
    screen.click("date-picker-choose");
    QTRY_VERIFY(!screen.shown("date-picker-choose"));
    QCOMPARE(screen.text("find-receipt-day"), "Yesterday \u00b7 Sun 15 Jun");
    QVERIFY(screen.acts("find-receipt-day-after"));

    screen.click("find-receipt-time");
    QTRY_VERIFY(screen.shown("time-picker-choose"));
    screen.harness.saveScreen("time-picker");
    // It starts at the shop's time now: 09:00 in London.
    auto* hour = screen.shown("time-picker-hour");
    QVERIFY(hour);
    // The hour wheel starts at 1, so index 8 is 9 o'clock.
    QCOMPARE(hour->property("currentIndex").toInt(), 8);
    screen.click("time-picker-choose");
    QTRY_VERIFY(!screen.shown("time-picker-choose"));
    QCOMPARE(screen.text("find-receipt-time"), "9:00 AM");
    QVERIFY(screen.shown("find-receipt-time-clear"));

    screen.click("find-receipt-search");
    QTRY_VERIFY(screen.shown("find-receipt-list"));
    // Within an hour either side of 09:00, nearest first, twenty at a time.
    QVERIFY(screen.shown("find-receipt-more"));
    screen.harness.saveScreen("receipt-search-results-day");
    // The "more" control comes after the twenty rows, so the list is scrolled to its end to bring
    // it where a click can reach it.
    QMetaObject::invokeMethod(screen.shown("find-receipt-list"), "positionViewAtEnd");
    screen.harness.settle();
    screen.click("find-receipt-more");
    // The second page holds the remaining two of the 22 sales, so nothing is left to fetch and the
    // control goes away.
    QTRY_VERIFY(!screen.shown("find-receipt-more"));

    screen.click("find-receipt-change");
    // Clearing the time widens the search to the whole day again, so only the amount can make the
    // next search come up empty.
    screen.click("find-receipt-time-clear");
    QCOMPARE(screen.text("find-receipt-time"), QString());
    screen.click("find-receipt-amount");
    screen.harness.type("999");
    // Typed digits fill the amount from the pence up, so 999 reads as 9.99. Every sale here is
    // £2.50, so none matches.
    QCOMPARE(screen.text("find-receipt-amount"), "9.99");
    screen.click("find-receipt-search");
    QTRY_VERIFY(screen.shown("find-receipt-empty"));
    screen.harness.saveScreen("receipt-search-empty");

    screen.click("dialog-close");
    QTRY_VERIFY(outcome.done);
    // Closing without choosing still ends the task, with the inner optional empty.
    QVERIFY(!outcome.value->has_value());
  }

  void theReceiptDialogShowsAndPrintsACopy() {
    Screen screen;
    const SaleRecord sale = screen.sellAt(utc(2025, 6, 16, 7, 0), {{"Tea", 250}, {"Biscuits", 120}});
    bool done = false;
    keepVoid(showSaleReceipt(screen.over(), sale, screen.printing), done);
    QTRY_VERIFY(screen.shown("print-receipt"));
    QCOMPARE(screen.text("dialog-title"), "Receipt " + sale.receiptNumber + " \u00b7 copy");
    QVERIFY(screen.shown("receipt"));
    QVERIFY(screen.paper().contains("*** COPY ***"));
    QVERIFY(screen.paper().contains("Biscuits"));
    QCOMPARE(screen.label("print-receipt"), "Print receipt");
    screen.harness.saveScreen("receipt-dialog");

    screen.click("print-receipt");
    QTRY_COMPARE(screen.label("print-receipt"), "Printed");
    // Once printed, the button stays but loses its action, so one opening of the dialog gives one
    // copy.
    QVERIFY(!screen.acts("print-receipt"));
    QCOMPARE(screen.printing.prints.size(), 1);
    QCOMPARE(screen.printing.prints.first().title, "Receipt " + sale.receiptNumber + " \u00b7 copy");
    QVERIFY(textOf(screen.printing.prints.first().lines).contains("*** COPY ***"));
    // Printing here counts no print of the sale.
    QCOMPARE(awaitTask(screen.sales.receiptPrints(sale.id)), 0);

    screen.click("close-receipt");
    QTRY_VERIFY(done);
  }

  // Works on the controller without a dialog, to see its states directly. The load function
  // captures the screen and the sale by reference, so both must outlive the controller.
  void aReceiptThatCannotBeMadeOrPrinted() {
    Screen screen;
    const SaleRecord sale = screen.sellAt(utc(2025, 6, 16, 7, 0));
    screen.printing.failLoads = true;
    auto* failed = new ReceiptDialogController(
        "Receipt", [&] { return screen.printing.saleLines(sale, true); }, screen.printing);
    // Nothing here asks for the load: it begins with the controller itself, and the test only
    // waits for the outcome.
    QTRY_COMPARE(failed->face(), ReceiptHistory::Face::Failed);
    QVERIFY(!failed->failure().isEmpty());
    delete failed;

    screen.printing.failLoads = false;
    screen.printing.failPrints = true;
    ReceiptDialogController dialog(
        "Receipt", [&] { return screen.printing.saleLines(sale, true); }, screen.printing);
    QTRY_COMPARE(dialog.face(), ReceiptHistory::Face::Loaded);
    // Set up before the print, so that the toast it sends is caught.
    QSignalSpy toasts(&dialog, &ReceiptDialogController::toast);
    awaitTask(dialog.runPrint());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().first().toString(),
             QStringLiteral("The receipt printer isn\u2019t working. Check it, then try again."));
    QCOMPARE(dialog.printState(), ReceiptHistory::Print::Idle);  // ready to try again
  }

  // Three entries in time order: Tea at 08:00, Milk at 08:30 and the refund of the Tea at 08:45,
  // London time. The history opens on the last and "previous" steps back in time.
  void theTransactionHistorySteppingOpeningAndPrinting() {
    Screen screen;
    const SaleRecord first = screen.sellAt(utc(2025, 6, 16, 7, 0), {{"Tea", 250}});
    const SaleRecord second = screen.sellAt(utc(2025, 6, 16, 7, 30), {{"Milk", 95}});
    // Moves past both sales so that the refund becomes the newest entry.
    screen.clock.setPcNow(utc(2025, 6, 16, 7, 45));
    const ReturnRecord refund = screen.refundAll(first);
    bool done = false;
    keepVoid(showReceiptHistory(screen.over(), screen.sales, screen.printing), done);
    QTRY_VERIFY(screen.shown("history-card"));

    // It opens on the newest: the refund.
    QCOMPARE(screen.text("history-title"), "Refund");
    QCOMPARE(screen.text("history-number"), refund.returnNumber);
    // The amount carries a true minus sign, U+2212, not a hyphen, so the comparison has to spell
    // it out.
    QCOMPARE(screen.text("history-amount"), "\u2212£2.50");
    QCOMPARE(screen.text("history-time"), "16 Jun 2025, 08:45");
    // At either end of the history the step button stays in view but is switched off, which is
    // read from enabledNow and not from its action.
    QVERIFY(!screen.shown("history-next")->property("enabledNow").toBool());
    screen.harness.saveScreen("transaction-history-card");

    screen.click("history-previous");
    QCOMPARE(screen.text("history-title"), "Receipt");
    QCOMPARE(screen.text("history-number"), second.receiptNumber);
    QCOMPARE(screen.text("history-amount"), "£0.95");
    screen.click("history-previous");
    QCOMPARE(screen.text("history-number"), first.receiptNumber);
    QVERIFY(!screen.shown("history-previous")->property("enabledNow").toBool());
    screen.click("history-next");
    screen.click("history-next");
    QCOMPARE(screen.text("history-title"), "Refund");

    // The refund opened, then printed: the very lines on screen.
    screen.click("history-open");
    QTRY_VERIFY(screen.shown("history-print"));
    QCOMPARE(screen.text("dialog-title"), "Refund " + refund.returnNumber);
    QVERIFY(screen.paper().contains("*** COPY ***"));
    screen.harness.saveScreen("transaction-history-open");
    // Counts how often the refund's lines were made. It must still be 1 after printing, which
    // shows that the print reuses the lines on screen.
    QCOMPARE(screen.printing.refundLoads, 1);
    screen.click("history-print");
    QTRY_COMPARE(screen.label("history-print"), "Printed");
    QCOMPARE(screen.printing.refundLoads, 1);
    QCOMPARE(screen.printing.prints.size(), 1);
    QCOMPARE(screen.printing.prints.first().entry->refund->id, refund.id);
    QVERIFY(textOf(screen.printing.prints.first().lines).contains("*** COPY ***"));
    screen.harness.saveScreen("transaction-history-printed");

    // Back to the card and open again: another copy may be printed.
    screen.click("history-back");
    QTRY_VERIFY(screen.shown("history-card"));
    screen.click("history-open");
    QTRY_COMPARE(screen.label("history-print"), "Print receipt");

    screen.click("dialog-close");
    QTRY_VERIFY(done);
  }

  // The history dialogs draw the receipt on the paper view, text line for
  // text line as it prints, with its barcode and QR code.
  void theHistoryDialogsDrawTheReceiptAsItPrints() {
    Screen screen;
    // The QR code prints only if its layout part is switched on, and it needs an address to carry,
    // so both are set before any receipt is made.
    for (ReceiptLayoutPart& part : screen.printing.design.layout) {
      if (part.part == ReceiptPart::qrCode) part.show = true;
    }
    screen.printing.receiptUrl = "https://receipts.example/r/7Kq2mXa9";
    const SaleRecord sale = screen.sellAt(utc(2025, 6, 16, 7, 0), {{"Tea", 250}, {"Biscuits", 120}});
    screen.clock.setPcNow(utc(2025, 6, 16, 7, 20));
    const ReturnRecord refund = screen.refundAll(sale);
    // Keeps only the lines of text. The barcode and the QR code have no text to compare, so they
    // are checked by counting what is drawn.
    const auto printedText = [](const ReceiptLines& lines) {
      QStringList texts;
      for (const ReceiptLine& line : lines) {
        if (line.kind() == ReceiptLineKind::text) texts << line.text();
      }
      return texts.join(u'\n');
    };
    const auto drawn = [&screen](const QString& name) {
      int shown = 0;
      for (QQuickItem* item : screen.harness.findAll(name)) shown += item->isVisible() ? 1 : 0;
      return shown;
    };

    bool done = false;
    keepVoid(showReceiptHistory(screen.over(), screen.sales, screen.printing), done);
    QTRY_VERIFY(screen.shown("history-card"));
    screen.click("history-previous");
    screen.click("history-open");
    QTRY_VERIFY(screen.shown("history-print"));
    // The expected text is made afresh by the same printing object, as a copy, so the drawn paper
    // is held against what would be printed and not against a fixed string.
    QCOMPARE(screen.paper(), printedText(awaitTask(screen.printing.saleLines(sale, true))));
    QCOMPARE(drawn("receipt-barcode"), 1);
    QCOMPARE(drawn("receipt-qr"), 1);
    screen.harness.saveScreen("transaction-history-sale");

    screen.click("history-back");
    // Going back returns to the card of the same sale, so one step forward is the refund.
    screen.click("history-next");
    screen.click("history-open");
    QTRY_VERIFY(screen.shown("history-print"));
    QCOMPARE(screen.paper(), printedText(awaitTask(screen.printing.refundLines(refund, sale.receiptNumber, true))));
    QVERIFY(screen.paper().contains("*** COPY ***"));
    screen.harness.saveScreen("transaction-history-refund");
    screen.click("dialog-close");
    QTRY_VERIFY(done);

    // keepVoid never clears the flag, so a value left from the last dialog would end the next wait
    // at once.
    done = false;
    keepVoid(showSaleReceipt(screen.over(), sale, screen.printing), done);
    QTRY_VERIFY(screen.shown("print-receipt"));
    QCOMPARE(screen.paper(), printedText(awaitTask(screen.printing.saleLines(sale, true))));
    QCOMPARE(drawn("receipt-barcode"), 1);
    QCOMPARE(drawn("receipt-qr"), 1);
    screen.harness.saveScreen("receipt-dialog-codes");
    screen.click("close-receipt");
    QTRY_VERIFY(done);

    // The receipt list previews them in brief, newest first.
    done = false;
    keepVoid(showReceiptList(screen.over(), screen.sales, screen.printing), done);
    // Row 1 shows only when both entries are listed. Row 0 is the newest, here the refund, and it
    // is the one previewed first.
    QTRY_VERIFY(screen.shown("receipt-list-row-1"));
    QCOMPARE(screen.shown("receipt-preview-total")->property("label").toString(), "Refunded");
    screen.harness.saveScreen("receipt-list-refund");
    screen.click("receipt-list-down");
    QCOMPARE(screen.shown("receipt-preview-total")->property("label").toString(), "Total");
    screen.harness.saveScreen("receipt-list-sale");
    screen.click("dialog-close");
    QTRY_VERIFY(done);
  }

  void anEmptyDayAndAFailedRead() {
    Screen screen;
    bool done = false;
    keepVoid(showReceiptHistory(screen.over(), screen.sales, screen.printing), done);
    QTRY_VERIFY(screen.shown("history-empty"));
    QCOMPARE(screen.text("history-empty"), "No sales yet today");
    QVERIFY(!screen.shown("history-open"));
    screen.harness.saveScreen("transaction-history-empty");
    screen.click("dialog-close");
    QTRY_VERIFY(done);

    // With a single entry the first is also the last, so neither step is possible.
    TransactionHistoryController one({HistoryReceipt{.sale = screen.sellAt(utc(2025, 6, 16, 8, 0))}}, screen.printing);
    QVERIFY(!one.canPrevious());
    QVERIFY(!one.canNext());
  }

  // The newest receipt, Milk at 95 and Bread at 140, comes first and totals £2.35; the older Tea
  // is £2.50. The amounts differ so that the preview's total tells which row is selected.
  void theReceiptListPreviewsAndPrints() {
    Screen screen;
    screen.sellAt(utc(2025, 6, 16, 7, 0), {{"Tea", 250}});
    const SaleRecord newest = screen.sellAt(utc(2025, 6, 16, 7, 30), {{"Milk", 95}, {"Bread", 140}});
    bool done = false;
    keepVoid(showReceiptList(screen.over(), screen.sales, screen.printing, "Gift card"), done);
    QTRY_VERIFY(screen.shown("receipt-list-row-0"));
    QVERIFY(screen.shown("receipt-list-row-1"));
    QVERIFY(screen.shown("receipt-preview"));
    // The total keeps its figure in amount, so its text adds nothing here and the sum is the
    // amount alone.
    QCOMPARE(
        screen.text("receipt-preview-total") + screen.shown("receipt-preview-total")->property("amount").toString(),
        "£2.35");
    // Times and amounts in tabular figures, so they line up.
    QCOMPARE(screen.faces("receipt-list-row-0"), QSet<QString>{"Instrument Sans Tabular"});
    QCOMPARE(screen.faces("receipt-preview"), QSet<QString>{"Instrument Sans Tabular"});
    screen.harness.saveScreen("receipt-list");

    screen.click("receipt-list-down");
    QCOMPARE(screen.shown("receipt-preview-total")->property("amount").toString(), "£2.50");
    screen.click("receipt-list-down");  // the last stays the last
    QCOMPARE(screen.shown("receipt-preview-total")->property("amount").toString(), "£2.50");
    screen.click("receipt-list-row-0");
    QCOMPARE(screen.shown("receipt-preview-total")->property("amount").toString(), "£2.35");

    // Printed before: the approval is asked, and refused it prints nothing.
    awaitTask(screen.sales.markPrinted(newest.id));
    screen.printing.approve = false;
    screen.click("receipt-list-print");
    QTRY_COMPARE(screen.printing.approvals, 1);
    // The label returning to its first wording shows that the refused print has ended, so the
    // empty print list that follows is a settled result and not just an early look.
    QTRY_COMPARE(screen.label("receipt-list-print"), "Print receipt");
    QVERIFY(screen.printing.prints.isEmpty());

    // Never printed: no approval, printed as the original, and the list closes.
    screen.click("receipt-list-down");
    screen.click("receipt-list-print");
    QTRY_VERIFY(done);
    // Still the one approval from the refused attempt: the Tea sale had no print on record, so
    // none was asked for.
    QCOMPARE(screen.printing.approvals, 1);
    QCOMPARE(screen.printing.prints.size(), 1);
    QVERIFY(!screen.printing.prints.first().copy);
  }

  void theReceiptListInTheClassicLook() {
    Screen screen;
    screen.sellAt(utc(2025, 6, 16, 7, 0), {{"Tea", 250}});
    screen.sellAt(utc(2025, 6, 16, 7, 30), {{"Milk", 95}});
    bool done = false;
    keepVoid(showReceiptList(screen.over(), screen.sales, screen.printing, "Voucher", true), done);
    QTRY_VERIFY(screen.shown("receipt-list-row-1"));
    // The arrows are the look's keys, and they still move the selection.
    for (const QString& arrow : {QStringLiteral("receipt-list-up"), QStringLiteral("receipt-list-down")}) {
      QQuickItem* item = screen.shown(arrow);
      QVERIFY(item);
      bool key = false;
      // One visible child with a style property is enough to count as a key of the look.
      for (QQuickItem* child : item->childItems())
        key = key || (child->isVisible() && child->property("style").isValid());
      QVERIFY2(key, qPrintable(arrow));
    }
    screen.click("receipt-list-down");
    QCOMPARE(screen.shown("receipt-preview-total")->property("amount").toString(), "£2.50");
    // The expected face is asked of the look itself, so the test follows the classic look if its
    // font changes.
    const QString face = OrvikLook().uiFont(OrvikLook().classic(), 18, QFont::DemiBold).family();
    QCOMPARE(screen.faces("receipt-list-row-0"), QSet<QString>{face});
    QCOMPARE(screen.faces("receipt-preview"), QSet<QString>{face});
    screen.harness.saveScreen("receipt-list-classic");
    screen.click("dialog-close");
    QTRY_VERIFY(done);
  }

  // Both receipts hold the same 25 items, so a scroll position kept from the first would be just
  // as valid in the second. Only a real return to the top gives 0.
  void thePreviewOfAnotherReceiptOpensAtItsTop() {
    Screen screen;
    QList<std::pair<QString, std::int64_t>> many;
    for (int n = 1; n <= 25; ++n) many.append({QStringLiteral("Item %1").arg(n), 100 + n});
    screen.sellAt(utc(2025, 6, 16, 7, 0), many);
    screen.sellAt(utc(2025, 6, 16, 7, 30), many);
    bool done = false;
    keepVoid(showReceiptList(screen.over(), screen.sales, screen.printing), done);
    QTRY_VERIFY(screen.shown("receipt-preview-items"));
    QQuickItem* items = screen.shown("receipt-preview-items");
    // Makes sure the items overflow their view; if they all fitted, the scrolling below would
    // prove nothing.
    QVERIFY(items->property("contentHeight").toDouble() > items->height());
    items->setProperty("contentY", 300.0);
    screen.harness.settle();
    screen.click("receipt-list-down");
    // The list is looked up again by name, as changing the receipt may have replaced the item.
    QCOMPARE(screen.shown("receipt-preview-items")->property("contentY").toDouble(), 0.0);
    screen.click("dialog-close");
    QTRY_VERIFY(done);
  }

  void anEmptyReceiptList() {
    Screen screen;
    bool done = false;
    keepVoid(showReceiptList(screen.over(), screen.sales, screen.printing), done);
    QTRY_VERIFY(screen.shown("receipt-list-empty"));
    QCOMPARE(screen.text("receipt-list-empty"), "No receipts yet");
    QVERIFY(!screen.shown("receipt-list-print"));
    screen.harness.saveScreen("receipt-list-empty");
    screen.click("dialog-close");
    QTRY_VERIFY(done);
  }

  // Drives both picker controllers without a dialog. Dismissing must leave the result empty even
  // though a day or time was selected.
  void thePickersCloseWithoutAnAnswer() {
    // Starts with the 15th picked and the 16th as the latest day, so picking the 17th is ignored.
    DatePickerController date(QDate(2019, 6, 16), QDate(2025, 6, 15), QDate(2025, 6, 16), QDate(2025, 6, 16));
    date.pick(QStringLiteral("2025-06-17"));
    QCOMPARE(date.picked(), QDate(2025, 6, 15));
    date.shift(-1);
    QCOMPARE(date.monthTitle(), "May 2025");
    QCOMPARE(date.picked(), QDate(2025, 6, 15));  // the shown month moves, the pick stays
    date.dismiss();
    QVERIFY(date.isClosed());
    QVERIFY(!date.result());

    TimePickerController time(QTime(23, 0));
    time.jump(QStringLiteral("hour"), 1);  // from 11 to 2, through 12 and 1
    // The wheel's position keeps counting past a full turn: 11 is index 10, and going forward
    // through 12 and 1 to 2 gives 13, not 1. The value takes it within twelve hours, and with PM
    // kept that is 14:00.
    QCOMPARE(time.hour(), 13);
    QCOMPARE(time.value(), QTime(14, 0));
    // Index 0 of the period is AM, so the same 2 o'clock becomes 02:00.
    time.jump(QStringLiteral("period"), 0);
    QCOMPARE(time.value(), QTime(2, 0));
    time.dismiss();
    QVERIFY(!time.result());
  }
};

// Supplies main with the application object the tests need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestReceiptHistoryUi)
#include "tst_receipt_history_ui.moc"

// The receipt search against a real till database with sales in it: by
// receipt number, by a scanned receipt link, by part of a number twenty at
// a time, and by the shop's day (in the shop's time zone, so a day runs from
// the shop's midnight, not UTC's), time of day and amount.
#include <QTest>

#include "fake_history_printing.h"
#include "features/receipt/presentation/history/receipt_search_controller.h"
#include "features/sale/data/sale_db_fixture.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

using namespace std::chrono;

// Takes a UTC reading and applies no time zone, so in June the shop's clock shows one hour more:
// utc(2025, 6, 15, 9, 5) is 10:05 in London.
Instant utc(int year, unsigned month, unsigned day, int hour, int minute) {
  return Instant(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute);
}

// Each test builds a fresh one, so receipt numbers run again from 3-00001 and can be written out
// in the checks.
struct Shop : SaleShop {
  FakeHistoryPrinting printing;
  // Takes the addresses of the base's sales and of printing, so printing has to stay declared
  // above it.
  ReceiptSearchController search{ReceiptSearchInputs{&sales, &printing, {}}};
  int made = 0;

  // The zone is set for the whole process, not for this object, and has to be in place before days
  // or times are worked out; cleanup() puts it back.
  Shop() { awaitTask(useTimeZone(QStringLiteral("Europe/London"))); }

  // A sale of one item at `price`, recorded at `at` (sales go in time order).
  SaleRecord sellAt(Instant at, std::int64_t price = 250) {
    // The sale is given no time of its own, so the clock is moved first. It then stays there:
    // "today" is the day of the last sale until now() moves it.
    clock.setPcNow(at);
    ++made;
    // Padded to three digits, so the seventh sale is "sale-007" and its line "sale-007-l". The
    // receipt number does not come from here.
    const QString id = QStringLiteral("sale-%1").arg(made, 3, 10, QLatin1Char('0'));
    return sell(basketOf({countedLine(id + "-l", saleProduct(QStringLiteral("tea"), price), 1)}, id));
  }
  void now(Instant at) { clock.setPcNow(at); }

  // Runs the event loop until the search leaves Loading, whether with results, with none or with a
  // failure. A timeout returns from this helper alone, so the test body goes on to its next check.
  void waitForResults() const { QTRY_VERIFY(search.resultFace() != ReceiptSearchController::ResultFace::Loading); }
  // Keeps the controller's order, so comparing with a list checks the sorting as well as the
  // matches.
  [[nodiscard]] QList<QString> found() const {
    QList<QString> numbers;
    for (const SaleRecord& sale : search.results()) numbers << sale.receiptNumber;
    return numbers;
  }
  // Reads the text the rows show, which is how the tests see that times are given in the shop's
  // zone.
  [[nodiscard]] QList<QString> rowTimes() const {
    QList<QString> times;
    for (const QVariant& row : search.rows()) times << row.toMap().value("time").toString();
    return times;
  }
};

}  // namespace

class TestReceiptSearch : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test, a failed one too, because zone and currency outlive the Shop that used
  // them.
  void cleanup() {
    resetShopTimeForTests();
    resetCurrencyForTests();
  }

  void aWholeReceiptNumberFindsItsSale() {
    Shop shop;
    shop.sellAt(utc(2025, 6, 15, 9, 0));
    const SaleRecord wanted = shop.sellAt(utc(2025, 6, 15, 9, 5), 480);
    shop.sellAt(utc(2025, 6, 15, 9, 10));

    // The spaces around the number have to be ignored, and the tag below shows the number as the
    // sale holds it, not as it was typed.
    shop.search.setNumberText(QStringLiteral("  ") + wanted.receiptNumber.toLower() + QStringLiteral(" "));
    shop.search.search();
    // Checked before waiting: the results come up as soon as the search starts, still loading.
    QVERIFY(shop.search.showingResults());
    shop.waitForResults();
    QCOMPARE(shop.found(), QList<QString>{wanted.receiptNumber});
    QCOMPARE(shop.search.tags(), QStringList{"Receipt " + wanted.receiptNumber});
    QVERIFY(!shop.search.canShowMore());
    const QVariantMap row = shop.search.rows().first().toMap();
    QCOMPARE(row.value("key").toString(), "find-receipt-" + wanted.id);
    QCOMPARE(row.value("time").toString(), "10:05 AM");  // summer time in London
    QCOMPARE(row.value("till").toString(), "Till 3");
    QCOMPARE(row.value("items").toString(), "1 item");
    QCOMPARE(row.value("total").toString(), "£4.80");
  }

  void aScannedReceiptLinkFindsItsSaleByToken() {
    Shop shop;
    shop.sellAt(utc(2025, 6, 15, 9, 0));
    const SaleRecord wanted = shop.sellAt(utc(2025, 6, 15, 9, 5));
    // The token is optional and is dereferenced below, so the test stops here if the sale has
    // none.
    QVERIFY(wanted.receiptToken);

    // The whole link goes in as text and the sale is found by the token at its end. The tag then
    // says how it was found instead of giving a number.
    shop.search.setNumberText("https://receipts.example/r/" + *wanted.receiptToken);
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.found(), QList<QString>{wanted.receiptNumber});
    QCOMPARE(shop.search.tags(), QStringList{"Scanned receipt"});

    // A link whose token names no sale finds nothing, and says so.
    shop.search.changeSearch();
    // Going back to the form keeps what was typed, so staff can correct it rather than start
    // again.
    QVERIFY(!shop.search.showingResults());
    QCOMPARE(shop.search.numberText(), "https://receipts.example/r/" + *wanted.receiptToken);
    shop.search.setNumberText(QStringLiteral("https://receipts.example/r/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.search.resultFace(), ReceiptSearchController::ResultFace::Empty);
    QCOMPARE(shop.search.emptyText(), "Try another receipt number. Older sales are in the back office.");
  }

  void partOfANumberListsEveryMatchTwentyAtATime() {
    Shop shop;
    // Sale n + 1 is made at minute n, so 3-00001 is from 09:00 UTC and 3-00025 from 09:24, and
    // newest first means highest number first.
    for (int n = 0; n < 25; ++n) shop.sellAt(utc(2025, 6, 15, 9, n));

    shop.search.setNumberText(QStringLiteral("   "));
    shop.search.search();
    QVERIFY(!shop.search.showingResults());  // blank text searches nothing

    shop.search.setNumberText(QStringLiteral("3-000"));
    shop.search.search();
    shop.waitForResults();
    // All 25 numbers contain "3-000"; the first twenty run from 3-00025 down to 3-00006, which
    // leaves five for showMore().
    QCOMPARE(shop.search.results().size(), 20);
    QCOMPARE(shop.found().first(), "3-00025");  // newest first
    QCOMPARE(shop.found().last(), "3-00006");
    QVERIFY(shop.search.canShowMore());

    shop.search.showMore();
    shop.waitForResults();
    // The limit grows by twenty and the results hold the earlier rows too. With 25 found under a
    // limit of 40, nothing is left to show.
    QCOMPARE(shop.search.limit(), 40);
    QCOMPARE(shop.search.results().size(), 25);
    QCOMPARE(shop.found().last(), "3-00001");
    QVERIFY(!shop.search.canShowMore());

    // The part of a number need not be where the number starts.
    shop.search.changeSearch();
    // Spaces inside the text are dropped as well, so this looks for "022", which among 1 to 25 is
    // found in 3-00022 alone.
    shop.search.setNumberText(QStringLiteral("0 2 2"));
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.found(), QList<QString>{"3-00022"});
  }

  void aDaySearchRunsFromTheShopsMidnight() {
    Shop shop;
    // London is an hour ahead of UTC in June.
    shop.sellAt(utc(2025, 6, 14, 22, 50));  // 23:50 on the 14th
    shop.sellAt(utc(2025, 6, 14, 23, 10));  // 00:10 on the 15th
    shop.sellAt(utc(2025, 6, 15, 10, 0));   // 11:00
    shop.sellAt(utc(2025, 6, 15, 22, 59));  // 23:59
    shop.sellAt(utc(2025, 6, 15, 23, 5));   // 00:05 on the 16th
    // 09:00 on Monday the 16th in the shop, so the 16th is today and the 15th yesterday.
    shop.now(utc(2025, 6, 16, 8, 0));

    shop.search.chooseWay(ReceiptSearchController::Way::Date);
    QCOMPARE(shop.search.dayLabel(), "Today \u00b7 Mon 16 Jun");
    // The day cannot be moved past today.
    QVERIFY(!shop.search.canDayAfter());
    shop.search.dayBefore();
    QCOMPARE(shop.search.dayLabel(), "Yesterday \u00b7 Sun 15 Jun");
    QVERIFY(shop.search.canDayAfter());
    shop.search.search();
    shop.waitForResults();
    // In UTC the shop's 15th runs from 23:00 on the 14th to 23:00 on the 15th. That takes in sale
    // 2 and leaves out sale 5; a UTC day would have given sales 3, 4 and 5.
    QCOMPARE(shop.found(), (QList<QString>{"3-00004", "3-00003", "3-00002"}));
    QCOMPARE(shop.rowTimes(), (QList<QString>{"11:59 PM", "11:00 AM", "12:10 AM"}));
    QCOMPARE(shop.search.tags(), QStringList{"Yesterday"});

    shop.search.changeSearch();
    // Steps from the day still chosen, yesterday, to today, where the sale at 00:05 is the one
    // match.
    shop.search.dayAfter();
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.found(), QList<QString>{"3-00005"});
  }

  void aTimeAndAnAmountNarrowTheDay() {
    Shop shop;
    shop.sellAt(utc(2025, 6, 14, 22, 50), 250);  // 23:50 on the 14th
    shop.sellAt(utc(2025, 6, 14, 23, 10), 250);  // 00:10
    shop.sellAt(utc(2025, 6, 14, 23, 40), 999);  // 00:40
    shop.sellAt(utc(2025, 6, 15, 0, 20), 250);   // 01:20
    shop.sellAt(utc(2025, 6, 15, 0, 45), 250);   // 01:45
    shop.now(utc(2025, 6, 15, 12, 0));

    shop.search.chooseWay(ReceiptSearchController::Way::Date);
    shop.search.chooseDay(QDate(2025, 6, 15));
    QCOMPARE(shop.search.daysBack(), 0);
    // Around 00:30 the window keeps to the day: from midnight to 01:30.
    shop.search.chooseTime(QTime(0, 30));
    QCOMPARE(shop.search.timeText(), "12:30 AM");
    shop.search.search();
    shop.waitForResults();
    // Sale 3 is 10 minutes from 00:30, sale 2 is 20 and sale 4 is 50. Sale 1 is 40 minutes away
    // but on the day before, and sale 5 is 75 minutes away, outside the hour.
    QCOMPARE(shop.found(), (QList<QString>{"3-00003", "3-00002", "3-00004"}));  // nearest first
    QCOMPARE(shop.search.tags(), (QStringList{"Today", "Around 12:30 AM"}));

    shop.search.changeSearch();
    // Read as 250 pence, which drops sale 3 at 999. The day and time chosen before still hold.
    shop.search.setAmountText(QStringLiteral("2.50"));
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.found(), (QList<QString>{"3-00002", "3-00004"}));
    QCOMPARE(shop.search.tags(), (QStringList{"Today", "Around 12:30 AM", "£2.50"}));

    // Without the time, the whole day at that amount, newest first.
    shop.search.changeSearch();
    shop.search.clearTime();
    shop.search.search();
    shop.waitForResults();
    // Sale 5 at 01:45 comes back once the time is cleared; sale 1 costs the same but belongs to
    // the 14th.
    QCOMPARE(shop.found(), (QList<QString>{"3-00005", "3-00004", "3-00002"}));

    shop.search.changeSearch();
    shop.search.setAmountText(QStringLiteral("1.00"));
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.search.resultFace(), ReceiptSearchController::ResultFace::Empty);
    QCOMPARE(shop.search.emptyText(), "Try another time or amount. Older sales are in the back office.");
  }

  void aFailedSearchIsShownInTheResults() {
    Shop shop;
    shop.sellAt(utc(2025, 6, 15, 9, 0));
    // Without the view the query itself fails, which must show as Failed and not as an Empty
    // result.
    shop.till.exec(QStringLiteral("DROP VIEW sales"));
    shop.search.setNumberText(QStringLiteral("3-000"));
    shop.search.search();
    shop.waitForResults();
    QCOMPARE(shop.search.resultFace(), ReceiptSearchController::ResultFace::Failed);
    QCOMPARE(shop.search.failure(), "Something went wrong. Nothing was saved; please try again.");
    QVERIFY(shop.search.rows().isEmpty());
    QVERIFY(!shop.search.canShowMore());
    shop.search.changeSearch();
    QVERIFY(!shop.search.showingResults());
    QCOMPARE(shop.search.numberText(), "3-000");
  }

  void aPickedDayFarBackIsCountedInDays() {
    Shop shop;
    shop.now(utc(2025, 6, 16, 8, 0));
    shop.search.chooseDay(QDate(2025, 6, 2));
    QCOMPARE(shop.search.daysBack(), 14);
    QCOMPARE(shop.search.dayLabel(), "Mon 2 Jun");
    // Over the spring change of the clocks, still whole days.
    shop.search.chooseDay(QDate(2025, 3, 29));
    // Two days to the end of March, 30 in April, 31 in May and 16 in June make 79. The clocks went
    // forward on 30 March, so the span is an hour short of that, and whole days counted from hours
    // would give 78.
    QCOMPARE(shop.search.daysBack(), 79);
  }
};

// No GUI application is needed, since the tests drive the controller directly without a screen.
QTEST_GUILESS_MAIN(TestReceiptSearch)
#include "tst_receipt_search.moc"

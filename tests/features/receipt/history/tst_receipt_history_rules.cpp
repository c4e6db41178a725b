// The rules behind the receipt history screens, as tables: the month
// calendar and the time wheels of the pickers, how a receipt search reads
// what was typed or scanned and sums itself up, and how history entries,
// list rows and the receipt preview word a sale or a refund.
#include <QTest>

#include "features/receipt/domain/history/history_entry_texts.h"
#include "features/receipt/domain/history/picker_rules.h"
#include "features/receipt/domain/history/receipt_search_terms.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

using namespace std::chrono;

// Feeds fixed sales, refunds and picker values to the rules behind the history screens and
// compares the words or numbers that come back. paid and saleLine make the parts, and saleEntry
// and refundEntry add up their totals and wrap them as the HistoryReceipt that the card, list,
// print key and preview functions read. Dates are fixed, with 9 March 2025 standing in as today
// for the searches, so nothing hangs on the clock. Time zone and currency are settings shared by
// the whole process, which is why cleanup resets them between tests.
Instant utc(int year, unsigned month, unsigned day, int hour, int minute) {
  return Instant(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute);
}

// Only cash gets a tendered amount, the amount plus the change; for other methods the change
// argument is ignored. The id comes from the amount, so two payments of the same amount share one.
PaymentRecord paid(PaymentMethod method, std::int64_t pence, std::int64_t change = 0) {
  PaymentRecord payment;
  payment.id = QStringLiteral("p-%1").arg(pence);
  payment.method = method;
  payment.amountPence = pence;
  if (method == PaymentMethod::cash) {
    payment.tenderedPence = pence + change;
    payment.changePence = change;
  }
  return payment;
}

// The name doubles as line id and product id, so two lines of the same name would share both.
// Three at 120 give a total of 360.
SaleLineRecord saleLine(const QString& name, int quantity, std::int64_t unitPence) {
  SaleLineRecord line;
  line.id = name;
  line.productId = name;
  line.name = name;
  line.quantity = quantity;
  line.unitPricePence = unitPence;
  line.totalPence = quantity * unitPence;
  return line;
}

// The total is summed from the lines and not from the payments, so a caller has to make the two
// agree, as 200 + 160 does with three teas at 120. Without lines the sale comes to 0.
HistoryReceipt saleEntry(QList<PaymentRecord> payments, QList<SaleLineRecord> lines = {}) {
  SaleRecord sale;
  sale.id = QStringLiteral("sale-1");
  // The T3 in the number is what the found sale row turns into "Till 3".
  sale.receiptNumber = QStringLiteral("A1234T3RAB12CD");
  sale.soldAt = utc(2025, 3, 9, 14, 5);
  sale.lines = lines;
  for (const auto& line : lines) sale.totalPence += line.totalPence;
  sale.subtotalPence = sale.totalPence;
  sale.payments = payments;
  return {.sale = sale};
}

// A refund here has no lines, so its total comes from the payments: 100 and 150 make 250.
HistoryReceipt refundEntry(QList<PaymentRecord> payments) {
  ReturnRecord refund;
  refund.id = QStringLiteral("refund-1");
  refund.returnNumber = QStringLiteral("A1234T3FAB12CD");
  refund.occurredAt = utc(2025, 3, 9, 15, 0);
  for (const auto& payment : payments) refund.totalPence += payment.amountPence;
  refund.payments = payments;
  return {.refund = refund, .originalReceipt = QStringLiteral("A1234T3RAB12CD")};
}

}  // namespace

class TestReceiptHistoryRules : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each test function and each row of a table, so the London time zone
  // set by aFoundSaleRow does not reach the tests after it.
  void cleanup() {
    resetShopTimeForTests();
    resetCurrencyForTests();
  }

  // --- The month calendar ---

  void theMonthGrid_data() {
    // Weeks start on Monday, so blanks is the number of cells before the 1st: none for a Monday,
    // six for a Sunday.
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("blanks");
    QTest::addColumn<int>("days");
    QTest::newRow("starts on a Monday") << QDate(2024, 1, 1) << 0 << 31;
    QTest::newRow("starts on a Sunday") << QDate(2024, 9, 1) << 6 << 30;
    // The 10th is passed on purpose: the blanks still count to the 1st, a Thursday, which gives 3.
    QTest::newRow("leap February") << QDate(2024, 2, 10) << 3 << 29;
    // 2100 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    QTest::newRow("February of a century") << QDate(2100, 2, 1) << 0 << 28;
    QTest::newRow("February of 2000") << QDate(2000, 2, 1) << 1 << 29;
    QTest::newRow("plain February") << QDate(2025, 2, 1) << 5 << 28;
  }
  void theMonthGrid() {
    QFETCH(QDate, month);
    QFETCH(int, blanks);
    QFETCH(int, days);
    QCOMPARE(leadingBlankDays(month), blanks);
    QCOMPARE(daysInMonthOf(month.year(), month.month()), days);
  }

  // The result is the 1st of the month whatever day it started from, so a 31st cannot run over a
  // shorter month. Going back 14 from March 2025 crosses two year ends: 2 months reach January
  // 2025 and 12 more January 2024.
  void movingByMonths_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QDate>("to");
    QTest::newRow("December on") << QDate(2024, 12, 15) << 1 << QDate(2025, 1, 1);
    QTest::newRow("January back") << QDate(2025, 1, 31) << -1 << QDate(2024, 12, 1);
    QTest::newRow("a year back") << QDate(2025, 3, 1) << -14 << QDate(2024, 1, 1);
  }
  void movingByMonths() {
    QFETCH(QDate, from);
    QFETCH(int, delta);
    QFETCH(QDate, to);
    QCOMPARE(shiftMonth(from, delta), to);
  }

  void allowedDaysIncludeBothEnds() {
    const QDate first(2019, 3, 9);
    const QDate last(2025, 3, 9);
    QVERIFY(dayAllowed(first, first, last));
    QVERIFY(dayAllowed(last, first, last));
    QVERIFY(!dayAllowed(last.addDays(1), first, last));
    QVERIFY(!dayAllowed(first.addDays(-1), first, last));
  }

  // --- The time wheels ---

  void wheelsShowATime_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("period");
    QTest::newRow("just after midnight") << QTime(0, 5) << "12" << 5 << "AM";
    QTest::newRow("noon") << QTime(12, 0) << "12" << 0 << "PM";
    QTest::newRow("half one") << QTime(13, 30) << "1" << 30 << "PM";
    QTest::newRow("eleven in the morning") << QTime(11, 59) << "11" << 59 << "AM";
    QTest::newRow("last minute of the day") << QTime(23, 59) << "11" << 59 << "PM";
  }
  void wheelsShowATime() {
    QFETCH(QTime, time);
    QFETCH(QString, hour);
    QFETCH(int, minute);
    QFETCH(QString, period);
    const TimeWheels wheels = wheelsFor(time);
    // The wheel position counts from 0, so 12 sits at 11 and 1 at 0. Thus 00:05 gives hour 11 in
    // period 0, and 13:30 gives hour 0 in period 1.
    QCOMPARE(QString::number(wheels.hour + 1), hour);
    QCOMPARE(wheels.minute, minute);
    QCOMPARE(wheels.period == 1 ? QStringLiteral("PM") : QStringLiteral("AM"), period);
    // The way back has to give the same time, which fails if 12 AM or 12 PM is mapped wrongly in
    // either direction.
    QCOMPARE(timeOnWheels(wheels), time);
  }

  // Shares the table above, so a row added there is tested both as positions and as item texts.
  void theItemsUnderTheWheelsSpellTheTime_data() { wheelsShowATime_data(); }
  void theItemsUnderTheWheelsSpellTheTime() {
    QFETCH(QTime, time);
    QFETCH(QString, hour);
    QFETCH(int, minute);
    QFETCH(QString, period);
    const TimeWheels wheels = wheelsFor(time);
    const TimeWheelItems& items = timeWheelItems();
    QCOMPARE(items.hours.at(wheels.hour), hour);
    // Minutes are padded to two digits, 5 reading "05", while the hours in the same table stay
    // unpadded.
    QCOMPARE(items.minutes.at(wheels.minute), QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
    QCOMPARE(items.periods.at(wheels.period), period);
  }

  // Hour 46 is 10 after three full turns of 12, the item "11"; minute -1 is 59, so PM gives 23:59.
  // A plain % would not do for the negative positions, since in C++ -1 % 12 stays -1.
  void wheelsReadTheirItemsWhereverTheyTurned() {
    // An endless wheel turned past its items reads the item it shows.
    QCOMPARE(timeOnWheels({.hour = 10 + 12 * 3, .minute = -1, .period = 1}), QTime(23, 59));
    QCOMPARE(timeOnWheels({.hour = -1, .minute = 60, .period = 0}), QTime(0, 0));
  }

  // position runs on past the items while index names one of them. The target is the position
  // nearest to the current one that shows that item.
  void tappingAnItemTurnsTheShorterWay_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("loops");
    QTest::addColumn<int>("target");
    // Position 10 shows 11 and index 1 is 2. Going on takes 3 steps and going back 9, so the
    // target is 13 and not 1.
    QTest::newRow("hour 11 to 2 goes on through 12 and 1") << 10 << 1 << 12 << true << 13;
    QTest::newRow("hour 2 to 11 goes back") << 1 << 10 << 12 << true << -2;
    QTest::newRow("minute 00 to 59 goes back one") << 0 << 59 << 60 << true << -1;
    QTest::newRow("minute 59 to 00 goes on one") << 59 << 0 << 60 << true << 60;
    // Both ways take 30 steps, and the tie goes forward.
    QTest::newRow("half way round goes on") << 0 << 30 << 60 << true << 30;
    // Position 70 shows minute 10, so minute 5 lies five steps back at 65 and the wheel keeps its
    // extra turn.
    QTest::newRow("from a turned wheel") << 70 << 5 << 60 << true << 65;
    QTest::newRow("the period goes straight") << 0 << 1 << 2 << false << 1;
  }
  void tappingAnItemTurnsTheShorterWay() {
    QFETCH(int, position);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, loops);
    QFETCH(int, target);
    QCOMPARE(wheelTarget(position, index, count, loops), target);
  }

  // --- The receipt search ---

  void numberTextIsReadAsANumberALinkOrPartOfANumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("findsOne");
    // The kind goes through the table as an int, and the test casts the result the same way before
    // comparing.
    const int receipt = int(NumberSearch::Kind::receipt);
    const int token = int(NumberSearch::Kind::token);
    const int part = int(NumberSearch::Kind::part);
    // Spaces go from the middle as well as the ends, and letters become capitals.
    QTest::newRow("receipt number, spaced") << " a1234 t3 rab12cd " << receipt << "A1234T3RAB12CD"
                                            << "Receipt A1234T3RAB12CD" << true;
    QTest::newRow("refund number") << "A1234T3FAB12CD" << receipt << "A1234T3FAB12CD"
                                   << "Receipt A1234T3FAB12CD" << true;
    QTest::newRow("older receipt") << "3-00042" << receipt << "3-00042"
                                   << "Receipt 3-00042" << true;
    // The value is the last part of the link with its upper and lower case kept, and the tag does
    // not show it.
    QTest::newRow("receipt link") << "https://r.example/r/AAAAAAAAAAAbcdefghij-_klmnopqrstu" << token
                                  << "AAAAAAAAAAAbcdefghij-_klmnopqrstu"
                                  << "Scanned receipt" << true;
    // Too short for a whole number, so it may match several receipts and findsOne is false.
    QTest::newRow("part of a number") << " 0004 " << part << "0004"
                                      << "Receipt 0004" << false;
  }
  void numberTextIsReadAsANumberALinkOrPartOfANumber() {
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(QString, tag);
    QFETCH(bool, findsOne);
    const std::optional<NumberSearch> search = NumberSearch::of(typed);
    QVERIFY(search);
    QCOMPARE(int(search->kind), kind);
    QCOMPARE(search->value, value);
    QCOMPARE(search->tag(), tag);
    QCOMPARE(search->findsOne(), findsOne);
  }

  void blankNumberTextSearchesNothing() {
    QVERIFY(!NumberSearch::of(QString()));
    QVERIFY(!NumberSearch::of(QStringLiteral("  \t ")));
  }

  // The label always has the date, with Today or Yesterday in front for 0 and 1 days back. The tag
  // has only the word for those two and the date from then on.
  void aDaySearchSumsItselfUp_data() {
    QTest::addColumn<int>("daysBack");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("today") << 0 << ""
                           << ""
                           << "Today \u00b7 Sun 9 Mar" << QStringList{"Today"};
    QTest::newRow("yesterday around a time")
        << 1 << "09:05"
        << ""
        << "Yesterday \u00b7 Sat 8 Mar" << QStringList{"Yesterday", "Around 9:05 AM"};
    QTest::newRow("a week back, afternoon, amount")
        << 7 << "14:30"
        << "12.50"
        << "Sun 2 Mar" << QStringList{"Sun 2 Mar", "Around 2:30 PM", "£12.50"};
    // amountOf gives no amount for this text, so the search goes by day alone and has no amount
    // tag.
    QTest::newRow("unreadable amount is left out") << 2 << ""
                                                   << "12.5.0"
                                                   << "Fri 7 Mar" << QStringList{"Fri 7 Mar"};
    // Zero is an amount that was typed, unlike an empty box, so it keeps its tag.
    QTest::newRow("an amount of nothing") << 0 << ""
                                          << "0.00"
                                          << "Today \u00b7 Sun 9 Mar" << QStringList{"Today", "£0.00"};
  }
  void aDaySearchSumsItselfUp() {
    QFETCH(int, daysBack);
    QFETCH(QString, time);
    QFETCH(QString, amount);
    QFETCH(QString, label);
    QFETCH(QStringList, tags);
    const QDate day = QDate(2025, 3, 9).addDays(-daysBack);
    // An empty cell has to become no time at all; parsing it would give an invalid QTime that
    // still counts as a value.
    const DaySearch search{day, daysBack,
                           time.isEmpty() ? std::nullopt : std::optional(QTime::fromString(time, "HH:mm")),
                           DaySearch::amountOf(amount)};
    QCOMPARE(searchDayLabel(day, daysBack), label);
    QCOMPARE(search.tags(), tags);
  }

  // The second pair spans the 23-hour day of 30 March 2025 in London, so midnight to midnight is
  // 47 hours, and dividing those by 24 would give 1 instead of 2.
  void aPickedDayCountsWholeDaysBack() {
    QCOMPARE(daysBackTo(QDate(2025, 3, 9), QDate(2025, 3, 9)), 0);
    // Across the spring change of the clocks the day is still one day.
    QCOMPARE(daysBackTo(QDate(2025, 3, 29), QDate(2025, 3, 31)), 2);
    // Six years of 365 days make 2190, and 29 February of 2020 and of 2024 add two.
    QCOMPARE(daysBackTo(QDate(2019, 3, 9), QDate(2025, 3, 9)), 2192);
  }

  void aFoundSaleRow() {
    // The zone has to be in place before the row is built, because the row words its time in shop
    // time.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    SaleRecord sale = saleEntry({paid(PaymentMethod::cash, 360)}, {saleLine("Tea", 3, 120)}).sale.value();
    sale.soldAt = utc(2025, 6, 14, 23, 30);  // 00:30 on the 15th in London
    sale.voided = true;
    const FoundSaleRow row = FoundSaleRow::of(sale);
    QCOMPARE(row.time, "12:30 AM");
    QCOMPARE(row.till, "Till 3");
    // Counts pieces and not lines: the sale has one line with a quantity of 3.
    QCOMPARE(row.items, "3 items");
    QVERIFY(row.voided);
    QCOMPARE(row.total, "£3.60");

    // Only the lines change here. The stored total stays at 360, so the total of this second row
    // is not compared.
    sale.lines = {saleLine("Tea", 1, 120)};
    // No till can be read from this number, so the till text is empty.
    sale.receiptNumber = QStringLiteral("imported");
    const FoundSaleRow one = FoundSaleRow::of(sale);
    QCOMPARE(one.items, "1 item");
    QCOMPARE(one.till, QString());
  }

  // --- History entries, list rows and the preview ---

  void theHistoryCard() {
    const HistoryReceipt sale = saleEntry({paid(PaymentMethod::cash, 360)}, {saleLine("Tea", 3, 120)});
    QCOMPARE(sale.title(), "Receipt");
    QCOMPARE(historyId(sale), "A1234T3RAB12CD");
    QCOMPARE(historyAmount(sale), std::optional<QString>("£3.60"));
    QCOMPARE(historyTime(sale), "9 Mar 2025, 14:05");
    const HistoryReceipt refund = refundEntry({paid(PaymentMethod::cash, 250)});
    QCOMPARE(refund.title(), "Refund");
    // The sign is the true minus U+2212, not a hyphen, so an expected text typed with the
    // keyboard's "-" would not match.
    QCOMPARE(historyAmount(refund), std::optional<QString>("\u2212£2.50"));
    const HistoryReceipt slip{.cashSlip = CashSlipRecord{.type = CashMovementType::paidIn, .amountPence = 500}};
    // The slip holds 500 pence, yet the card gives no amount for it.
    QCOMPARE(historyAmount(slip), std::nullopt);
    QCOMPARE(historyId(slip), QString());
  }

  // The height is no fixed share of the window: 900 gives 626, about 70 per cent, while 2000 gives
  // 1000, which is half.
  void theOpenReceiptAreaFollowsTheWindow_data() {
    QTest::addColumn<double>("window");
    QTest::addColumn<double>("paper");
    QTest::newRow("small window") << 500.0 << 260.0;
    QTest::newRow("the till's window") << 900.0 << 626.0;
    QTest::newRow("tall window") << 2000.0 << 1000.0;
  }
  void theOpenReceiptAreaFollowsTheWindow() {
    QFETCH(double, window);
    QFETCH(double, paper);
    QCOMPARE(historyPaperHeight(window), paper);
  }

  void listRowsSayHowItWasPaid_data() {
    // Qt Test keeps the entries in its table by value, so HistoryReceipt has to stay default
    // constructible and copyable.
    QTest::addColumn<HistoryReceipt>("entry");
    QTest::addColumn<QString>("paidBy");
    QTest::addColumn<QString>("amount");
    QTest::newRow("cash and voucher") << saleEntry({paid(PaymentMethod::cash, 200), paid(PaymentMethod::voucher, 160)},
                                                   {saleLine("Tea", 3, 120)})
                                      << "Cash + Gift card"
                                      << "£3.60";
    // A method used twice is named once, while the amount still covers both payments.
    QTest::newRow("two cash payments") << saleEntry({paid(PaymentMethod::cash, 200), paid(PaymentMethod::cash, 160)},
                                                    {saleLine("Tea", 3, 120)})
                                       << "Cash"
                                       << "£3.60";
    QTest::newRow("refund in cash") << refundEntry({paid(PaymentMethod::cash, 250)}) << "Refund \u00b7 Cash"
                                    << "\u2212£2.50";
    PaymentRecord newer = paid(PaymentMethod::cash, 160);
    // The unknown name wins over the method field: this payment is marked as cash, yet it is
    // listed as mobile_wallet and not merged into "Cash".
    newer.unknownMethod = QStringLiteral("mobile_wallet");
    QTest::newRow("a method this till does not know")
        << saleEntry({paid(PaymentMethod::cash, 200), newer}, {saleLine("Tea", 3, 120)}) << "Cash + mobile_wallet"
        << "£3.60";
  }
  void listRowsSayHowItWasPaid() {
    QFETCH(HistoryReceipt, entry);
    QFETCH(QString, paidBy);
    QFETCH(QString, amount);
    // The voucher's name is passed in, which is how the first row comes to read "Gift card".
    QCOMPARE(listPaidBy(entry, QStringLiteral("Gift card")), paidBy);
    QCOMPARE(listAmount(entry), amount);
    // Only the length is checked, so different wording of 16 characters would pass.
    QCOMPARE(listTime(entry).size(), 16);
  }

  void theListKeepsTheSelectedRowInView_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("expected");
    // Rows 51.8 high in a list 200 high holding 20 rows (1036 high).
    QTest::newRow("in view stays") << 2 << 0.0 << 0.0;
    QTest::newRow("above scrolls up to it") << 1 << 300.0 << 51.8;
    // Row 5 ends at 6 × 51.8 = 310.8, so the list moves by 110.8 and the row's lower edge meets
    // the bottom. Row 2 ends at 155.4 and needs no move.
    QTest::newRow("below scrolls just far enough") << 5 << 0.0 << 6 * 51.8 - 200;
    QTest::newRow("the last row") << 19 << 0.0 << 1036.0 - 200;
  }
  void theListKeepsTheSelectedRowInView() {
    QFETCH(int, index);
    QFETCH(double, offset);
    QFETCH(double, expected);
    // qFuzzyCompare compares relative to the size of its values and is no use against 0, which the
    // first row expects, so 1 is added on both sides.
    QVERIFY(qFuzzyCompare(1 + keepRowInView(index, 51.8, offset, 200, 1036), 1 + expected));
  }

  // Sales and refunds are keyed by their id and not by the printed number, and a cash slip by its
  // slip number. A slip without a number has no key.
  void printKeys() {
    QCOMPARE(printKeyOf(saleEntry({})), std::optional<QString>("sale-1"));
    QCOMPARE(printKeyOf(refundEntry({})), std::optional<QString>("refund-1"));
    QCOMPARE(printKeyOf(HistoryReceipt{.cashSlip = CashSlipRecord{.slipNumber = QStringLiteral("S-1")}}),
             std::optional<QString>("S-1"));
    QCOMPARE(printKeyOf(HistoryReceipt{.cashSlip = CashSlipRecord{}}), std::nullopt);
  }

  void thePreviewQuantity_data() {
    QTest::addColumn<int>("quantity");
    // A bare 360 would be an int, and Qt Test rejects a cell whose type is not that of its column,
    // so the amounts are wrapped in qint64.
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("text");
    QTest::newRow("divides exactly") << 3 << qint64(360) << QStringList{"@ £1.20"} << "3 × £1.20";
    // 361 over 3 leaves a penny, so no unit price is shown rather than a rounded one that would
    // not multiply back.
    QTest::newRow("does not divide") << 3 << qint64(361) << QStringList{} << "3 ×";
    // The weight and price per kilo are already in the details, so no "1 ×" is put in front.
    QTest::newRow("weighed") << 1 << qint64(250) << QStringList{"0.500 kg @ £5.00/kg"} << "";
    QTest::newRow("no quantity") << 0 << qint64(0) << QStringList{} << "";
  }
  void thePreviewQuantity() {
    QFETCH(int, quantity);
    QFETCH(qint64, amount);
    QFETCH(QStringList, details);
    QFETCH(QString, text);
    ReceiptItem item;
    item.quantity = quantity;
    item.amountPence = amount;
    item.details = details;
    QCOMPARE(previewQuantity(item), text);
  }

  void thePreviewShowsChangeForCashOnly() {
    const auto exactCash = ReceiptPreviewModel::of(
        saleEntry({paid(PaymentMethod::cash, 360)}, {saleLine("Tea", 3, 120)}), QStringLiteral("Voucher"));
    QVERIFY(exactCash);
    QCOMPARE(exactCash->kind, "Sale");
    QCOMPARE(exactCash->total, (PreviewRow{"Total", "£3.60"}));
    QCOMPARE(exactCash->items.size(), 1);
    QCOMPARE(exactCash->items.first().amount, "£3.60");
    // Cash shows its change even when it is nothing.
    QVERIFY(exactCash->payments.contains(PreviewRow{"Change", "£0.00"}));

    PaymentRecord card = paid(PaymentMethod::card, 360);
    card.card = CardDetails{.provider = "dojo", .cardType = "Visa", .last4 = "1234"};
    const auto byCard =
        ReceiptPreviewModel::of(saleEntry({card}, {saleLine("Tea", 3, 120)}), QStringLiteral("Voucher"));
    // Comparing the whole list shows that there is no change row and that the card type and last
    // digits are not among the payment rows.
    QCOMPARE(byCard->payments, (QList<PreviewRow>{{"Card", "£3.60"}}));

    const auto refund = ReceiptPreviewModel::of(
        refundEntry({paid(PaymentMethod::cash, 100), paid(PaymentMethod::cash, 150)}), QStringLiteral("Voucher"));
    QCOMPARE(refund->kind, "Refund");
    QCOMPARE(refund->total, (PreviewRow{"Refunded", "\u2212£2.50"}));
    // The two cash payments of 100 and 150 are merged into one row with a minus sign, and a refund
    // gets no change row even though it is cash.
    QCOMPARE(refund->payments, (QList<PreviewRow>{{"Cash", "\u2212£2.50"}}));
  }
};

QTEST_GUILESS_MAIN(TestReceiptHistoryRules)
#include "tst_receipt_history_rules.moc"

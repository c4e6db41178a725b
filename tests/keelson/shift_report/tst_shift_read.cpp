// The X and Z shift report of a worked day. The golden reports in golden/
// are whole reports compared character for character (set
// TILL_UPDATE_GOLDEN=1 to write them again after a deliberate change, then
// read every one); the other cases check what staff rely on in a report.
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/shift_report/shift_read.h"
#include "support/test_paths.h"

using namespace std::chrono;
using namespace ShiftReport;

#include "support/paper_text.h"

namespace {

// Reads the date and time as UTC. That equals shop time in winter only, which is why the worked
// day is in March before the clocks change.
Instant at(int y, unsigned m, unsigned d, int hh, int mm) {
  return Instant{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm}};
}

// Thursday 5 March 2026, winter time, so shop time is UTC.
Instant onTheDay(int hh, int mm) { return at(2026, 3, 5, hh, mm); }

// The shop code is what report numbers start with. Cases about a shop without one clear it and
// give a plain code instead.
ReceiptShop harbourStores() {
  ReceiptShop shop;
  shop.name = "Harbour Stores";
  shop.shopCode = "A1234";
  shop.address = "12 Quay Street, Portwell, PW1 2AB";
  shop.phone = "01234 567890";
  shop.vatNumber = " GB123456789 ";
  return shop;
}

// Only the id, the number of sales and the net pence are set. workedDay adds the refunds, voids
// and the rest where a person has them.
StaffFigures staffMember(const QString& id, int sales, Pence net) {
  StaffFigures figures;
  figures.staffId = id;
  figures.sales = sales;
  figures.netPence = net;
  return figures;
}

// The figures of one till's busy Thursday.
ShiftTotals workedDay() {
  // The figures are made to agree with each other, and the report prints the same money in several
  // sections. When one changes, change those that depend on it and write the golden reports again.
  ShiftTotals t;
  t.openedAt = onTheDay(7, 0);
  t.floatPence = 10000;
  t.salesCount = 182;
  // Equals cash, card and voucher together: 98340 + 140330 + 7000.
  t.salesPence = 245670;
  t.cashPence = 98340;
  t.cardPence = 140330;
  t.voucherPence = 7000;
  t.voucherName = "Gift card";
  t.refundsCount = 3;
  // Split below into 1200 in cash and 650 on card. The same 1850 comes back in the departments,
  // the VAT rows, the hours and the staff figures.
  t.refundsPence = 1850;
  t.cashRefundedPence = 1200;
  t.cashRefundsCount = 2;
  t.cardRefundedPence = 650;
  t.voidsCount = 2;
  t.voidedPence = 720;
  t.voidedCashPence = 720;
  t.cancelledSalesCount = 1;
  t.cancelledSalesPence = 310;
  t.paidInPence = 7500;
  // The supplier's 3600 and the window cleaner's 999.
  t.paidOutPence = 4599;
  // The two drops of 20000 listed among the money moves.
  t.safeDropPence = 40000;
  t.safeDropCount = 2;
  t.noSaleCount = 4;
  t.cashbackPence = 6000;
  t.cashbackCount = 3;
  t.heldCount = 1;
  // The amounts add up to 244950, which is the sales less the 720 voided. Alcohol has refunds and
  // no sales, which the refunds column case relies on. Lottery and Bill payments are the two with
  // the last flag set.
  t.departments = {
      {"Grocery", 412, 118450, 650, false},
      {"Tobacco", 64, 61200, 0, false},
      {"Newspapers and magazines of the week", 97, 14020, 0, false},
      {"Alcohol", 0, 0, 1200, false},
      {"Lottery", 58, 30000, 0, true},
      {"Bill payments", 9, 21280, 0, true},
  };
  t.suppliersPaid = {SupplierPaid{.at = onTheDay(10, 12),
                                  .supplier = "Dairy Direct",
                                  .pence = 3600,
                                  .reference = "DD-5521",
                                  .invoices = {"INV-1001", "INV-1002"},
                                  .staffId = "ann"}};
  // The paid-in moves add up to paidInPence, 5000 + 2500. The supplier payment is not repeated
  // here, as it has its own list above.
  t.moneyMoves = {
      MoneyMove{.at = onTheDay(8, 30), .paidIn = true, .what = "Change from bank", .pence = 5000},
      MoneyMove{.at = onTheDay(12, 0), .reference = "Can 17", .what = "Safe drop", .pence = 20000, .safeDrop = true},
      MoneyMove{.at = onTheDay(13, 45), .what = "Window cleaner", .pence = 999},
      MoneyMove{.at = onTheDay(15, 20), .paidIn = true, .what = "Change from bank", .pence = 2500},
      MoneyMove{
          .at = onTheDay(17, 0), .reference = "End of shift", .what = "Safe drop", .pence = 20000, .safeDrop = true},
  };
  // Ann's 131200 and Bob's 112620 make 243820, the sales less the 1850 refunded. Their 96 and 84
  // sales make 180, the 182 less the two voided.
  StaffFigures ann = staffMember("ann", 96, 131200);
  ann.lineVoids = 4;
  ann.lineVoidPence = 612;
  ann.receipt = 2;
  ann.receiptPence = 1200;
  ann.noSales = 3;
  ann.typed = 2;
  ann.typedPence = 450;
  StaffFigures bob = staffMember("bob", 84, 112620);
  bob.none = 1;
  bob.nonePence = 650;
  // Bob's 3 voids and 1030 pence cover the day's two voided sales and the one cancelled sale, 720
  // + 310.
  bob.voids = 3;
  bob.voidPence = 1030;
  bob.wastage = 5;
  bob.wastagePence = 740;
  bob.discounts = 2;
  bob.discountPence = 120;
  bob.noSales = 1;
  // Kim is in the figures without a sale, and has a blank name in kNames. The "Staff on till" line
  // is expected to list Ann and Bob without her.
  t.staff = {ann, bob, staffMember("kim", 0, 0)};
  t.pricesTyped = {PriceTyped{.name = "Loose bananas",
                              .barcode = "2000123000000",
                              .unitPricePence = 25,
                              .items = 6,
                              .pence = 150,
                              .staffId = "ann",
                              .first = onTheDay(9, 41)},
                   PriceTyped{.name = "Cake from the bakery counter",
                              .unitPricePence = 300,
                              .items = 1,
                              .pence = 300,
                              .staffId = "bob",
                              .first = onTheDay(16, 5)}};
  // Each row holds the rate, the net, the VAT and the refunds.
  t.vat = {{20, 150000, 25000, 1200}, {5, 10500, 500, 0}, {0, 31850, 0, 650}};
  t.tallies = ReportTallies{.xCount = 2, .promotionSales = 17, .promotionPence = 2340};
  // Hour 9 has a refund but no sales, and several hours between 7 and 17 are missing altogether,
  // so the report has gaps to deal with.
  t.hours = {{7, 40, 6120, 0}, {8, 96, 18450, 0}, {9, 0, 0, 650}, {12, 120, 35500, 0}, {17, 80, 22330, 1200}};
  t.paymentsTaken = QList<PaymentTaken>{
      {"card", 92, 140330, 2330}, {"cash", 88, 98340, 1670}, {"voucher", 4, 7000, 0}, {"account", 1, 1500, 0}};
  // The handover at 14:00 was counted 200 pence short. The one at 16:00 has no counted amount,
  // which is not the same as counting zero.
  t.handovers = {
      ShiftHandover{.at = onTheDay(7, 5),
                    .kind = HandoverKind::float_,
                    .staffId = "ann",
                    .expectedPence = 10000,
                    .countedPence = 10000},
      ShiftHandover{.at = onTheDay(14, 0),
                    .kind = HandoverKind::handover,
                    .staffId = "ann",
                    .nextStaffId = "bob",
                    .expectedPence = 52000,
                    .countedPence = 51800},
      ShiftHandover{.at = onTheDay(16, 0), .kind = HandoverKind::x, .staffId = "bob", .expectedPence = 60000}};
  t.prk = PrkShiftTotals{
      .customers = 31, .sales = 44, .pence = 41230, .colleaguePence = 300, .vipPence = 820, .memberPence = 1450};
  return t;
}

// The blank name stands for a staff member whose record has no usable name.
const QHash<QString, QString> kNames{{"ann", "Ann Patel"}, {"bob", "Bob Okafor"}, {"kim", " "}};

// The sections are left unset, so the report takes its own default, and cases that need fewer set
// them. A fresh copy is returned on each call, so a case can change it freely.
ShiftReadOptions zOptions() {
  ShiftReadOptions o;
  o.openedAt = onTheDay(7, 0);
  o.shop = harbourStores();
  o.shopDetails = QSet<QString>{"address", "phone", "vat"};
  o.runBy = "Bob Okafor";
  o.staffNames = kNames;
  o.tillNumber = 2;
  o.xNumber = 3;
  // Having a Z number is what makes the report a Z. Clearing it gives an X that uses xNumber
  // instead.
  o.zNumber = 7;
  // Maps a note or coin's value in pence to how many there were. The 500 is listed with none, to
  // cover a zero count.
  o.denominationCounts = QMap<qint64, int>{{2000, 3}, {1000, 4}, {500, 0}, {200, 7}, {1, 36}};
  return o;
}

// No Z number is set, so this reads as an X. The shop code is cleared and the shop's plain code
// set, which takes the other way of building the report number.
ShiftReadOptions xOptions() {
  ShiftReadOptions o;
  o.openedAt = onTheDay(7, 0);
  o.shop = harbourStores();
  o.shop.shopCode.reset();
  o.shop.code = "PW01";
  o.runBy = "Ann Patel";
  o.staffNames = kNames;
  o.tillNumber = 2;
  o.xNumber = 3;
  o.countsAtX = true;
  o.safeDropLimitPence = 30000;
  o.hidden = {"empty_hours", "part_payments"};
  return o;
}

// The till settings' default sections: everything but the shift change.
QSet<QString> defaultSections() {
  // Prices typed in are not listed because they are not a choice of their own: a report cut down
  // to cash still prints them.
  return {"glance",    "sold",   "other_sales", "department_refunds", "payments",
          "suppliers", "cash",   "notes_coins", "other_money",        "loss_prevention",
          "vat",       "counts", "hourly",      "till_checks",        "loyalty"};
}

QStringList textsOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts.append(line.text());
  return texts;
}

// The texts of the lines that start with `start`.
QStringList linesStarting(const ReceiptLines& lines, const QString& start) {
  // An empty start matches every line, which the hours case uses to go through the whole report.
  QStringList found;
  for (const ReceiptLine& line : lines) {
    if (line.text().startsWith(start)) found.append(line.text());
  }
  return found;
}

// Fixes who ran it and the closing time, 21:30, so cases differ only in totals, count and options.
// No counted amount means the till has not been counted. The name is not binding: with the Z
// number cleared in the options the result is an X.
ReceiptLines zReport(const ShiftTotals& totals, std::optional<Pence> counted, const ShiftReadOptions& options) {
  return shiftRead(totals, std::optional<QString>("Carol Evans"), onTheDay(21, 30), false, 0, counted, options);
}

}  // namespace

// Nearly every case starts from workedDay and one of the two option sets, changes the one thing it
// is about, runs shiftRead and looks for particular lines. Section numbers in the expected texts
// depend on which sections print, so a section added to the default report moves the numbers
// expected in several cases.
class TestShiftRead : public QObject {
  Q_OBJECT
 private slots:
  // The report prints times on the shop's clock, so the zone has to be in place before the first
  // report is built, including those built in the data functions.
  void initTestCase() { QCoro::waitFor(useTimeZone("Europe/London")); }
  void init() { resetCurrencyForTests(); }

  void goldenReports_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ReceiptLines>("lines");
    const ShiftTotals day = workedDay();
    // Counted 250 pence under what was expected, so the stored report shows a short till.
    QTest::newRow("z_report") << "z_report" << zReport(day, day.expectedCashPence() - 250, zOptions());

    ShiftTotals midShift = workedDay();
    midShift.unsentCount = 2;
    ShiftReadOptions x = xOptions();
    x.sections = defaultSections();
    // A drop of 150.00 was taken at this X after the count.
    x.expectedAtCountPence = midShift.expectedCashPence() + 15000;
    // The counted amount equals what was expected at the moment of the count, not what is expected
    // now that the drop has left the till. Comparing with the present figure would show the till
    // 150.00 over.
    QTest::newRow("x_report") << "x_report"
                              << shiftRead(midShift, std::nullopt, onTheDay(16, 0), true, 1, *x.expectedAtCountPence,
                                           x);
  }

  void goldenReports() {
    QFETCH(QString, name);
    QFETCH(ReceiptLines, lines);
    // The limit depends on the print size, as a line in large print holds fewer characters than a
    // normal one. It is checked before the golden comparison so that a line that is too long is
    // named in the failure.
    for (const ReceiptLine& line : lines)
      QVERIFY2(line.text().size() <= columnsFor(line.size(), 42), qPrintable(line.text()));
    const QString path = QDir(testSourcePath(QStringLiteral(REPORT_GOLDEN_DIR))).filePath(name + ".txt");
    QVERIFY(matchesGolden(path, paperText(lines, kWidth)));
  }

  // The report must depend on its arguments alone, which is also why the closing time is passed
  // in. Golden files could not be compared otherwise.
  void theSameInputsGiveTheSameLines() {
    const ShiftTotals day = workedDay();
    QCOMPARE(zReport(day, 50000, zOptions()), zReport(day, 50000, zOptions()));
  }

  // The number reads as shop code A1234, date 050326, P2 for till 2 in practice, then Z007 or X003
  // padded to three digits. A real report has T where this has P.
  void trainingReportsPrintThePracticeNumber_data() {
    QTest::addColumn<bool>("z");
    QTest::addColumn<QString>("number");
    QTest::newRow("z") << true << "A1234050326P2Z007";
    QTest::newRow("x") << false << "A1234050326P2X003";
  }

  void trainingReportsPrintThePracticeNumber() {
    QFETCH(bool, z);
    QFETCH(QString, number);
    ShiftReadOptions o = zOptions();
    o.training = true;
    // Without a Z number the same call gives an X, and xNumber 3 is printed.
    if (!z) o.zNumber.reset();
    const ReceiptLines lines = zReport(workedDay(), std::nullopt, o);
    QCOMPARE(lines.at(2).text(), number);
    QCOMPARE(linesStarting(lines, "END OF"), QStringList{(z ? "END OF REPORT " : "END OF CHECK ") + number});
    // The real till's numbers are never printed on a practice report.
    QVERIFY(!paperText(lines, kWidth).contains(QString(number).replace("P2", "T2")));
  }

  // Without a shop code the printed number starts with the weekday and date. The stored name
  // starts with the shop's own code and has the year first. Both must carry P2, so that a practice
  // report cannot be filed as a real one.
  void trainingReportsOfAShopWithoutAShopCodeAreStoredAsPractice() {
    ShiftReadOptions o = xOptions();
    o.training = true;
    const ReceiptLines lines = shiftRead(workedDay(), std::nullopt, onTheDay(16, 0), false, 0, std::nullopt, o);
    QCOMPARE(lines.at(2).text(), QStringLiteral("Thu05032026-P2-X003"));
    QCOMPARE(lines.last().text(), QStringLiteral("Stored as: PW01-P2-2026-03-05-X003"));
  }

  // The attention line names section 5 for a cash difference and section 13 for a sale on hold. A
  // till that is exact, or not counted at all, gives no reason to look at section 5.
  void zCashResult_data() {
    QTest::addColumn<std::optional<Pence>>("difference");  // counted less expected; none: not counted
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("cashInTill");
    QTest::addColumn<QString>("attention");
    QTest::newRow("not counted") << std::optional<Pence>{} << 0 << ""
                                 << "";
    QTest::newRow("exact") << std::optional<Pence>{0} << 0 << "EXACT"
                           << "";
    QTest::newRow("short") << std::optional<Pence>{-250} << 0 << "SHORT £2.50"
                           << "Please check section 5.";
    QTest::newRow("over") << std::optional<Pence>{1000} << 0 << "OVER £10.00"
                          << "Please check section 5.";
    QTest::newRow("short and a sale on hold") << std::optional<Pence>{-250} << 1 << "SHORT £2.50"
                                              << "Please check sections 5 and 13.";
    QTest::newRow("only a sale on hold") << std::optional<Pence>{0} << 1 << "EXACT"
                                         << "Please check section 13.";
  }

  void zCashResult() {
    QFETCH(std::optional<Pence>, difference);
    QFETCH(int, held);
    QFETCH(QString, cashInTill);
    QFETCH(QString, attention);
    ShiftTotals day = workedDay();
    // The worked day already has one sale on hold, so it is set here for every row. Left alone, it
    // would bring section 13 into all of them.
    day.heldCount = held;
    // The difference is added to the expected cash, so the rows stay right if the worked day's
    // figures change.
    const std::optional<Pence> counted =
        difference ? std::optional(day.expectedCashPence() + *difference) : std::nullopt;
    const ReceiptLines lines = zReport(day, counted, zOptions());
    const QStringList inTill = linesStarting(lines, "Cash in till ");
    // "Cash in till " is 13 characters, and what follows is the result. The glance line and the
    // RESULT line further down must tell the same story, so both are compared with the same text.
    QCOMPARE(inTill.isEmpty() ? QString() : inTill.first().mid(13).trimmed(), cashInTill);
    const QStringList results = linesStarting(lines, "RESULT");
    QCOMPARE(results.isEmpty() ? QString() : results.first().mid(6).trimmed(), cashInTill);
    QCOMPARE(linesStarting(lines, "COUNTED IN TILL").size(), counted ? 1 : 0);
    QCOMPARE(linesStarting(lines, "Please check").join(u'|'), attention);
    // No blank line is left where no attention line printed.
    const QStringList texts = textsOf(lines);
    // The title's own closing rule is one line below it. Searching from two below finds the
    // opening rule of the next section, and the line before that is the last of the glance.
    const qsizetype glanceEnd = texts.indexOf(QString(42, u'='), texts.indexOf("1. TODAY AT A GLANCE") + 2);
    QCOMPARE(texts.at(glanceEnd - 1).isEmpty(), false);
    if (!counted) {
      const qsizetype shouldBe = texts.indexOf(QRegularExpression("SHOULD BE IN TILL .*"));
      // An uncounted Z must say where the result will turn up, directly under the expected amount.
      QCOMPARE(texts.mid(shouldBe + 1, 2),
               (QStringList{"Counted after this report. The result is", "in the back office."}));
    }
  }

  // A Z for all tills gets a section of its own for the tills, after the glance. The totals are
  // 180 + 40 = 220 sales and 220000 + 35000 = 255000 pence.
  void storeWideZ() {
    ShiftTotals day = workedDay();
    day.tills = {TillTakings{.number = 2, .staffId = "ann", .sales = 180, .pence = 220000},
                 TillTakings{.number = 1, .staffId = "bob", .staffName = "  Robert O. ", .sales = 40, .pence = 35000}};
    ShiftReadOptions o = zOptions();
    o.denominationCounts.reset();
    o.tillCash = {{"Till 2", 55000, 54750, 10000, 40000}, {"Till 1", 12000, 12000, 5000, 0}};
    const ReceiptLines lines = zReport(day, std::nullopt, o);
    const QStringList texts = textsOf(lines);
    QVERIFY(texts.contains("Harbour Stores - All tills"));
    QCOMPARE(texts.filter(QRegularExpression("^\\d+\\. ")).mid(0, 3),
             (QStringList{"1. TODAY AT A GLANCE", "2. TILLS", "3. WHAT WE SOLD"}));
    QVERIFY(texts.contains("Till 2 - Ann Patel          180  £2,200.00"));
    QVERIFY(texts.contains("Till 1 - Robert O.           40    £350.00"));
    QVERIFY(texts.contains("Total                       220  £2,550.00"));
    QVERIFY(texts.contains("Till 2       £550.00    £547.50     -£2.50"));
    QVERIFY(texts.contains("Till 1       £120.00    £120.00      Exact"));
    // Counted 667.50 and 400.00 in the safe, less 150.00 of floats left.
    QVERIFY(texts.contains("CASH TO BANK OR SAFE               £917.50"));
    // No single count was passed in, but the tills have theirs, so the note about counting later
    // would be wrong here.
    QVERIFY(linesStarting(lines, "Counted after this report").isEmpty());
  }

  void hoursFromFirstToLast_data() {
    QTest::addColumn<QSet<QString>>("hidden");
    QTest::addColumn<QStringList>("hours");
    QTest::newRow("gaps listed") << QSet<QString>{} << QStringList{"09:00-10:00", "10:00-11:00", "11:00-12:00"};
    QTest::newRow("empty hours hidden") << QSet<QString>{"empty_hours"} << QStringList{"09:00-10:00", "11:00-12:00"};
  }

  void hoursFromFirstToLast() {
    QFETCH(QSet<QString>, hidden);
    QFETCH(QStringList, hours);
    ShiftTotals day = workedDay();
    // The hours are out of order on purpose and must be printed sorted. Hour 23 has nothing in it,
    // so the list ends at 11 instead of running on to midnight. Hour 10 is missing and is filled
    // in unless empty hours are hidden.
    day.hours = {{11, 3, 450, 0}, {9, 2, 300, 0}, {23, 0, 0, 0}};
    ShiftReadOptions o = zOptions();
    o.hidden = hidden;
    const ReceiptLines lines = zReport(day, std::nullopt, o);
    QStringList listed;
    for (const QString& text : linesStarting(lines, "")) {
      // Only rows of the hours table start with a range like 09:00-10:00, which is 11 characters
      // long.
      if (QRegularExpression("^\\d\\d:00-\\d\\d:00").match(text).hasMatch()) listed.append(text.left(11));
    }
    QCOMPARE(listed, hours);
  }

  // The end of the last hour is written 24:00, since 00:00 would look like the start of the day.
  // With figures from more than one day, a line says that they are added together.
  void lastHourOfTheDayReadsTo24() {
    ShiftTotals day = workedDay();
    day.hours = {{23, 1, 100, 0}};
    day.hourDays = 2;
    const QStringList texts = textsOf(zReport(day, std::nullopt, zOptions()));
    QVERIFY(texts.contains("All days added together."));
    QVERIFY(texts.contains("23:00-24:00         1                £1.00"));
  }

  // Card keeps its row at zero even with no entry in the list, so staff can see that none was
  // taken. The gift card row appears only when there is something to show.
  void paymentsWithoutCardOrVoucher() {
    ShiftTotals day = workedDay();
    day.paymentsTaken = QList<PaymentTaken>{{"cash", 10, 2500, 0}};
    day.voucherPence = 0;
    const QStringList texts = textsOf(zReport(day, std::nullopt, zOptions()));
    QVERIFY(texts.contains("Cash                         10     £25.00"));
    QVERIFY(texts.contains("Card                          0      £0.00"));
    QVERIFY(texts.filter("Gift card ").isEmpty());
    QVERIFY(texts.filter("Part payments").isEmpty());
  }

  // Alcohol has a refund of 1200 and no sales. Without the refunds column its row would hold
  // nothing but zeros, so it is left out.
  void departmentWithOnlyRefundsNeedsTheRefundsColumn_data() {
    QTest::addColumn<bool>("refundsColumn");
    QTest::newRow("column on") << true;
    QTest::newRow("column off") << false;
  }

  void departmentWithOnlyRefundsNeedsTheRefundsColumn() {
    QFETCH(bool, refundsColumn);
    ShiftReadOptions o = zOptions();
    QSet<QString> sections = defaultSections();
    if (!refundsColumn) sections.remove("department_refunds");
    o.sections = sections;
    const ReceiptLines lines = zReport(workedDay(), std::nullopt, o);
    QCOMPARE(linesStarting(lines, "Alcohol").size(), refundsColumn ? 1 : 0);
    QCOMPARE(linesStarting(lines, "Category").first().contains("Refunds"), refundsColumn);
  }

  void sectionsThePrintsAlwaysKeep() {
    ShiftReadOptions o = zOptions();
    o.sections = QSet<QString>{"cash"};
    const QStringList titles = textsOf(zReport(workedDay(), std::nullopt, o)).filter(QRegularExpression("^\\d+\\. "));
    // Only cash was asked for. The typed prices are printed all the same, and the numbering starts
    // again from 1 because the glance is gone.
    QCOMPARE(titles, (QStringList{"1. CASH IN TILL", "2. PRICES TYPED IN"}));
  }

  void staffOnTill_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expected");
    // The label's 13 characters and 21 of names leave 8 spaces, so one row is enough. In the next
    // case 13 + 29 is exactly 42, which leaves no space between label and names, so each name gets
    // its own line.
    QTest::newRow("one row") << "Bob Okafor" << QStringList{"Staff on till        Ann Patel, Bob Okafor"};
    // 9 + 2 + 18 = 29 characters joined.
    QTest::newRow("one line each") << "Bartholomew Okafor"
                                   << QStringList{"Staff on till", "  Ann Patel", "  Bartholomew Okafor"};
  }

  void staffOnTill() {
    QFETCH(QString, second);
    QFETCH(QStringList, expected);
    ShiftReadOptions o = zOptions();
    o.staffNames.insert("bob", second);
    const QStringList texts = textsOf(zReport(workedDay(), std::nullopt, o));
    const qsizetype first = texts.indexOf(QRegularExpression("Staff on till.*"));
    QCOMPARE(texts.mid(first, expected.size()), expected);
  }

  // The X has to add up as the till stood when it was counted. The 15000 dropped afterwards is put
  // back into the expected cash, so it must also come off the safe drops, or the lines would not
  // sum to the total printed under them.
  void xWithSafeDropAtTheCountAddsUp() {
    ShiftTotals day = workedDay();
    ShiftReadOptions o = xOptions();
    o.expectedAtCountPence = day.expectedCashPence() + 15000;
    const QStringList texts = textsOf(shiftRead(day, std::nullopt, onTheDay(16, 0), false, 0, std::nullopt, o));
    QVERIFY(texts.contains(_cols("Should be in till", formatPence(*o.expectedAtCountPence))));
    // 400.00 of drops less the 150.00 taken after the count, one drop fewer.
    QVERIFY(texts.contains(_cols("- Taken to safe (1 time)", formatPence(25000))));
  }
};

// Builds a main without a GUI application. The moc output has to be included after the class,
// since Q_OBJECT is used in this source file.
QTEST_GUILESS_MAIN(TestShiftRead)
#include "tst_shift_read.moc"

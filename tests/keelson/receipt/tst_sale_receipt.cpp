// Receipts of what the till recorded: sales, refunds and sales voided before
// payment, worked out into documents and printed. The golden receipts in
// golden/ are whole receipts at 32 and 42 columns, compared character for
// character (set TILL_UPDATE_GOLDEN=1 to write them again after a deliberate
// change, then read every one).
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/sale_receipt.h"
#include "support/test_paths.h"

using namespace std::chrono;

#include "support/paper_text.h"

namespace {

// The time is UTC. In December the shop's London clock agrees with it, but in July the clock is an
// hour ahead, which can also change the date.
Instant at(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
  return Instant{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss}};
}

// Total and VAT are given, not worked out, so the caller must keep them in step with any discount
// set later: total is what is left after the line's own saving. A rate of 0 gets the id "zero"; a
// line that is exempt has to replace it, as in splitSale.
SaleLineRecord line(const QString& id, const QString& name, int quantity, std::int64_t unitPrice, int vatRate,
                    std::int64_t total, std::int64_t vat) {
  SaleLineRecord record;
  record.id = id;
  record.name = name;
  record.quantity = quantity;
  record.unitPricePence = unitPrice;
  record.vatRate = vatRate;
  record.taxRateId = vatRate == 0 ? QStringLiteral("zero") : QStringLiteral("standard");
  record.totalPence = total;
  record.vatPence = vat;
  return record;
}

// The amount is what the payment puts towards the sale, so tendered less change should equal it:
// 500 - 115 = 385. Left out, both stay unset, as for a payment where only the amount is known.
PaymentRecord cash(std::int64_t amount, std::optional<std::int64_t> tendered = std::nullopt,
                   std::optional<std::int64_t> change = std::nullopt) {
  return PaymentRecord{
      .method = PaymentMethod::cash, .amountPence = amount, .tenderedPence = tendered, .changePence = change};
}

// Cashback is kept beside the amount, not inside it. A receipt adds the two for its card line: 500
// and 2000 print as 2500.
PaymentRecord visa(std::int64_t amount, std::int64_t cashback = 0) {
  return PaymentRecord{
      .method = PaymentMethod::card,
      .amountPence = amount,
      .card = CardDetails{.provider = "dojo", .cardType = "Visa", .last4 = "4242", .authCode = "831274"},
      .cashbackPence = cashback};
}

// Works out the subtotal, discount and total from the lines, but neither the sale's VAT nor
// whether the payments cover the total. The golden sales therefore set vatPence themselves and
// choose payments that add up.
SaleRecord saleOf(const QString& number, Instant time, QList<SaleLineRecord> lines, QList<PaymentRecord> payments,
                  int discountPercent = 0) {
  SaleRecord sale;
  sale.id = "sale-" + number;
  sale.receiptNumber = number;
  sale.soldAt = time;
  sale.discountPercent = discountPercent;
  for (const SaleLineRecord& each : lines) {
    // A kit's own line already holds the price of its parts. Adding a 3000 hamper's parts of 400
    // and 2600 as well would count it twice.
    if (each.parentLineId) continue;
    sale.subtotalPence += each.totalPence;
  }
  // Whole-number division drops the fraction: 10% of 522 is 52, which leaves 470 to pay.
  sale.discountPence = sale.subtotalPence * discountPercent / 100;
  sale.totalPence = sale.subtotalPence - sale.discountPence;
  // The lines are moved only now, as the loop above still had to read them.
  sale.lines = std::move(lines);
  sale.payments = std::move(payments);
  return sale;
}

// --- The receipts of the golden files ---

SaleRecord plainSale() {
  SaleRecord sale = saleOf("T1-000042", at(2026, 12, 5, 10, 15),
                           {line("l1", "Semi-skimmed milk 2 pints", 1, 145, 0, 145, 0),
                            line("l2", "Chocolate digestives", 2, 120, 20, 240, 40)},
                           {cash(385, 500, 115)});
  sale.vatPence = 40;
  return sale;
}

SaleRecord multibuySale() {
  // Three at 100 less 50 is 250. The bananas are 650 x 110 / 1000 = 71.5, rounded to 72, and the
  // bread is 280 - 80 = 200. Together they make 522 before the sale's own 10% discount.
  SaleLineRecord crisps = line("l1", "Ready salted crisps 6 pack", 3, 100, 20, 250, 42);
  crisps.discountPence = 50;
  crisps.discountSource = "promotion";
  crisps.promotionName = "3 for £2.50";
  SaleLineRecord bananas = line("l2", "Bananas", 1, 110, 0, 72, 0);
  bananas.quantityMilli = 650;
  bananas.saleUnit = SaleUnit::kg;
  SaleLineRecord bread = line("l3", "Sourdough loaf", 1, 280, 0, 200, 0);
  bread.discountPence = 80;
  bread.discountSource = "reduction";
  SaleRecord sale = saleOf("T1-000043", at(2026, 12, 5, 11, 2), {crisps, bananas, bread}, {cash(470, 500, 30)}, 10);
  // Less than the crisps' 42, because the sale discount lowers the VAT too.
  sale.vatPence = 38;
  return sale;
}

// A sandwich, crisps and a drink at the deal's price: the deal's saving is
// shared over its lines.
SaleRecord mealDealSale() {
  // Only records the saving; the total passed in is already the lower one. The savings are 100 +
  // 35 + 45 = 180, which brings 325 + 95 + 110 = 530 down to the deal's 350.
  const auto inDeal = [](SaleLineRecord record, std::int64_t saving) {
    record.discountPence = saving;
    record.discountSource = "promotion";
    record.promotionName = "Meal deal £3.50";
    return record;
  };
  SaleRecord sale = saleOf("T1-000046", at(2026, 12, 5, 12, 40),
                           {inDeal(line("l1", "Chicken and bacon sandwich", 1, 325, 0, 225, 0), 100),
                            inDeal(line("l2", "Sea salt crisps 40g", 1, 95, 20, 60, 10), 35),
                            inDeal(line("l3", "Sparkling water 500ml", 1, 110, 20, 65, 11), 45),
                            line("l4", "Daily newspaper", 1, 200, 0, 200, 0)},
                           {cash(550, 1000, 450)});
  sale.vatPence = 21;
  return sale;
}

SaleRecord splitSale() {
  SaleLineRecord stamps = line("l3", "Book of 8 first class stamps", 1, 1100, 0, 1100, 0);
  // The rate is 0 either way, so only this id tells exempt stamps from zero-rated goods. It must
  // match the id listed in saleOptions.
  stamps.taxRateId = "exempt";
  // The total of 1950 is met by 1000 in cash and 950 by card. The card's 2000 of cashback is on
  // top and pays for nothing in the sale.
  SaleRecord sale = saleOf("T1-000044", at(2026, 12, 5, 16, 45),
                           {line("l1", "Rioja red wine 75cl", 1, 750, 20, 750, 125),
                            line("l2", "Safety matches", 2, 50, 20, 100, 17), stamps},
                           {cash(1000, 1000), visa(950, 2000)});
  sale.vatPence = 142;
  return sale;
}

// The name is longer than the 42 columns of the wider paper, so it cannot fit on one line at
// either width. It comes once as a single item and once as two.
SaleRecord longNameSale() {
  SaleRecord sale =
      saleOf("T1-000045", at(2026, 12, 5, 17, 30),
             {line("l1", "Extra mature West Country farmhouse cheddar, 350g block pack", 1, 450, 0, 450, 0),
              line("l2", "Extra mature West Country farmhouse cheddar, 350g block pack", 2, 450, 0, 900, 0)},
             {cash(1350, 2000, 650)});
  return sale;
}

// The totals are asked of the refund lines themselves: 2499 + 700 = 3199, given back as 2000 to
// card and 1199 in cash. The kettle has its own reason and the towels have none, while the refund
// as a whole has another.
ReturnRecord kettleRefund() {
  RefundLine kettle{.name = "Electric kettle 1.7L",
                    .quantity = 1,
                    .unitPricePence = 2499,
                    .vatRate = 20,
                    .taxRateId = "standard",
                    .reason = "Lid will not close"};
  RefundLine towels{.name = "Tea towel", .quantity = 2, .unitPricePence = 350, .vatRate = 20, .taxRateId = "standard"};
  ReturnRecord refund;
  refund.returnNumber = "R1-000007";
  refund.reason = "Faulty";
  refund.occurredAt = at(2026, 12, 6, 9, 20);
  refund.items = {ReturnItemRecord{.line = kettle}, ReturnItemRecord{.line = towels}};
  refund.subtotalPence = kettle.totalPence() + towels.totalPence();
  refund.totalPence = refund.subtotalPence;
  refund.vatPence = kettle.vatPence() + towels.vatPence();
  refund.payments = {visa(2000), cash(1199)};
  return refund;
}

// Quantities are in thousandths for counted and weighed lines alike: one bottle, 0.650 kg and two
// boxes. The count of 4 and the 922 agree with these lines, and stay in the record when the lines
// are not kept. The spaces around the reason are there to be trimmed.
VoidSaleRecord voidedBeforePayment(bool keptLines = true) {
  VoidSaleRecord record{.occurredAt = at(2026, 12, 6, 13, 5),
                        .staffId = "staff-1",
                        .approvedBy = "staff-2",
                        .itemCount = 4,
                        .amountPence = 922,
                        .reason = " Customer left without paying "};
  if (keptLines) {
    record.lines =
        QList<VoidSaleLine>{{"Rioja red wine 75cl", 1000, 750}, {"Bananas", 650, 72}, {"Safety matches", 2000, 100}};
  }
  return record;
}

// Each golden receipt prints this shop, so a change here can alter all of the golden files. The
// address holds a line break on purpose.
ReceiptShop harbourStores() {
  return ReceiptShop{.name = "Harbour Stores",
                     .legalName = "Harbour Stores Ltd",
                     .address = "12 Quay Street, Anytown\nAB1 2CD",
                     .phone = "01234 567890",
                     .vatNumber = "GB 123 4567 89",
                     .receiptFooter = "Thank you for shopping with us",
                     .refundDays = 28};
}

// A width of 58 gives 32 columns and 80 gives 42, which goldenReceipts checks before it compares
// any text.
ReceiptDesign designOf(int paperWidth) {
  ReceiptDesign design;
  design.paperWidth = paperWidth;
  return design;
}

ReceiptDesign withLogo(int paperWidth) {
  ReceiptDesign design = designOf(paperWidth);
  design.logoUrl = QStringLiteral("https://cdn.example/harbour-logo.png");
  // The shop shows its logo and the link to the receipt online.
  for (ReceiptLayoutPart& part : design.layout) {
    // This only turns on parts the layout already has; it adds none. Setting the logo's address
    // does not touch these flags, so both steps are made here.
    if (part.part == ReceiptPart::logo || part.part == ReceiptPart::qrCode) part.show = true;
  }
  return design;
}

const SaleDocOptions saleOptions{.cashier = "Priya", .exemptTaxRateIds = {"exempt"}, .staffNumber = 7};

}  // namespace

// Stored records go through saleReceipt, refundReceipt or voidSaleReceipt to become printed lines,
// which the golden test compares as text. The other receipt tests mostly stop one step earlier, at
// the document from saleDoc or refundDoc, where amounts are still in pence and a wrong sum is not
// hidden by layout. Time zone and currency are shared outside the class, so they are set before
// the tests rely on them.
class TestSaleReceipt : public QObject {
  Q_OBJECT
 private slots:
  // useTimeZone is a coroutine, so the test waits for it to finish before any time is printed. Qt
  // Test calls this once, ahead of all the tests.
  void initTestCase() { QCoro::waitFor(useTimeZone("Europe/London")); }
  // Qt Test calls this before each test and each data row, so no row depends on a currency left by
  // an earlier one.
  void init() { resetCurrencyForTests(); }

  // Each row holds the same receipt laid out at both widths. The layout is done here, while the
  // rows are being built, and the test itself only compares.
  void goldenReceipts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ReceiptLines>("lines32");
    QTest::addColumn<ReceiptLines>("lines42");
    const auto sale = [](const SaleRecord& record) {
      return std::pair{saleReceipt(record, 1, false, designOf(58), harbourStores(), saleOptions),
                       saleReceipt(record, 1, false, designOf(80), harbourStores(), saleOptions)};
    };
    const auto add = [](const char* name, const std::pair<ReceiptLines, ReceiptLines>& lines) {
      QTest::newRow(name) << QString(name) << lines.first << lines.second;
    };
    add("plain_sale", sale(plainSale()));
    add("multibuy_sale", sale(multibuySale()));
    add("split_payment_sale", sale(splitSale()));
    add("long_name_sale", sale(longNameSale()));
    add("meal_deal_sale", sale(mealDealSale()));
    // A copy, so that the link appears on this one receipt. The link's part must be shown by the
    // design as well, which withLogo sees to.
    SaleDocOptions linked = saleOptions;
    linked.receiptUrl = QStringLiteral("https://r.example/r/AZmT0b3hQ2xvZ3Ytc2FtcGxlLTE");
    add("link_and_logo_sale", {saleReceipt(plainSale(), 1, false, withLogo(58), harbourStores(), linked),
                               saleReceipt(plainSale(), 1, false, withLogo(80), harbourStores(), linked)});
    const RefundDocOptions refundOptions{.cashier = "Priya", .originalReceipt = "T1-000042", .staffNumber = 7};
    add("refund", {refundReceipt(kettleRefund(), 1, false, designOf(58), harbourStores(), refundOptions),
                   refundReceipt(kettleRefund(), 1, false, designOf(80), harbourStores(), refundOptions)});
    add("void_sale",
        {voidSaleReceipt(voidedBeforePayment(), "Sam Jones", "Priya", designOf(58), harbourStores(), 7, 1),
         voidSaleReceipt(voidedBeforePayment(), "Sam Jones", "Priya", designOf(80), harbourStores(), 7, 1)});
  }
  void goldenReceipts() {
    QFETCH(QString, name);
    QFETCH(ReceiptLines, lines32);
    QFETCH(ReceiptLines, lines42);
    for (const auto& [columns, lines] : {std::pair{32, lines32}, std::pair{42, lines42}}) {
      // Checked first, so that lines made for the wrong paper are reported as such and not as a
      // long text difference. A failed check leaves the test at once, so when the 32 columns
      // differ the 42 are not compared in that run.
      QCOMPARE(receiptColumnsOf(lines), columns);
      // The row's name and the width make the file name, such as plain_sale_32.txt. A new row
      // therefore needs two files, and renaming a row means renaming both.
      const QString path = QDir(testSourcePath(QStringLiteral(RECEIPT_GOLDEN_DIR)))
                               .filePath(QStringLiteral("%1_%2.txt").arg(name).arg(columns));
      QVERIFY(matchesGolden(path, paperText(lines, columns)));
    }
  }

  void itemDetailsFromTheSale() {
    SaleLineRecord weighed = line("l2", "Cheddar", 1, 200, 0, 100, 0);
    weighed.quantityMilli = 500;
    weighed.saleUnit = SaleUnit::kg;
    SaleLineRecord kit = line("k", "Picnic hamper", 1, 3000, 20, 3000, 500);
    kit.isKit = true;
    // The parts have no unit price, only their totals, and 400 + 2600 make up the hamper's 3000.
    // VAT is counted from these: 2600 at 20%, and 360 + 100 + 400 = 860 at 0%.
    SaleLineRecord jam = line("k1", "Strawberry jam", 2, 0, 0, 400, 0);
    jam.parentLineId = "k";
    SaleLineRecord wine = line("k2", "Rose wine", 1, 0, 20, 2600, 433);
    wine.parentLineId = "k";
    const ReceiptDoc doc = saleDoc(
        saleOf("T1-9", at(2026, 12, 1, 9, 0), {line("l1", "Apple", 3, 120, 0, 360, 0), weighed, kit, jam, wine}, {}),
        1);
    // Five stored lines become three items, since the two parts go under their kit.
    QCOMPARE(doc.items.size(), 3);
    QCOMPARE(doc.items.at(0).quantity, 3);
    QCOMPARE(doc.items.at(0).details, QStringList({"@ £1.20"}));
    // A weighed item counts as one; its weight of 500 thousandths shows in the details, with the
    // price per kilogram.
    QCOMPARE(doc.items.at(1).quantity, 1);
    QCOMPARE(doc.items.at(1).amountPence, 100);
    QCOMPARE(doc.items.at(1).details, QStringList({"0.500 kg @ £2.00/kg"}));
    // A part's count is written only when it is more than one.
    QCOMPARE(doc.items.at(2).parts, QStringList({"2 x Strawberry jam", "Rose wine"}));
    QVERIFY(doc.items.at(2).details.isEmpty());
    // The kit's own line is left out of the VAT; its parts count.
    QCOMPARE(doc.vat, QList<ReceiptVat>({ReceiptVat{.rate = 20, .grossPence = 2600, .vatPence = 433},
                                         ReceiptVat{.rate = 0, .grossPence = 860, .vatPence = 0}}));
  }

  // The rows with a promotion name use it as the label, and those without fall back to a word for
  // the source. A manual discount adds its percentage when it has one.
  void savingLabels_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<std::optional<QString>>("promotion");
    QTest::addColumn<std::optional<int>>("percent");
    QTest::addColumn<QString>("label");
    const std::optional<QString> noName;
    QTest::newRow("promotion") << "promotion" << std::optional<QString>("Meal deal") << std::optional<int>()
                               << "Meal deal";
    QTest::newRow("promotion without name") << "promotion" << noName << std::optional<int>() << "Offer";
    QTest::newRow("tier") << "tier" << std::optional<QString>("Gold price") << std::optional<int>() << "Gold price";
    QTest::newRow("reduction") << "reduction" << noName << std::optional<int>() << "Reduced";
    QTest::newRow("manual percent") << "manual" << noName << std::optional<int>(15) << "Discount 15%";
    QTest::newRow("manual amount") << "manual" << noName << std::optional<int>() << "Discount";
  }
  void savingLabels() {
    QFETCH(QString, source);
    QFETCH(std::optional<QString>, promotion);
    QFETCH(std::optional<int>, percent);
    QFETCH(QString, label);
    SaleLineRecord record = line("l1", "Sandwich", 1, 350, 0, 300, 0);
    record.discountPence = 50;
    record.discountSource = source;
    record.promotionName = promotion;
    record.discountPercent = percent;
    const ReceiptDoc doc = saleDoc(saleOf("T1-1", at(2026, 12, 1, 9, 0), {record}, {}), 1);
    // The item shows its price before the saving, 300 + 50 = 350, and the saving is listed under
    // it.
    QCOMPARE(doc.items.at(0).amountPence, 350);
    QCOMPARE(doc.items.at(0).savings, QList<ReceiptSaving>({ReceiptSaving{label, 50}}));
  }

  void savingsAddLineSavingsAndTheSaleDiscount() {
    const ReceiptDoc doc = saleDoc(multibuySale(), 1);
    // Crisps 50, bread 80 and the sale's 52 make 182. Added to the 470 paid, that gives 652, the
    // full price of 300 + 72 + 280.
    QCOMPARE(doc.savingsPence, 50 + 80 + 52);
  }

  void vatRowsAreScaledByTheSaleDiscount() {
    // 42p of VAT on 2.50, with 4.70 left of 5.22: 37.8p rounds to 38p.
    const ReceiptDoc doc = saleDoc(multibuySale(), 1);
    QCOMPARE(doc.vat, QList<ReceiptVat>({ReceiptVat{.rate = 20, .grossPence = 225, .vatPence = 38},
                                         ReceiptVat{.rate = 0, .grossPence = 245, .vatPence = 0}}));
  }

  // The figures in an expected payment are the amount shown, the cashback within it and the change
  // given.
  void paymentLines_data() {
    QTest::addColumn<SaleRecord>("sale");
    QTest::addColumn<QList<ReceiptPayment>>("payments");
    using Payments = QList<ReceiptPayment>;
    const SaleLineRecord item = line("l1", "Lottery ticket", 1, 500, 0, 500, 0);
    // Cash is shown as handed over: 1000 for the first payment and, with nothing recorded as
    // tendered, the 500 of the second. They become one line of 1500 with 260 change.
    QTest::newRow("cash merges") << saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {cash(740, 1000, 260), cash(500)})
                                 << Payments{{"Cash", 1500, 0, 260, true}};
    QTest::newRow("card with cashback") << saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {visa(500, 2000)})
                                        << Payments{{"Visa \u2022\u20224242", 2500, 2000, 0, false}};
    // One of the two equal cash payments stands for the winnings, which have a line of their own.
    // Just one may be dropped; the other 300 is real cash and must stay.
    SaleRecord winnings = saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {cash(300), cash(300)});
    winnings.paidOuts = {PaidOutRecord{300, "Scratchcard win"}};
    QTest::newRow("winnings payment left out")
        << winnings << Payments{{"Scratchcard win", 300, 0, 0, false}, {"Cash", 300, 0, 0, true}};
    // Only 500 of the 800 can go towards a total of 500, so the other 300 is shown as change. With
    // no description the line is called "Paid out".
    SaleRecord bigWin = saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {});
    bigWin.paidOuts = {PaidOutRecord{800, std::nullopt}};
    QTest::newRow("paid-out beyond the total") << bigWin << Payments{{"Paid out", 500, 0, 300, false}};
    PaymentRecord bareCard{.method = PaymentMethod::card, .amountPence = 500};
    PaymentRecord voucher{.method = PaymentMethod::voucher, .amountPence = 200};
    QTest::newRow("card without details and a voucher")
        << saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {bareCard, voucher})
        << Payments{{"Card", 500, 0, 0, false}, {"Gift Card", 200, 0, 0, true}};
    // A payment written by a newer till keeps its stored name and is never
    // counted as cash, nor taken for the winnings it happens to equal.
    PaymentRecord newer{.amountPence = 300, .unknownMethod = QStringLiteral("mobile_wallet")};
    SaleRecord unknown = saleOf("T1-1", at(2026, 12, 1, 9, 0), {item}, {newer, cash(200)});
    unknown.paidOuts = {PaidOutRecord{300, "Scratchcard win"}};
    QTest::newRow("a method this till does not know")
        << unknown
        << Payments{
               {"Scratchcard win", 300, 0, 0, false}, {"mobile_wallet", 300, 0, 0, true}, {"Cash", 200, 0, 0, true}};
  }
  void paymentLines() {
    QFETCH(SaleRecord, sale);
    QFETCH(QList<ReceiptPayment>, payments);
    // The voucher's name is passed for all rows, but shows only where a voucher was used.
    QCOMPARE(saleDoc(sale, 1, {.voucherName = "Gift Card"}).payments, payments);
  }

  void refundPaymentLabels() {
    ReturnRecord refund = kettleRefund();
    // The two cash payments are kept apart here on purpose. They must still merge into 150, in the
    // place of the first.
    refund.payments = {cash(100), visa(200), PaymentRecord{.method = PaymentMethod::voucher, .amountPence = 300},
                       cash(50)};
    const ReceiptDoc doc = refundDoc(refund, 1, {.voucherName = "Gift Card"});
    QCOMPARE(doc.payments, QList<ReceiptPayment>({{"To cash", 150, 0, 0, true},
                                                  {"To Visa \u2022\u20224242", 200, 0, 0, false},
                                                  {"To Gift Card", 300, 0, 0, true}}));
    QVERIFY(doc.refund);
    QCOMPARE(doc.savingsPence, 0);
    QCOMPARE(doc.items.at(0).reason, QStringLiteral("Lid will not close"));
  }

  // The stored name is used after "To", and the payment must not be merged into the cash line that
  // follows it.
  void aRefundToAMethodThisTillDoesNotKnowKeepsItsName() {
    ReturnRecord refund = kettleRefund();
    refund.payments = {PaymentRecord{.amountPence = 100, .unknownMethod = QStringLiteral("mobile_wallet")}, cash(50)};
    const ReceiptDoc doc = refundDoc(refund, 1, {});
    QCOMPARE(doc.payments, QList<ReceiptPayment>({{"To mobile_wallet", 100, 0, 0, true}, {"To cash", 50, 0, 0, true}}));
  }

  void refundedKitPartsGoUnderTheirKit() {
    RefundLine kit{.name = "Picnic hamper", .quantity = 1, .unitPricePence = 3000, .vatRate = 20, .isKit = true};
    // Parts get fixed totals because they have no unit price to work from. The cheddar has no
    // fixed total, so its 100 comes from 500 x 200 / 1000.
    RefundLine jam{.name = "Strawberry jam", .quantity = 2, .vatRate = 0, .fixedTotalPence = 400};
    RefundLine wine{.name = "Rose wine", .quantity = 1, .vatRate = 20, .fixedTotalPence = 2600};
    RefundLine weighed{.name = "Cheddar",
                       .quantity = 1,
                       .quantityMilli = 500,
                       .saleUnit = SaleUnit::kg,
                       .unitPricePence = 200,
                       .vatRate = 0};
    ReturnRecord refund;
    // The parts point at the kit by its id "a". The other items need no id, as nothing refers to
    // them.
    refund.items = {ReturnItemRecord{.id = "a", .line = kit}, ReturnItemRecord{.line = jam, .parentItemId = "a"},
                    ReturnItemRecord{.line = wine, .parentItemId = "a"}, ReturnItemRecord{.line = weighed}};
    // The kit's 3000 and the cheddar's 100; the parts are not added again. In the VAT rows it is
    // the other way round, with the parts counted and the kit left out.
    refund.subtotalPence = 3100;
    refund.totalPence = 3100;
    const ReceiptDoc doc = refundDoc(refund, 1);
    QCOMPARE(doc.items.size(), 2);
    QCOMPARE(doc.items.at(0).parts, QStringList({"2 x Strawberry jam", "Rose wine"}));
    QCOMPARE(doc.items.at(1).details, QStringList({"0.500 kg @ £2.00/kg"}));
    QCOMPARE(doc.vat, QList<ReceiptVat>({ReceiptVat{.rate = 20, .grossPence = 2600, .vatPence = 433},
                                         ReceiptVat{.rate = 0, .grossPence = 500, .vatPence = 0}}));
  }

  void voidSaleWithoutItemsSaysSo() {
    const ReceiptLines lines =
        voidSaleReceipt(voidedBeforePayment(false), std::nullopt, "Priya", designOf(80), harbourStores(), 7, 1);
    QStringList texts;
    for (const ReceiptLine& each : lines) texts.append(each.text());
    const qsizetype notKept = texts.indexOf(QStringLiteral("Items weren\u2019t kept for this one."));
    // indexOf gives -1 when the text is missing, so this proves it was found before the next
    // checks count on from its place. It also may not be the first line.
    QVERIFY(notKept > 0);
    QCOMPARE(texts.at(notKept + 1), QString(42, u'-'));
    QVERIFY(texts.at(notKept + 2).startsWith("TOTAL"));
    QCOMPARE(texts.last(), "*** COPY ***");
    // The reason was stored with a space at each end and must come out trimmed.
    QCOMPARE(voidSaleDoc(voidedBeforePayment(), std::nullopt, std::nullopt, std::nullopt, 1).reason,
             QStringLiteral("Customer left without paying"));
  }

  void openingHours_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<QString>>("text");
    // The same hours are put in for all five weekdays, so the days join into "Mon - Fri". Sunday's
    // empty list means closed, and the day is left out.
    const QString nineToHalfFive = R"([{"open":"09:00","close":"17:30"}])";
    QTest::newRow("weekdays and Saturday")
        << QString(
               R"({"mon":%1,"tue":%1,"wed":%1,"thu":%1,"fri":%1,"sat":[{"open":"09:00","close":"13:00"}],"sun":[]})")
               .arg(nineToHalfFive)
        << std::optional<QString>("Opening hours\nMon - Fri: 9am - 5:30pm\nSat: 9am - 1pm");
    // Two days in a row are joined by a comma, not a dash. An hour may come without minutes, so
    // "13" is 1pm, and 00:00 reads "12am" as an opening time but "midnight" as a closing one.
    QTest::newRow("two days and split hours")
        << R"({"sat":[{"open":"00:00","close":"12:00"},{"open":"13","close":"00:00"}],"sun":[{"open":"00:00","close":"12:00"},{"open":"13","close":"00:00"}]})"
        << std::optional<QString>("Opening hours\nSat, Sun: 12am - 12pm, 1pm - midnight");
    // Monday and Wednesday have equal hours, but the missing Tuesday keeps them on separate lines.
    QTest::newRow("a gap splits the run")
        << R"({"mon":[{"open":"8:05","close":"18:00"}],"wed":[{"open":"8:05","close":"18:00"}]})"
        << std::optional<QString>("Opening hours\nMon: 8:05am - 6pm\nWed: 8:05am - 6pm");
    QTest::newRow("no days") << "{}" << std::optional<QString>();
  }
  void openingHours() {
    QFETCH(QString, json);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(weekHours(json), text);
  }

  void unreadableOpeningHoursAreReported_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("not JSON") << "{";
    QTest::newRow("day not a list") << R"({"mon":"9-5"})";
    QTest::newRow("time not a number") << R"({"mon":[{"open":"nine","close":"17:00"}]})";
  }
  void unreadableOpeningHoursAreReported() {
    QFETCH(QString, json);
    QStringList places;
    // The listener holds a reference to the local list, so it must not outlive this function.
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { places.append(where); });
    const auto text = weekHours(json);
    // Removed before the checks, because a failed check returns at once and would leave the
    // listener behind with a dead reference. It takes the last listener off, so nothing else may
    // add one in between.
    errorListeners().pop_back();
    QCOMPARE(text, std::nullopt);
    QCOMPARE(places, QStringList({"reading opening hours for a receipt"}));
  }

  // Signs that do not suit a file name become spaces, runs of spaces become one, and the ends are
  // trimmed. The leading name is added only where it is not there yet.
  void fileNames() {
    QCOMPARE(printFileName("Receipt · T1:42 / copy?  "), "Vantrel Receipt T1 42 copy");
    QCOMPARE(printFileName("Vantrel Z report"), "Vantrel Z report");
    // The parts are the weekday with day, month and year, then the till number, then the time to
    // the second. All use the shop's clock: 23:30 UTC on 4 July is already 00:30 on Sunday the
    // 5th.
    QCOMPARE(cashSlipFileName("Cash in", at(2026, 3, 3, 14, 5, 9), 2), "Cash in Tue03032026-T2-140509");
    // Summer time: the shop's clock is an hour ahead of UTC.
    QCOMPARE(cashSlipFileName("Paid out", at(2026, 7, 4, 23, 30, 0), 1), "Paid out Sun05072026-T1-003000");
  }

  // The stored code must match exactly, capitals included. An empty, missing or unknown one means
  // never, so a setting that cannot be read prints nothing.
  void receiptPrintSetting() {
    QCOMPARE(receiptPrintFromCode(QStringLiteral("list")), ReceiptPrint::list);
    QCOMPARE(receiptPrintFromCode(QStringLiteral("always")), ReceiptPrint::always);
    QCOMPARE(receiptPrintFromCode(QString()), ReceiptPrint::never);
    QCOMPARE(receiptPrintFromCode(QStringLiteral("Always")), ReceiptPrint::never);
    QCOMPARE(receiptPrintFromCode(std::nullopt), ReceiptPrint::never);
    QCOMPARE(toText(ReceiptPrint::ask), "ask");
  }
};

// Makes a core application without a window system; waiting for the time zone in initTestCase
// needs its event loop.
QTEST_GUILESS_MAIN(TestSaleReceipt)
#include "tst_sale_receipt.moc"

// A paid basket turned into the sale record that is stored: the refusals, the
// payments with change and cashback, the receipt number, the buyer and loyalty
// facts, and the stored lines of each basket line (split by promotion, a kit
// followed by its parts, and what each line keeps of the cashier's changes).
#include <QTest>

#include <stdexcept>

#include "features/sale/domain/sale_record_builder.h"

using Quantities = QList<int>;
using Pence = QList<qint64>;
using Texts = QList<QString>;

namespace {
Product product(const QString& id, std::optional<std::int64_t> price) {
  Product p;
  p.id = id;
  p.name = "Item " + id;
  p.departmentId = "grocery";
  p.pricePence = price;
  p.active = true;
  return p;
}

// The product id is the line id with P in front, so a result shows which of the two was stored.
// Unit price and shop price agree, so the line is neither open-priced nor raised until a test
// changes it.
BasketLine counted(const QString& id, int quantity, std::int64_t unit) {
  BasketLine line;
  line.id = id;
  line.product = product("P" + id, unit);
  line.quantity = quantity;
  line.unitPricePence = unit;
  return line;
}

// A tier promotion also carries a price group and a member price id, which the stored line keeps
// while its promotion id stays empty.
LinePromotion promotion(const QString& id, std::int64_t saving, int units, bool tier = false) {
  return LinePromotion{.promotionId = id,
                       .name = "Deal " + id,
                       .label = std::nullopt,
                       .savingPence = saving,
                       .units = units,
                       .group = tier ? std::optional<QString>("member") : std::nullopt,
                       .tier = tier,
                       .memberPriceId = tier ? std::optional<QString>("mp-" + id) : std::nullopt};
}

std::shared_ptr<Basket> basketOf(const QList<BasketLine>& lines) {
  auto basket = std::make_shared<Basket>();
  // The basket holds a constant copy of the line, so a test must finish changing a line before it
  // comes here; later changes to the original don't reach the basket.
  for (const auto& line : lines) basket->lines.push_back(std::make_shared<const BasketLine>(line));
  return basket;
}

// Gives an empty text when the sale is accepted. Only std::invalid_argument is caught, so another
// kind of exception fails the test instead of passing for a refusal.
QString refusalOf(const Basket& basket, const QList<Tender>& tenders) {
  try {
    (void)buildSaleRecord(basket, std::nullopt, Instant{}, 1, "shift", "staff", tenders, 1);
  } catch (const std::invalid_argument& error) {
    return QString::fromStdString(error.what());
  }
  return {};
}

// Sequence 7, till 12 and the time of one second are repeated in the expectations of
// moneyAndNumbersComeFromTheBasket, so they have to change together.
SaleRecord build(const Basket& basket, const QList<Tender>& tenders,
                 const std::optional<SlipNumbering>& numbering = std::nullopt) {
  return buildSaleRecord(basket, numbering, Instant{Micros{1'000'000}}, 7, "shift-1", "staff-1", tenders, 12);
}

Quantities quantitiesOf(const QList<SaleLineRecord>& lines) {
  Quantities quantities;
  for (const auto& line : lines) quantities << line.quantity;
  return quantities;
}
}  // namespace

// The tests work at two depths. buildSaleRecord takes a whole basket and checks its tenders
// against the total, while saleLinesOf turns one basket line into its stored lines and needs no
// payment, so splits and rounding are checked on it directly.
class TestSaleRecordBuilder : public QObject {
  Q_OBJECT
 private slots:
  // The basket is one line of 3 x 250 = 750, so the amounts in the rows are judged against 750.
  void badSalesAreRefused_data() {
    QTest::addColumn<bool>("voided");
    QTest::addColumn<QList<Tender>>("tenders");
    QTest::addColumn<QString>("message");
    const Tender card750 = Tender::byCard(750, CardDetails{"dojo"});
    // The payment alone would be right, so the refusal has to come from the voided line: a basket
    // with no live line counts as empty.
    QTest::newRow("every line voided") << true << QList<Tender>{card750} << "Cannot record an empty basket";
    QTest::newRow("no tenders") << false << QList<Tender>{} << "A sale needs a payment";
    // The negative amount is refused for itself; the sum of -10 + 750 = 740 must not be what gets
    // reported.
    QTest::newRow("negative card") << false << QList<Tender>{Tender::byCard(-10, CardDetails{"dojo"}), card750}
                                   << "A payment can’t be negative";
    // Change would be 500 - 750 = -250, so cash handed over short of its amount is refused as a
    // negative payment.
    QTest::newRow("cash handed over short of its amount")
        << false << QList<Tender>{Tender{.method = PaymentMethod::cash, .amountPence = 750, .tenderedPence = 500}}
        << "A payment can’t be negative";
    QTest::newRow("short of the total") << false << QList<Tender>{Tender::cash(500, 500), Tender::byVoucher(200)}
                                        << "Payments come to 700, not the total 750";
    QTest::newRow("over the total") << false << QList<Tender>{Tender::byCard(800, CardDetails{"dojo"}, 0)}
                                    << "Payments come to 800, not the total 750";
    // The card is charged 750 but 100 of it is handed back as cash, so 750 - 100 = 650 goes
    // towards the sale.
    QTest::newRow("cashback does not pay") << false << QList<Tender>{Tender::byCard(750, CardDetails{"dojo"}, 100)}
                                           << "Payments come to 650, not the total 750";
  }
  void badSalesAreRefused() {
    QFETCH(bool, voided);
    QFETCH(QList<Tender>, tenders);
    QFETCH(QString, message);
    BasketLine line = counted("a", 3, 250);
    line.voided = voided;
    QCOMPARE(refusalOf(*basketOf({line}), tenders), message);
  }

  // The total is 2250: cash 750, and a card charged 2000 of which 500 is cashback, so 1500 is
  // stored as its amount. The 1000 handed over less 750 leaves 250 change. The third tender of 0
  // adds nothing to the sum but is still stored as a payment.
  void paymentsKeepChangeAndCashback() {
    const auto basket = basketOf({counted("a", 1, 2250)});
    const CardDetails card{"dojo", "ref-1", "VISA", "1234", "A1"};
    const SaleRecord sale =
        build(*basket, {Tender::cash(750, 1000), Tender::byCard(2000, card, 500), Tender{.amountPence = 0}});
    QCOMPARE(sale.payments.size(), 3);
    const PaymentRecord& cash = sale.payments[0];
    QCOMPARE(cash.method, PaymentMethod::cash);
    QCOMPARE(cash.amountPence, 750);
    QCOMPARE(cash.tenderedPence, std::optional<qint64>(1000));
    QCOMPARE(cash.changePence, std::optional<qint64>(250));
    QCOMPARE(cash.cashbackPence, 0);
    const PaymentRecord& paid = sale.payments[1];
    QCOMPARE(paid.method, PaymentMethod::card);
    QCOMPARE(paid.amountPence, 1500);
    QCOMPARE(paid.cashbackPence, 500);
    QCOMPARE(paid.tenderedPence, std::nullopt);
    QCOMPARE(paid.changePence, std::nullopt);
    QCOMPARE(paid.card, std::optional<CardDetails>(card));
    // Cash with nothing recorded as handed over was handed over exactly.
    QCOMPARE(sale.payments[2].tenderedPence, std::optional<qint64>(0));
    QCOMPARE(sale.payments[2].changePence, std::optional<qint64>(0));
    QVERIFY(!cash.id.isEmpty() && cash.id != paid.id);
  }

  // 2 x 300 + 400 = 1000, less 10% = 900, which is also what the cash must come to, or the build
  // would throw.
  void moneyAndNumbersComeFromTheBasket() {
    auto basket = basketOf({counted("a", 2, 300), counted("b", 1, 400)});
    basket->discountPercent = 10;
    basket->id = "basket-id";
    const SaleRecord sale = build(*basket, {Tender::cash(900, 900)});
    QCOMPARE(sale.id, "basket-id");
    QCOMPARE(sale.subtotalPence, 1000);
    QCOMPARE(sale.discountPercent, 10);
    QCOMPARE(sale.discountPence, 100);
    QCOMPARE(sale.totalPence, 900);
    QCOMPARE(sale.vatPence, basket->vatPence());
    QCOMPARE(sale.receiptSeq, 7);
    QCOMPARE(sale.receiptNumber, "12-00007");
    QCOMPARE(sale.shiftId, "shift-1");
    QCOMPARE(sale.staffId, "staff-1");
    QCOMPARE(sale.soldAt, Instant{Micros{1'000'000}});
    QVERIFY(!sale.voided);
    QVERIFY(sale.paidOuts.isEmpty());
    QCOMPARE(sale.receiptToken, std::nullopt);

    const SlipNumbering numbering{"A1234", "till-1", 12};
    // With the basket's id gone, the builder makes a new one of 36 characters, the length of a
    // UUID written with hyphens and no braces.
    basket->id.reset();
    const SaleRecord numbered = buildSaleRecord(*basket, numbering, Instant{}, 7, "s", "m", {Tender::cash(900, 900)},
                                                12, QStringLiteral("token-1"));
    QCOMPARE(numbered.receiptNumber, numbering.receipt(7));
    QCOMPARE(numbered.receiptToken, "token-1");
    QCOMPARE(numbered.id.size(), 36);
  }

  // A scanned member's group beats the customer's, and a customer without groups counts as member;
  // a staff buyer is a colleague. The tier comes from the scanned member alone.
  void buyerAndLoyaltyGroup_data() {
    QTest::addColumn<std::optional<Customer>>("customer");
    QTest::addColumn<std::optional<StaffBuyer>>("staffBuyer");
    QTest::addColumn<std::optional<PrkMember>>("member");
    QTest::addColumn<std::optional<QString>>("tier");
    QTest::addColumn<std::optional<QString>>("group");
    const Customer vip{.id = "rec-1", .customerId = "person-1", .groups = {"vip"}};
    const Customer plain{.id = "rec-2", .customerId = "person-2"};
    PrkMember scanned;
    scanned.tier = PrkTier::gold;
    scanned.groups = {"vip"};
    scanned.memberRef = "ref-9";
    scanned.code = "PRK1.u.x.y";
    PrkMember searched = scanned;
    // The code is what tells a scanned member from one found by search. Without it tier and group
    // stay empty even though both are set on the member, while memberRef is still stored.
    searched.code.reset();
    PrkMember colleague = scanned;
    colleague.groups = {"colleague"};
    const std::optional<QString> none;
    QTest::newRow("nobody") << std::optional<Customer>() << std::optional<StaffBuyer>() << std::optional<PrkMember>()
                            << none << none;
    QTest::newRow("vip customer") << std::optional(vip) << std::optional<StaffBuyer>() << std::optional<PrkMember>()
                                  << none << std::optional<QString>("vip");
    QTest::newRow("customer without groups") << std::optional(plain) << std::optional<StaffBuyer>()
                                             << std::optional<PrkMember>() << none << std::optional<QString>("member");
    QTest::newRow("staff buyer") << std::optional<Customer>() << std::optional(StaffBuyer{"m-7", "Sam", 7})
                                 << std::optional<PrkMember>() << none << std::optional<QString>("colleague");
    QTest::newRow("scanned member") << std::optional<Customer>() << std::optional<StaffBuyer>()
                                    << std::optional(scanned) << std::optional<QString>("gold")
                                    << std::optional<QString>("vip");
    QTest::newRow("member found by search has no tier or group")
        << std::optional<Customer>() << std::optional<StaffBuyer>() << std::optional(searched) << none << none;
    QTest::newRow("member's group beats the customer's")
        << std::optional(vip) << std::optional<StaffBuyer>() << std::optional(colleague)
        << std::optional<QString>("gold") << std::optional<QString>("colleague");
  }
  void buyerAndLoyaltyGroup() {
    QFETCH(std::optional<Customer>, customer);
    QFETCH(std::optional<StaffBuyer>, staffBuyer);
    QFETCH(std::optional<PrkMember>, member);
    QFETCH(std::optional<QString>, tier);
    QFETCH(std::optional<QString>, group);
    auto basket = basketOf({counted("a", 1, 100)});
    basket->customer = customer;
    basket->staffBuyer = staffBuyer;
    basket->member = member;
    const SaleRecord sale = build(*basket, {Tender::cash(100, 100)});
    // The names cross over here: customerId takes the customer's customerId, such as person-1, and
    // organisationCustomerId takes its plain id, such as rec-1.
    QCOMPARE(sale.customerId, customer ? std::optional(customer->customerId) : std::nullopt);
    QCOMPARE(sale.organisationCustomerId, customer ? std::optional(customer->id) : std::nullopt);
    QCOMPARE(sale.staffPurchaseFor, staffBuyer ? std::optional(staffBuyer->id) : std::nullopt);
    QCOMPARE(sale.loyaltyMemberCode, member ? member->code : std::nullopt);
    QCOMPARE(sale.loyaltyMemberRef, member ? member->memberRef : std::nullopt);
    QCOMPARE(sale.loyaltyTier, tier);
    QCOMPARE(sale.loyaltyGroup, group);
  }

  // The voided line of 999 stands between two live ones. It must be missing from the lines and
  // from the total, 100 + 2 x 50 = 200, or the payment would be refused.
  void onlyLiveLinesAreStoredInBasketOrder() {
    BasketLine gone = counted("b", 1, 999);
    gone.voided = true;
    const auto basket = basketOf({counted("a", 1, 100), gone, counted("c", 2, 50)});
    const SaleRecord sale = build(*basket, {Tender::cash(200, 200)});
    Texts products;
    for (const auto& line : sale.lines) products << line.productId;
    QCOMPARE(products, (Texts{"Pa", "Pc"}));
  }

  // The 5 units split into 3 under the first promotion, 1 under the second and 1 left over. Totals
  // are 3 x 90 - 1 = 269, 90 - 3 = 87 and 90. A sixth of the first two is 44.8 and 14.5, rounded
  // to 45 and 15; the last part takes what remains of 74, which is 14.
  void severalPromotionsSplitALine() {
    // Rounded part by part the VAT would come to 75; the line's own VAT is 74.
    BasketLine line = counted("a", 5, 90);
    line.promotion = promotion("multi", 1, 3);
    line.others = {promotion("tier", 3, 1, true)};
    line.scannedCode = "5000000000001";
    const QList<SaleLineRecord> records = saleLinesOf(line);
    QCOMPARE(quantitiesOf(records), (Quantities{3, 1, 1}));
    Pence totals, discounts, vat;
    Texts sources;
    for (const auto& r : records) {
      totals << r.totalPence;
      discounts << r.discountPence;
      vat << r.vatPence;
      sources << r.discountSource;
      QCOMPARE(r.unitPricePence, 90);
      QCOMPARE(r.scannedCode, line.scannedCode);
      QVERIFY(!r.isKit && !r.parentLineId && !r.listPricePence && !r.discountPercent);
    }
    QCOMPARE(totals, (Pence{269, 87, 90}));
    QCOMPARE(discounts, (Pence{1, 3, 0}));
    QCOMPARE(sources, (Texts{"promotion", "tier", "none"}));
    QCOMPARE(vat, (Pence{45, 15, 14}));
    QCOMPARE(vat[0] + vat[1] + vat[2], line.vatPence());
    QCOMPARE(records[0].promotionId, "multi");
    // A tier part names its promotion but leaves promotionId empty and carries the member price id
    // instead.
    QCOMPARE(records[1].promotionId, std::nullopt);
    QCOMPARE(records[1].promotionName, "Deal tier");
    QCOMPARE(records[1].priceGroup, "member");
    QCOMPARE(records[1].memberPriceId, "mp-tier");
    QCOMPARE(records[2].promotionName, std::nullopt);
    QVERIFY(records[0].id != records[1].id);
  }

  // A line is split when it has several promotions, is counted in units and has no discount from
  // the cashier. The last three rows each lack one of these and stay whole.
  void promotionPartsCoverTheWholeLine_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<Quantities>("quantities");
    BasketLine both = counted("a", 4, 100);
    both.promotion = promotion("p", 50, 2);
    both.others = {promotion("q", 20, 2)};
    QTest::newRow("fully covered: no part without a promotion") << both << Quantities{2, 2};
    BasketLine hint = both;
    // A part of 0 units would be a stored line of quantity 0, so a promotion that covers nothing
    // must add no part; 2 + 2 already makes the 4.
    hint.others = {promotion("q", 20, 2), promotion("hint", 0, 0)};
    QTest::newRow("a promotion covering no units is left out") << hint << Quantities{2, 2};
    BasketLine single = counted("a", 4, 100);
    single.promotion = promotion("p", 50, 2);
    QTest::newRow("one promotion: one line") << single << Quantities{4};
    BasketLine manual = both;
    manual.discountFlatPence = 10;
    QTest::newRow("a cashier's discount: one line") << manual << Quantities{4};
    BasketLine weighedLine = both;
    // A weighed line has quantity 1 and its weight in thousandths, so there are no units to share
    // out.
    weighedLine.quantity = 1;
    weighedLine.quantityMilli = 1500;
    QTest::newRow("weighed: one line") << weighedLine << Quantities{1};
  }
  void promotionPartsCoverTheWholeLine() {
    QFETCH(BasketLine, line);
    QFETCH(Quantities, quantities);
    QCOMPARE(quantitiesOf(saleLinesOf(line)), quantities);
  }

  // Two kits at 301 come to 602. The parts are worth 2 x 100 and 4 x 50, 200 each, so each takes
  // 301. Their unit prices are rounded up, 301 / 2 to 151 and 301 / 4 to 76, and the excess
  // becomes the discount: 302 - 301 = 1 and 304 - 301 = 3. Rounding down would make that negative.
  void kitIsFollowedByItsParts() {
    BasketLine line = counted("kit", 2, 301);
    line.product.isKit = true;
    // The stored kit must not track stock even when its product does: the parts carry their own
    // flag, and the same sale would otherwise count twice.
    line.product.trackStock = true;
    line.product.kitComponents = {
        KitComponent{.productId = "A",
                     .name = "Part A",
                     .quantity = 1,
                     .pricePence = 100,
                     .vatRate = 20,
                     .taxRateId = "std",
                     .departmentId = "d1",
                     .trackStock = false},
        KitComponent{
            .productId = "B", .name = "Part B", .quantity = 2, .pricePence = 50, .vatRate = 0, .departmentId = "d2"}};
    const QList<SaleLineRecord> records = saleLinesOf(line);
    QCOMPARE(quantitiesOf(records), (Quantities{2, 2, 4}));
    const SaleLineRecord& kit = records[0];
    QVERIFY(kit.isKit);
    QVERIFY(!kit.tracksStock);
    QCOMPARE(kit.totalPence, 602);
    QCOMPARE(kit.vatPence, line.vatPence());

    const SaleLineRecord& a = records[1];
    QCOMPARE(a.parentLineId, kit.id);
    QCOMPARE(a.productId, "A");
    QCOMPARE(a.name, "Part A");
    QCOMPARE(a.taxRateId, "std");
    QCOMPARE(a.departmentId, "d1");
    QVERIFY(!a.tracksStock && !a.isKit && !a.openPrice);
    QCOMPARE(a.totalPence, 301);
    QCOMPARE(a.unitPricePence, 151);
    QCOMPARE(a.discountPence, 1);
    // VAT follows the part's own rate: 20% inside 301 is 50.17, rounded to 50, while B at 0% has
    // none.
    QCOMPARE(a.vatPence, 50);

    const SaleLineRecord& b = records[2];
    QCOMPARE(b.parentLineId, kit.id);
    QVERIFY(b.tracksStock);
    QCOMPARE(b.saleUnit, SaleUnit::each);
    QCOMPARE(b.totalPence, 301);
    QCOMPARE(b.unitPricePence, 76);
    QCOMPARE(b.discountPence, 3);
    QCOMPARE(b.vatPence, 0);
    // The 3 of discount on B comes from rounding its unit price, not from a price cut, so the
    // source must stay none.
    QCOMPARE(b.discountSource, "none");
  }

  // Parts follow the kit's source when its price was cut, here from 200 to 150. A kit sold above
  // its list price, 250 over 200, is marked price as well, but nothing was taken off, so its part
  // says none.
  void kitPartsTakeTheKitsDiscountSource() {
    BasketLine line = counted("kit", 1, 200);
    line.product.isKit = true;
    line.product.kitComponents = {KitComponent{.productId = "A", .pricePence = 100},
                                  KitComponent{.productId = "B", .pricePence = 100}};
    line.discountPricePence = 150;
    const QList<SaleLineRecord> priced = saleLinesOf(line);
    QCOMPARE(priced[0].discountSource, "price");
    QCOMPARE(priced[1].discountSource, "price");
    QCOMPARE(priced[1].totalPence + priced[2].totalPence, 150);

    BasketLine raised = counted("kit", 1, 250);
    raised.product.isKit = true;
    raised.product.kitComponents = line.product.kitComponents;
    raised.listPricePence = 200;
    const QList<SaleLineRecord> records = saleLinesOf(raised);
    QCOMPARE(records[0].discountSource, "price");
    QCOMPARE(records[0].listPricePence, std::optional<qint64>(200));
    QCOMPARE(records[1].discountSource, "none");
  }

  // A list price, reason, label or approver set on the basket line is stored just where it
  // explains the price that was charged; the rows show both outcomes.
  void wholeLineKeepsWhatTheCashierDid_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<std::optional<qint64>>("listPrice");
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<std::optional<QString>>("reduction");
    QTest::addColumn<std::optional<QString>>("approvedBy");
    QTest::addColumn<std::optional<int>>("percent");
    QTest::addColumn<QString>("source");
    const std::optional<qint64> noPrice;
    const std::optional<QString> none;
    const std::optional<int> noPercent;

    QTest::newRow("plain") << counted("a", 1, 100) << noPrice << none << none << none << noPercent << "none";
    BasketLine raised = counted("a", 1, 120);
    raised.listPricePence = 100;
    raised.discountApprovedBy = "boss";
    QTest::newRow("raised keeps its list price") << raised << std::optional<qint64>(100) << none << none
                                                 << std::optional<QString>("boss") << noPercent << "price";
    // A list price is stored when the unit price lies above it, as in the row before. 120 over a
    // unit price of 100 is no rise, so it is left out and the source is none.
    BasketLine lower = counted("a", 1, 100);
    lower.listPricePence = 120;
    QTest::newRow("a list price above the unit price is dropped")
        << lower << noPrice << none << none << none << noPercent << "none";
    BasketLine percent = counted("a", 2, 100);
    percent.discountPercent = 10;
    percent.discountReasonId = "r1";
    percent.discountReason = "Damaged";
    percent.discountApprovedBy = "boss";
    QTest::newRow("keyed percent with its reason")
        << percent << noPrice << std::optional<QString>("Damaged") << none << std::optional<QString>("boss")
        << std::optional<int>(10) << "manual";
    // The label explains the cut from 100 to 60, so the reason and approver set on the line are
    // left out and the label's id is stored instead.
    BasketLine reduced = counted("a", 1, 100);
    reduced.reductionId = "label-1";
    reduced.discountPricePence = 60;
    reduced.discountReason = "Short date";
    reduced.discountApprovedBy = "boss";
    QTest::newRow("reduced label: no reason, no approver")
        << reduced << noPrice << none << std::optional<QString>("label-1") << none << noPercent << "reduction";
    // No discount price goes with this label, so nothing was reduced, and both label and reason
    // must be left out.
    BasketLine staleLabel = counted("a", 1, 100);
    staleLabel.reductionId = "label-1";
    staleLabel.discountReason = "Short date";
    QTest::newRow("a label without a discount is not kept")
        << staleLabel << noPrice << none << none << none << noPercent << "none";
    // A promotion needs no approval, so an approver set on the line must not be stored with it.
    BasketLine promoted = counted("a", 2, 100);
    promoted.promotion = promotion("p", 40, 2);
    promoted.discountApprovedBy = "boss";
    QTest::newRow("promotion: no approver") << promoted << noPrice << none << none << none << noPercent << "promotion";
  }
  void wholeLineKeepsWhatTheCashierDid() {
    QFETCH(BasketLine, line);
    QFETCH(std::optional<qint64>, listPrice);
    QFETCH(std::optional<QString>, reason);
    QFETCH(std::optional<QString>, reduction);
    QFETCH(std::optional<QString>, approvedBy);
    QFETCH(std::optional<int>, percent);
    QFETCH(QString, source);
    const QList<SaleLineRecord> records = saleLinesOf(line);
    QCOMPARE(records.size(), 1);
    const SaleLineRecord& r = records[0];
    QCOMPARE(r.listPricePence, listPrice);
    QCOMPARE(r.discountReason, reason);
    // The reason's id is kept or dropped together with its text, so a stored id never stands
    // without a reason.
    QCOMPARE(r.discountReasonId, reason ? line.discountReasonId : std::nullopt);
    QCOMPARE(r.reductionId, reduction);
    QCOMPARE(r.approvedBy, approvedBy);
    QCOMPARE(r.discountPercent, percent);
    QCOMPARE(r.discountSource, source);
    QCOMPARE(r.totalPence, line.totalPence());
    QCOMPARE(r.discountPence, line.discountPence());
    QCOMPARE(r.vatPence, line.vatPence());
  }

  // With a single promotion the line stays whole, but the tier rule is the same as for a split
  // part: name, group and member price id, and no promotionId.
  void promotedLineNamesItsPromotion() {
    BasketLine line = counted("a", 2, 100);
    line.promotion = promotion("tier", 40, 2, true);
    const SaleLineRecord r = saleLinesOf(line)[0];
    QCOMPARE(r.discountSource, "tier");
    QCOMPARE(r.promotionId, std::nullopt);
    QCOMPARE(r.promotionName, "Deal tier");
    QCOMPARE(r.priceGroup, "member");
    QCOMPARE(r.memberPriceId, "mp-tier");
  }

  // A price counts as open when the shop has none, when it is 0, or when the product is priced by
  // the day, even with a price of 100 set.
  void productFactsAndOpenPrice_data() {
    QTest::addColumn<std::optional<qint64>>("price");
    QTest::addColumn<bool>("dayPriced");
    QTest::addColumn<bool>("openPrice");
    QTest::newRow("shop price") << std::optional<qint64>(100) << false << false;
    QTest::newRow("no price") << std::optional<qint64>() << false << true;
    QTest::newRow("price of 0") << std::optional<qint64>(0) << false << true;
    QTest::newRow("day price") << std::optional<qint64>(100) << true << true;
  }
  void productFactsAndOpenPrice() {
    QFETCH(std::optional<qint64>, price);
    QFETCH(bool, dayPriced);
    QFETCH(bool, openPrice);
    BasketLine line = counted("a", 1, 100);
    line.product.pricePence = price;
    line.product.dayPriced = dayPriced;
    line.product.customName = "Own name";
    line.product.barcode = "5012345678900";
    line.product.saleUnit = SaleUnit::kg;
    line.product.taxRateId = "std";
    line.product.vatRate = 5;
    line.quantityMilli = 1250;
    const SaleLineRecord r = saleLinesOf(line)[0];
    QCOMPARE(r.openPrice, openPrice);
    QCOMPARE(r.name, "Own name");
    QCOMPARE(r.description, "Own name");
    QCOMPARE(r.barcode, "5012345678900");
    QCOMPARE(r.departmentId, "grocery");
    QCOMPARE(r.saleUnit, SaleUnit::kg);
    QCOMPARE(r.quantityMilli, std::optional<qint64>(1250));
    QCOMPARE(r.vatRate, 5);
    QCOMPARE(r.taxRateId, "std");
    QVERIFY(r.tracksStock);
    QVERIFY(!r.cashbackCharge && !r.costPence && !r.parentLineId);
  }

  // Money paid in is left out and the paid-out lines keep their order. The last one has no reason,
  // category or approver, and the record leaves those empty instead of refusing the line.
  void onlyPaidOutCashLinesAreRecorded() {
    const QList<CashLine> cash{CashLine{.type = CashMovementType::paidIn, .amountPence = 500},
                               CashLine{.type = CashMovementType::paidOut,
                                        .amountPence = 300,
                                        .reasonId = "r",
                                        .categoryId = "c",
                                        .reason = "Milk",
                                        .approvedById = "boss"},
                               CashLine{.type = CashMovementType::paidOut, .amountPence = 200}};
    QCOMPARE(salePaidOutsOf(cash),
             (QList<SalePaidOut>{SalePaidOut{300, "r", "c", "Milk", "boss"}, SalePaidOut{.amountPence = 200}}));
  }
};

// This macro makes no application object, unlike QTEST_GUILESS_MAIN, so code tested here can't
// rely on QCoreApplication or its event loop.
QTEST_APPLESS_MAIN(TestSaleRecordBuilder)
#include "tst_sale_record_builder.moc"

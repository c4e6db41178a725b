// What the customer sees of the sale: rows and savings, the offer nudge,
// tenders, and the thank-you screen.
#include <QTest>

#include "../sale/domain/pricing/pricing_fixtures.h"
#include "features/customer_display/domain/display_snapshot_of.h"

using namespace fixtures;

namespace {

// "sale | Item A 1x100, Discount 0x-10 s | offer Item A/2 for £1.50/Add 1 more/-/prk | Cash 2000"
QString describe(const DisplaySnapshot& snapshot) {
  // The phase key comes first, and qr= follows it only when a link is set, so a row expecting
  // plain "thanks" also proves that no link was given.
  QStringList parts{key(snapshot.phase) + (snapshot.qr ? QStringLiteral(" qr=") + *snapshot.qr : QString())};
  QStringList lines;
  for (const DisplayLine& line : snapshot.lines)
    lines << QStringLiteral("%1 %2x%3%4").arg(line.name).arg(line.qty).arg(line.pence).arg(line.saving ? " s" : "");
  if (!lines.isEmpty()) parts << lines.join(QStringLiteral(", "));
  // An absent offer, like an empty list of lines or payments, adds no part at all, so an expected
  // text without an "offer" part proves that there was none.
  if (snapshot.offer) {
    const DisplayOffer& offer = *snapshot.offer;
    parts << QStringLiteral("offer %1/%2/%3/%4%5")
                 .arg(offer.product, offer.deal, offer.step, offer.group.value_or(QStringLiteral("-")),
                      offer.prk ? QStringLiteral("/prk") : QString());
  }
  QStringList payments;
  for (const DisplayPayment& payment : snapshot.payments)
    payments << QStringLiteral("%1 %2").arg(payment.method).arg(payment.pence);
  if (!payments.isEmpty()) parts << payments.join(QStringLiteral(", "));
  return parts.join(QStringLiteral(" | "));
}

// The id doubles as the product's id when the line has none, which is why the expected rows read
// "Item w" or "Item m". The line is taken by value and moved into a const shared line, so the
// caller's copy stays as it was.
BasketLinePtr handLine(const QString& id, BasketLine line) {
  line.id = id;
  if (line.product.id.isEmpty()) line.product = product(id);
  return std::make_shared<const BasketLine>(std::move(line));
}

// A basket of lines made by hand, as the pricing left them.
BasketPtr basketWith(BasketLines lines) {
  // The shared empty basket is copied before its lines are replaced, and nothing here prices them
  // again: a promotion set by hand on a line reaches the snapshot as it stands.
  auto basket = std::make_shared<Basket>(*Basket::empty());
  basket->lines = std::move(lines);
  return basket;
}

LinePromotion saving(const QString& name, std::int64_t pence) {
  LinePromotion part;
  part.promotionId = name;
  part.name = name;
  part.savingPence = pence;
  return part;
}

// A pair deal on A and B, with C and A in the basket: the nudge is for A.
BasketPtr nudgedBasket() {
  // The deal takes 2 items for 150 pence, and one A is already in the basket, hence "2 for £1.50"
  // and "Add 1 more". C has no part in the deal and stands first, so the nudge cannot simply name
  // the first line.
  const auto pair = promotion("p", PromotionType::multibuy, {item("A"), item("B")}, 150, 2);
  return basketOf({product("C", 100), product("A", 100)})
      ->copyWith({.promotions = QList<Promotion>{pair}, .clearSelection = true});
}

// Keeps apart a card whose digits are absent (nullopt) and one whose digits are an empty string;
// the card row below covers both.
Tender cardEnding(std::optional<QString> last4, std::int64_t pence) {
  CardDetails card;
  card.last4 = std::move(last4);
  return Tender::byCard(pence, card);
}

}  // namespace

// QTest stores a column's values by their meta type, so the shared basket and the tender list are
// declared as such before the data function uses them.
Q_DECLARE_METATYPE(BasketPtr)
Q_DECLARE_METATYPE(QList<Tender>)

class TstDisplaySnapshot : public QObject {
  Q_OBJECT

 private slots:
  // A row streams its values in the order of the addColumn calls: basket, tenders, paying, link,
  // done, and last the text that describe() must give.
  void theSnapshotShowsWhatTheCustomerSees_data() {
    QTest::addColumn<BasketPtr>("basket");
    QTest::addColumn<QList<Tender>>("tenders");
    QTest::addColumn<bool>("paying");
    QTest::addColumn<std::optional<QString>>("link");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("shown");
    const std::optional<QString> noLink;
    const QList<Tender> none;

    QTest::newRow("empty basket") << Basket::empty() << none << false << noLink << false << "idle";
    // Voiding the one line leaves nothing to show, so the phase is idle, just as for a basket that
    // never had a line.
    QTest::newRow("every line voided") << basketOf({product("A", 100)})->voidLine("l1") << none << false << noLink
                                       << false << "idle";

    // 1500 thousandths at 250 pence make 1.5 × 250 = 375, shown with a count of 1.
    BasketLine weighed;
    weighed.unitPricePence = 250;
    weighed.quantityMilli = 1500;
    // The label price wins over the unit price and covers the whole line: 199 is shown for the
    // two, not 2 × 120 = 240.
    BasketLine labelled;
    labelled.quantity = 2;
    labelled.unitPricePence = 120;
    labelled.labelPricePence = 199;
    BasketLine counted;
    counted.quantity = 3;
    counted.unitPricePence = 40;
    QTest::newRow("weighed, labelled and counted prices")
        << basketWith({handLine("w", weighed), handLine("l", labelled), handLine("c", counted)}) << none << false
        << noLink << false << "sale | Item w 1x375, Item l 2x199, Item c 3x120";

    // The cashier's price of 90 against 100 gives one "Discount" row of -10, and the 30 pence meal
    // deal gets no row beside it.
    BasketLine manual;
    manual.unitPricePence = 100;
    manual.discountPricePence = 90;
    manual.promotion = saving("Meal deal", 30);
    // The line's own promotion comes first, then the others in their order; "Covers it" saves 0
    // and is left out. Saving rows carry a count of 0 and negative pence.
    BasketLine promoted;
    promoted.unitPricePence = 100;
    promoted.promotion = saving("Two for one", 50);
    promoted.others = {saving("Covers it", 0), saving("Members save", 5)};
    QTest::newRow("a cashier's discount hides the line's promotions; no zero savings")
        << basketWith({handLine("m", manual), handLine("p", promoted)}) << none << false << noLink << false
        << "sale | Item m 1x100, Discount 0x-10 s, Item p 1x100, Two for one 0x-50 s, Members save 0x-5 s";

    // 10 percent of 100 + 150 is 25, given as a single row rather than shared out under the lines.
    QTest::newRow("the basket-wide discount comes after every line")
        << withDiscountPercent(basketOf({product("A", 100), product("B", 150)}), 10) << none << false << noLink
        << false << "sale | Item A 1x100, Item B 1x150, Discount 0x-25 s";

    QTest::newRow("the offer is nudged before paying")
        << nudgedBasket() << none << false << noLink << false
        << "sale | Item C 1x100, Item A 1x100 | offer Item A/2 for \u00a31.50/Add 1 more/-";
    // The basket is copied because the fixture hands out a shared one; setting the member alone
    // adds "/prk" and leaves the offer's words unchanged.
    auto member = std::make_shared<Basket>(*nudgedBasket());
    member->member = PrkMember{};
    QTest::newRow("a loyalty member sees member offers")
        << BasketPtr(member) << none << false << noLink << false
        << "sale | Item C 1x100, Item A 1x100 | offer Item A/2 for \u00a31.50/Add 1 more/-/prk";
    // The member is still set in this copy, so it is the added customer that takes "/prk" away;
    // the offer itself stays.
    auto customer = std::make_shared<Basket>(*member);
    customer->customer = Customer{.id = QStringLiteral("c1")};
    QTest::newRow("a shop customer with the member is no member offer")
        << BasketPtr(customer) << none << false << noLink << false
        << "sale | Item C 1x100, Item A 1x100 | offer Item A/2 for \u00a31.50/Add 1 more/-";
    // Paying is false here, so the tender alone removes the offer; the next row does the opposite,
    // with no tender and paying true.
    QTest::newRow("no offer once a tender is taken")
        << nudgedBasket() << QList<Tender>{Tender::byVoucher(50)} << false << noLink << false
        << "sale | Item C 1x100, Item A 1x100 | Gift card 50";
    QTest::newRow("no offer while paying by card")
        << nudgedBasket() << none << true << noLink << false << "sale | Item C 1x100, Item A 1x100";

    // The tender settles 1350 of the sale while 2000 was handed over, and the payment shows the
    // 2000.
    const BasketPtr dueOf1350 = basketOf({product("A", 1350)});
    QTest::newRow("cash shows what was handed over")
        << dueOf1350 << QList<Tender>{Tender::cash(1350, 2000)} << false << noLink << false
        << "sale | Item A 1x1350 | Cash 2000";
    QTest::newRow("cards by their last digits, when known")
        << dueOf1350 << QList<Tender>{cardEnding(QStringLiteral("1234"), 500), cardEnding(QString(), 500),
                                      cardEnding(std::nullopt, 350)}
        << false << noLink << false << "sale | Item A 1x1350 | Card \u2022\u20221234 500, Card 500, Card 350";

    // Once done is true the lines and the cash payment are gone from the snapshot, though both are
    // still passed in; the phase and the link remain.
    QTest::newRow("a saved sale thanks with its receipt link")
        << dueOf1350 << QList<Tender>{Tender::cash(1350, 2000)} << false
        << std::optional<QString>(QStringLiteral("https://r.example/r/tok")) << true
        << "thanks qr=https://r.example/r/tok";
    QTest::newRow("a saved sale without a link base") << dueOf1350 << none << false << noLink << true << "thanks";
  }
  void theSnapshotShowsWhatTheCustomerSees() {
    QFETCH(BasketPtr, basket);
    QFETCH(QList<Tender>, tenders);
    QFETCH(bool, paying);
    QFETCH(std::optional<QString>, link);
    QFETCH(bool, done);
    // "Gift card" is the caller's own label for vouchers, which is where the name in the voucher
    // row comes from.
    QTEST(describe(displaySnapshotOf(*basket, tenders, paying, link, done, QStringLiteral("Gift card"))), "shown");
  }
};

QTEST_GUILESS_MAIN(TstDisplaySnapshot)
#include "tst_display_snapshot.moc"

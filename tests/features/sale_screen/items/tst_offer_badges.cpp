// The badge beside a promoted line and on the offer bar: a plain promotion,
// a group's own deal, a group's price, and the loyalty scheme's form of each.
#include <QTest>

#include "features/sale_screen/domain/items/offer_badges.h"

Q_DECLARE_METATYPE(std::optional<LinePromotion>)

namespace {

// Base for the two builders below: it sets no tier and no member price, so the one field each of
// them adds is what changes the badge.
LinePromotion deal(std::optional<QString> group = std::nullopt) {
  LinePromotion promotion;
  promotion.promotionId = QStringLiteral("p1");
  promotion.name = QStringLiteral("3 for 2");
  promotion.savingPence = 120;
  promotion.group = std::move(group);
  return promotion;
}

LinePromotion groupPrice(const QString& group) {
  LinePromotion promotion = deal(group);
  promotion.tier = true;
  return promotion;
}

LinePromotion memberPrice(const QString& group) {
  LinePromotion promotion = deal(group);
  promotion.memberPriceId = QStringLiteral("mp-1");
  return promotion;
}

}  // namespace

class TestOfferBadges : public QObject {
  Q_OBJECT

 private slots:
  void aLineReadsItsOffer_data() {
    QTest::addColumn<std::optional<LinePromotion>>("promotion");
    QTest::addColumn<bool>("memberForm");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QColor>("background");
    const QColor red("#C8102E");
    const QColor purple("#5B2C83");
    const QColor yellow("#FDD734");
    QTest::newRow("no promotion") << std::optional<LinePromotion>() << false << "PROMO" << red;
    // The member form needs a group to take effect: true is passed here, yet the words and colour
    // stay those of a plain promotion.
    QTest::newRow("a deal for everyone") << std::optional(deal()) << true << "PROMO" << red;
    QTest::newRow("a deal for vip") << std::optional(deal("vip")) << false << "VIP PROMO" << red;
    QTest::newRow("a deal for vip, member form") << std::optional(deal("vip")) << true << "PRK · VIP PROMO" << yellow;
    QTest::newRow("a colleague price") << std::optional(groupPrice("colleague")) << false << "COLLEAGUE PRICE"
                                       << purple;
    // A member price id gives fixed words that do not name the group, unlike a group price, whose
    // label starts with the group's name in capitals.
    QTest::newRow("a member price of another tier")
        << std::optional(memberPrice("gold")) << false << "MEMBER PRICE" << purple;
    // The null string still fills the optional, so a group that is present but empty has to be
    // treated like none; otherwise the label would have no name before PRICE.
    QTest::newRow("a group price without a group") << std::optional(groupPrice(QString())) << false << "PROMO" << red;
  }
  void aLineReadsItsOffer() {
    QFETCH(std::optional<LinePromotion>, promotion);
    QFETCH(bool, memberForm);
    const OfferKind kind = offerKindOf(promotion, memberForm);
    QTEST(kind.label, "words");
    QTEST(kind.background, "background");
  }

  void aNudgeReadsItsDeal() {
    OfferNudge nudge;
    nudge.dealType = QStringLiteral("Multibuy");
    // The member form is on but no group is set, so the nudge falls back to the plain word, as a
    // line's offer does.
    QCOMPARE(nudgeKindOf(nudge, true).label, "PROMO");
    nudge.group = QStringLiteral("vip");
    QCOMPARE(nudgeKindOf(nudge, false).label, "VIP PROMO");
    QCOMPARE(nudgeKindOf(nudge, true).label, "PRK · VIP PROMO");
  }
};

QTEST_GUILESS_MAIN(TestOfferBadges)
#include "tst_offer_badges.moc"

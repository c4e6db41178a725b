// Which products need an ID check on a sale, which ages it asks, and what the
// check shows of the other restricted items: Challenge 25 (a margin of 7 on
// 18), a born-by date for each age, and the tobacco rule's fixed date.
#include <QTest>

#include "features/sale_screen/domain/scan/id_check.h"

// The tests build a product and a basket, pass them to planIdCheck with a wastage flag, a fixed
// day and a margin of 7, and compare the fields of the plan that comes back. One table covers when
// a dialog is needed; the later tests look closely at dates, tags and the list of other items. The
// look age is also tested alone through lookAgeFor. The metatype declarations let products,
// baskets and optional ages travel through the table columns.
Q_DECLARE_METATYPE(Product)
Q_DECLARE_METATYPE(BasketPtr)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A fixed day keeps the expected dates constant: 18 years back is 09/03/2007 and 16 years back is
// 09/03/2009.
const QDate kToday(2025, 3, 9);

Product product(const QString& id, const QString& name, std::optional<int> minAge, bool bornBan = false,
                std::optional<QString> category = std::nullopt) {
  Product p;
  p.id = id;
  p.name = name;
  p.pricePence = 500;
  p.active = true;
  // Follows from the age alone, so a product with only the born-before rule is not marked as age
  // restricted.
  p.ageRestricted = minAge.has_value();
  p.minAge = minAge;
  p.bornBan = bornBan;
  p.categoryName = std::move(category);
  return p;
}

const Product kBeans = product("beans", "Beans", std::nullopt);
const Product kLager = product("lager", "Lager", 18, false, QStringLiteral("Beer"));
const Product kWine = product("wine", "Wine", 18, false, QStringLiteral("Wine"));
const Product kSpirit = product("spirit", "Spirit", 21, false, QStringLiteral("Spirits"));
const Product kKnife = product("knife", "Knife", 18);
const Product kFirework = product("firework", "Sparklers", 16);
const Product kCigarettes = product("cigs", "Cigarettes", 18, true, QStringLiteral("Tobacco"));

// Adding returns the basket to carry on with, hence the reassignment. Line ids count up from
// line-0, so the same product can be added twice under different ids. The changes, such as an age
// already checked, go on once all lines are in.
BasketPtr basketOf(const QList<Product>& products, Basket::Changes changes = {}) {
  BasketPtr basket = Basket::empty();
  int n = 0;
  for (const Product& p : products) basket = basket->add(p, {.newLineId = QStringLiteral("line-%1").arg(n++)});
  return basket->copyWith(changes);
}

}  // namespace

class TestIdCheck : public QObject {
  Q_OBJECT
 private slots:
  void lookAgesRiseToTheNextFive_data() {
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("lookAge");
    // The margin is added to the age and the sum rises to a multiple of five: 18 + 7 is 25 and
    // stays, 21 + 7 is 28 and becomes 30.
    QTest::newRow("Challenge 25") << 7 << 18 << 25;
    QTest::newRow("21 looks 30") << 7 << 21 << 30;
    QTest::newRow("a multiple of five stays") << 7 << 23 << 30;
    // 18 + 3 is 21, which rises to 25.
    QTest::newRow("Challenge 21") << 3 << 18 << 25;
    QTest::newRow("no margin") << 0 << 18 << 20;
  }
  void lookAgesRiseToTheNextFive() {
    QFETCH(int, margin);
    QFETCH(int, age);
    QFETCH(int, lookAge);
    QCOMPARE(lookAgeFor(margin, age), lookAge);
  }

  void whenTheDialogIsNeeded_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<BasketPtr>("basket");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<std::optional<int>>("age");
    QTest::addColumn<bool>("needsDialog");
    QTest::addColumn<bool>("refusedAtOnce");
    // A typed empty optional, because a cell's type must match its column exactly; a bare
    // std::nullopt would not. The ages are wrapped in std::optional for the same reason.
    const std::optional<int> none;
    QTest::newRow("no age rule") << kBeans << basketOf({}) << false << none << false << false;
    QTest::newRow("18+ on an empty sale") << kLager << basketOf({}) << false << std::optional(18) << true << false;
    QTest::newRow("18+ after an 18 check")
        << kWine << basketOf({kLager}, {.ageChecked = 18}) << false << std::optional(18) << false << false;
    // A passed check covers its own age and lower ones, so 16 needs no second dialog after 18.
    QTest::newRow("16+ after an 18 check")
        << kFirework << basketOf({kLager}, {.ageChecked = 18}) << false << std::optional(16) << false << false;
    // 21 is above the 18 already checked, and its look age of 30 is above the 25 used before, so
    // the dialog opens again.
    QTest::newRow("21+ after passing on looks at 25")
        << kSpirit << basketOf({kLager}, {.ageChecked = 18, .lookedAge = 25}) << false << std::optional(21) << true
        << false;
    // Wastage drops the dialog, yet the plan still reports the product's age.
    QTest::newRow("wastage never checks") << kLager << basketOf({}) << true << std::optional(18) << false << false;
    QTest::newRow("tobacco in wastage has no rule")
        << product("cigs", "Cigarettes", std::nullopt, true) << basketOf({}) << true << none << false << false;
    // An earlier refusal is remembered on the basket, so the product is turned away without asking
    // again.
    QTest::newRow("tobacco already refused on the sale")
        << kCigarettes << basketOf({kBeans}, {.bornBanRefused = true}) << false << std::optional(18) << false << true;
    // An age check does not answer the born-before rule, so the dialog is still needed although 18
    // was passed.
    QTest::newRow("tobacco after an 18 check still asks the rule")
        << kCigarettes << basketOf({kLager}, {.ageChecked = 18}) << false << std::optional(18) << true << false;
  }
  void whenTheDialogIsNeeded() {
    QFETCH(Product, product);
    QFETCH(BasketPtr, basket);
    QFETCH(bool, wastage);
    QFETCH(std::optional<int>, age);
    QFETCH(bool, needsDialog);
    QFETCH(bool, refusedAtOnce);
    const IdCheckPlan plan = planIdCheck(product, *basket, wastage, kToday, 7);
    QCOMPARE(plan.age, age);
    QCOMPARE(plan.needsDialog, needsDialog);
    QCOMPARE(plan.refusedAtOnce, refusedAtOnce);
  }

  void anAlcoholCheckShowsItsBornByDate() {
    const IdCheckPlan plan = planIdCheck(kLager, *basketOf({kBeans}), false, kToday, 7);
    QCOMPARE(plan.lookAge, std::optional(25));
    // Someone born on that very day turns 18 on the fixed day, so the date itself is included.
    QCOMPARE(plan.dateLines, QList<QString>{QStringLiteral("Born on or before 09/03/2007")});
    QVERIFY(!plan.severalLines);
    QCOMPARE(plan.tag, QStringLiteral("Beer"));
    QVERIFY(plan.others.isEmpty());
  }

  void theTobaccoRuleAsksItsOwnDateAndTheYoungestLookAge() {
    const IdCheckPlan plan = planIdCheck(kCigarettes, *basketOf({}), false, kToday, 7);
    QVERIFY(plan.ban);
    QVERIFY(plan.askBan);
    // The youngest allowed are 16 in March 2025, so they must look 25.
    QCOMPARE(plan.lookAge, std::optional(25));
    // This date does not move with the day of the sale; counting back 18 years would give
    // 09/03/2007 instead. The date itself is excluded.
    QCOMPARE(plan.dateLines, QList<QString>{QStringLiteral("Born before 01/01/2009")});
    QCOMPARE(plan.tag, QStringLiteral("Tobacco"));
  }

  void theOtherRestrictedItemsComeStrictestFirstWithTheirOwnLines() {
    // Tobacco-rule products count as 18; items without a rule are not listed.
    const IdCheckPlan plan =
        planIdCheck(kLager, *basketOf({kFirework, kBeans, kCigarettes, kSpirit, kWine, kSpirit}), false, kToday, 7);
    QVERIFY(plan.needsDialog);
    // The order is by age, 21, 18, 18, 16, and the two at 18 stand as they were added. Spirit is
    // in the basket twice but listed once, and Sparklers has no category, so its age is its tag.
    const QList<RestrictedItem> others{
        {"Spirit", "Spirits"}, {"Cigarettes", "Tobacco"}, {"Wine", "Wine"}, {"Sparklers", "16+"}};
    QCOMPARE(plan.others, others);
    QVERIFY(plan.severalLines);
    // One line per kind, the product's own first: alcohol, tobacco, then 16+.
    QCOMPARE(plan.dateLines.size(), 3);
    // Beer, wine and spirits share the one alcohol line. The size is compared first because a
    // failed comparison ends the test before an index could run past the list.
    QVERIFY2(plan.dateLines.at(0).startsWith(QStringLiteral("Alcohol: ")), qPrintable(plan.dateLines.at(0)));
    QVERIFY2(plan.dateLines.at(1).startsWith(QStringLiteral("Tobacco: ")), qPrintable(plan.dateLines.at(1)));
    QVERIFY2(plan.dateLines.at(2).startsWith(QStringLiteral("16+: ")), qPrintable(plan.dateLines.at(2)));
    QVERIFY(plan.dateLines.at(2).endsWith(QStringLiteral("09/03/2009")));
  }

  void aProductWithoutACategoryIsTaggedByItsAge() {
    const IdCheckPlan plan = planIdCheck(kKnife, *basketOf({}), false, kToday, 7);
    QCOMPARE(plan.tag, QStringLiteral("18+"));
  }
};

// No application object is created; the tests work on values alone and need no event loop.
QTEST_APPLESS_MAIN(TestIdCheck)
#include "tst_id_check.moc"

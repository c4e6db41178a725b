// The rules a product check applies when staff move a product to another
// category or change its ID check: which VAT and ID check follow the move,
// when a category's rule is strict enough to take over the product's own,
// the department above a category, and the sentences on a product's last
// price change and on a product not for sale.
#include <QTest>

#include "features/product_check/domain/check_rules.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

// Calls the rule functions with small hand-built products and categories and compares what comes
// back, where an empty result means there is nothing to change or to say. Two helpers build the
// inputs, so a table row states only the values that matter to its case. The rates here are passed
// to the category move, which has to find the rate id that goes with the category's VAT. Most
// cases depend on their arguments alone, but the one on the last price change also sets the
// default locale and the shop's time zone before it compares text.
const QList<TaxRate> kRates{{QStringLiteral("t-std"), QStringLiteral("std"), QStringLiteral("Standard"), 2000},
                            {QStringLiteral("t-red"), QStringLiteral("reduced"), QStringLiteral("Reduced"), 500},
                            {QStringLiteral("t-zero"), QStringLiteral("zero"), QStringLiteral("Zero"), 0}};

// VAT here is a whole percent, while the rates above hold hundredths of a percent: a category at 5
// goes with the 500 of t-red. By default the parent is "dept"; passing nullopt makes an entry with
// nothing above it.
Department category(const QString& id, int vat, std::optional<int> minAge = std::nullopt, bool bornBan = false,
                    std::optional<QString> parent = QStringLiteral("dept")) {
  Department d;
  d.id = id;
  d.name = id;
  d.vatRate = vat;
  d.minAge = minAge;
  d.bornBan = bornBan;
  d.parentId = std::move(parent);
  d.active = true;
  return d;
}

// Restriction is tied to the age, so a product built without an age is also unrestricted. The
// product sits in "plain" at 20 percent, and a move to a category with that id is therefore no
// move.
EditableProduct product(std::optional<int> ownAge, bool bornBan, bool vatFollows, bool ageFollows) {
  EditableProduct editing;
  editing.product.id = QStringLiteral("p1");
  editing.product.departmentId = QStringLiteral("plain");
  editing.product.vatRate = 20;
  editing.product.ageRestricted = ownAge.has_value();
  editing.product.minAge = ownAge;
  editing.product.bornBan = bornBan;
  editing.vatFollowsCategory = vatFollows;
  editing.ageFollowsCategory = ageFollows;
  return editing;
}

}  // namespace

// Qt Test runs each private slot as a test, except that one ending in _data fills the table for
// the slot named before the suffix. The column names there must match the QFETCH names and types,
// or the fetch fails at run time.
class TestCheckRules : public QObject {
  Q_OBJECT

 private slots:
  void categoryRuleHoldsWhenAtLeastAsStrict_data() {
    QTest::addColumn<std::optional<int>>("categoryAge");
    QTest::addColumn<bool>("categoryBan");
    QTest::addColumn<std::optional<int>>("productAge");
    QTest::addColumn<bool>("productBan");
    QTest::addColumn<bool>("holds");
    // A ban does not make up for a missing age: the first row has a banning category without an
    // age, and it doesn't hold even against a product with no rule at all.
    const std::optional<int> none;
    QTest::newRow("no category age") << none << true << none << false << false;
    QTest::newRow("18 covers no age") << std::optional<int>(18) << false << none << false << true;
    QTest::newRow("18 does not cover 25") << std::optional<int>(18) << false << std::optional<int>(25) << false
                                          << false;
    QTest::newRow("25 covers 18") << std::optional<int>(25) << false << std::optional<int>(18) << false << true;
    // The ages are equal at 18 here, so the ban alone decides the result.
    QTest::newRow("the product's ban needs the category's")
        << std::optional<int>(18) << false << std::optional<int>(18) << true << false;
    QTest::newRow("a banning category covers a ban") << std::optional<int>(18) << true << std::optional<int>(18)
                                                     << true << true;
  }

  void categoryRuleHoldsWhenAtLeastAsStrict() {
    QFETCH(std::optional<int>, categoryAge);
    QFETCH(bool, categoryBan);
    QFETCH(std::optional<int>, productAge);
    QFETCH(bool, productBan);
    QFETCH(bool, holds);
    QCOMPARE(categoryCheckHolds(categoryAge, categoryBan, product(productAge, productBan, true, false).product), holds);
  }

  // An empty optional in the vat or age column means the edit leaves that part of the product
  // alone.
  void movingToACategoryTakesWhatFollowsIt_data() {
    QTest::addColumn<EditableProduct>("editing");
    QTest::addColumn<Department>("to");
    QTest::addColumn<std::optional<VatChoice>>("vat");
    QTest::addColumn<std::optional<AgeRule>>("age");
    const Department reduced = category(QStringLiteral("kids"), 5);
    const Department adult = category(QStringLiteral("adult"), 20, 18);
    QTest::newRow("VAT and ID check follow") << product(std::nullopt, false, true, true) << reduced
                                             << std::optional(VatChoice{true, 5, QStringLiteral("t-red")})
                                             << std::optional(AgeRule{false, true, std::nullopt});
    QTest::newRow("own VAT kept") << product(std::nullopt, false, false, true) << reduced
                                  << std::optional<VatChoice>() << std::optional(AgeRule{false, true, std::nullopt});
    // The ID check does not follow the category here, yet 18 is stricter than no age, so the
    // category's rule takes over. VAT does not follow either and has no such exception, so it
    // stays out of the edit.
    QTest::newRow("no own age takes the stricter category's")
        << product(std::nullopt, false, false, false) << adult << std::optional<VatChoice>()
        << std::optional(AgeRule{false, true, 18});
    QTest::newRow("own age 25 is kept") << product(25, false, false, false) << adult << std::optional<VatChoice>()
                                        << std::optional<AgeRule>();
    QTest::newRow("own ban is kept") << product(18, true, false, false) << adult << std::optional<VatChoice>()
                                     << std::optional<AgeRule>();
  }

  void movingToACategoryTakesWhatFollowsIt() {
    QFETCH(EditableProduct, editing);
    QFETCH(Department, to);
    QFETCH(std::optional<VatChoice>, vat);
    QFETCH(std::optional<AgeRule>, age);
    const std::optional<ProductEdit> edit = categoryChoice(editing, to, kRates);
    // QVERIFY leaves the test when it fails, so the lines below never read an empty edit.
    QVERIFY(edit);
    QCOMPARE(edit->productId, QStringLiteral("p1"));
    QCOMPARE(edit->departmentId, std::optional<QString>(to.id));
    QCOMPARE(edit->vat, vat);
    QCOMPARE(edit->age, age);
    // A move must not carry a price or a name, or saving it would touch more than the category and
    // its rules.
    QVERIFY(!edit->pricePence && !edit->name);
  }

  // The ids match, so no edit comes back even though both VAT and ID check follow the category.
  void theSameCategoryIsNoChange() {
    const EditableProduct editing = product(std::nullopt, false, true, true);
    QVERIFY(!categoryChoice(editing, category(QStringLiteral("plain"), 20), kRates));
  }

  void theIdCheckTheProductHasIsNoChange() {
    // Age restricted without an age of its own asks for 18.
    EditableProduct restricted = product(std::nullopt, false, true, true);
    // Set by hand because the helper restricts a product only when it also gets an age.
    restricted.product.ageRestricted = true;
    QVERIFY(!idCheckChoice(restricted, 18, nullptr, false));
    QVERIFY(!idCheckChoice(product(std::nullopt, false, true, true), std::nullopt, nullptr, false));
    const Department adult = category(QStringLiteral("adult"), 20, 18);
    // The product has no check yet, so asking for 18 is a change. The category passed in asks for
    // 18 without a ban as well, the same as the choice made.
    const std::optional<ProductEdit> edit = idCheckChoice(product(std::nullopt, false, true, true), 18, &adult, false);
    QVERIFY(edit);
    QCOMPARE(edit->age, std::optional(AgeRule{false, true, 18}));
  }

  // The list has three levels: dept, drinks below it and fizzy below drinks. Only drinks has a
  // department, since fizzy's parent is itself a category, dept has no parent and "missing" is not
  // in the list.
  void theDepartmentAboveACategory() {
    const QList<Department> all{category(QStringLiteral("dept"), 20, std::nullopt, false, std::nullopt),
                                category(QStringLiteral("drinks"), 20),
                                category(QStringLiteral("fizzy"), 20, std::nullopt, false, QStringLiteral("drinks"))};
    QCOMPARE(departmentOf(all, QStringLiteral("drinks"))->id, QStringLiteral("dept"));
    QVERIFY(!departmentOf(all, QStringLiteral("fizzy")));
    QVERIFY(!departmentOf(all, QStringLiteral("dept")));
    QVERIFY(!departmentOf(all, QStringLiteral("missing")));
  }

  // The name is trimmed before use, and one that is blank after trimming counts as no name, so
  // "by" never ends the sentence with nothing behind it.
  void theWordsOfALastPriceChange_data() {
    QTest::addColumn<std::optional<QString>>("by");
    QTest::addColumn<QString>("words");
    QTest::newRow("with a name") << std::optional<QString>(QStringLiteral(" Ann ")) << "Last changed 4 Jul 2025, 15:05 by Ann";
    QTest::newRow("only spaces") << std::optional<QString>(QStringLiteral("  ")) << "Last changed 4 Jul 2025, 15:05";
    QTest::newRow("nobody") << std::optional<QString>() << "Last changed 4 Jul 2025, 15:05";
  }

  void theWordsOfALastPriceChange() {
    QFETCH(std::optional<QString>, by);
    QFETCH(QString, words);
    // The expected text has an English month and a local time, so locale and zone are set here
    // rather than taken from the machine. London is an hour ahead of UTC in July, which turns
    // 14:05Z into 15:05.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    Product changed;
    // A product whose price has no change time gets no sentence.
    QVERIFY(!lastChangedWords(changed));
    changed.priceChangedAt = *parseIso(QStringLiteral("2025-07-04T14:05:00Z"));
    changed.priceChangedBy = by;
    QCOMPARE(lastChangedWords(changed), std::optional<QString>(words));
    resetShopTimeForTests();
  }

  void theWordsOfAProductNotForSale() {
    // The apostrophe is the curly one, and the comparison is exact, so a straight one would fail.
    QCOMPARE(notForSaleWords(QStringLiteral("Old pies")), QStringLiteral("Old pies isn’t for sale right now. Ask a manager."));
  }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below.
QTEST_MAIN(TestCheckRules)
#include "tst_check_rules.moc"

// The staged edit of one of the shop's products: a value typed back to what is
// stored drops out, however often it changed; "Sold by" drops the price and
// stock typed per unit; a stock count alone makes no product edit; a new
// category keeps the product's own ID check unless its rule is as strict; and
// the edit saved carries exactly what is staged.
#include <QTest>

#include <functional>
#include <vector>

#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/staged_edit.h"

namespace {

// Drives a StagedEdit through typed input and checks what it then holds and which ProductEdit it
// gives. beans() is the stored product that the tests start from, some with an ID rule of its own
// added; category() and moveTo() supply the departments and the moves to them. The typed-value
// cases pair their steps with the Staged values expected afterwards, and the last test calls
// categoryChoice directly. The figures in the cases only mean something against beans(): 120 is
// "no change" because that is its price, so altering it there alters what counts as a difference.
Product beans() {
  Product product;
  product.id = QStringLiteral("p1");
  product.name = QStringLiteral("Baked beans");
  product.pricePence = 120;
  product.vatRate = 20;
  product.taxRateId = QStringLiteral("tr-std");
  product.departmentId = QStringLiteral("c1");
  product.pluCode = QStringLiteral("456");
  product.onHand = 10;
  product.active = true;
  return product;
}

// VAT 5 with tr-red differs from the 20 with tr-std in beans(), so taking over the category's VAT
// shows as a change. An empty minAge makes a category without an age rule.
Department category(const char* id, std::optional<int> minAge, bool bornBan = false) {
  Department out;
  out.id = QString::fromLatin1(id);
  out.name = out.id;
  out.parentId = QStringLiteral("d1");
  out.vatRate = 5;
  out.taxRateId = QStringLiteral("tr-red");
  out.minAge = minAge;
  out.bornBan = bornBan;
  out.active = true;
  return out;
}

// The ids match those in beans() and category(). rateBp counts hundredths of a percent, so 2000
// goes with the product's 20 and 500 with the category's 5.
const QList<TaxRate> kRates{TaxRate{.id = "tr-std", .code = "std", .name = "Standard", .rateBp = 2000},
                            TaxRate{.id = "tr-red", .code = "reduced", .name = "Reduced", .rateBp = 500}};

// Builds the move by hand instead of through categoryChoice, so a test can hand over an age rule
// that categoryChoice might have held back.
ProductEdit moveTo(const Department& to, std::optional<AgeRule> age) {
  ProductEdit edit;
  edit.productId = QStringLiteral("p1");
  edit.departmentId = to.id;
  edit.age = age;
  return edit;
}

// The defaults describe an edit with nothing staged, so a case that expects {} says that whatever
// was typed has dropped out again.
struct Staged {
  std::optional<QString> name{};
  std::optional<std::int64_t> price{};
  std::optional<QString> plu{};
  // In thousandths: the 10 on hand in beans() is 10'000 here.
  std::optional<std::int64_t> counted{};
  std::optional<SaleUnit> unit{};
  // Separate from edits because a stock count by itself sets this one and leaves the other false.
  bool changed = false;
  bool edits = false;  // editWith gives an edit
};

struct Case {
  const char* what;
  std::function<void(StagedEdit&)> steps;
  Staged expected;
};

}  // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the table for the
// test of the same name, so such a pair must be renamed together.
class TestStagedEdit : public QObject {
  Q_OBJECT

 private slots:
  void typedValuesStageOnlyWhatDiffers() {
    const std::vector<Case> cases{
        {"the stored name again, blanks around it",
         [](StagedEdit& s) { s.typeName(QStringLiteral("  Baked beans ")); },
         {}},
        {"a new name, trimmed",
         [](StagedEdit& s) { s.typeName(QStringLiteral(" Beans ")); },
         {.name = QStringLiteral("Beans"), .changed = true, .edits = true}},
        {"a name typed away and back",
         [](StagedEdit& s) {
           s.typeName(QStringLiteral("Beans"));
           s.typeName(QStringLiteral("Baked beans"));
         },
         {}},
        {"a price of 0, then an empty box",
         [](StagedEdit& s) {
           // The checks run after both steps, so this shows that the empty box leaves nothing
           // staged, not what 0 does by itself.
           s.typePrice(0);
           s.typePrice(std::nullopt);
         },
         {}},
        {"a price changed back and forth",
         [](StagedEdit& s) {
           s.typePrice(135);
           s.typePrice(150);
           s.typePrice(120);
         },
         {}},
        {"a new price", [](StagedEdit& s) { s.typePrice(135); }, {.price = 135, .changed = true, .edits = true}},
        {"the stored PLU with leading zeros, 0, and an empty box",
         [](StagedEdit& s) {
           // Without its zeros this is the stored 456. As above, only the state after the last
           // step is checked.
           s.typePlu(QStringLiteral("000456"));
           s.typePlu(QStringLiteral("0"));
           s.typePlu(QString());
         },
         {}},
        {"a new PLU kept without its zeros",
         [](StagedEdit& s) { s.typePlu(QStringLiteral("0789")); },
         {.plu = QStringLiteral("789"), .changed = true, .edits = true}},
        {"a count equal to what is on hand", [](StagedEdit& s) { s.keepStock(10'000, 10'000); }, {}},
        {"a count alone makes no product edit",
         [](StagedEdit& s) { s.keepStock(12'000, 10'000); },
         {.counted = 12'000, .changed = true}},
        {"a count that does not read", [](StagedEdit& s) { s.keepStock(std::nullopt, 10'000); }, {}},
        {"sold by weight and back drops the price and count typed",
         [](StagedEdit& s) {
           // Back at each, the unit equals the stored one and drops out too. The 135 and the
           // 12'000 went with the first switch and do not return with the old unit.
           s.typePrice(135);
           s.keepStock(12'000, 10'000);
           s.sold(SaleUnit::kg);
           s.sold(SaleUnit::each);
         },
         {}},
        {"after a switch the old price is a new one",
         [](StagedEdit& s) {
           // The 120 stored is a price for the old unit, so once the unit has changed the same
           // figure has to be staged as a new price.
           s.sold(SaleUnit::kg);
           s.typePrice(120);
         },
         {.price = 120, .unit = SaleUnit::kg, .changed = true, .edits = true}},
        {"a written price drops out, and the old one typed back is a change",
         [](StagedEdit& s) {
           s.typePrice(135);
           // written() makes 135 the stored price, which is why 120 counts as a change afterwards.
           // Dereferencing editWith is only valid while it has an edit to give, here the price
           // staged one line up.
           s.written(*s.editWith(std::nullopt));
           s.typePrice(120);
         },
         {.price = 120, .changed = true, .edits = true}},
        {"the written price typed again stages nothing",
         [](StagedEdit& s) {
           s.typePrice(135);
           s.typeName(QStringLiteral("Beans"));
           s.written(*s.editWith(std::nullopt));
           s.typePrice(135);
           s.typeName(QStringLiteral("Beans"));
         },
         {}},
        {"a count staged beside a written edit stays",
         [](StagedEdit& s) {
           // The edit handed to written() carries the price but no count, so only the price is
           // settled and the count still has to be saved.
           s.typePrice(135);
           s.keepStock(12'000, 10'000);
           s.written(*s.editWith(std::nullopt));
         },
         {.counted = 12'000, .changed = true}},
        {"a chooser's price equal to the stored one",
         [](StagedEdit& s) {
           s.typePrice(135);
           ProductEdit edit;
           edit.pricePence = 120;
           // A price arriving in an edit is compared with the stored 120 just like a typed one: it
           // clears the 135 and is not staged itself.
           s.keep(edit);
         },
         {}},
    };
    // A new StagedEdit per case keeps the steps of one from reaching the next. QVERIFY2 leaves the
    // function when it fails, so the cases after a failing one do not run.
    for (const Case& c : cases) {
      StagedEdit staged(EditableProduct{beans()});
      c.steps(staged);
      const QByteArray what(c.what);
      QVERIFY2(staged.name() == c.expected.name, what);
      QVERIFY2(staged.pricePence() == c.expected.price, what);
      QVERIFY2(staged.pluCode() == c.expected.plu, what);
      QVERIFY2(staged.countedMilli() == c.expected.counted, what);
      QVERIFY2(staged.saleUnit() == c.expected.unit, what);
      QVERIFY2(staged.changed() == c.expected.changed, what);
      QVERIFY2(staged.editWith(std::nullopt).has_value() == c.expected.edits, what);
    }
  }

  void theEditSavedCarriesWhatIsStaged() {
    StagedEdit staged(EditableProduct{beans()});
    staged.typeName(QStringLiteral("Beans in sauce"));
    staged.typePrice(135);
    staged.typePlu(QStringLiteral("789"));
    // A new category is staged by its names alone. Its id comes in later through editWith, which
    // puts c-new into departmentId.
    staged.keepNewCategory(NewCategory{QStringLiteral("Tins"), QStringLiteral("Grocery")});
    ProductEdit vat;
    vat.vat = VatChoice{false, 5, QStringLiteral("tr-red")};
    staged.keep(vat);
    // The expected edit below has no count in it, so this line checks that stock stays out of the
    // product edit.
    staged.keepStock(4'000, 10'000);

    const std::optional<ProductEdit> edit = staged.editWith(QStringLiteral("c-new"));
    QVERIFY(edit);
    ProductEdit expected;
    expected.productId = QStringLiteral("p1");
    expected.name = QStringLiteral("Beans in sauce");
    expected.departmentId = QStringLiteral("c-new");
    expected.vat = VatChoice{false, 5, QStringLiteral("tr-red")};
    expected.pricePence = 135;
    expected.pluCode = QStringLiteral("789");
    QCOMPARE(*edit, expected);

    // The form shows the product as saved, but its PLU as stored until then.
    const Product shown = staged.product();
    QCOMPARE(shown.displayName(), QStringLiteral("Beans in sauce"));
    QCOMPARE(shown.pricePence, 135);
    QCOMPARE(shown.vatRate, 5);
    QCOMPARE(shown.pluCode, QStringLiteral("456"));
    QVERIFY(!staged.editing().vatFollowsCategory);
  }

  void keepingMyValuesUndoesOrPins() {
    StagedEdit staged(EditableProduct{beans()});
    ProductEdit vat;
    vat.vat = VatChoice{false, 5, QStringLiteral("tr-red")};
    staged.keep(vat);
    // keepMyVat has two outcomes: without a staged category it clears the VAT choice, with one it
    // stages the stored VAT as the product's own.
    staged.keepMyVat();
    // No category change: the stored VAT is simply what the product has.
    QVERIFY(!staged.vat());
    QVERIFY(!staged.changed());

    const Department tins = category("c2", 18);
    // The product follows its category here, so the choice brings both VAT 5 and the check at 18.
    // It can be dereferenced because c2 is not the product's category c1.
    staged.keep(*categoryChoice(staged.editing(), tins, kRates));
    // The extra brackets are needed because QCOMPARE is a macro and would split its arguments at
    // the commas inside the braces.
    QCOMPARE(staged.vat(), (VatChoice{true, 5, QStringLiteral("tr-red")}));
    QCOMPARE(staged.idCheck(), (AgeRule{false, true, 18}));
    staged.keepMyVat();
    staged.keepMyIdCheck();
    // With a new category the stored rules are pinned so they do not follow it.
    QCOMPARE(staged.vat(), (VatChoice{false, 20, QStringLiteral("tr-std")}));
    QCOMPARE(staged.idCheck(), (AgeRule{false, false, std::nullopt}));
    staged.keepMyCategory();
    QVERIFY(!staged.categoryId());
    // What was pinned does not follow a category, so it stays.
    QVERIFY(staged.vat());
  }

  // newAge 0 stands for no rule, and an invalid staysAt means that no ID check may be left staged.
  // Against the product's own 18 with the ban, 25 with the ban is taken over, while 18 without it
  // is weaker and dropped.
  void aNewCategoryKeepsTheProductsOwnStricterRule_data() {
    QTest::addColumn<int>("newAge");
    QTest::addColumn<bool>("newBan");
    QTest::addColumn<QVariant>("staysAt");

    QTest::newRow("a category without a rule drops the old category's") << 0 << false << QVariant();
    QTest::newRow("as strict keeps it") << 18 << true << QVariant(18);
    QTest::newRow("stricter takes the new one") << 25 << true << QVariant(25);
    QTest::newRow("the same age without the ban is weaker") << 18 << false << QVariant();
  }
  void aNewCategoryKeepsTheProductsOwnStricterRule() {
    QFETCH(int, newAge);
    QFETCH(bool, newBan);
    QFETCH(QVariant, staysAt);
    // The product's own rule is 18 with the ban; a rule staged from the old
    // category follows that category.
    Product product = beans();
    product.ageRestricted = true;
    product.minAge = 18;
    product.bornBan = true;
    // The last two values say that VAT follows the category and the ID check does not, which makes
    // the 18 with the ban the product's own rule.
    StagedEdit staged(EditableProduct{product, true, false});
    ProductEdit fromOld;
    fromOld.age = AgeRule{true, true, 18};
    // Has to come before the move, so that the move finds a rule from the old category to replace
    // or drop.
    staged.keep(fromOld);

    const std::optional<int> age = newAge ? std::optional(newAge) : std::nullopt;
    staged.keep(moveTo(category("c2", age, newBan), AgeRule{newBan, true, age}));

    QCOMPARE(staged.categoryId(), QStringLiteral("c2"));
    if (staysAt.isValid()) {
      QVERIFY(staged.idCheck());
      QCOMPARE(staged.idCheck()->minAge, staysAt.toInt());
    } else {
      QVERIFY(!staged.idCheck());
    }
  }

  // The new category asks for 18 without a ban. An own rule of 25 beats it on age and 18 with the
  // ban beats it on the ban, so in both rows the edit carries no age rule.
  void categoryChoiceCarriesWhatFollows_data() {
    QTest::addColumn<bool>("ageFollows");
    QTest::addColumn<int>("ownAge");
    QTest::addColumn<bool>("ownBan");
    QTest::addColumn<bool>("takesRule");

    QTest::newRow("follows its category") << true << 25 << false << true;
    QTest::newRow("own rule, none: 18 covers it") << false << 0 << false << true;
    QTest::newRow("own rule 25 is stricter") << false << 25 << false << false;
    QTest::newRow("own rule 18 with the ban is stricter") << false << 18 << true << false;
  }
  void categoryChoiceCarriesWhatFollows() {
    QFETCH(bool, ageFollows);
    QFETCH(int, ownAge);
    QFETCH(bool, ownBan);
    QFETCH(bool, takesRule);
    Product product = beans();
    product.ageRestricted = ownAge > 0;
    product.minAge = ownAge > 0 ? std::optional(ownAge) : std::nullopt;
    product.bornBan = ownBan;

    const std::optional<ProductEdit> edit =
        categoryChoice(EditableProduct{product, false, ageFollows}, category("c2", 18), kRates);
    QVERIFY(edit);
    QCOMPARE(edit->departmentId, QStringLiteral("c2"));
    // The product's VAT is its own: it does not move with the category.
    QVERIFY(!edit->vat);
    QCOMPARE(edit->age.has_value(), takesRule);
    // c1 is already the product's category, so there is no move and no edit.
    QVERIFY(!categoryChoice(EditableProduct{product}, category("c1", 18), kRates));
  }
};

QTEST_GUILESS_MAIN(TestStagedEdit)
#include "tst_staged_edit.moc"

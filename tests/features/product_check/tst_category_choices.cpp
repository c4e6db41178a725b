// What the product form's pickers offer over a small shop: the departments
// with categories, the full names of categories, the searchable list with
// names shared between departments told apart, and the VAT rates' words and
// order.
#include <QTest>

#include "features/product_check/domain/category_choices.h"

namespace {

// Checks how a flat list of departments becomes the pickers' choices, and how VAT rates are worded
// and ordered. top() makes a department and under() a category that points to its parent, and
// shop() puts them into a new list on each call, so a test may add to its own copy. The tests
// reduce the results to plain strings and compare whole lists, so a wrong order fails just like a
// wrong entry. Qt Test runs a slot that has a matching _data slot once for each row.
Department top(const char* id, const char* name) {
  Department department;
  department.id = QString::fromUtf8(id);
  department.name = QString::fromUtf8(name);
  return department;
}

// The parent is given by id, not by name, and a tag is an ordinary child with isTag set.
Department under(const char* id, const char* name, const char* parent, bool tag = false) {
  Department category = top(id, name);
  category.parentId = QString::fromUtf8(parent);
  category.isTag = tag;
  return category;
}

// Snacks and Multipacks both hold a "Crisps"; Drinks holds a category named
// like itself; Food has none; a tag hides under Snacks.
QList<Department> shop() {
  // The ids differ where the names repeat, as with crisps and multi-crisps. Snacks comes before
  // Drinks, so a result in name order shows that the function sorted it.
  return {top("snacks", "Snacks"),         under("crisps", "Crisps", "snacks"),
          under("nuts", "Nuts", "snacks"), under("offer", "Offer", "snacks", true),
          top("multi", "Multipacks"),      under("multi-crisps", "Crisps", "multi"),
          top("drinks", "Drinks"),         under("soft", "Soft drinks", "drinks"),
          under("drinks-c", "Drinks", "drinks"), top("food", "Food")};
}

// Keeps order and duplicates, so the comparison notices both.
QStringList idsOf(const QList<Department>& list) {
  QStringList ids;
  for (const Department& d : list) ids << d.id;
  return ids;
}

QStringList namesOf(const QList<CategoryEntry>& entries) {
  QStringList names;
  for (const CategoryEntry& e : entries) names << e.name;
  return names;
}

// The code serves as the id too; bp is in hundredths of a percent, so 1750 means 17.5%.
TaxRate rate(const char* code, const char* name, int bp) {
  return TaxRate{QString::fromUtf8(code), QString::fromUtf8(code), QString::fromUtf8(name), bp};
}

}  // namespace

class TestCategoryChoices : public QObject {
  Q_OBJECT

 private slots:
  // Food has no children and Aisle has just a tag, so both drop out. The rest come back in name
  // order, although the list starts with Snacks.
  void departmentsWithoutCategoriesOrWithOnlyTagsAreNotOffered() {
    QList<Department> departments = shop();
    departments << top("tagged", "Aisle") << under("t", "Tag only", "tagged", true);
    QCOMPARE(idsOf(departmentOptions(departments)), (QStringList{"drinks", "multi", "snacks"}));
  }

  // The options keep the order of the list, unlike departmentOptions(). The category drinks-c
  // reads "Drinks", not "Drinks → Drinks", and the tag Offer and the empty Food are missing.
  void fullNamesJoinDepartmentAndCategoryUnlessTheyAreTheSame() {
    QStringList full;
    for (const CategoryOption& option : categoryOptions(shop())) full << option.fullName;
    QCOMPARE(full, (QStringList{"Snacks → Crisps", "Snacks → Nuts", "Multipacks → Crisps", "Drinks → Soft drinks",
                                "Drinks"}));
  }

  // When no row has a parent, the departments themselves become the choices. In shop(), where
  // others have categories, Food is left out instead.
  void aShopWithoutCategoriesOffersItsDepartments() {
    const QList<Department> flat{top("a", "Alcohol"), top("b", "Bakery")};
    QStringList full;
    for (const CategoryOption& option : categoryOptions(flat)) full << option.fullName;
    QCOMPARE(full, (QStringList{"Alcohol", "Bakery"}));
    QCOMPARE(namesOf(priceCheckCategories(flat, std::nullopt, std::nullopt, QString())),
             (QStringList{"Alcohol", "Bakery"}));
  }

  void searchableList_data() {
    // chosen holds a category id and filter a department id; an empty text stands for none.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    // A name two departments share reads in full; a unique one alone.
    QTest::newRow("all, by name") << "" << "" << ""
                                  << QStringList{"Drinks", "Multipacks → Crisps", "Nuts", "Snacks → Crisps",
                                                 "Soft drinks"};
    // Only the chosen entry moves to the front. The others stay sorted by the name shown, so
    // "Multipacks → Crisps" sorts under M.
    QTest::newRow("chosen first") << "soft" << "" << ""
                                  << QStringList{"Soft drinks", "Drinks", "Multipacks → Crisps", "Nuts",
                                                 "Snacks → Crisps"};
    // The full name stays under a filter that hides the other Crisps.
    QTest::newRow("filtered") << "" << "snacks" << "" << QStringList{"Nuts", "Snacks → Crisps"};
    // The search ignores case and outer spaces. Nuts is found through its department, Snacks,
    // though its own name does not match.
    QTest::newRow("department name matches") << "" << "" << "  SNACK "
                                             << QStringList{"Nuts", "Snacks → Crisps"};
    QTest::newRow("category name matches") << "" << "" << "crisp"
                                           << QStringList{"Multipacks → Crisps", "Snacks → Crisps"};
    QTest::newRow("nothing") << "" << "" << "zzz" << QStringList{};
  }
  void searchableList() {
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    // Turns the empty columns into nullopt, so "no choice" and "no filter" are passed as such and
    // not as an empty id.
    const QList<CategoryEntry> entries =
        priceCheckCategories(shop(), chosen.isEmpty() ? std::nullopt : std::optional(chosen),
                             filter.isEmpty() ? std::nullopt : std::optional(filter), search);
    QCOMPARE(namesOf(entries), names);
  }

  void entriesCarryTheirDepartmentsName() {
    const QList<CategoryEntry> entries = priceCheckCategories(shop(), std::nullopt, QStringLiteral("drinks"), {});
    // QCOMPARE leaves the test when it fails, so the indexes below are read only when there are
    // two entries.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].departmentName, QStringLiteral("Drinks"));
    QCOMPARE(entries[1].departmentName, QStringLiteral("Drinks"));
  }

  void vatLabels_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bp");
    QTest::addColumn<QString>("label");
    // The word comes from the code, not the name: "Standard rate" with std reads "Standard", and
    // 2000 / 100 gives 20% without decimals.
    QTest::newRow("standard") << "std" << "Standard rate" << 2000 << "Standard 20%";
    QTest::newRow("reduced with decimals") << "reduced" << "Reduced" << 1250 << "Reduced 12.5%";
    QTest::newRow("zero") << "zero" << "Zero" << 0 << "Zero 0%";
    // An exempt rate shows its name alone, while zero, also at 0, still gets its "0%".
    QTest::newRow("exempt reads its name") << "exempt" << "Exempt from VAT" << 0 << "Exempt from VAT";
    // A code without a word of its own falls back on the name, followed by 1750 / 100 = 17.5%.
    QTest::newRow("other code") << "hot" << "Hot food" << 1750 << "Hot food 17.5%";
  }
  void vatLabels() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, bp);
    QFETCH(QString, label);
    QCOMPARE(vatChoiceLabel(TaxRate{code, code, name, bp}), label);
  }

  // Place follows the code, not the rate or the list: zero and exempt are both at 0 and arrive the
  // other way round, yet zero comes out first. Codes outside the known four come after them.
  void vatMenuPutsTheKnownCodesFirstInTheirOrder() {
    const QList<TaxRate> sorted = vatMenuOrder({rate("hot", "Hot", 1750), rate("exempt", "Exempt", 0),
                                                rate("zero", "Zero", 0), rate("other", "Other", 100),
                                                rate("std", "Std", 2000), rate("reduced", "Red", 500)});
    QStringList codes;
    for (const TaxRate& r : sorted) codes << r.code;
    QCOMPARE(codes, (QStringList{"std", "reduced", "zero", "exempt", "hot", "other"}));
  }
};

// Needs no GUI application, as only core types are used. The .moc include below must stay, because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCategoryChoices)
#include "tst_category_choices.moc"

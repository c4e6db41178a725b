// The rules of the results grid: the shop's category for a found one, the
// VAT and ID check cells of found details, the cells of a column, a found
// category the shop lacks, which rows the grid shows (and keeps showing), the
// height of its lines, taking one value and taking all; and the rows of the
// online details panel with its "Keep all" pair.
#include <QTest>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/check_rules.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/online_details_view.h"
#include "keelson/format/money.h"

namespace {

// Without a parent the row is a top-level department, with one it is a category. It is active from
// the start, so a row that must not match has to be spoiled by the caller.
Department dept(const char* id, const char* name, std::optional<QString> parent = std::nullopt) {
  Department department;
  department.id = QString::fromLatin1(id);
  department.name = QString::fromLatin1(name);
  department.parentId = std::move(parent);
  department.active = true;
  return department;
}

// A shop of departments with categories: wine asks for 18, juice for nothing,
// and three rows that must never match (a tag, one switched off, one deleted).
QList<Department> shop() {
  // Wine has an age and no VAT set here, juice and sweets a VAT and no age. The cases use that
  // contrast to move a product between strict and lenient categories. Sweets sits under another
  // department, which gives a start that differs from juice in category but not in VAT.
  const QString drinks = QStringLiteral("d-drinks");
  Department wine = dept("c-wine", "Wine", drinks);
  wine.minAge = 18;
  Department juice = dept("c-juice", "Fruit Juice", drinks);
  juice.vatRate = 20;
  Department tag = dept("t-fizz", "Fizz", drinks);
  tag.isTag = true;
  Department off = dept("c-beer", "Beer", drinks);
  off.active = false;
  Department gone = dept("c-cider", "Cider", drinks);
  gone.deleted = true;
  Department sweets = dept("c-sweets", "Sweets", QStringLiteral("d-food"));
  sweets.vatRate = 20;
  return {dept("d-drinks", "Drinks"), wine, juice, tag, off, gone, dept("d-food", "Food"), sweets};
}

// Zero and exempt both stand at 0, so the percentage alone cannot tell them apart; a found tax
// rate id has to decide.
QList<TaxRate> rates() {
  return {TaxRate{QStringLiteral("tr-std"), QStringLiteral("std"), QStringLiteral("Standard"), 2000},
          TaxRate{QStringLiteral("tr-red"), QStringLiteral("reduced"), QStringLiteral("Reduced"), 500},
          TaxRate{QStringLiteral("tr-zero"), QStringLiteral("zero"), QStringLiteral("Zero"), 0},
          TaxRate{QStringLiteral("tr-exempt"), QStringLiteral("exempt"), QStringLiteral("Exempt"), 0}};
}

// Everything but the name and the category is left unset, and each case adds the VAT, age or brand
// it is about.
FoundOnline found(std::optional<QString> categoryId, std::optional<QString> categoryName) {
  FoundOnline details;
  details.name = QStringLiteral("Elderflower cordial");
  details.categoryId = std::move(categoryId);
  details.categoryName = std::move(categoryName);
  return details;
}

// A product being added, as the form holds it: a category's VAT and ID check
// until an edit overrides them.
struct Form {
  Product product;
  // True while the product's VAT comes from its category; an edit may clear it. `ageFollows` does
  // the same for the ID check.
  bool vatFollows = true;
  bool ageFollows = true;
  // A log of every change in the order it was made. The constructor goes through `choose`, so it
  // always begins with the starting category, and the expected lists have to include that entry.
  QList<QString> taken;

  explicit Form(const Department& category) { choose(category); }
  [[nodiscard]] EditableProduct editing() const { return {product, vatFollows, ageFollows}; }
  // Overwrites VAT and ID check with the category's own and drops earlier overrides. Any caller
  // that also wants a found VAT or age must therefore apply it after the category, or it is lost.
  void choose(const Department& category) {
    product.departmentId = category.id;
    product.vatRate = category.vatRate;
    product.taxRateId = category.taxRateId;
    product.minAge = category.minAge;
    product.ageRestricted = category.minAge.has_value();
    product.bornBan = category.bornBan;
    vatFollows = ageFollows = true;
    taken << QStringLiteral("category ") + category.id;
  }
  // The two parts are independent: an edit may carry VAT, ID check, both or neither, and a part
  // that is absent leaves the product's values and the log alone.
  void keep(const ProductEdit& edit) {
    if (edit.vat) {
      // An edit without a rate falls back to 20.
      product.vatRate = edit.vat->rate.value_or(20);
      product.taxRateId = edit.vat->taxRateId;
      vatFollows = edit.vat->followsCategory;
      taken << QStringLiteral("vat ") + QString::number(product.vatRate);
    }
    if (edit.age) {
      product.minAge = edit.age->minAge;
      // Kept in step with `minAge`: restricted exactly when there is a minimum age.
      product.ageRestricted = edit.age->minAge.has_value();
      product.bornBan = edit.age->bornBan;
      ageFollows = edit.age->followsCategory;
      taken << QStringLiteral("age ") + ageText(product.minAge, product.bornBan);
    }
  }
};

// The form's setters as "Use all" reaches them.
struct FormFields final : AnswerForm {
  // A reference, so what takeAll changes is seen directly in the test's own form, which has to
  // outlive this object.
  Form& form;
  explicit FormFields(Form& into) : form(into) {}
  // Reads the form at the moment of the call. After setCategory it already gives the new
  // category's VAT and age, which is what a later edit has to be compared with.
  [[nodiscard]] EditableProduct editing() const override { return form.editing(); }
  void keep(const ProductEdit& edit) override { form.keep(edit); }
  void setCategory(const Department& category) override { form.choose(category); }
  void setName(const QString& name) override {
    form.product.name = name;
    form.taken << QStringLiteral("name ") + name;
  }
  void setPrice(std::int64_t pence) override {
    form.product.pricePence = pence;
    form.taken << QStringLiteral("price ") + QString::number(pence);
  }
};

// What staff tap in a grid, noted; a tapped VAT takes the given details' rate.
struct Taps final : CheckAnswerTaker {
  // Optional. With `form` and `details` left null a VAT tap is noted and nothing else happens;
  // with both set it also changes the form, as in ruleRowsShowOnceAColumnDiffersAndStay.
  Form* form = nullptr;
  const FoundOnline* details = nullptr;
  QStringList taps;
  void takeName(const QString& name) override { taps << QStringLiteral("name ") + name; }
  void takeCategory(const Department& category) override { taps << QStringLiteral("category ") + category.id; }
  void takePrice(std::int64_t pence) override { taps << QStringLiteral("price ") + QString::number(pence); }
  void takeRule(const QString& side, BothRow row) override {
    // The tap is noted first, whether or not it leads to an edit.
    taps << side + QLatin1Char(' ') + keyOf(row);
    if (form && details && row == BothRow::vat) {
      // vatFrom may give no edit, in which case the form stays as it was. Otherwise the edit goes
      // through the same `keep` that "Use all" reaches.
      if (const auto edit = vatFrom(*details, form->editing(), shop(), rates())) form->keep(*edit);
    }
  }
  void takeAll(const QString& side) override { taps << QStringLiteral("all ") + side; }
};

// Returns a copy, as the list is made anew for the loop. An unknown id ends the whole run through
// qFatal, so a mistyped id in a data row cannot pass as an empty category.
Department categoryOf(const char* id) {
  for (const Department& department : shop()) {
    if (department.id == QLatin1String(id)) return department;
  }
  qFatal("no category %s", id);
}

// Price and confidence go together: without a price the confidence is unset too. The details are
// moved into the shared pointer, so the answer has its own copy of what the caller passed.
OnlinePrice answerWith(FoundOnline details, std::optional<std::int64_t> pence = 275) {
  OnlinePrice answer;
  answer.rrpPence = pence;
  answer.confidence = pence ? std::optional<std::int64_t>(80) : std::nullopt;
  answer.details = std::make_shared<FoundOnline>(std::move(details));
  return answer;
}

// Flattens a column in the order of kBothRows: name, category, price, VAT, ID check. "-" means
// there is no cell at all, which differs from a cell holding a placeholder text.
QStringList texts(const BothColumn& column) {
  QStringList list;
  for (const BothRow row : kBothRows) {
    const std::optional<BothCell>& cell = column.cell(row);
    list << (cell ? cell->text + (cell->used ? QStringLiteral(" (used)") : QString()) : QStringLiteral("-"));
  }
  return list;
}

}  // namespace

// Most cases come as a pair: the `_data` method fills a table and the method of the same name runs
// once per row, fetching its columns by name. The results are built in one direction, from found
// details to rule cells, to a column, to a grid, to the map for the view, and each step is tested
// on the output of the one before.
class TestCheckResults : public QObject {
  Q_OBJECT

 private slots:
  void shopCategoryByIdThenByNameIgnoringCase_data() {
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<bool>("flatShop");
    QTest::addColumn<QString>("expected");  // empty: none
    using Text = std::optional<QString>;
    // Id and name point at different categories here, and the id wins.
    QTest::newRow("same id") << Text("c-juice") << Text("Wine") << false << "c-juice";
    // An id the shop does not know is no dead end: the name is tried next, with outer spaces and
    // case ignored.
    QTest::newRow("unknown id, then the name") << Text("cloud-9") << Text("  wINE ") << false << "c-wine";
    QTest::newRow("name in other case") << Text() << Text("fruit juice") << false << "c-juice";
    // Spaces at the ends are trimmed, but the double space in the middle is not folded into one,
    // so nothing matches.
    QTest::newRow("spaces inside must match") << Text() << Text("fruit  juice") << false << "";
    QTest::newRow("never a department where there are categories") << Text() << Text("Drinks") << false << "";
    QTest::newRow("never a tag") << Text() << Text("fizz") << false << "";
    QTest::newRow("never one switched off") << Text() << Text("Beer") << false << "";
    // Both the id and the name lead to the deleted row, so this covers the two ways of finding it.
    QTest::newRow("never a deleted one") << Text("c-cider") << Text("Cider") << false << "";
    QTest::newRow("a flat shop's department") << Text() << Text("drinks") << true << "d-drinks";
    QTest::newRow("no category found") << Text() << Text() << false << "";
  }
  void shopCategoryByIdThenByNameIgnoringCase() {
    QFETCH(std::optional<QString>, id);
    QFETCH(std::optional<QString>, name);
    QFETCH(bool, flatShop);
    QFETCH(QString, expected);
    QList<Department> departments = shop();
    // No row here has a parent. In such a shop the departments take the place of categories and
    // may be matched.
    if (flatShop) departments = {dept("d-drinks", "Drinks"), dept("d-food", "Food")};
    const FoundOnline details = found(id, name);
    const std::optional<Department> category = shopCategoryFor(&details, departments);
    // No match becomes a null QString, which compares equal to the empty text in the table.
    QCOMPARE(category ? category->id : QString(), expected);
    QVERIFY(!shopCategoryFor(nullptr, departments));
  }

  // The product takes its rules from the named category, so juice stands for 20% and no ID check,
  // wine for a minimum age of 18. An unset found value gives no cell, whatever the product has.
  void ruleCellsCompareTheFoundRules_data() {
    QTest::addColumn<QString>("productCategory");
    QTest::addColumn<std::optional<int>>("foundVat");
    QTest::addColumn<std::optional<QString>>("foundTaxRate");
    QTest::addColumn<std::optional<int>>("foundAge");
    QTest::addColumn<bool>("chosen");
    // Text, used or new, and "weak" when taking it would not improve the product; "-" for no cell.
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("idCheck");
    using Age = std::optional<int>;
    using Rate = std::optional<QString>;
    QTest::newRow("nothing found") << "c-juice" << Age() << Rate() << Age() << true << "-"
                                   << "-";
    QTest::newRow("another VAT rate") << "c-juice" << Age(5) << Rate() << Age() << true << "5% new"
                                      << "-";
    QTest::newRow("the same VAT rate") << "c-juice" << Age(20) << Rate() << Age() << true << "20% used"
                                       << "-";
    // With 0 as the rate both zero and exempt would fit. The id picks "Exempt", and the words come
    // from that rate instead of the number.
    QTest::newRow("the exempt rate by its id")
        << "c-juice" << Age(0) << Rate("tr-exempt") << Age() << true << "Exempt new"
        << "-";
    QTest::newRow("a stricter ID check") << "c-juice" << Age() << Rate() << Age(18) << true << "-"
                                         << "Challenge 25 new";
    // Not worth taking: the product asks for more already.
    QTest::newRow("a weaker ID check") << "c-wine" << Age() << Rate() << Age(16) << true << "-"
                                       << "16+ new weak";
    // Used and weak at once: the value matches, so taking it would gain nothing.
    QTest::newRow("the same ID check") << "c-wine" << Age() << Rate() << Age(18) << true << "-"
                                       << "Challenge 25 used weak";
    // Wine's 18 equals the found 18, but with `chosen` false the match is not shown as used. It is
    // still weak, so the worth is measured against the product either way.
    QTest::newRow("no category chosen: nothing is used")
        << "c-wine" << Age(20) << Rate() << Age(18) << false << "20% new"
        << "Challenge 25 new weak";
  }
  void ruleCellsCompareTheFoundRules() {
    QFETCH(QString, productCategory);
    QFETCH(std::optional<int>, foundVat);
    QFETCH(std::optional<QString>, foundTaxRate);
    QFETCH(std::optional<int>, foundAge);
    QFETCH(bool, chosen);
    QFETCH(QString, vat);
    QFETCH(QString, idCheck);
    // Building a Form is the short way to a product filled with that category's rules.
    const Form form(categoryOf(productCategory.toLatin1().constData()));
    FoundOnline details = found(std::nullopt, std::nullopt);
    details.vatRate = foundVat;
    details.taxRateId = foundTaxRate;
    details.minAge = foundAge;
    const RuleCells cells = ruleCells(&details, form.product, shop(), rates(), chosen);
    // Puts a cell's three facts into one string, for example "16+ new weak": its text, whether it
    // is used, and whether it is worth taking.
    auto describe = [](const std::optional<BothCell>& cell) {
      if (!cell) return QStringLiteral("-");
      return cell->text + (cell->used ? QStringLiteral(" used") : QStringLiteral(" new")) +
             (cell->worth ? QString() : QStringLiteral(" weak"));
    };
    QCOMPARE(describe(cells.vat), vat);
    QCOMPARE(describe(cells.idCheck), idCheck);
    // Null details, as when no answer has come, are allowed and give no cell.
    QVERIFY(!ruleCells(nullptr, form.product, shop(), rates()).vat);
  }

  void columnCellsFollowTheAnswer_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("priceWanted");
    QTest::addColumn<QStringList>("cells");  // name, category, price, VAT, ID check
    QTest::addColumn<bool>("useAll");
    // The category is shown in the words that were found, in lower case, although it was matched
    // to the shop's "Fruit Juice". "Elderflower cordial" is not marked used because our name is
    // "Cordial".
    QTest::newRow("found with a price") << "found" << true
                                        << QStringList{"Elderflower cordial", "fruit juice (used)", "£2.75", "-", "-"}
                                        << true;
    // With `priceWanted` false the price cell is absent, not a placeholder: there is nothing to
    // report as missing.
    QTest::newRow("sold by weight: no price cell")
        << "found" << false << QStringList{"Elderflower cordial", "fruit juice (used)", "-", "-", "-"} << true;
    QTest::newRow("found without a trusted price")
        << "no price" << true
        << QStringList{"Elderflower cordial", "fruit juice (used)", "Online price not available", "-", "-"} << true;
    // An answer with no details still fills the name row with "Not found", but the category has no
    // cell, and "Use all" has nothing to take.
    QTest::newRow("nothing known") << "nothing" << true
                                   << QStringList{"Not found", "-", "Online price not available", "-", "-"} << false;
    QTest::newRow("no answer yet") << "none" << true << QStringList{"-", "-", "-", "-", "-"} << false;
  }
  void columnCellsFollowTheAnswer() {
    QFETCH(QString, answer);
    QFETCH(bool, priceWanted);
    QFETCH(QStringList, cells);
    QFETCH(bool, useAll);
    ColumnInput input;
    input.side = kOnlineSide;
    const FoundOnline juice = found(std::nullopt, QStringLiteral("fruit juice"));
    if (answer == QLatin1String("found")) input.answer = answerWith(juice);
    if (answer == QLatin1String("no price")) input.answer = answerWith(juice, std::nullopt);
    // An empty answer differs from no answer. For "none" none of these three lines applies, and
    // `input.answer` stays unset.
    if (answer == QLatin1String("nothing")) input.answer = OnlinePrice{};
    input.ourCategoryId = QStringLiteral("c-juice");
    input.ourName = QStringLiteral("Cordial");
    input.departments = shop();
    input.priceWanted = priceWanted;
    const BothColumn column = bothColumn(input);
    QCOMPARE(column.title, QStringLiteral("Online catalogue"));
    QCOMPARE(texts(column), cells);
    QCOMPARE(column.takesAll, useAll);
    // Placeholders count for nothing and cannot be taken.
    for (const BothRow row : kBothRows) {
      const std::optional<BothCell>& cell = column.cell(row);
      // Placeholders are recognised by the word "not", as in "Not found" or "Online price not
      // available". No real value in this table contains it; a new row with a name such as
      // "Walnot" would be mistaken for one.
      if (cell && cell->text.contains(QLatin1String("not"), Qt::CaseInsensitive)) {
        QVERIFY(!cell->counts);
        QVERIFY(!cell->take);
      }
    }
  }

  // A tap hands the form what its cell shows; a column the form may not take
  // from hands it nothing.
  void tapsHandTheFormTheCellsValue_data() {
    QTest::addColumn<bool>("canUse");
    QTest::addColumn<QStringList>("taps");
    // One tap for each of the five rows, then the whole column. The category arrives as the shop's
    // `c-juice` and not as the found words, and the price as 275 pence.
    QTest::newRow("a form that takes") << true
                                       << QStringList{
                                              "name Elderflower cordial", "category c-juice", "price 275", "online vat",
                                              "online idcheck",           "all online"};
    QTest::newRow("a form that cannot") << false << QStringList{};
  }
  void tapsHandTheFormTheCellsValue() {
    QFETCH(bool, canUse);
    QFETCH(QStringList, taps);
    // Wine asks for 18 and the found details for 21, so the ID check is an improvement and can be
    // taken. The found 5% brings in the VAT row, which makes the grid complete.
    const Form form(categoryOf("c-wine"));
    FoundOnline details = found(std::nullopt, QStringLiteral("fruit juice"));
    details.vatRate = 5;
    details.minAge = 21;
    ColumnInput input;
    input.side = kOnlineSide;
    input.answer = answerWith(details);
    input.departments = shop();
    // This flag is all that differs between the two runs. The grid still has its five rows when it
    // is false; its cells just hand over nothing.
    input.canUse = canUse;
    input.rules = ruleCells(&details, form.product, shop(), rates());
    std::set<BothRow> shown;
    const std::optional<CheckBothResults> grid = CheckBothResults::of({bothColumn(input)}, shown);
    QVERIFY(grid);
    QCOMPARE(grid->rows.size(), 5);
    Taps tapped;
    // Taps by the keys of the grid's own rows, so the expected order is the order in which the
    // rows are shown.
    for (const BothRow row : grid->rows) takeCell(grid, kOnlineSide, keyOf(row), tapped);
    takeColumn(grid, kOnlineSide, tapped);
    QCOMPARE(tapped.taps, taps);
    // Another catalogue's column is not on this grid.
    QVERIFY(!takeColumn(grid, kCommunitySide, tapped));
  }

  void namesMatchByTheirKeys_data() {
    QTest::addColumn<QString>("ours");
    QTest::addColumn<std::optional<QString>>("checker");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("used");
    using Name = std::optional<QString>;
    // Names are reduced to keys before comparing: lower case, with punctuation and spaces dropped.
    // Both sides become "elderflowercordial".
    QTest::newRow("case and punctuation aside") << "ELDERFLOWER-cordial!" << Name() << "Elderflower cordial" << true;
    QTest::newRow("brand and name as the shop shows them")
        << "Bottle Green Elderflower cordial" << Name() << "Elderflower cordial" << true;
    // A checker's name is compared as given, never with the found brand.
    QTest::newRow("a checker's name") << "Bottle Green Elderflower cordial" << Name("Cordial 50cl") << "Cordial 50cl"
                                      << false;
  }
  void namesMatchByTheirKeys() {
    QFETCH(QString, ours);
    QFETCH(std::optional<QString>, checker);
    QFETCH(QString, shown);
    QFETCH(bool, used);
    FoundOnline details = found(std::nullopt, std::nullopt);
    // Every case has a found brand. Ours may match either the bare name or brand and name
    // together, though the cell shows the bare name.
    details.brandName = QStringLiteral("Bottle Green");
    OnlinePrice answer = answerWith(details);
    // When a checker has given a name it replaces the found one in the cell, and the comparison is
    // made with that text alone.
    answer.checkerName = checker;
    ColumnInput input;
    input.side = kCommunitySide;
    input.answer = answer;
    input.ourName = ours;
    const BothColumn column = bothColumn(input);
    QCOMPARE(column.cell(BothRow::name)->text, shown);
    QCOMPARE(column.cell(BothRow::name)->used, used);
    // The title follows from the side key; the input carries no title.
    QCOMPARE(column.title, QStringLiteral("Community catalogue"));
  }

  // Uses the same `shown` set for two builds around a tap. The set is what remembers that the VAT
  // row was once needed.
  void ruleRowsShowOnceAColumnDiffersAndStay() {
    Form form(categoryOf("c-juice"));
    FoundOnline details = found(std::nullopt, std::nullopt);
    details.vatRate = 5;
    std::set<BothRow> shown;
    // Captures the form by reference, so each call compares the same found details with the
    // product as it is by then.
    auto build = [&] {
      ColumnInput input;
      input.side = kOnlineSide;
      input.answer = answerWith(details);
      input.departments = shop();
      input.rules = ruleCells(&details, form.product, shop(), rates());
      return CheckBothResults::of({bothColumn(input)}, shown);
    };
    std::optional<CheckBothResults> grid = build();
    QVERIFY(grid);
    // The first three rows stand whether or not they differ. VAT joins because 5 was found against
    // 20, and with no age found the ID check stays out.
    QCOMPARE(grid->rows, (QList<BothRow>{BothRow::name, BothRow::category, BothRow::price, BothRow::vat}));
    Taps taps;
    // Connects the tap to the form, so that taking the VAT really changes the product that the
    // next `build` compares.
    taps.form = &form;
    taps.details = &details;
    QVERIFY(takeCell(grid, kOnlineSide, QStringLiteral("vat"), taps));
    QCOMPARE(form.product.vatRate, 5);
    // The found details give 5 and no rate id. The id comes from matching 5% with the shop's
    // reduced rate of 500.
    QCOMPARE(form.product.taxRateId, std::optional<QString>(QStringLiteral("tr-red")));
    // A taken rate is an override, so the VAT no longer follows the category.
    QVERIFY(!form.vatFollows);
    // Taken, the VAT row stays, now marked used.
    grid = build();
    QCOMPARE(grid->rows.size(), 4);
    QVERIFY(grid->columns.first().cell(BothRow::vat)->used);
    // A fresh set of checks starts without it.
    std::set<BothRow> fresh;
    ColumnInput input;
    input.side = kOnlineSide;
    input.answer = answerWith(details);
    input.rules = ruleCells(&details, form.product, shop(), rates());
    // The VAT is now 5 on both sides, and an empty set remembers nothing, so the name, category
    // and price rows are left.
    QCOMPARE(CheckBothResults::of({bothColumn(input)}, fresh)->rows.size(), 3);
  }

  // Separates two states that both lack answers. While a check runs the grid is there and says so;
  // once nothing is running and nothing is known there is no grid, which `of` reports as nullopt.
  void busyColumnsShowAndNothingKnownHidesTheGrid() {
    std::set<BothRow> shown;
    QList<BothColumn> busy;
    for (const QString& side : {kOnlineSide, kCommunitySide}) {
      ColumnInput input;
      input.side = side;
      input.busy = true;
      busy << bothColumn(input);
    }
    const std::optional<CheckBothResults> checking = CheckBothResults::of(busy, shown);
    QVERIFY(checking);
    // Name, category and price are shown from the start. VAT and ID check need a found value, and
    // there is none yet.
    QCOMPARE(checking->rows.size(), 3);
    const QVariantMap view = resultsForView(checking);
    // Columns keep the order in which they were passed in, so index 1 is the community side.
    const QVariantMap community = view[QStringLiteral("columns")].toList()[1].toMap();
    QCOMPARE(community[QStringLiteral("cells")].toList()[0].toMap()[QStringLiteral("text")].toString(),
             QStringLiteral("Checking…"));
    // `title` stays plain and `heading` adds the progress words, so the view has both.
    QCOMPARE(community[QStringLiteral("heading")].toString(),
             community[QStringLiteral("title")].toString() + QStringLiteral(" · checking"));
    QVERIFY(!community[QStringLiteral("useAllEnabled")].toBool());
    Taps taps;
    // False tells the caller that nothing was handed over.
    QVERIFY(!takeCell(checking, kCommunitySide, QStringLiteral("name"), taps));

    // Settled with no answers at all: no grid.
    QList<BothColumn> idle;
    ColumnInput input;
    input.side = kOnlineSide;
    idle << bothColumn(input);
    QVERIFY(!CheckBothResults::of(idle, shown));
    // The price text names the catalogue it is missing from, while the VAT text below is the same
    // for both sides.
    QCOMPARE(CheckBothResults::missing(BothRow::price, kCommunitySide),
             QStringLiteral("Community price not available"));
    QCOMPARE(CheckBothResults::missing(BothRow::vat, kOnlineSide), QStringLiteral("VAT not available"));
  }

  // The first entry in each expected list is the form's starting category, not something that was
  // taken. After it the order is name, category, VAT or ID check, price.
  void takeAllAppliesWhatHelpsAndNeverWeakensTheIdCheck_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<std::optional<QString>>("foundCategory");
    QTest::addColumn<std::optional<int>>("foundVat");
    QTest::addColumn<std::optional<int>>("foundAge");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("idCheck");
    using Text = std::optional<QString>;
    using Number = std::optional<int>;
    // Sweets and juice both stand at 20%, so choosing juice sets 20 again. The found 5 has to
    // follow the category, or the choice would wipe it out.
    QTest::newRow("name, category, VAT and price")
        << "c-sweets" << Text("Fruit juice") << Number(5) << Number() << false
        << QStringList{"category c-sweets", "name Elderflower cordial", "category c-juice", "vat 5", "price 275"}
        << "None";
    // With no category found the product stays in juice, which asks for nothing, so 18 is stricter
    // and is taken.
    QTest::newRow("a stricter ID check") << "c-juice" << Text() << Number() << Number(18) << false
                                         << QStringList{"category c-juice", "name Elderflower cordial",
                                                        "age Challenge 25", "price 275"}
                                         << "Challenge 25";
    // 16 is weaker than wine's 18, so no "age" entry appears, while the name and the price are
    // still taken.
    QTest::newRow("a weaker one is left")
        << "c-wine" << Text() << Number() << Number(16) << false
        << QStringList{"category c-wine", "name Elderflower cordial", "price 275"} << "Challenge 25";
    // The found category asks for nothing, but the product asked for 18.
    QTest::newRow("a new category keeps the ID check")
        << "c-wine" << Text("fruit juice") << Number() << Number() << false
        << QStringList{"category c-wine", "name Elderflower cordial", "category c-juice", "age Challenge 25",
                       "price 275"}
        << "Challenge 25";
    // The answer does carry 275 pence; TakesPrice::no is what keeps it away from the form.
    QTest::newRow("sold by weight: the price stays")
        << "c-juice" << Text() << Number() << Number() << true
        << QStringList{"category c-juice", "name Elderflower cordial"} << "None";
  }
  void takeAllAppliesWhatHelpsAndNeverWeakensTheIdCheck() {
    QFETCH(QString, from);
    QFETCH(std::optional<QString>, foundCategory);
    QFETCH(std::optional<int>, foundVat);
    QFETCH(std::optional<int>, foundAge);
    QFETCH(bool, weighed);
    QFETCH(QStringList, taken);
    QFETCH(QString, idCheck);
    Form form(categoryOf(from.toLatin1().constData()));
    FoundOnline details = found(std::nullopt, foundCategory);
    details.vatRate = foundVat;
    details.minAge = foundAge;
    FormFields fields(form);
    // Works through `fields` on the form itself, so both the log and the final product can be
    // checked.
    takeAll(answerWith(details), shop(), rates(), fields, weighed ? TakesPrice::no : TakesPrice::yes);
    QCOMPARE(form.taken, taken);
    // Checks the end state as well as the steps: a lost ID check would show here even if the log
    // looked right.
    QCOMPARE(ageText(ownAge(form.product), form.product.bornBan), idCheck);
  }

  // A category the shop lacks is offered as a new one only where the form
  // can make it and the cloud did not name it by id.
  void aFoundCategoryTheShopLacks_data() {
    QTest::addColumn<std::optional<QString>>("categoryId");
    QTest::addColumn<QString>("categoryName");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<bool>("held");  // the form holds it as its new category
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("tap");
    using Id = std::optional<QString>;
    // There is no shop category to hand over, so the tap goes to the form as the rule "online
    // category" and not as a Department.
    QTest::newRow("made as a new category") << Id() << "Cordials" << true << false << "Cordials · new category"
                                            << "online category";
    // Marked used because the form already holds it, yet it can still be tapped.
    QTest::newRow("held as the new category") << Id() << "Cordials" << true << true << "Cordials · new category (used)"
                                              << "online category";
    QTest::newRow("a form that makes none") << Id() << "Cordials" << false << false << "Cordials"
                                            << "";
    // The form offers new categories here too, but the found one has an id the shop does not know.
    // It is shown as plain text and takes nothing.
    QTest::newRow("the cloud's own category") << Id("cloud-7") << "Cordials" << true << false << "Cordials"
                                              << "";
    // A category the shop has is not offered as new, even with both flags set. It is used because
    // its id, `c-juice`, is the product's own.
    QTest::newRow("one the shop has") << Id() << "fruit juice" << true << true << "fruit juice (used)"
                                      << "category c-juice";
  }
  void aFoundCategoryTheShopLacks() {
    QFETCH(std::optional<QString>, categoryId);
    QFETCH(QString, categoryName);
    QFETCH(bool, offers);
    QFETCH(bool, held);
    QFETCH(QString, cell);
    QFETCH(QString, tap);
    ColumnInput input;
    input.side = kOnlineSide;
    input.answer = answerWith(found(categoryId, categoryName));
    input.ourCategoryId = QStringLiteral("c-juice");
    input.departments = shop();
    input.offersNewCategory = offers;
    input.newCategoryUsed = held;
    const BothColumn column = bothColumn(input);
    QCOMPARE(texts(column).at(1), cell);
    // A found category counts as a value even where it cannot be taken, unlike a placeholder.
    QVERIFY(column.cell(BothRow::category)->counts);
    std::set<BothRow> shown;
    const std::optional<CheckBothResults> grid = CheckBothResults::of({column}, shown);
    Taps tapped;
    takeCell(grid, kOnlineSide, QStringLiteral("category"), tapped);
    // Joining gives an empty text when nothing was tapped through, which is how the table writes a
    // cell that cannot be taken.
    QCOMPARE(tapped.taps.join(QString()), tap);
  }

  // On the 632-high design screen of the check dialogs five rows would get
  // 25, raised to 34; the rows then scroll in what is left.
  void linesShareTheScreen_data() {
    QTest::addColumn<double>("canvas");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("gridRows");
    QTest::addColumn<double>("detailRows");
    QTest::newRow("632 high, five rows") << 632.0 << 5 << 34 << 141.0 << 100.0;
    // Each line takes 4 more than its height, so three lines of 40 need 3 * 44 = 132 and fit
    // without scrolling.
    QTest::newRow("632 high, three rows") << 632.0 << 3 << 40 << 132.0 << 100.0;
    // The line stops at 46, giving 3 * 50 = 150 for the rows. A higher screen would not make the
    // lines any taller.
    QTest::newRow("900 high, three rows: at most 46") << 900.0 << 3 << 46 << 150.0 << 150.0;
    QTest::newRow("900 high, five rows") << 900.0 << 5 << 46 << 250.0 << 250.0;
    // The rows keep 72, two lines of 34 and the 4 between them, so that there is something to
    // scroll. The details panel keeps two of its rows of 50 in the same way.
    QTest::newRow("a short screen keeps two lines") << 480.0 << 5 << 34 << 72.0 << 100.0;
    // The minimum of two lines does not apply to a single row: 34 + 4 = 38 is all it needs, and 50
    // in the details panel.
    QTest::newRow("one row never grows past it") << 480.0 << 1 << 34 << 38.0 << 50.0;
  }
  void linesShareTheScreen() {
    QFETCH(double, canvas);
    QFETCH(int, rows);
    QFETCH(int, line);
    QFETCH(double, gridRows);
    QFETCH(double, detailRows);
    const CheckResultsSizes sizes;
    QCOMPARE(sizes.lineHeight(canvas, rows), line);
    // Takes the line height found in the step before. The comparison above has already shown that
    // `line` is that value.
    QCOMPARE(sizes.gridRowsHeight(canvas, line, rows), gridRows);
    QCOMPARE(sizes.detailRowsHeight(canvas, rows), detailRows);
  }

  // The pair has three states. Mixed rows select neither key, so the two flags are not simply
  // opposites of each other.
  void onlineDetailRowsAndTheKeepAllPair_data() {
    QTest::addColumn<QList<bool>>("used");  // of Name, ID check and Category, as given
    QTest::addColumn<bool>("allOnline");
    QTest::addColumn<bool>("allMine");
    QTest::newRow("every row online") << QList<bool>{true, true, true} << true << false;
    QTest::newRow("no row online") << QList<bool>{false, false, false} << false << true;
    QTest::newRow("some online, some not") << QList<bool>{true, false, false} << false << false;
  }
  void onlineDetailRowsAndTheKeepAllPair() {
    QFETCH(QList<bool>, used);
    QFETCH(bool, allOnline);
    QFETCH(bool, allMine);
    // The ID check is given in the middle, so moving it to the front is visible and the order of
    // the other two can be checked as well.
    const QList<OnlineDetailLine> lines{
        {{OnlineDetail::name, QStringLiteral("Cordial"), QStringLiteral("Elderflower cordial"), false}, used[0]},
        {{OnlineDetail::idCheck, QStringLiteral("None"), QStringLiteral("Challenge 25"), false}, used[1]},
        {{OnlineDetail::category, QStringLiteral("Juice"), QStringLiteral("Cordials"), true}, used[2]}};
    const QVariantMap view = onlineDetailsForView(lines);
    QCOMPARE(view.value(QStringLiteral("allOnline")).toBool(), allOnline);
    QCOMPARE(view.value(QStringLiteral("allMine")).toBool(), allMine);
    // The ID check comes first; the others keep their order. Keys are the member names.
    QStringList keys;
    for (const QVariant& row : view.value(QStringLiteral("rows")).toList()) {
      keys << row.toMap().value(QStringLiteral("key")).toString();
    }
    QCOMPARE(keys, (QStringList{"idCheck", "name", "category"}));
    const QVariantMap first = view.value(QStringLiteral("rows")).toList().first().toMap();
    QCOMPARE(first.value(QStringLiteral("label")).toString(), QStringLiteral("ID check"));
    // The row's flag has to travel with it: the ID check was given at index 1 and is now first.
    QCOMPARE(first.value(QStringLiteral("used")).toBool(), used[1]);
  }

  // With no rows both "all online" and "all mine" would hold in a trivial way. The empty map
  // avoids that by carrying neither flag.
  void anEmptyPanelSelectsNeitherOfThePair() { QVERIFY(onlineDetailsForView({}).isEmpty()); }

  void wordsOfVatAndIdChecks() {
    QCOMPARE(ageText(std::nullopt, false), QStringLiteral("None"));
    QCOMPARE(ageText(16, false), QStringLiteral("16+"));
    QCOMPARE(ageText(18, false), QStringLiteral("Challenge 25"));
    // The same age of 18 reads differently once the birth date ban is on, so the flag decides the
    // words here and not the age.
    QCOMPARE(ageText(18, true), QStringLiteral("Decline 09"));
    // The rate's own 1250 hundredths win over the rounded 12 beside them, which keeps the half
    // percent. The whole number is used just when there is no rate, as in the next line.
    QCOMPARE(vatShort(TaxRate{{}, QStringLiteral("odd"), QStringLiteral("Odd"), 1250}, 12), QStringLiteral("12.5%"));
    QCOMPARE(vatShort(std::nullopt, 20), QStringLiteral("20%"));
    // Accented letters are dropped, not turned into plain ones, along with the spaces and the
    // hyphen. Digits stay, so pack sizes still tell names apart.
    QCOMPARE(nameKey(QStringLiteral("Café Crème 2-Pack")), QStringLiteral("cafcrme2pack"));
  }
};

// No window or Quick item is needed for these rules, so this main creates a core application
// without a GUI.
QTEST_GUILESS_MAIN(TestCheckResults)
#include "tst_check_results.moc"

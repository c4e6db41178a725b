// Product search over the till database: the ranking of code, name-prefix,
// word-start and inner-word hits, pages, the department, favourites and
// ranged filters, the retry that allows one typing slip, the plain search
// when the search index is not usable, and typed text that looks like query
// syntax or pattern characters.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/db/local/product_search_index.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "support/task_wait.h"

namespace {

// Builds a sellable product row from defaults. The extra fields are written after the defaults, so
// a field named in both takes the extra value: {"active", 0} for "old" replaces the default 1.
QJsonObject product(const char* id, const char* name, const QJsonObject& extra = {}) {
  QJsonObject row{{"id", id}, {"name", name}, {"active", 1}, {"price_pence", 100}, {"sale_unit", "ea"}};
  for (auto field = extra.begin(); field != extra.end(); ++field) row[field.key()] = *field;
  return row;
}

// The shop keeps its own products, so only those with a shop row (all but
// "notstocked") are in the shop.
QJsonObject catalogueTables() {
  // The absent hits matter as much as the present ones. "old" is switched off, "gone" has a
  // deletion time and "misc" is a department item, yet all three get a shop row below, so when a
  // search leaves them out it is because of those flags and not because the shop lacks them.
  const QJsonArray products{
      product("bar", "Chocolate Bar",
              {{"brand_id", "b1"}, {"size", "45g"}, {"barcode", "5000000000011"}, {"department_id", "d1"}}),
      product("buttons", "Milk Chocolate Buttons", {{"size", "100g"}, {"department_id", "d1"}, {"favourite", 1}}),
      product("hotchoc", "Swiss Hotchoc Mix", {{"department_id", "d1"}}),
      product("cola", "Coca Cola", {{"size", "500 ml"}, {"barcode", "5449000000996"}, {"department_id", "d2"}}),
      product("cokes", "Cokes", {{"plu_code", "0012"}}),
      product("juice", "Orange Juice 100% Pure"),
      product("milk", "Semi skimmed milk", {{"display_name", "Chocolate-free milk"}, {"favourite", 1}}),
      product("old", "Chocolate Old", {{"active", 0}}),
      product("gone", "Chocolate Gone", {{"deleted_at", "2025-01-01T00:00:00Z"}}),
      product("misc", "Chocolate misc", {{"department_item", 1}, {"department_id", "d1"}}),
      product("notstocked", "Chocolate Orange", {{"barcode", "5000000000100"}}),
  };
  // The shop rows are derived from the products, so a product added above joins the shop by itself
  // unless it is skipped here.
  QJsonArray shopRows;
  for (const QJsonValue& row : products) {
    const QString id = row.toObject().value("id").toString();
    // "Chocolate Orange" would match "choc" and "ora" by name. Without a shop row it must stay out
    // of word searches, and only its barcode may find it.
    if (id == "notstocked") continue;
    QJsonObject shopRow{{"id", "sp-" + id}, {"site_id", "s1"}, {"product_id", id}};
    // Only this shop row says anything about being ranged. The others leave the field out and
    // still pass the ranged filter, so a missing value counts as ranged.
    if (id == "buttons") shopRow["ranged"] = 0;
    shopRows << shopRow;
  }
  // The shop has own_products set, which makes the missing shop row of "notstocked" count. The
  // code 777123 is held only in product_barcodes, so finding "buttons" by it proves that the
  // second table is read too.
  return {
      {"products", products},
      {"brands", QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Dairy Best"}}}},
      {"site_products", shopRows},
      {"sites", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Corner Shop"}, {"own_products", 1}}}},
      {"product_barcodes", QJsonArray{QJsonObject{{"id", "pb1"}, {"product_id", "buttons"}, {"barcode", "777123"}}}}};
}

// Keeps the order of the results, so comparing two id lists checks the ranking as well as the
// hits.
QStringList idsOf(const QList<Product>& products) {
  QStringList ids;
  for (const Product& found : products) ids << found.id;
  return ids;
}

// The catalogue twice over one database: once through a started search
// index and once without any.
struct SearchTill {
  // The body runs after the members below are built. The first rows are written before the index
  // starts and the start is awaited, so a test begins with a finished index; rows that a test
  // keeps later must reach the index as ordinary writes.
  SearchTill() {
    till.keepRows(catalogueTables());
    awaitTask(index->start());
  }

  // The catalogue is passed in so that one query can be put to both searches: "indexed" uses the
  // index, "till.catalogue" does not. The default limit of 20 is above the eleven products of the
  // small catalogue, so nothing is cut off there.
  QStringList search(PowerSyncCatalogueRepository& catalogue, const ProductQuery& query, int limit = 20,
                     int offset = 0) {
    return idsOf(awaitTask(catalogue.searchProducts(query, limit, offset)));
  }

  // The order of these three members matters: the index is built from till.db, and the indexed
  // catalogue from both. C++ initialises members as declared and destroys them in reverse, so the
  // database outlives its users.
  CatalogueDbFixture till;
  std::shared_ptr<ProductSearchIndex> index = std::make_shared<ProductSearchIndex>(till.db);
  // The lambda holds this object's address and reads the identity when it is called, so a
  // SearchTill must stay where it was built and not be copied or moved.
  PowerSyncCatalogueRepository indexed{till.db, index, [this] { return till.identity; }, catalogueNow};
};

// The positions after the text are department, favourites only, ranged only and the one-slip
// retry. The retry is on unless a caller turns it off.
ProductQuery typed(const QString& text, bool nearWords = true) {
  return ProductQuery{text, {}, false, false, nearWords};
}

// Sixty products where every rank and tie shows: names that begin with the
// word, with an apostrophe before it or a display name that does; words
// that begin words or sit inside them; equal names; codes; and products
// off the shop, unranged, switched off or only added by the shop.
QJsonObject crowdedTables() {
  const QStringList names{"Choc Ice",          "Hot Chocolate", "O'Choc Bar",     "Choc\u2019s Finest Milk",
                          "Milk Choc Buttons", "Dark Choc",     "Chocolate Milk", "Mint Choc Chip",
                          "Choc Ice",          "Cocoa",         "Cho'cs Away",    "Chock Full Milk"};
  QJsonArray products;
  QJsonArray shopRows;
  QJsonArray shopAdds;
  // The remainders below have different divisors, so the traits overlap in many mixtures. For
  // example 10 % 7 is 3 and 10 % 5 is 0, so c10 has a display name "Choc-Treat 10" and the size
  // 500ml, while its name stays "Cho'cs Away".
  for (int i = 0; i < 60; ++i) {
    // Padding to two digits makes the text order of the ids the same as their number order, which
    // matters where ids settle a tie.
    const QString id = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
    QJsonObject row{
        {"id", id},
        {"name", names.at(i % names.size()) + (i < names.size() ? QString() : QStringLiteral(" %1").arg(i))},
        {"active", i % 17 == 5 ? 0 : 1},
        {"price_pence", 100},
        {"sale_unit", "ea"},
        {"department_id", i % 3 == 0 ? "d1" : "d2"},
        {"favourite", i % 4 == 0 ? 1 : 0},
        {"size", i % 5 == 0 ? "500ml" : "100g"}};
    if (i % 7 == 3) row["display_name"] = QStringLiteral("Choc-Treat %1").arg(i);
    if (i % 11 == 4) row["brand_id"] = "b1";
    // One code on five products (6, 19, 32, 45 and 58), so that a code search has an order to get
    // right as well. The extra barcode row below gives the same code to c10.
    if (i % 13 == 6) row["barcode"] = "4000000000123";
    if (i % 19 == 7) row["plu_code"] = "0042";
    // Hits c08, c31 and c54, whose names all hold "choc"; none of them may appear in the expected
    // lists.
    if (i % 23 == 8) row["department_item"] = 1;
    products << row;
    // Takes 2, 11, 20, 29, 38, 47 and 56 off the shop rows. The even ones come back through
    // shop_adds, so c02, c20 and c38 can be found, c56 is switched off anyway, and c11, c29 and
    // c47 stay outside the shop.
    if (i % 9 == 2) {
      if (i % 2 == 0) shopAdds << QJsonObject{{"id", "a-" + id}, {"product_id", id}};
      continue;  // not taken on by the shop
    }
    shopRows << QJsonObject{{"id", "sp-" + id}, {"site_id", "s1"}, {"product_id", id}, {"ranged", i % 6 == 1 ? 0 : 1}};
  }
  return {{"products", products},
          {"brands", QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Choco Land"}}}},
          {"site_products", shopRows},
          {"shop_adds", shopAdds},
          {"sites", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Corner Shop"}, {"own_products", 1}}}},
          {"product_barcodes",
           QJsonArray{QJsonObject{{"id", "pb1"}, {"product_id", "c10"}, {"barcode", "4000000000123"}}}}};
}

// Enough products that a short word finds many more than a page, so that
// the ranks are read one after another: names that begin with the word or
// hold it inside, display names that begin with it, equal names, a brand,
// filters and products off the shop.
QJsonObject manyTables() {
  // Ten first words and eight second words, the second changing only after three products. The
  // pairs recur after 120 products, so m0000 and m0120 are both "Choc Bar" and their order rests
  // on the tie rule.
  const QStringList first{"Choc",       "Chocolate", "Chocolate", "Milk",  "O'Choc",
                          "Chocolates", "Chock",     "Chocolate", "Cocoa", "Chocolate"};
  const QStringList second{"Bar", "Milk", "Chip", "Choc", "Buttons", "Ice", "Cake", "Drops"};
  QJsonArray products;
  QJsonArray shopRows;
  for (int i = 0; i < 1200; ++i) {
    // Four digits here, since the numbers run to 1199 and the ids must still sort as numbers.
    const QString id = QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
    QJsonObject row{{"id", id},
                    {"name", first.at(i % first.size()) + QLatin1Char(' ') + second.at((i / 3) % second.size()) +
                                 (i % 4 == 0 ? QString() : QStringLiteral(" %1").arg(i % 50))},
                    {"active", i % 29 == 5 ? 0 : 1},
                    {"price_pence", 100},
                    {"sale_unit", "ea"},
                    {"department_id", i % 3 == 0 ? "d1" : "d2"},
                    {"favourite", i % 4 == 1 ? 1 : 0}};
    // The number is taken modulo 9, so display names repeat too, unlike those in the crowded
    // catalogue.
    if (i % 7 == 3) row["display_name"] = QStringLiteral("Choc-Treat %1").arg(i % 9);
    if (i % 11 == 4) row["brand_id"] = "b1";
    products << row;
    if (i % 31 == 2) continue;  // not taken on by the shop
    shopRows << QJsonObject{{"id", "sp-" + id}, {"site_id", "s1"}, {"product_id", id}, {"ranged", i % 6 == 1 ? 0 : 1}};
  }
  return {{"products", products},
          {"brands", QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Choco Land"}}}},
          {"site_products", shopRows},
          {"sites", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Corner Shop"}, {"own_products", 1}}}}};
}

}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// tests build a new SearchTill each time, so one that drops a table or rewrites rows leaves
// nothing behind for the next.
class TestProductSearch : public QObject {
  Q_OBJECT
 private slots:
  // Two expected lists are needed because the index can find more than the plain search: a
  // mistyped word is retried only there.
  void findsAndRanks_data() {
    QTest::addColumn<ProductQuery>("query");
    QTest::addColumn<QStringList>("withIndex");
    QTest::addColumn<QStringList>("withoutIndex");

    // For rows where both searches must agree. The retry is on here, so an empty list also says
    // that the retry found nothing.
    auto both = [](const char* name, const QString& text, const QStringList& ids) {
      QTest::newRow(name) << typed(text) << ids << ids;
    };
    // Name prefix, then every word starting a word, then inside a word.
    // "Semi skimmed milk" shows as "Chocolate-free milk", so its display name begins with the word.
    both("name prefix, word start, inside a word", "choc", {"bar", "milk", "buttons", "hotchoc"});
    // "bar" and "milk" have a name or display name that begins with the word, "buttons" only has a
    // later word that does, and "hotchoc" holds it inside a word.
    both("upper case and spaces", "  CHOC  ", {"bar", "milk", "buttons", "hotchoc"});
    // The first typed word decides the top rank. The display name "Chocolate-free milk" begins
    // with it, so "milk" comes before "Milk Chocolate Buttons".
    both("words in any order", "chocolate milk", {"milk", "buttons"});
    // The words may match in different fields: "dairy" comes from the brand Dairy Best and "45g"
    // from the size.
    both("brand and size are words", "dairy 45g", {"bar"});
    both("a barcode ranks first, even out of the shop", "5000000000100", {"notstocked"});
    both("a barcode of a stocked product", "5449000000996", {"cola"});
    // The stored code is "0012", so leading zeros must not matter.
    both("a PLU in another spelling", "12", {"cokes"});
    both("an extra barcode", "777123", {"buttons"});
    // Several names begin with "ch", but such a short text alone is compared with codes only. The
    // row of many short words further down shows that the same two letters repeated do find names.
    both("two letters search only codes", "ch", {});
    // "Chocolate Orange" matches as well, but is not in the shop.
    both("three letters search words", "ora", {"juice"});
    // The size of "cola" is stored as "500 ml", with a space.
    both("an amount finds its spaced form", "500ml", {"cola"});
    both("apostrophes are ignored", "coke's", {"cokes"});
    both("a word holding a dash is two words", "chocolate-bar", {"bar"});
    // "hotchoc" drops out because "chocolat" does not occur in "Swiss Hotchoc Mix".
    both("a partial word", "chocolat", {"bar", "milk", "buttons"});

    // The one-slip retry runs through the index only.
    QTest::newRow("a letter left out") << typed("choclate") << QStringList{"bar", "buttons", "milk"} << QStringList{};
    // The slip is forgiven in "chocolete" while "45g" matches exactly. In the row above, the
    // retry's hits come in name order, so "buttons" stands before "milk", the reverse of the
    // ranked order.
    QTest::newRow("a letter changed, with a digit word as typed")
        << typed("chocolete 45g") << QStringList{"bar"} << QStringList{};
    // Here "choclate" alone would be forgiven and "46g" is one character from the "45g" of "bar",
    // so an empty result shows that words with digits get no such leniency.
    QTest::newRow("a digit word must occur as typed") << typed("choclate 46g") << QStringList{} << QStringList{};
    // Turning "chcolatte" into "chocolate" takes two edits, adding an "o" and removing a "t",
    // which is one more than the retry allows.
    QTest::newRow("two slips in one word") << typed("chcolatte") << QStringList{} << QStringList{};
    QTest::newRow("no retry when the query forbids it") << typed("choclate", false) << QStringList{} << QStringList{};

    // Filters apply to every search, the empty text included.
    const QStringList everything{"bar", "cola", "cokes", "buttons", "juice", "milk", "hotchoc"};
    // The order follows the stored name, not the display name: "milk" is placed as "Semi skimmed
    // milk", after "Orange Juice". Four of the eleven products are missing: "old", "gone", "misc"
    // and "notstocked".
    both("empty text lists the shop by name", "", everything);
    // "misc" is in d1 too, but department items are not listed.
    QTest::newRow("department") << ProductQuery{"", QString("d1")} << QStringList{"bar", "buttons", "hotchoc"}
                                << QStringList{"bar", "buttons", "hotchoc"};
    QTest::newRow("favourites") << ProductQuery{"choc", {}, true} << QStringList{"milk", "buttons"}
                                << QStringList{"milk", "buttons"};
    QTest::newRow("ranged") << ProductQuery{"choc", {}, false, true} << QStringList{"bar", "milk", "hotchoc"}
                            << QStringList{"bar", "milk", "hotchoc"};
    // Without the filter this slip also finds "milk", which has no department.
    QTest::newRow("department with a slip") << ProductQuery{"choclate", QString("d1"), false, false, true}
                                            << QStringList{"bar", "buttons"} << QStringList{};

    // Typed text never becomes query syntax or a wildcard. The retry is off
    // here: one stray character is a slip it would forgive.
    auto exact = [](const char* name, const QString& text, const QStringList& ids) {
      QTest::newRow(name) << typed(text, false) << ids << ids;
    };
    // A text made only of signs is not the same as an empty text: it must find nothing, not list
    // the whole shop.
    exact("a double quote", "\"", {});
    exact("an unbalanced quote in a word", "choc\"", {});
    exact("quotes around words", "\"choc\"", {});
    // As an operator, OR would bring back the choc products and the juice. As a word it has to be
    // matched together with the other two, and no product holds all three.
    exact("OR is a word, not an operator", "choc OR juice", {});
    // The brackets part the words, so "near" becomes one more word to find, and no product has it.
    exact("NEAR and brackets", "NEAR(choc milk)", {});
    // "choc" alone finds four products, so the empty result shows that the star is searched for
    // and not read as a prefix mark.
    exact("a star", "choc*", {});
    // "words" is a real column of the index, so this text would work as a column filter if it
    // reached the query as syntax.
    exact("a column filter", "words:choc", {});
    // "buttons" has the size 100g, so it would appear here as well if the percent sign were
    // dropped or taken as a wildcard.
    exact("a percent sign is itself", "100%", {"juice"});
    exact("only percent signs", "%%%", {});
    exact("a backslash", "choc\\", {});
    exact("SQL in the text", "'; DROP TABLE products; --", {});
    // The quote counts as the one wrong letter, so the retry finds the products that hold
    // "chocolate". The plain search has no retry and finds none.
    QTest::newRow("a stray quote is a slip for the retry")
        << typed("chocolate\"") << QStringList{"bar", "buttons", "milk"} << QStringList{};
    exact("a long paste", QString("choc ").repeated(400), {"bar", "milk", "buttons", "hotchoc"});
    // Text past what the database would take is cut, not refused.
    exact("a thousand words", QString("choc ").repeated(1000), {"bar", "milk", "buttons", "hotchoc"});
    // The run of x must still count as a word after the cut. If it were dropped, the four choc
    // products would come back.
    exact("a hundred thousand characters", "choc " + QString("x").repeated(100'000), {});
    exact("many short words", QString("ch ").repeated(300), {"bar", "milk", "buttons", "hotchoc"});
    // Brackets and the signs ^ and + part words; the retry is on, as on the sale screen.
    both("an opening bracket", "(choc", {"bar", "milk", "buttons", "hotchoc"});
    both("a closing bracket", "choc)", {"bar", "milk", "buttons", "hotchoc"});
    both("a caret", "^choc", {"bar", "milk", "buttons", "hotchoc"});
    both("a plus sign", "+choc", {"bar", "milk", "buttons", "hotchoc"});
    // Gives the same list as "chocolate milk", so the closing and opening brackets together act as
    // the gap between the words.
    both("words in brackets", "[chocolate]{milk}", {"milk", "buttons"});
    // The text has three characters but only two letters; the bracket does not help it reach the
    // length at which words are searched.
    both("a bracket and two letters search only codes", "(ch", {});
  }

  void findsAndRanks() {
    QFETCH(ProductQuery, query);
    QFETCH(QStringList, withIndex);
    QFETCH(QStringList, withoutIndex);
    SearchTill search;
    // Checked first because an unusable index would hand the query to the plain search, and the
    // rows with two equal lists would then pass without testing the index.
    QVERIFY(search.index->usable());
    QCOMPARE(search.search(search.indexed, query), withIndex);
    QCOMPARE(search.search(search.till.catalogue, query), withoutIndex);
    // Nothing typed may break the indexed search into its fallback.
    QVERIFY(search.index->usable());
  }

  void pages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("ids");
    // The offsets count products, not pages. With the limit of 3 used below, the seven products of
    // the shop fill two pages and leave one product for the third.
    QTest::newRow("first page") << "" << 0 << QStringList{"bar", "cola", "cokes"};
    QTest::newRow("second page") << "" << 3 << QStringList{"buttons", "juice", "milk"};
    QTest::newRow("last page") << "" << 6 << QStringList{"hotchoc"};
    QTest::newRow("past the end") << "" << 9 << QStringList{};
    // The full order is bar, milk, buttons, hotchoc; skipping two leaves the last two, one short
    // of a full page.
    QTest::newRow("ranked second page") << "choc" << 2 << QStringList{"buttons", "hotchoc"};
    // The retry answers only a first page.
    QTest::newRow("no retry after the first page") << "choclate" << 3 << QStringList{};
  }

  void pages() {
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QStringList, ids);
    SearchTill search;
    QCOMPARE(search.search(search.indexed, typed(text), 3, offset), ids);
    QCOMPARE(search.search(search.till.catalogue, typed(text), 3, offset), ids);
  }

  // No expected ids here: the plain search supplies them, so these queries can be added to freely
  // as long as they find something in the crowded catalogue.
  void indexedPagesMatchThePlainSearch_data() {
    QTest::addColumn<ProductQuery>("query");
    QTest::newRow("a word") << typed("choc");
    QTest::newRow("two words") << typed("choc milk");
    QTest::newRow("an inner word") << typed("hoc");
    QTest::newRow("an amount") << typed("500ml");
    QTest::newRow("a short word beside a long one") << typed("choc ic");
    QTest::newRow("a brand") << typed("choco land");
    QTest::newRow("a barcode") << typed("4000000000123");
    QTest::newRow("a PLU") << typed("42");
    QTest::newRow("a department") << ProductQuery{"choc", QString("d1")};
    QTest::newRow("favourites") << ProductQuery{"choc", {}, true};
    QTest::newRow("ranged") << ProductQuery{"choc", {}, false, true};
  }

  void indexedPagesMatchThePlainSearch() {
    QFETCH(ProductQuery, query);
    SearchTill search;
    search.till.keepRows(crowdedTables());
    // The expected list is read anew on each call, so the second call below compares against the
    // changed rows. A failed check returns from the lambda only; the test is still marked as
    // failed, but carries on after the call.
    auto samePages = [&] {
      // The limit of 100 is above the 71 products of the two catalogues together, so this is the
      // complete order.
      const QStringList all = search.search(search.till.catalogue, query, 100);
      // Two searches that both find nothing would agree as well, which would prove nothing.
      QVERIFY(!all.isEmpty());
      QCOMPARE(search.search(search.indexed, query, 100), all);
      // For short results some offsets lie past the end. mid() then gives an empty list, and the
      // indexed page must be empty too.
      for (int offset : {0, 7, 14}) {
        QCOMPARE(search.search(search.indexed, query, 7, offset), all.mid(offset, 7));
      }
    };
    samePages();
    // The kept facts follow later writes to the products and the shop rows.
    search.till.keepRows(
        parse("{'products': [{'id': 'c01', 'name': 'Choc\u2019s Own', 'active': 1, 'sale_unit': 'ea'}, "
              "{'id': 'c04', 'name': 'Milk Choc Buttons', 'active': 0, 'sale_unit': 'ea'}],"
              "'site_products': [{'id': 'sp-c07', 'site_id': 's1', 'product_id': 'c07', 'ranged': 0}],"
              "'shop_adds': [{'id': 'a-c11', 'product_id': 'c11'}]}"));
    // Deletes from the table that the schema names as the storage of site_products. c12 ("Choc Ice
    // 12") leaves the shop by this, while c11 has just entered it through shop_adds.
    search.till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'sp-c12'")
                         .arg(clientSchema().find(u"site_products")->storageTable()));
    samePages();
  }

  // The whole order of a search, pinned, over the crowded catalogue: ties
  // of equal names, prefixes of names and display names, words inside
  // words, codes, letter case and filters.
  void rankedOrderIsPinned_data() {
    // The lists are written out so that a change made to both searches alike still shows. The
    // small catalogue stays in the database beside the crowded one, so its ids appear too, and
    // "bar" now has the brand Choco Land because b1 was written again.
    QTest::addColumn<ProductQuery>("query");
    QTest::addColumn<QStringList>("ids");
    // Names that begin with the first word (O'Choc and Cho'cs by their
    // names without apostrophes, Choc-Treat by a display name), then every
    // word starting a word, then the rest; by name, equal names by id.
    QTest::newRow("cho") << typed("cho")
                         << QStringList{"c10",     "c34", "c46", "c58", "c00", "c12", "c20", "c24", "c32",  "c36",
                                        "c44",     "c48", "c23", "c35", "c59", "bar", "c06", "c18", "c30",  "c42",
                                        "c03",     "c15", "c27", "c51", "c45", "c17", "c52", "c38", "milk", "c41",
                                        "c53",     "c01", "c13", "c25", "c37", "c49", "c04", "c16", "c28",  "c40",
                                        "buttons", "c07", "c19", "c43", "c55", "c26", "c02", "c14", "c50",  "hotchoc"};
    // c45 is named "Cocoa 45" and ranks with the prefixes only through its display name, yet is
    // sorted as Cocoa. c26 comes before c02 though both are "O'Choc Bar": the brand Choco Land
    // gives c26 a word that starts with "choc", while c02 holds it only inside "ochoc".
    QTest::newRow("choc") << typed("choc")
                          << QStringList{"c10",     "c34", "c46", "c58", "c00", "c12", "c20", "c24", "c32",  "c36",
                                         "c44",     "c48", "c23", "c35", "c59", "bar", "c06", "c18", "c30",  "c42",
                                         "c03",     "c15", "c27", "c51", "c45", "c17", "c52", "c38", "milk", "c41",
                                         "c53",     "c01", "c13", "c25", "c37", "c49", "c04", "c16", "c28",  "c40",
                                         "buttons", "c07", "c19", "c43", "c55", "c26", "c02", "c14", "c50",  "hotchoc"};
    QTest::newRow("CHOC") << typed("CHOC")
                          << QStringList{"c10",     "c34", "c46", "c58", "c00", "c12", "c20", "c24", "c32",  "c36",
                                         "c44",     "c48", "c23", "c35", "c59", "bar", "c06", "c18", "c30",  "c42",
                                         "c03",     "c15", "c27", "c51", "c45", "c17", "c52", "c38", "milk", "c41",
                                         "c53",     "c01", "c13", "c25", "c37", "c49", "c04", "c16", "c28",  "c40",
                                         "buttons", "c07", "c19", "c43", "c55", "c26", "c02", "c14", "c50",  "hotchoc"};
    // c08 and c56 are named Choc Ice too, but one is a department item and the other is switched
    // off.
    QTest::newRow("cHoC iCe") << typed("cHoC iCe")
                              << QStringList{"c00", "c12", "c20", "c24", "c32", "c36", "c44", "c48"};
    QTest::newRow("chocs") << typed("chocs") << QStringList{"c10", "c34", "c46", "c58", "c03", "c15", "c27", "c51"};
    QTest::newRow("chock") << typed("chock") << QStringList{"c23", "c35", "c59"};
    // No name or word begins with "hoc", so the hits share one rank and come in plain name order.
    // That puts c26 back between c14 and c38.
    QTest::newRow("hoc") << typed("hoc")
                         << QStringList{"c10", "c34", "c46", "c58", "c00", "c12", "c20", "c24", "c32",     "c36",
                                        "c44", "c48", "c23", "c35", "c59", "bar", "c06", "c18", "c30",     "c42",
                                        "c03", "c15", "c27", "c51", "c45", "c17", "c41", "c53", "c01",     "c13",
                                        "c25", "c37", "c49", "c04", "c16", "c28", "c40", "c52", "buttons", "c07",
                                        "c19", "c43", "c55", "c02", "c14", "c26", "c38", "c50", "milk",    "hotchoc"};
    // The brand Choco Land does not count here although "choco" and "land" run together would hold
    // "ocola": c04 and c15 have that brand and are absent, so a word is not matched across a
    // space.
    QTest::newRow("ocola") << typed("ocola") << QStringList{"bar", "c06", "c18", "c30", "c42",     "c01",
                                                            "c13", "c25", "c37", "c49", "buttons", "milk"};
    QTest::newRow("choc milk") << typed("choc milk")
                               << QStringList{"c23", "c35", "c59", "c06",  "c18", "c30", "c42", "c03", "c15",
                                              "c27", "c51", "c52", "milk", "c04", "c16", "c28", "c40", "buttons"};
    // The same eighteen products as in the row above. Only the first word has changed, so the
    // names that begin with "milk" now lead.
    QTest::newRow("milk choc") << typed("milk choc")
                               << QStringList{"c04", "c16", "c28", "c40", "c52", "buttons", "c23", "c35", "c59",
                                              "c06", "c18", "c30", "c42", "c03", "c15",     "c27", "c51", "milk"};
    // "juice" holds "ice" at its end, so it comes after the names that have Ice as a word.
    QTest::newRow("ice") << typed("ice")
                         << QStringList{"c00", "c12", "c20", "c24", "c32", "c36", "c44", "c48", "juice"};
    QTest::newRow("treat") << typed("treat") << QStringList{"c10", "c24", "c59", "c03", "c45", "c17", "c52", "c38"};
    // A brand lifts a product only to the second rank: c48 ("Choc Ice 48", brand Choco Land)
    // follows "milk", whose display name begins with "choco".
    QTest::newRow("choco") << typed("choco")
                           << QStringList{"bar", "c06", "c18", "c30", "c42", "milk", "c48",     "c59", "c15",
                                          "c01", "c13", "c25", "c37", "c49", "c04",  "buttons", "c26"};
    QTest::newRow("och") << typed("och") << QStringList{"c02", "c14", "c26", "c38", "c50"};
    // "Coca Cola" would sort before "Cocoa 45" but comes last, because its size is stored as "500
    // ml" and the typed form does not begin a word there.
    QTest::newRow("500ml") << typed("500ml") << QStringList{"c10", "c00", "c20", "c35", "c30", "c15",
                                                            "c45", "c25", "c40", "c55", "c50", "cola"};
    // c10 would be first by name. It comes last because it has the code only through
    // product_barcodes, after the products that carry it themselves.
    QTest::newRow("4000000000123") << typed("4000000000123") << QStringList{"c58", "c32", "c06", "c45", "c19", "c10"};
    // Stored as "0042". The name "Chocolate Milk 42" is not a hit, since two characters are
    // compared with codes only.
    QTest::newRow("42") << typed("42") << QStringList{"c45", "c07", "c26"};
    QTest::newRow("choc in d1") << ProductQuery{"choc", QString("d1")}
                                << QStringList{"c00", "c12", "c24", "c36", "c48", "bar", "c06",     "c18",    "c30",
                                               "c42", "c03", "c15", "c27", "c51", "c45", "buttons", "hotchoc"};
    QTest::newRow("choc favourites") << ProductQuery{"choc", {}, true}
                                     << QStringList{"c00", "c12",  "c20", "c24", "c32", "c36", "c44",    "c48",
                                                    "c52", "milk", "c04", "c16", "c28", "c40", "buttons"};
    // The filter takes out just "buttons" here. The unranged products of the crowded catalogue
    // have no "milk" in their names.
    QTest::newRow("milk ranged") << ProductQuery{"milk", {}, false, true}
                                 << QStringList{"c04", "c16", "c28", "c40", "c52", "c23", "c35", "c59", "c06",
                                                "c18", "c30", "c42", "c03", "c15", "c27", "c51", "milk"};
  }

  void rankedOrderIsPinned() {
    QFETCH(ProductQuery, query);
    QFETCH(QStringList, ids);
    SearchTill search;
    search.till.keepRows(crowdedTables());
    QCOMPARE(search.search(search.indexed, query, 100), ids);
    QCOMPARE(search.search(search.till.catalogue, query, 100), ids);
    // The same when the index's rows are no longer numbered in name order.
    search.till.exec("UPDATE pos_search_meta SET in_order = 0");
    // Only the in_order flag was changed and the indexed rows were left alone, so the order must
    // not depend on what the flag says.
    QCOMPARE(search.search(search.indexed, query, 100), ids);
    // A fallback to the plain search would give the right lists as well, so this check is what
    // ties them to the index.
    QVERIFY(search.index->usable());
  }

  // The index finds words whatever the case of their letters, but a name
  // ranks as beginning with the typed word (which is read in lower case)
  // only when its letters outside plain ASCII have that case too.
  void caseOutsideAsciiRanksAsItMatches() {
    SearchTill search;
    search.till.keepRows(
        parse("{'products': [{'id': 'e1', 'name': '\u00c9clair Choc', 'active': 1, 'sale_unit': 'ea'},"
              "{'id': 'e2', 'name': '\u00e9clair Ring', 'active': 1, 'sale_unit': 'ea'},"
              "{'id': 'e3', 'name': 'Big \u00e9clair', 'active': 1, 'sale_unit': 'ea'}],"
              "'site_products': [{'id': 'sp-e1', 'site_id': 's1', 'product_id': 'e1'},"
              "{'id': 'sp-e2', 'site_id': 's1', 'product_id': 'e2'},"
              "{'id': 'sp-e3', 'site_id': 's1', 'product_id': 'e3'}]}"));
    QCOMPARE(search.search(search.indexed, typed("\u00e9clair")), (QStringList{"e2", "e3", "e1"}));
    // The typed text is lowered before it is compared, so capitals give the same order and do not
    // lift e1.
    QCOMPARE(search.search(search.indexed, typed("\u00c9CLAIR")), (QStringList{"e2", "e3", "e1"}));
    QVERIFY(search.index->usable());
  }

  // Where a word finds hundreds of products, the index reads its ranks one
  // after another; every page is still the plain search's.
  void manyHitsPageAsThePlainSearch_data() {
    QTest::addColumn<ProductQuery>("query");
    QTest::newRow("a prefix") << typed("cho");
    QTest::newRow("a longer prefix") << typed("choc");
    QTest::newRow("inside words") << typed("hoc");
    QTest::newRow("a word longer than the name starts kept") << typed("chocolate");
    QTest::newRow("and a little longer") << typed("chocolates");
    QTest::newRow("two words") << typed("cho mil");
    QTest::newRow("a second word first") << typed("milk cho");
    QTest::newRow("upper case") << typed("CHOC");
    QTest::newRow("a department") << ProductQuery{"cho", QString("d1")};
    QTest::newRow("favourites") << ProductQuery{"cho", {}, true};
    QTest::newRow("ranged") << ProductQuery{"choc", {}, false, true};
  }

  void manyHitsPageAsThePlainSearch() {
    QFETCH(ProductQuery, query);
    SearchTill search;
    // Five of the ten first words hold "chocolate", which makes 600 of the 1200 names and clears
    // the 500 asked for below. Shrinking that catalogue or changing its words can break this
    // condition.
    search.till.keepRows(manyTables());
    // More word hits than the index ranks all at once.
    QVERIFY(search.till.count(
                "SELECT COUNT(*) FROM pos_search_fts WHERE pos_search_fts MATCH '{words} : (\"chocolate\")'") >= 500);
    // The limit of 2000 is above the number of products in the database, so this is the whole
    // order to cut pages from.
    const QStringList all = search.search(search.till.catalogue, query, 2000);
    // With more than 60 hits the second page of 50 has something in it. The count is printed if
    // the check fails.
    QVERIFY2(all.size() > 60, qPrintable(QString::number(all.size())));
    for (int offset : {0, 50, 100, 150}) {
      QCOMPARE(search.search(search.indexed, query, 50, offset), all.mid(offset, 50));
    }
    // One read of everything must give the same order as the separate pages.
    QCOMPARE(search.search(search.indexed, query, 2000), all);
    QVERIFY(search.index->usable());
  }

  // The product row says 100 pence and the shop row 135, so the price shows which of the two wins.
  // The id "sp-bar" is the one that catalogueTables() builds, so this writes to the existing shop
  // row and adds no second one.
  void foundProductsCarryTheShopPrice() {
    SearchTill search;
    search.till.keepRows(
        parse("{'site_products': [{'id': 'sp-bar', 'site_id': 's1', 'product_id': 'bar', "
              "'price_pence': 135}]}"));
    const QList<Product> found = awaitTask(search.indexed.searchProducts(typed("chocolate bar"), 5));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().pricePence, std::optional<std::int64_t>(135));
    QCOMPARE(found.first().brandName, std::optional<QString>("Dairy Best"));
    QVERIFY(found.first().inShop);
  }

  // The product is written after the index has started, so it is not among the rows that were
  // there for the first build.
  void newProductsAreFoundThroughTheIndex() {
    SearchTill search;
    search.till.keepRows(
        parse("{'products': [{'id': 'new', 'name': 'Toffee Crunch', 'active': 1, 'sale_unit': 'ea'}],"
              "'site_products': [{'id': 'sp-new', 'site_id': 's1', 'product_id': 'new'}]}"));
    QCOMPARE(search.search(search.indexed, typed("toffee")), QStringList{"new"});
  }

  // The table is dropped behind the index's back, so the first search is what discovers it. That
  // search still answers from the plain search, and in doing so gives the index up, both in memory
  // and by setting the stored version to 0.
  void brokenIndexFallsBackAndIsGivenUp() {
    SearchTill search;
    QVERIFY(search.index->usable());
    search.till.exec("DROP TABLE pos_search_fts");
    QCOMPARE(search.search(search.indexed, typed("choc")), (QStringList{"bar", "milk", "buttons", "hotchoc"}));
    QVERIFY(!search.index->usable());
    QCOMPARE(search.till.count("SELECT version FROM pos_search_meta"), 0);
    // Later searches go straight to the plain search.
    QCOMPARE(search.search(search.indexed, typed("500ml")), QStringList{"cola"});
  }

  // Without the products view the plain search fails as well, so the error reaches the caller and
  // the fault is not laid on the index. It stays usable and its stored version is unchanged.
  void aFaultOutsideTheIndexKeepsTheIndex() {
    SearchTill search;
    search.till.exec("DROP VIEW products");
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(search.indexed.searchProducts(typed("choc"), 5)));
    QVERIFY(search.index->usable());
    QCOMPARE(search.till.count("SELECT version FROM pos_search_meta"), ProductSearchIndex::kLayoutVersion);
  }

  // Here the index and the plain search are both broken. The fallback must pass its own error on
  // and not return an empty list, which would look like a search without hits.
  void failureWithoutTheIndexReachesTheCaller() {
    SearchTill search;
    search.till.exec("DROP TABLE pos_search_fts");
    search.till.exec("DROP VIEW products");
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(search.indexed.searchProducts(typed("choc"), 5)));
  }
};

// Starts the tests with a core application and no window system. The moc file is included after
// the class because Q_OBJECT is used in a .cpp file, and the generated code needs the full class
// declaration.
QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_product_search.moc"

// Catalogue changes written to the till database: product corrections with
// their shop price and PLU moves, quick adds, day prices, and the journal
// row and upload that go with each change, or nothing when it is refused.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

#include "core/db/sync/sync_database.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/domain/catalogue_exception.h"

using namespace std::chrono_literals;

namespace {

// Builds a products row that is active, sold by the each and priced at 100p, so a case names only
// what it needs. A field given in the second argument replaces the default of the same key:
// passing price_pence as QJsonValue() turns the 100 into a null, which is how the day price test
// gets a product without a price.
QJsonObject product(const char* id, QJsonObject fields = {}) {
  QJsonObject row{{"id", id}, {"name", "Baked beans"}, {"active", 1}, {"price_pence", 100}, {"sale_unit", "ea"}};
  for (auto field = fields.begin(); field != fields.end(); ++field) row[field.key()] = *field;
  return row;
}

// Seed data for one case, filled by position as {products, other tables}. all() writes the
// products key last, so a products entry placed in the other tables would be replaced by the list
// here.
struct Tables {
  QJsonArray products;
  QJsonObject other;
  QJsonObject all() const {
    QJsonObject out = other;
    out["products"] = products;
    return out;
  }
};

// The message of a refused change.
template <typename F>
QString refusal(F&& change) {
  // Only a CatalogueException counts as a refusal. Any other exception passes through to the
  // calling test, so a database or coroutine error is not mistaken for a refused change.
  try {
    change();
  } catch (const CatalogueException& e) {
    return e.message();
  }
  // A change that went through gives a null string, which matches none of the messages the cases
  // expect, so an accepted change fails the comparison.
  return {};
}

// An edit that sets the price and nothing else. The remaining fields keep their defaults, so
// whatever else changes in the products table does not come from the request.
ProductEdit priceEdit(std::int64_t pence) {
  ProductEdit edit;
  edit.productId = QStringLiteral("p1");
  edit.pricePence = pence;
  return edit;
}

}  // namespace

// Runs catalogue writes against a database made new for each test. A test fills its rows with
// keepRows, waits for one or more catalogue calls with awaitTask, then reads the tables back with
// plain SQL. Three places matter after a write: the catalogue table itself, the journal in
// till_transactions, and the upload queue, read either as ps_crud or through nextCrudTransaction.
// A slot ending in _data supplies the rows for the slot of the same name without the ending, so
// the two must keep their column names and types in step.
class TestProductEdits : public QObject {
  Q_OBJECT
 private slots:
  // An invalid QVariant means absent throughout: no shop row before the edit, no minimum price
  // after it, no staff member passed, or no approver in the journal.
  void priceEditWritesTheShopRowAndJournalsIt_data() {
    QTest::addColumn<QVariant>("minBefore");
    QTest::addColumn<QVariant>("minAfter");
    QTest::addColumn<QVariant>("staffId");
    QTest::addColumn<QString>("journalStaff");
    QTest::addColumn<QVariant>("approvedBy");

    // With no staff member passed, the journal books the edit to the acting user u1 and leaves the
    // approver empty.
    QTest::newRow("first shop row") << QVariant() << QVariant() << QVariant() << "u1" << QVariant();
    // The new price of 200 is under the minimum of 300, so the minimum drops to 200 with it. Staff
    // member u2 is not the acting user u1, so u1 is journalled as the approver.
    QTest::newRow("below the minimum lowers it")
        << QVariant(300) << QVariant(200) << QVariant("u2") << "u2" << QVariant("u1");
    // 200 is above the minimum of 150, which stays. Staff member and acting user are both u1, and
    // nobody is recorded as approving their own change.
    QTest::newRow("above the minimum keeps it")
        << QVariant(150) << QVariant(150) << QVariant("u1") << "u1" << QVariant();
  }
  void priceEditWritesTheShopRowAndJournalsIt() {
    QFETCH(QVariant, minBefore);
    QFETCH(QVariant, minAfter);
    QFETCH(QVariant, staffId);
    QFETCH(QString, journalStaff);
    QFETCH(QVariant, approvedBy);

    CatalogueDbFixture till;
    Tables tables{{product("p1")}, {}};
    // Links the user id u1 to a staff name. The shop row is expected to carry that name in
    // price_changed_by but the bare id in updated_by, so both forms need this row.
    tables.other["till_staff"] = QJsonArray{QJsonObject{{"id", "ts1"}, {"user_id", "u1"}, {"name", "Sam Carter"}}};
    // The existing shop row starts at 400p and has no ranged field, so the ranged check further
    // down expects null for it and 1 for a row the edit creates.
    if (minBefore.isValid()) {
      tables.other["site_products"] = QJsonArray{QJsonObject{{"id", "sp1"},
                                                             {"site_id", "s1"},
                                                             {"product_id", "p1"},
                                                             {"price_pence", 400},
                                                             {"min_price_pence", minBefore.toInt()}}};
    }
    till.keepRows(tables.all());

    // The cases hold a QVariant because one column must carry both an id and nothing; editProduct
    // takes that as an optional.
    const std::optional<QString> staff = staffId.isValid() ? std::optional<QString>(staffId.toString()) : std::nullopt;
    awaitTask(till.catalogue.editProduct(priceEdit(200), QStringLiteral("u1"), staff));

    const SqlRows shop = till.rows("SELECT * FROM site_products WHERE product_id = 'p1'");
    // One row in every case: an existing sp1 is changed in place, and a missing one is added once.
    QCOMPARE(shop.size(), std::size_t{1});
    QCOMPARE(shop[0].text(u"site_id"), QStringLiteral("s1"));
    QCOMPARE(shop[0].integer(u"price_pence"), 200);
    // Only a new shop row is ranged here; an existing one keeps its own choice.
    QCOMPARE(shop[0].integer(u"ranged"), minBefore.isValid() ? std::nullopt : std::optional<qint64>(1));
    QCOMPARE(shop[0].integer(u"min_price_pence"),
             minAfter.isValid() ? std::optional<qint64>(minAfter.toInt()) : std::nullopt);
    QCOMPARE(shop[0].text(u"price_changed_by"), QStringLiteral("Sam Carter"));
    // The time is compared as text for equality, so catalogueNow() must give the same instant here
    // as the clock the write used.
    QCOMPARE(shop[0].text(u"price_changed_at"), isoNow(catalogueNow()));
    QCOMPARE(shop[0].text(u"updated_by"), QStringLiteral("u1"));

    // The shop row and its journal row must leave in one upload transaction, shop row first.
    // Written in two transactions, this first one would hold a single entry and the list below
    // would differ.
    const std::optional<CrudTransaction> upload = awaitTask(till.db->nextCrudTransaction());
    QVERIFY(upload);
    QStringList uploaded;
    for (const CrudEntry& entry : upload->crud) uploaded << entry.table;
    QCOMPARE(uploaded, QStringList({"site_products", "till_transactions"}));
    // The upload names the acting user, even in the case where the journal books the edit to u2.
    QCOMPARE(upload->crud.front().metadata, QStringLiteral("{\"actor\":\"u1\"}"));

    const SqlRows journal = till.rows("SELECT * FROM till_transactions");
    QCOMPARE(journal.size(), std::size_t{1});
    QCOMPARE(journal[0].text(u"kind"), QStringLiteral("product_edit"));
    QCOMPARE(journal[0].text(u"record_id"), QStringLiteral("p1"));
    QCOMPARE(journal[0].text(u"staff_id"), journalStaff);
    QCOMPARE(journal[0].value(u"approved_by"), approvedBy.isValid() ? approvedBy : QVariant());
    // The journal holds the new price, not the change: going from 400 to 200 and setting a first
    // price of 200 both give 200.
    QCOMPARE(journal[0].integer(u"amount_pence"), 200);
  }

  // Which column takes a new name depends on who owns the product. One with a brand or a catalogue
  // item keeps its stored name and takes the new one as its display name; the shop's own product
  // has the stored name itself changed.
  void renameGoesToTheNameStaffSee_data() {
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("displayName");

    // Typing the stored name still writes it as the display name here. Without a display name a
    // branded product is shown with its brand in front, as rowBecomesAProduct expects with "Dale
    // Farm Milk", so clearing the column would not show the name that was typed.
    QTest::newRow("branded, back to its stored name")
        << QJsonObject{{"brand_id", "b1"}, {"display_name", "Beans"}} << "Baked beans"
        << "Baked beans" << QVariant("Baked beans");
    // The spaces are trimmed before comparing, so the text equals the stored name. With no brand
    // to put in front, the display name can go back to null.
    QTest::newRow("unbranded catalogue product, back to its stored name")
        << QJsonObject{{"catalogue_item_id", "c1"}, {"display_name", "Beans"}} << " Baked beans "
        << "Baked beans" << QVariant();
    QTest::newRow("catalogue product, a new name") << QJsonObject{{"catalogue_item_id", "c1"}} << "Beans in sauce"
                                                   << "Baked beans" << QVariant("Beans in sauce");
    // Trimmed as well, but the text lands in the name column and the display name stays null.
    QTest::newRow("the shop's own product") << QJsonObject{} << "  Beans in sauce "
                                            << "Beans in sauce" << QVariant();
  }
  void renameGoesToTheNameStaffSee() {
    QFETCH(QJsonObject, fields);
    QFETCH(QString, newName);
    QFETCH(QString, name);
    QFETCH(QVariant, displayName);

    CatalogueDbFixture till;
    till.keepRows(Tables{{product("p1", fields)}, {}}.all());
    ProductEdit edit;
    edit.productId = QStringLiteral("p1");
    edit.name = newName;
    awaitTask(till.catalogue.editProduct(edit, QStringLiteral("u1"), std::nullopt));

    const SqlRows rows = till.rows("SELECT name, display_name, updated_by FROM products WHERE id = 'p1'");
    QCOMPARE(rows[0].text(u"name"), name);
    QCOMPARE(rows[0].value(u"display_name"), displayName.isValid() ? displayName : QVariant());
    QCOMPARE(rows[0].text(u"updated_by"), QStringLiteral("u1"));
    // An edit without a price must not create a shop row, because a shop row changes how the price
    // and the shop's range are worked out.
    QCOMPARE(till.count("SELECT COUNT(*) FROM site_products"), 0);
  }

  // PLU codes are matched without their leading zeros: p2 holds 001234, which is the same code as
  // the 1234 given to p1. The edit is not refused; p2 gives the code up and moves elsewhere.
  void aNewPluMovesTheOtherHolder() {
    CatalogueDbFixture till;
    till.keepRows(Tables{
        {product("p1", {{"plu_code", "42"}}), product("p2", {{"plu_code", "001234"}}),
         product("p3", {{"plu_code", "5000"}})},
        {}}.all());
    ProductEdit edit;
    edit.productId = QStringLiteral("p1");
    edit.pluCode = QStringLiteral("1234");
    awaitTask(till.catalogue.editProduct(edit, QStringLiteral("u1"), std::nullopt));

    // The code is stored as it was entered, without being padded to the six digits p2 used.
    QCOMPARE(till.rows("SELECT plu_code FROM products WHERE id = 'p1'")[0].text(u"plu_code"), QStringLiteral("1234"));
    // p3 already holds 5000, so the displaced product lands on 5001. It does not take over 42, the
    // code p1 has just let go.
    QCOMPARE(till.rows("SELECT plu_code FROM products WHERE id = 'p2'")[0].text(u"plu_code"), QStringLiteral("5001"));
    // The move is not uploaded; only the edit and its journal row are.
    const std::optional<CrudTransaction> upload = awaitTask(till.db->nextCrudTransaction());
    QVERIFY(upload);
    QCOMPARE(upload->crud.size(), std::size_t{2});
    QCOMPARE(upload->crud.front().id, QStringLiteral("p1"));
  }

  // Each case pairs an edit that must be refused with an otherwise acceptable price of 300p, so a
  // price written before the refusal would show up as a leftover shop row.
  void refusedEditsLeaveNothing_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<ProductEdit>("edit");
    QTest::addColumn<QString>("message");

    // Shared by the kit case and the deleted product case.
    ProductEdit plu;
    plu.productId = QStringLiteral("p1");
    plu.pluCode = QStringLiteral("1234");
    plu.pricePence = 300;
    // Asks for sale by weight, which both the kit part case and the member price case must turn
    // down.
    ProductEdit weighed;
    weighed.productId = QStringLiteral("p1");
    weighed.saleUnit = SaleUnit::kg;
    weighed.pricePence = 300;

    // The holder's code 001234 matches 1234 as in the move test, but a holder that is a kit is not
    // moved aside, so the whole edit is refused.
    QTest::newRow("the PLU of a kit")
        << Tables{{product("p1"), product("p2", {{"plu_code", "001234"}, {"is_kit", 1}})},
                  {{"product_kit_components",
                    QJsonArray{QJsonObject{{"id", "k1"}, {"kit_product_id", "p2"}, {"component_product_id", "p3"}}}}}}
               .all()
        << plu << "That PLU belongs to a kit. Use another code.";
    // What ties p1 to the kit is the product_kit_components row naming it as a component; p1
    // itself carries no mark of it.
    QTest::newRow("weighing a kit's part")
        << Tables{{product("p1"), product("p2", {{"is_kit", 1}})},
                  {{"product_kit_components",
                    QJsonArray{QJsonObject{{"id", "k1"}, {"kit_product_id", "p2"}, {"component_product_id", "p1"}}}}}}
               .all()
        << weighed << "This product is part of a kit, so it can’t be sold by weight.";
    // One group price for the product is enough to refuse it.
    QTest::newRow("weighing a member-priced product")
        << Tables{{product("p1")},
                  {{"product_group_prices",
                    QJsonArray{
                        QJsonObject{{"id", "g1"}, {"product_id", "p1"}, {"group_code", "VIP"}, {"price_pence", 90}}}}}}
               .all()
        << weighed << "This product has member prices, so it can’t be sold by weight.";
    // A row marked as deleted is still in the table, so the edit has to look at deleted_at and not
    // just find the id.
    QTest::newRow("a deleted product") << Tables{{product("p1", {{"deleted_at", at(-60s)}})}, {}}.all() << plu
                                       << "That product isn’t here any more.";
  }
  void refusedEditsLeaveNothing() {
    QFETCH(QJsonObject, tables);
    QFETCH(ProductEdit, edit);
    QFETCH(QString, message);

    CatalogueDbFixture till;
    till.keepRows(tables);
    // The message is compared before the tables are counted, so a change that was wrongly accepted
    // is reported as such first.
    QCOMPARE(refusal([&] { awaitTask(till.catalogue.editProduct(edit, QStringLiteral("u1"), std::nullopt)); }),
             message);
    // The seed rows do not count as uploads, so the queue must be empty, not merely unchanged.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);
    QCOMPARE(till.count("SELECT COUNT(*) FROM till_transactions"), 0);
    QCOMPARE(till.count("SELECT COUNT(*) FROM site_products"), 0);
    // No seed row can match this count: the kit holds 001234, which differs from 1234 as text, and
    // the products are sold by the each.
    QCOMPARE(till.count("SELECT COUNT(*) FROM products WHERE plu_code = '1234' OR sale_unit = 'kg'"), 0);
  }

  // p1 is a kit part that is already sold by weight. Moving it to the each must pass, because
  // being a kit part only stands in the way of a change to weight.
  void weighingChecksOnlyRunForAnotherUnit() {
    CatalogueDbFixture till;
    till.keepRows(
        Tables{{product("p1", {{"sale_unit", "kg"}}), product("p2", {{"is_kit", 1}})},
               {{"product_kit_components",
                 QJsonArray{QJsonObject{{"id", "k1"}, {"kit_product_id", "p2"}, {"component_product_id", "p1"}}}}}}
            .all());
    ProductEdit edit;
    edit.productId = QStringLiteral("p1");
    edit.saleUnit = SaleUnit::each;
    awaitTask(till.catalogue.editProduct(edit, QStringLiteral("u1"), std::nullopt));
    QCOMPARE(till.rows("SELECT sale_unit FROM products WHERE id = 'p1'")[0].text(u"sale_unit"), QStringLiteral("ea"));
  }

  // Giving a product its own VAT choice and age rule has to switch off both follow flags, or the
  // values of its category would still apply when it is read. An untouched product has both flags
  // on, which productsThatCannotBeEdited checks.
  void vatAndAgeRulesAreStoredAndReadBack() {
    CatalogueDbFixture till;
    till.keepRows(Tables{{product("p1")}, {}}.all());
    ProductEdit edit;
    edit.productId = QStringLiteral("p1");
    edit.vat = VatChoice{false, 5, QStringLiteral("tr-r")};
    edit.age = AgeRule{true, false, 18};
    awaitTask(till.catalogue.editProduct(edit, QStringLiteral("u1"), std::nullopt));

    const std::optional<EditableProduct> read = awaitTask(till.catalogue.productForEdit(QStringLiteral("p1")));
    QVERIFY(read);
    QVERIFY(!read->vatFollowsCategory);
    QVERIFY(!read->ageFollowsCategory);
    QCOMPARE(read->product.vatRate, 5);
    QCOMPARE(read->product.taxRateId, QStringLiteral("tr-r"));
    QVERIFY(read->product.ageRestricted);
    QCOMPARE(read->product.minAge, 18);
  }

  // productForEdit gives nothing for a product that may not be edited, without telling the reasons
  // apart. The question is always about p1; p2 is there only to stand in some relation to it.
  void productsThatCannotBeEdited_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<bool>("editable");

    QTest::newRow("a plain product") << Tables{{product("p1")}, {}}.all() << true;
    // Only p2 exists, so asking for p1 finds no row.
    QTest::newRow("missing") << Tables{{product("p2")}, {}}.all() << false;
    QTest::newRow("a kit") << Tables{{product("p1", {{"is_kit", 1}})}, {}}.all() << false;
    QTest::newRow("a department key product") << Tables{{product("p1", {{"department_item", 1}})}, {}}.all() << false;
    QTest::newRow("kept by the system") << Tables{{product("p1", {{"system_key", "cashback"}})}, {}}.all() << false;
    // Sharing stock rules a product out from both ends: here p1 points at another product, and in
    // the next case another product points at p1.
    QTest::newRow("counts its stock through another")
        << Tables{{product("p1", {{"stock_product_id", "p2"}}), product("p2")}, {}}.all() << false;
    QTest::newRow("another counts its stock through it")
        << Tables{{product("p1"), product("p2", {{"stock_product_id", "p1"}})}, {}}.all() << false;
    // The pointer from a deleted product no longer holds p1 back.
    QTest::newRow("only a deleted product counted through it")
        << Tables{{product("p1"), product("p2", {{"stock_product_id", "p1"}, {"deleted_at", at(-60s)}})}, {}}.all()
        << true;
  }
  void productsThatCannotBeEdited() {
    QFETCH(QJsonObject, tables);
    QFETCH(bool, editable);
    CatalogueDbFixture till;
    till.keepRows(tables);
    const std::optional<EditableProduct> read = awaitTask(till.catalogue.productForEdit(QStringLiteral("p1")));
    QCOMPARE(read.has_value(), editable);
    // The seed rows set neither flag, so this also fixes the default: VAT and age follow the
    // category until an edit says otherwise.
    if (read) QVERIFY(read->vatFollowsCategory && read->ageFollowsCategory);
  }

  // The caller picks the id, so saving the same draft again finds the first row. The second save
  // changes the price from 185 to 199 but adds no journal row, which keeps a retried save from
  // being booked twice.
  void quickAddInsertsOnceAndJournalsOnce() {
    CatalogueDbFixture till;
    ProductDraft draft;
    draft.id = QStringLiteral("n1");
    draft.staffId = QStringLiteral("u2");
    draft.name = QStringLiteral(" Oat milk ");
    // A size of blanks only must be stored as null, not as empty text; the name loses its outer
    // spaces in the same way.
    draft.size = QStringLiteral(" ");
    draft.departmentId = QStringLiteral("d1");
    draft.barcode = QStringLiteral("5000000000001");
    draft.pricePence = 185;
    awaitTask(till.catalogue.saveProduct(draft, QStringLiteral("u1")));

    SqlRows rows = till.rows("SELECT * FROM products WHERE id = 'n1'");
    // The draft says nothing about organisation, active or sale unit; saveProduct has to fill them
    // in.
    QCOMPARE(rows[0].text(u"organisation_id"), QStringLiteral("o1"));
    QCOMPARE(rows[0].text(u"name"), QStringLiteral("Oat milk"));
    QVERIFY(rows[0].isNull(u"size"));
    QCOMPARE(rows[0].integer(u"active"), 1);
    QCOMPARE(rows[0].text(u"sale_unit"), QStringLiteral("ea"));
    SqlRows journal = till.rows("SELECT * FROM till_transactions");
    QCOMPARE(journal.size(), std::size_t{1});
    QCOMPARE(journal[0].text(u"kind"), QStringLiteral("quick_add"));
    // Staff member u2 made the product and u1 saved it, so both are journalled, just as for a
    // price edit.
    QCOMPARE(journal[0].text(u"staff_id"), QStringLiteral("u2"));
    QCOMPARE(journal[0].text(u"approved_by"), QStringLiteral("u1"));
    QCOMPARE(journal[0].integer(u"amount_pence"), 185);

    draft.pricePence = 199;
    awaitTask(till.catalogue.saveProduct(draft, QStringLiteral("u1")));
    QCOMPARE(till.rows("SELECT price_pence FROM products WHERE id = 'n1'")[0].integer(u"price_pence"), 199);
    QCOMPARE(till.count("SELECT COUNT(*) FROM till_transactions"), 1);
  }

  // The product comes from the shared catalogue, so its name, size and brand stay as stored even
  // though the draft gives another name. The draft can only add a display name, which is trimmed.
  // As the row was there already, no quick add is journalled.
  void quickAddOfASharedProductKeepsItsOwnFacts() {
    CatalogueDbFixture till;
    till.keepRows(Tables{{product("c1", {{"catalogue_item_id", "ci1"}, {"brand_id", "b1"}, {"size", "400g"}})},
                         {{"brands", QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Dale Farm"}}}}}}
                      .all());
    ProductDraft draft;
    draft.id = QStringLiteral("c1");
    draft.name = QStringLiteral("Other name");
    draft.displayName = QStringLiteral("Beans ");
    draft.departmentId = QStringLiteral("d1");
    draft.pricePence = 90;
    awaitTask(till.catalogue.saveProduct(draft, QStringLiteral("u1")));
    const SqlRows rows = till.rows("SELECT * FROM products WHERE id = 'c1'");
    QCOMPARE(rows[0].text(u"name"), QStringLiteral("Baked beans"));
    QCOMPARE(rows[0].text(u"size"), QStringLiteral("400g"));
    QCOMPARE(rows[0].text(u"brand_id"), QStringLiteral("b1"));
    QCOMPARE(rows[0].text(u"display_name"), QStringLiteral("Beans"));
    QCOMPARE(till.count("SELECT COUNT(*) FROM till_transactions"), 0);
  }

  // The draft carries both a barcode and a PLU, and each case takes only one of them, so the
  // message shows which check refused it.
  void quickAddRefusesTakenCodes_data() {
    QTest::addColumn<QJsonObject>("tables");
    QTest::addColumn<QString>("message");
    // A deleted product still holds its barcode.
    QTest::newRow("barcode of a deleted product")
        << Tables{{product("p1", {{"barcode", "5000000000001"}, {"deleted_at", at(-60s)}})}, {}}.all()
        << "Another product already has this barcode";
    // The code is taken through product_barcodes while p1 itself has no barcode, so both places
    // must be searched.
    QTest::newRow("extra barcode") << Tables{{product("p1")},
                                             {{"product_barcodes",
                                               QJsonArray{QJsonObject{
                                                   {"id", "x1"}, {"product_id", "p1"}, {"barcode", "5000000000001"}}}}}}
                                          .all()
                                   << "Another product already has this barcode";
    QTest::newRow("PLU") << Tables{{product("p1", {{"plu_code", "77"}})}, {}}.all()
                         << "Another product already has this product code";
  }
  void quickAddRefusesTakenCodes() {
    QFETCH(QJsonObject, tables);
    QFETCH(QString, message);
    CatalogueDbFixture till;
    till.keepRows(tables);
    ProductDraft draft;
    draft.id = QStringLiteral("n1");
    draft.name = QStringLiteral("Oat milk");
    draft.departmentId = QStringLiteral("d1");
    draft.barcode = QStringLiteral("5000000000001");
    draft.pluCode = QStringLiteral("77");
    QCOMPARE(refusal([&] { awaitTask(till.catalogue.saveProduct(draft, QStringLiteral("u1"))); }), message);
    QCOMPARE(till.count("SELECT COUNT(*) FROM products WHERE id = 'n1'"), 0);
    // Nothing may wait for upload either, or the backend would receive a product the till does not
    // have.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);
  }

  void aDayPriceIsKeptOncePerProduct() {
    Instant now = catalogueNow();
    // The clock reads the local variable by reference, so setting now later moves the time for the
    // same database.
    CatalogueDbFixture till([&now] { return now; });
    till.keepRows(Tables{{product("p1", {{"price_pence", QJsonValue()}}), product("p2")}, {}}.all());
    awaitTask(till.catalogue.rememberDayPrice(QStringLiteral("p2"), 80, QStringLiteral("Sam")));
    // p1 has a null price, so the day price is the one that productById should give; p2 is there
    // to have a second row that runs out later.
    awaitTask(till.catalogue.rememberDayPrice(QStringLiteral("p1"), 120, QStringLiteral("Sam")));
    // The second entry for p1 replaces the first: one row remains, at 130 instead of 120.
    awaitTask(till.catalogue.rememberDayPrice(QStringLiteral("p1"), 130, QStringLiteral("Sam")));
    const SqlRows rows = till.rows("SELECT * FROM day_prices WHERE product_id = 'p1'");
    QCOMPARE(rows.size(), std::size_t{1});
    QCOMPARE(rows[0].integer(u"price_pence"), 130);
    // The price holds until the end of the shop's day, not for a number of hours from when it was
    // entered.
    QCOMPARE(rows[0].text(u"valid_until"), isoNow(shopDayEnd(now)));
    QCOMPARE(rows[0].text(u"entered_by"), QStringLiteral("Sam"));
    QCOMPARE(awaitTask(till.catalogue.productById(QStringLiteral("p1")))->pricePence, 130);
    // Day prices stay on this till, so none of the three calls may queue an upload.
    QCOMPARE(till.count("SELECT COUNT(*) FROM ps_crud"), 0);

    // An hour past the end of that day both stored prices have run out. Remembering 140 for p1
    // also clears the old row of p2, which is why the whole table counts 1 and not 2.
    now = shopDayEnd(now) + 1h;
    awaitTask(till.catalogue.rememberDayPrice(QStringLiteral("p1"), 140, QStringLiteral("Sam")));
    QCOMPARE(till.count("SELECT COUNT(*) FROM day_prices"), 1);
  }

  // logQuickAdd writes only the journal row for a product saved elsewhere: p9 is never in the
  // products table. Both users are u1, so the approver stays empty.
  void quickAddThroughTheCloudIsJournalled() {
    CatalogueDbFixture till;
    awaitTask(till.catalogue.logQuickAdd(QStringLiteral("p9"), QStringLiteral("u1"), QStringLiteral("u1"), 250));
    const SqlRows journal = till.rows("SELECT * FROM till_transactions");
    QCOMPARE(journal.size(), std::size_t{1});
    QCOMPARE(journal[0].text(u"kind"), QStringLiteral("quick_add"));
    QCOMPARE(journal[0].text(u"staff_id"), QStringLiteral("u1"));
    QVERIFY(journal[0].isNull(u"approved_by"));
    QCOMPARE(journal[0].integer(u"amount_pence"), 250);

    // Without an identity the till has nothing to book the row under. The call must end without an
    // error and leave the count at 1.
    till.identity.reset();
    awaitTask(till.catalogue.logQuickAdd(QStringLiteral("p9"), QStringLiteral("u1"), std::nullopt, 250));
    QCOMPARE(till.count("SELECT COUNT(*) FROM till_transactions"), 1);
  }

  // Lists the products that hold a PLU, by the name staff see. p3 with an empty code and the
  // deleted p4 are left out, and the kit is marked, since an edit may not take its code.
  void pluHoldersMarkKits() {
    CatalogueDbFixture till;
    till.keepRows(
        Tables{{product("p1", {{"plu_code", "42"}, {"display_name", "Loose carrots"}}),
                product("p2", {{"plu_code", "43"}, {"is_kit", 1}}), product("p3", {{"plu_code", ""}}),
                product("p4", {{"plu_code", "44"}, {"deleted_at", at(-60s)}})},
               {{"product_kit_components",
                 QJsonArray{QJsonObject{{"id", "k1"}, {"kit_product_id", "p2"}, {"component_product_id", "p1"}}}}}}
            .all());
    QList<PluHolder> holders = awaitTask(till.catalogue.pluHolders());
    // Sorted by id first, so the comparison does not depend on the order the holders come back in.
    std::sort(holders.begin(), holders.end(), [](const PluHolder& a, const PluHolder& b) { return a.id < b.id; });
    QCOMPARE(holders, (QList<PluHolder>{{"p1", "Loose carrots", "42", false}, {"p2", "Baked beans", "43", true}}));
  }
};

// Starts without a GUI, so no display is needed. The moc include after it is required because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProductEdits)
#include "tst_product_edits.moc"

// The stored layout document: reading every version (old arrangement words
// upgraded), replacing what is missing or broken, never failing on a bad
// document, and writing the current form so that it reads back the same.
#include <QTest>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_checks.h"
#include "keelson/pos_template/layout_fixtures.h"

using Items = QList<LayoutItem>;
using Bar = QList<BarAction>;
using Menu = QList<MenuItem>;
using Keys = QList<QuickKey>;

namespace {
// Gives each test the same row id, so a template's id shows whether it came from the row or from a
// built-in layout. With rowName left out, the name has to come from the document itself; a test
// passes one only to check that it wins.
PosTemplate read(const char* document, const std::optional<QString>& rowName = std::nullopt) {
  return PosTemplate::fromJson(parsed(document), "row-1", rowName);
}

// Everything a document carries, so that two templates can be compared whole.
QString written(const PosTemplate& layout) {
  // The id and the description are joined on because toJson writes neither of them, so comparing
  // the JSON alone would miss a difference there. A description that is absent shows as "-".
  return layout.id + u' ' + dumped(layout.toJson()) + u' ' + layout.description.value_or("-");
}

// A document holding the elements as its items, over the base document.
QByteArray withItems(std::initializer_list<const char*> elements, const char* base = "{}") {
  // Any "items" already in the base is replaced, while its other keys, such as "look", stay.
  // Setting the empty array first means that a call with no elements still yields a list and not a
  // missing key. The elements need only be valid JSON, so "7" can stand in for something that is
  // no object.
  OrderedJson document = parsed(base);
  document["items"] = OrderedJson::array();
  for (const char* element : elements) document["items"].push_back(parsed(element));
  return QByteArray::fromStdString(document.dump());
}

// The name goes through OrderedJson and is not pasted into a literal, so quotes and non-ASCII
// bytes come out as valid JSON. It has to be valid UTF-8, which the four-byte character in the
// name tests is.
QByteArray named(const std::string& name) { return QByteArray::fromStdString(OrderedJson{{"name", name}}.dump()); }

std::optional<QuickKey> readKey(const char* json) { return QuickKey::fromJson(parsed(json)); }

// A standard-look document with a full set of its own values.
constexpr const char* kFullDocument = R"({
  "version": 4, "name": "Corner shop", "inputMode": "touch", "screen": {"width": 1280, "height": 800},
  "items": [
    {"id": "search", "kind": "search", "x": 0, "y": 0, "w": 21, "h": 3, "text": "normal", "align": "right"},
    {"id": "pages", "kind": "pageButtons", "x": 0, "y": 3, "w": 7, "h": 29, "text": "large"},
    {"id": "grid", "kind": "products", "x": 7, "y": 3, "w": 27, "h": 29, "count": 24, "tint": "amber"},
    {"id": "depts", "kind": "departmentKeys", "x": 34, "y": 24, "w": 14, "h": 8, "departments": ["d1", "d2"]},
    {"id": "bar", "kind": "bar", "x": 0, "y": 32, "w": 34, "h": 3},
    {"id": "sale", "kind": "sale", "x": 34, "y": 0, "w": 14, "h": 19, "fontSize": 18, "bold": true},
    {"id": "one", "kind": "products", "x": 34, "y": 19, "w": 7, "h": 5, "count": 1, "productId": "p9",
     "label": "Milk", "valign": "top"},
    {"id": "nosale", "kind": "action", "x": 41, "y": 19, "w": 7, "h": 5, "action": "no-sale", "label": "Drawer"},
    {"id": "pay", "kind": "tender", "x": 34, "y": 32, "w": 7, "h": 3, "tender": "card"},
    {"id": "ten", "kind": "cashNote", "x": 41, "y": 32, "w": 7, "h": 3, "amountPence": 1000, "tint": "blue"}
  ],
  "sizes": {"text": "normal", "tileShape": "wide", "tileLook": "list", "showPrice": false, "charge": "xl",
            "pageButtonShape": "square", "pageButtonColours": false, "pageButtonLook": "list"},
  "clock24h": false,
  "sale": {
    "grid": {"source": "quickKeys",
             "quickKeys": [{"name": "Drinks", "keys": [{"productId": "p1"}, {"kind": "blank", "refId": "blank"},
                                                       {"kind": "department", "refId": "d3", "label": "Beer",
                                                        "tint": "teal", "colour": "#A1B2C3"},
                                                       {"kind": "action", "refId": "paid-out", "reasonKey": "milkman"},
                                                       {"kind": "cashback", "refId": "cashback"}]},
                           {"name": "Empty", "keys": []}],
             "pageLabels": {"d1": "Fags", "favourites": "Faves"}, "hiddenPages": ["d2"]},
    "actionBar": ["void-line", "park", "recall", "no-sale", "menu"],
    "menu": ["refund", "x-read", "z-read", "reconcile", "remote-support", "wastage"]
  }
})";
}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot with the same name, which then runs once per row. The names given to addColumn must
// match the variables named in QFETCH, and the types must match too.
class TestLayoutDocument : public QObject {
  Q_OBJECT
 private slots:
  // Each row is well-formed JSON, so parsing succeeds and it is fromJson that has to cope with a
  // top level that is a list, a string, a number or null.
  void documentThatIsNoObjectGivesTheFallbackLayout_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("list") << QByteArray(R"([{"version": 4}])");
    QTest::newRow("text") << QByteArray(R"("orvik")");
    QTest::newRow("number") << QByteArray("4");
    QTest::newRow("null") << QByteArray("null");
  }
  void documentThatIsNoObjectGivesTheFallbackLayout() {
    QFETCH(QByteArray, document);
    // A row id and a row name are both passed to show that neither is used: the fallback keeps its
    // own id and name. This differs from an object with bad contents, which keeps the row id and
    // has only its broken parts replaced.
    const PosTemplate layout = PosTemplate::fromJson(OrderedJson::parse(document.toStdString()), "row-1", "Mine");
    QCOMPARE(layout.id, QString("orvik"));
    QCOMPARE(layout.name, QString("Vantrel Classic"));
    QCOMPARE(layout.items, classicFixedItems());
  }

  void fullDocumentKeepsItsOwnValues() {
    const PosTemplate layout = read(kFullDocument);
    // The id comes from the argument to fromJson, since the document has no id of its own at the
    // top level.
    QCOMPARE(layout.id, QString("row-1"));
    QCOMPARE(layout.name, QString("Corner shop"));
    QCOMPARE(layout.description, std::optional<QString>());
    QCOMPARE(layout.inputMode, InputMode::touch);
    QCOMPARE(layout.screen, (ScreenSize{1280, 800}));
    QCOMPARE(idsOf(layout.items), QString("search,pages,grid,depts,bar,sale,one,nosale,pay,ten"));
    // The document gives this item no flow. It is 7 wide and 29 high and reads as down, while the
    // page buttons of 6 by 2 in itemElementsAreReadStrictlyByKind come out as across.
    QCOMPARE(layout.items[1].flow, ButtonFlow::down);
    QCOMPARE(layout.items[1].text, TextSize::large);
    QCOMPARE(layout.items[3].departments, (QStringList{"d1", "d2"}));
    QCOMPARE(layout.items[6].productId, std::optional<QString>("p9"));
    QCOMPARE(layout.items[6].label, std::optional<QString>("Milk"));
    QCOMPARE(layout.items[7].action, std::optional(TillAction::noSale));
    QCOMPARE(layout.items[9].amountPence, std::optional<std::int64_t>(1000));
    QCOMPARE(layout.source, GridSource::quickKeys);
    QCOMPARE(layout.quickKeyPages.size(), 2);
    // The key fields are given in the order kind, refId, reasonKey, label, tint, colour, so the
    // nullopt in the department key fills reasonKey and keeps "Beer" in the label. A key with only
    // a productId becomes a product key whose refId is that product.
    QCOMPARE(layout.quickKeyPages[0].keys,
             (Keys{QuickKey{QuickKeyKind::product, "p1"}, QuickKey::blank(),
                   QuickKey{QuickKeyKind::department, "d3", std::nullopt, "Beer", KeyTint::teal, "#A1B2C3"},
                   QuickKey{QuickKeyKind::action, "paid-out", "milkman"}, QuickKey::cashback()}));
    QCOMPARE(layout.tileShape, TileShape::wide);
    QCOMPARE(layout.tileLook, TileLook::list);
    QVERIFY(!layout.showPrice);
    QCOMPARE(layout.charge, ButtonHeight::xl);
    QCOMPARE(layout.pageButtonShape, ButtonShape::square);
    QVERIFY(!layout.pageButtonColours);
    QCOMPARE(layout.pageButtonLook, TileLook::list);
    QCOMPARE(layout.pageLabels, (QMap<QString, QString>{{"d1", "Fags"}, {"favourites", "Faves"}}));
    QCOMPARE(layout.hiddenPages, QStringList{"d2"});
    QCOMPARE(layout.actionBar,
             (Bar{BarAction::voidLine, BarAction::park, BarAction::recall, BarAction::noSale, BarAction::menu}));
    QCOMPARE(layout.menu, (Menu{MenuItem::refund, MenuItem::xRead, MenuItem::zRead, MenuItem::reconcile,
                                MenuItem::remoteSupport, MenuItem::wastage}));
    QVERIFY(!layout.clock24h);
    // The document has no "look", and a missing one reads as the standard look.
    QCOMPARE(layout.look, LayoutLook::standard);
  }

  void writtenDocumentHasItsFixedForm() {
    // The JSON is const, so indexing it cannot add a key and needs the key to be there. The key
    // list is therefore compared first: a failing QCOMPARE leaves the test before json["sizes"],
    // json["items"] or json["sale"] is reached.
    const OrderedJson json = read(kFullDocument).toJson();
    QStringList keys;
    // OrderedJson keeps insertion order, so joining the keys checks their order as well as their
    // presence. "look" is not in the list because the standard look is not written; the classic
    // template further down does write it.
    for (const auto& entry : json.items()) keys << QString::fromStdString(entry.key());
    QCOMPARE(keys.join(u','), QString("version,name,inputMode,screen,items,sizes,clock24h,sale"));
    // The expected text is parsed and dumped again, which removes differences in spacing only. Key
    // order still counts, so each literal has to list its keys in the order toJson writes them.
    const auto same = [](const OrderedJson& written, const char* expected) {
      return dumped(written) == dumped(parsed(expected));
    };
    QVERIFY(same(json["sizes"], R"({"text": "normal", "tileShape": "wide", "tileLook": "list", "showPrice": false,
                                   "charge": "xl", "pageButtonShape": "square", "pageButtonColours": false,
                                   "pageButtonLook": "list"})"));
    // The flow appears here although the document had none, because the value worked out on
    // reading is stored. The department keys checked next get no flow.
    QVERIFY(same(json["items"][1],
                 R"({"id": "pages", "kind": "pageButtons", "x": 0, "y": 3, "w": 7, "h": 29, "text": "large",
                     "flow": "down"})"));
    // A text size of normal is written even where the document left it out, so the stored form
    // does not depend on what a reader takes as the default.
    QVERIFY(same(json["items"][3], R"({"id": "depts", "kind": "departmentKeys", "x": 34, "y": 24, "w": 14, "h": 8,
                                      "text": "normal", "departments": ["d1", "d2"]})"));
    // The document lists count, productId, label and valign in that order, and they come out as
    // productId, label, text, count, valign. The writer's order holds whatever the input order
    // was.
    QVERIFY(same(json["items"][6], R"({"id": "one", "kind": "products", "x": 34, "y": 19, "w": 7, "h": 5,
                                      "productId": "p9", "label": "Milk", "text": "normal", "count": 1,
                                      "valign": "top"})"));
    QVERIFY(same(json["items"][9], R"({"id": "ten", "kind": "cashNote", "x": 41, "y": 32, "w": 7, "h": 3,
                                      "tint": "blue", "amountPence": 1000, "text": "normal"})"));
    // Product keys are written in the short form with only productId, without kind or refId. The
    // other kinds carry both, and optional fields appear only when they are set.
    QVERIFY(same(json["sale"]["grid"]["quickKeys"][0]["keys"],
                 R"([{"productId": "p1"}, {"kind": "blank", "refId": "blank"},
                     {"kind": "department", "refId": "d3", "label": "Beer", "tint": "teal", "colour": "#A1B2C3"},
                     {"kind": "action", "refId": "paid-out", "reasonKey": "milkman"},
                     {"kind": "cashback", "refId": "cashback"}])"));
    // The panel object is written with its three flags as false although the document had no
    // "panel" at all.
    QCOMPARE(dumped(json["sale"]["panel"]), QString(R"({"showDiscount":false,"showPark":false,"showVoid":false})"));
    QCOMPARE(dumped(json["sale"]["actionBar"]), QString(R"(["void-line","park","recall","no-sale","menu"])"));

    const OrderedJson classic = fallbackTemplate().toJson();
    QCOMPARE(dumped(classic["look"]), QString(R"("orvik")"));
    // Parts with nothing to say are left out and not written as empty objects or lists: button
    // overrides here, page labels and hidden pages below.
    QVERIFY2(!classic.contains("buttons"), "fixed buttons need no overrides");
    QVERIFY(!classic["sale"]["grid"].contains("pageLabels"));
    QVERIFY(!classic["sale"]["grid"].contains("hiddenPages"));
  }

  // The rows need not say what the items should become; they only have to survive one round trip.
  // Documents without a "version" count as current, so "{}" and the classic row belong to the
  // current form.
  void documentsOfEveryVersionReadBackTheSameOnceWritten_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("current, full") << QByteArray(kFullDocument);
    QTest::newRow("current, empty") << QByteArray("{}");
    QTest::newRow("current, classic with changed buttons")
        << QByteArray(R"({"look": "orvik-modern", "buttons": {"lock": null, "exit": "no-sale", "refund": "exit"},
                          "items": [{"id": "product-1", "kind": "products", "x": 0, "y": 0, "w": 6, "h": 5,
                                     "count": 1, "productId": "p1"}]})");
    QTest::newRow("version 1, blocks by words")
        << QByteArray(R"({"version": 1, "arrange": {"sale": "left", "bar": "top", "pageButtons": "side"},
                          "sizes": {"salePanel": "wide", "bar": "tall", "text": "large"},
                          "sale": {"grid": {"tileSize": "small"}, "actionBar": ["void-line", "recall", "park", "menu"]}})");
    QTest::newRow("version 2, scanner") << QByteArray(R"({"version": 2, "layout": "scanner", "name": " Lane 1 "})");
    // This row mixes old features: the kind "product", which is now a product grid with a count of
    // 1, and a "shopName" block lying on top of the sale at 0,0. That block is skipped and so does
    // not count as an overlap.
    QTest::newRow("version 3, own items") << QByteArray(R"({"version": 3, "sale": {"panel": {"showCustomerBox": false}},
                          "items": [{"id": "sale", "kind": "sale", "x": 0, "y": 0, "w": 14, "h": 29},
                                    {"id": "bar", "kind": "bar", "x": 14, "y": 0, "w": 4, "h": 29},
                                    {"id": "p", "kind": "product", "x": 20, "y": 0, "w": 6, "h": 6, "productId": "x"},
                                    {"id": "shop", "kind": "shopName", "x": 0, "y": 0, "w": 1, "h": 1}]})");
    QTest::newRow("version 3, default arrangement") << QByteArray(R"({"version": 3})");
  }
  void documentsOfEveryVersionReadBackTheSameOnceWritten() {
    QFETCH(QByteArray, document);
    const PosTemplate first = PosTemplate::fromJson(OrderedJson::parse(document.toStdString()), "row-1", std::nullopt);
    // The items must pass the layout check before anything is written. If they did not, the second
    // read would swap them for the default items and the comparison below would fail without
    // showing why. The flag picks the classic rules, since that look has its own fixed set of
    // items.
    QCOMPARE(itemsProblem(first.items, isClassicLook(first.look)), std::optional<QString>());
    const PosTemplate second = PosTemplate::fromJson(first.toJson(), "row-1", std::nullopt);
    QCOMPARE(second.items, first.items);
    QCOMPARE(second.quickKeyPages, first.quickKeyPages);
    QCOMPARE(second.actionBar, first.actionBar);
    QCOMPARE(second.menu, first.menu);
    // Rows of version 1, 2 and 3 must come back as 4: once written, a document is in the current
    // form and must not be upgraded a second time.
    QCOMPARE(second.version, 4);
    // The comparisons above point to the part that differs; this one covers the rest, such as
    // sizes, name, screen and button overrides.
    QCOMPARE(written(second), written(first));
  }

  void builtInLayoutsReadBackTheSameOnceWritten() {
    for (const PosTemplate& layout : builtInTemplates()) {
      // The layout's own id is handed in because the JSON does not carry it. Inside this loop the
      // variable read hides the helper function of the same name.
      const PosTemplate read = PosTemplate::fromJson(layout.toJson(), layout.id, std::nullopt);
      QCOMPARE(read.items, layout.items);
      QCOMPARE(read.quickKeyPages, layout.quickKeyPages);
      QCOMPARE(dumped(read.toJson()), dumped(layout.toJson()));
      QCOMPARE(read.id, layout.id);
      // A description belongs to the built-in layout alone. It is not written, so a template read
      // back from its JSON has none.
      QCOMPARE(read.description, std::optional<QString>());
    }
  }

  // The rule behind the rows is all or nothing: one broken item makes the whole list give way to
  // the defaults, so a till never runs with half a layout. Retired blocks are the exception, as
  // they are skipped and the remaining items are kept.
  void missingOrBrokenItemsGiveTheDefaultItems_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("ids");
    const QString defaults = idsOf(defaultItems());
    // The sale covers columns 34 to 47 and rows 3 to 34, the bar columns 0 to 33 and rows 32 to
    // 34. They share an edge at column 34 without overlapping, and together they are enough for a
    // usable layout, which the row "usable" confirms.
    const char* sale = R"({"id": "sale", "kind": "sale", "x": 34, "y": 3, "w": 14, "h": 32})";
    const char* bar = R"({"id": "bar", "kind": "bar", "x": 0, "y": 32, "w": 34, "h": 3})";
    const char* classic = R"({"look": "orvik"})";
    QTest::newRow("no items") << QByteArray("{}") << defaults;
    QTest::newRow("items not a list") << QByteArray(R"({"items": {"sale": 1}})") << defaults;
    QTest::newRow("empty list") << QByteArray(R"({"items": []})") << defaults;
    QTest::newRow("usable") << withItems({sale, bar}) << QString("sale,bar");
    QTest::newRow("one item without w") << withItems(
                                               {sale, bar, R"({"id": "c", "kind": "clock", "x": 0, "y": 0, "h": 3})"})
                                        << defaults;
    QTest::newRow("one element not an object") << withItems({sale, bar, "7"}) << defaults;
    // The clock covers columns 33 to 35 and rows 3 to 5, so its last two columns lie on the sale,
    // which starts at column 34 and row 3.
    QTest::newRow("overlapping") << withItems(
                                        {sale, bar, R"({"id": "c", "kind": "clock", "x": 33, "y": 3, "w": 3, "h": 3})"})
                                 << defaults;
    QTest::newRow("cannot sell") << withItems({bar}) << defaults;
    // None of these blocks has a position, and two lack an id or an action that is still known.
    // They have to be recognised as retired before the strict item checks, or they would count as
    // broken and bring in the defaults.
    QTest::newRow("old blocks skipped") << withItems({sale, bar, R"({"id": "s", "kind": "status"})",
                                                      R"({"kind": "shopName"})",
                                                      R"({"id": "d", "kind": "action", "action": "discount"})",
                                                      R"({"id": "u", "kind": "action", "action": "cancel-last"})"})
                                        << QString("sale,bar");
    QTest::newRow("classic look without items") << QByteArray(classic) << idsOf(classicFixedItems());
    // The sale item is valid by itself, but the classic look accepts only its own items, so its
    // fixed set is used instead.
    QTest::newRow("classic look with others' items") << withItems({sale}, classic) << idsOf(classicFixedItems());
  }
  void missingOrBrokenItemsGiveTheDefaultItems() {
    QFETCH(QByteArray, document);
    QFETCH(QString, ids);
    QCOMPARE(idsOf(PosTemplate::fromJson(OrderedJson::parse(document.toStdString()), "row-1").items), ids);
  }

  void sourceAndPagesFollowTheLook() {
    const PosTemplate standard = read("{}");
    QCOMPARE(standard.source, GridSource::departments);
    QVERIFY(standard.quickKeyPages.isEmpty());
    QCOMPARE(standard.inputMode, InputMode::keyboard);

    // The classic look works from quick keys only, so the "departments" asked for here is
    // overridden. With no pages in the document it still gets one empty page, so there is always a
    // page to show.
    const PosTemplate classic = read(R"({"look": "orvik", "sale": {"grid": {"source": "departments"}}})");
    QCOMPARE(classic.source, GridSource::quickKeys);
    QCOMPARE(classic.quickKeyPages, (QList<QuickKeyPage>{{"Quick keys", {}}}));

    // A page with a blank name and an element that is no object are dropped one by one, without
    // discarding the good page. A page without "keys" is valid and simply empty.
    const PosTemplate ownPages =
        read(R"({"sale": {"grid": {"source": "quickKeys", "quickKeys": [{"name": "  "}, 5, {"name": "Hot food"}]}}})");
    QCOMPARE(ownPages.quickKeyPages, (QList<QuickKeyPage>{{"Hot food", {}}}));

    OrderedJson many = parsed("{}");
    // Indexing creates the nested objects as needed, and push_back turns the null under
    // "quickKeys" into a list. The document sets no source, yet its pages are read all the same.
    // Of pages 0 to 13 the first twelve are kept, so the last is "Page 11".
    for (int i = 0; i < 14; ++i) many["sale"]["grid"]["quickKeys"].push_back({{"name", "Page " + std::to_string(i)}});
    const PosTemplate twelve = PosTemplate::fromJson(many, "row-1");
    QCOMPARE(twelve.quickKeyPages.size(), 12);
    QCOMPARE(twelve.quickKeyPages.last().name, QString("Page 11"));
  }

  void gridAndTextSizesMoveOntoTheItems() {
    const PosTemplate layout = read(R"({
      "sizes": {"columns": 6, "rows": 4, "text": "xl"},
      "items": [
        {"id": "sale", "kind": "sale", "x": 34, "y": 0, "w": 14, "h": 35},
        {"id": "bar", "kind": "bar", "x": 0, "y": 32, "w": 34, "h": 3, "text": "small"},
        {"id": "grid", "kind": "products", "x": 0, "y": 0, "w": 20, "h": 20},
        {"id": "own", "kind": "products", "x": 20, "y": 0, "w": 14, "h": 20, "count": 9},
        {"id": "one", "kind": "products", "x": 0, "y": 20, "w": 6, "h": 6, "count": 1, "productId": "p"},
        {"id": "act", "kind": "action", "x": 6, "y": 20, "w": 4, "h": 4, "action": "refund"},
        {"id": "pages", "kind": "pageButtons", "x": 10, "y": 20, "w": 24, "h": 2, "count": 7}
      ]})");
    // The grid has no count of its own, so it takes columns times rows from the sizes: 6 × 4 = 24.
    // The next grid keeps its 9, the single product keeps its 1, and page buttons hold no count
    // even when the document gives one.
    QCOMPARE(layout.items[2].count, std::optional(24));
    QCOMPARE(layout.items[3].count, std::optional(9));
    QCOMPARE(layout.items[4].count, std::optional(1));
    QCOMPARE(layout.items[6].count, std::optional<int>());
    // The shared text size xl goes to items without a size of their own, here the sale and the
    // product grid, while the bar keeps small. The single product and the action button are not
    // covered by it and stay at normal.
    QCOMPARE(layout.items[0].text, TextSize::xl);
    QCOMPARE(layout.items[1].text, TextSize::small);
    QCOMPARE(layout.items[2].text, TextSize::xl);
    QCOMPARE(layout.items[4].text, TextSize::normal);
    QCOMPARE(layout.items[5].text, TextSize::normal);

    // An unusable column number gives no count at all and is not clamped: 9 is refused as out of
    // range. In the next check 6.0 is refused because it is a fraction by type, although its value
    // is whole.
    QCOMPARE(read(R"({"sizes": {"columns": 9, "rows": 4}})").items[3].count, std::optional<int>());
    QCOMPARE(read(R"({"sizes": {"columns": 6.0, "rows": 4}})").items[3].count, std::optional<int>());
    // Older documents give a tile size in place of a column number. Large stands for five columns
    // here, so with 3 rows the count is 5 × 3 = 15.
    QCOMPARE(read(R"({"version": 3, "sizes": {"rows": 3}, "sale": {"grid": {"tileSize": "large"}}})").items[3].count,
             std::optional(15));
  }

  void namesAreTrimmedCutAndNeverEmpty_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<std::optional<QString>>("rowName");
    QTest::addColumn<QString>("name");
    const QString sixty(60, u'n');
    QTest::newRow("trimmed") << QByteArray(R"({"name": "  Till 1 "})") << std::optional<QString>() << "Till 1";
    // One character over the limit of 60, so exactly one is lost.
    QTest::newRow("61 characters") << named(std::string(61, 'n')) << std::optional<QString>() << sixty;
    QTest::newRow("no name anywhere") << QByteArray("{}") << std::optional<QString>() << "My layout";
    QTest::newRow("blank name") << QByteArray(R"({"name": "   "})") << std::optional<QString>() << "My layout";
    QTest::newRow("name not text") << QByteArray(R"({"name": 42})") << std::optional<QString>() << "My layout";
    QTest::newRow("row name wins") << QByteArray(R"({"name": "Doc"})") << std::optional<QString>("Row") << "Row";
    // The row name takes precedence over the document's but goes through the same cut: 70
    // characters become 60.
    QTest::newRow("long row name cut") << QByteArray("{}") << std::optional<QString>(QString(70, u'n')) << sixty;
    // The last character takes four bytes in UTF-8 and two units in a QString, which makes 61
    // units in all. Cutting at 60 would leave half of a surrogate pair, so the whole character
    // goes and 59 remain.
    QTest::newRow("cut never splits a character")
        << named(std::string(59, 'n') + "\xF0\x9F\x8D\x9E") << std::optional<QString>() << QString(59, u'n');
  }
  void namesAreTrimmedCutAndNeverEmpty() {
    QFETCH(QByteArray, document);
    QFETCH(std::optional<QString>, rowName);
    QFETCH(QString, name);
    QCOMPARE(PosTemplate::fromJson(OrderedJson::parse(document.toStdString()), "row-1", rowName).name, name);
  }

  void actionBarAndMenuAreReadWithTheirOldEntries_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<Bar>("bar");
    QTest::addColumn<Menu>("menu");
    using B = BarAction;
    using M = MenuItem;
    // Discount reads as park and printer is dropped, which leaves void-line, park and menu. Three
    // entries are too few, so the whole default bar is used.
    QTest::newRow("discount and printer of old bars, then too short")
        << QByteArray(R"({"sale": {"actionBar": ["void-line", "discount", "printer", "menu"]}})") << defaultActionBar()
        << defaultMenu();
    // Discount becomes park, so the real park after it is a repeat and is skipped, as are 3 and
    // "x". Four entries remain, which is enough for the bar to be kept.
    QTest::newRow("discount is hold, repeats and unknowns skipped")
        << QByteArray(R"({"sale": {"actionBar": ["void-line", "discount", "park", 3, "x", "recall", "menu"]}})")
        << Bar{B::voidLine, B::park, B::recall, B::menu} << defaultMenu();
    // Old ids are understood even though this document has no version. "end-shift" becomes x-read
    // and the second refund is dropped; then z-read, reconcile and remote-support are added at the
    // end, because a menu must hold them.
    QTest::newRow("retired menu ids and repeats")
        << QByteArray(R"({"sale": {"menu": ["end-shift", "refund", "refund"]}})") << defaultActionBar()
        << Menu{M::xRead, M::refund, M::zRead, M::reconcile, M::remoteSupport};
    QTest::newRow("menu not a list") << QByteArray(R"({"sale": {"menu": "refund"}})") << defaultActionBar()
                                     << defaultMenu();
    // "close-till" turns into two entries, z-read and reconcile, and "send-logs" into
    // contact-support. The entries still missing, x-read and remote-support, follow at the end. In
    // the bar, Profile goes in front of Menu so that Menu stays last.
    QTest::newRow("old bar gains Profile before Menu")
        << QByteArray(R"({"version": 3, "sale": {"actionBar": ["void-line", "park", "recall", "menu"],
                                                 "menu": ["close-till", "send-logs"]}})")
        << Bar{B::voidLine, B::park, B::recall, B::profile, B::menu}
        << Menu{M::zRead, M::reconcile, M::contactSupport, M::xRead, M::remoteSupport};
    // There is no version here, so the leftover status block is the only sign of age, and it is
    // enough to bring in Profile. The next row has the same bar without that block and is left
    // alone, since a current user may have removed Profile on purpose.
    QTest::newRow("a status block marks a document as old")
        << QByteArray(
               R"({"items": [{"kind": "status"}], "sale": {"actionBar": ["void-line", "park", "recall", "menu"]}})")
        << Bar{B::voidLine, B::park, B::recall, B::profile, B::menu} << defaultMenu();
    QTest::newRow("current bar without Profile stays")
        << QByteArray(R"({"sale": {"actionBar": ["void-line", "park", "recall", "menu"]}})")
        << Bar{B::voidLine, B::park, B::recall, B::menu} << defaultMenu();
    // The bar already has eight entries, so Profile is not added and nothing is pushed out to make
    // room for it.
    QTest::newRow("full old bar has no room")
        << QByteArray(R"({"version": 2, "sale": {"actionBar": ["void-line", "price-check", "park", "recall", "refund",
                                                               "no-sale", "lock", "menu"]}})")
        << Bar{B::voidLine, B::priceCheck, B::park, B::recall, B::refund, B::noSale, B::lock, B::menu} << defaultMenu();
  }
  void actionBarAndMenuAreReadWithTheirOldEntries() {
    QFETCH(QByteArray, document);
    QFETCH(Bar, bar);
    QFETCH(Menu, menu);
    const PosTemplate layout = PosTemplate::fromJson(OrderedJson::parse(document.toStdString()), "row-1");
    QCOMPARE(layout.actionBar, bar);
    QCOMPARE(layout.menu, menu);
  }

  void itemElementsAreReadStrictlyByKind_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("written");  // empty when the element is unusable
    // The old kind always meant one product, so the 9 in the document is overruled by a count of
    // 1.
    QTest::newRow("old single product kind")
        << QByteArray(R"({"id": "a", "kind": "product", "x": 0, "y": 0, "w": 6, "h": 5, "count": 9})")
        << R"({"id":"a","kind":"products","x":0,"y":0,"w":6,"h":5,"text":"normal","count":1})";
    QTest::newRow("count on page buttons dropped")
        << QByteArray(R"({"id": "a", "kind": "pageButtons", "x": 0, "y": 0, "w": 6, "h": 2, "count": 7})")
        << R"({"id":"a","kind":"pageButtons","x":0,"y":0,"w":6,"h":2,"text":"normal","flow":"across"})";
    // A bad optional value costs only that value and not the item. Tint names are case-sensitive,
    // so "Red" is unknown; an unknown text size falls back to normal; and a flow means something
    // on page buttons only.
    QTest::newRow("out-of-range values read as none")
        << QByteArray(R"({"id": "a", "kind": "products", "x": 0, "y": 0, "w": 12, "h": 8, "count": 61,
                          "fontSize": 9, "bold": "yes", "tint": "Red", "text": "huge", "align": 1, "flow": "down"})")
        << R"({"id":"a","kind":"products","x":0,"y":0,"w":12,"h":8,"text":"normal"})";
    // The label is trimmed first and then cut to 24 characters, so the cut can leave a space at
    // the end, as it does after "than". Among the departments, the empty text, the number and the
    // repeated d1 are dropped, and the first order is kept.
    QTest::newRow("label trimmed and cut, departments cleaned")
        << QByteArray(R"({"id": "a", "kind": "departmentKeys", "x": 0, "y": 0, "w": 8, "h": 4,
                          "label": "  A label far longer than twenty-four  ", "fontSize": 64,
                          "departments": ["d1", "", 5, "d2", "d1"]})")
        << dumped(parsed(R"({"id": "a", "kind": "departmentKeys", "x": 0, "y": 0, "w": 8, "h": 4,
                             "label": "A label far longer than ", "text": "normal", "fontSize": 64,
                             "departments": ["d1", "d2"]})"));
    QTest::newRow("departments only on department keys")
        << QByteArray(R"({"id": "a", "kind": "quickKeys", "x": 0, "y": 0, "w": 8, "h": 4, "departments": ["d1"],
                          "label": "   "})")
        << R"({"id":"a","kind":"quickKeys","x":0,"y":0,"w":8,"h":4,"text":"normal"})";
    QTest::newRow("unknown kind") << QByteArray(R"({"id": "a", "kind": "shelf", "x": 0, "y": 0, "w": 8, "h": 4})")
                                  << "";
    QTest::newRow("empty id") << QByteArray(R"({"id": "", "kind": "clock", "x": 0, "y": 0, "w": 8, "h": 4})") << "";
    QTest::newRow("position as text") << QByteArray(R"({"id": "a", "kind": "clock", "x": "0", "y": 0, "w": 8, "h": 4})")
                                      << "";
    // The value is zero, but it is written as a fraction. Positions must be whole numbers by type,
    // and without a valid position the element is unusable.
    QTest::newRow("position as a fraction")
        << QByteArray(R"({"id": "a", "kind": "clock", "x": 0.0, "y": 0, "w": 8, "h": 4})") << "";
    QTest::newRow("position null") << QByteArray(R"({"id": "a", "kind": "clock", "x": null, "y": 0, "w": 8, "h": 4})")
                                   << "";
    // x and y are the same as in the next row, which can be read. What makes this element unusable
    // is a number past the signed 64-bit range, such as the w of 2^64 − 1.
    QTest::newRow("huge numbers are held far off the grid")
        << QByteArray(R"({"id": "a", "kind": "clock", "x": 9223372036854775807, "y": -9223372036854775808,
                          "w": 18446744073709551615, "h": 4, "amountPence": 18446744073709551615})")
        << "";
    // Positions that fit in 64 bits are held at 100000 or -100000. They remain far outside the
    // grid, so the layout check can still refuse them, yet adding a width to them cannot overflow
    // an int.
    QTest::newRow("huge but whole")
        << QByteArray(R"({"id": "a", "kind": "clock", "x": 9223372036854775807, "y": -9223372036854775808,
                          "w": 4, "h": 4})")
        << R"({"id":"a","kind":"clock","x":100000,"y":-100000,"w":4,"h":4,"text":"normal"})";
  }
  void itemElementsAreReadStrictlyByKind() {
    QFETCH(QByteArray, element);
    QFETCH(QString, written);
    const auto item = LayoutItem::fromJson(OrderedJson::parse(element.toStdString()));
    // An unusable element gives a null QString, which compares equal to the empty text in the
    // table.
    QCOMPARE(item ? dumped(item->toJson()) : QString(), written);
  }

  void quickKeysAreReadByKind() {
    // Only some till actions can sit on a quick key: no-sale is refused, while paid-in and
    // paid-out are accepted.
    QCOMPARE(readKey(R"({"kind": "action", "refId": "no-sale"})"), std::optional<QuickKey>());
    QCOMPARE(readKey(R"({"kind": "action", "refId": "paid-in", "reasonKey": ""})"),
             std::optional(QuickKey{QuickKeyKind::action, "paid-in"}));
    QCOMPARE(readKey(R"({"refId": "p7"})"), std::optional(QuickKey{QuickKeyKind::product, "p7"}));
    // An unknown kind is treated as a product. productId is preferred over refId, and the
    // reasonKey is dropped because it belongs to action keys.
    QCOMPARE(readKey(R"({"kind": "shelf", "productId": "p7", "refId": "p8", "reasonKey": "r"})"),
             std::optional(QuickKey{QuickKeyKind::product, "p7"}));
    // refId stands in for a productId that is missing, but not for one of the wrong type, so this
    // key is unusable.
    QCOMPARE(readKey(R"({"productId": 7, "refId": "p8"})"), std::optional<QuickKey>());
    QCOMPARE(readKey(R"({"productId": ""})"), std::optional<QuickKey>());
    // A blank key drops everything else it was given, so all blanks compare equal to
    // QuickKey::blank().
    QCOMPARE(readKey(R"({"kind": "blank", "label": "Gap", "tint": "red"})"), std::optional(QuickKey::blank()));
    // The refId of a cashback key is fixed, whatever the document says; only the trimmed label is
    // kept.
    QCOMPARE(readKey(R"({"kind": "cashback", "refId": "x", "label": " Cash out "})"),
             std::optional(QuickKey{QuickKeyKind::cashback, "cashback", std::nullopt, "Cash out"}));
    QCOMPARE(readKey(R"({"kind": "department"})"), std::optional<QuickKey>());
    QCOMPARE(readKey("[]"), std::optional<QuickKey>());
    QCOMPARE(readKey(R"({"productId": "p", "colour": "#a1b2c3"})")->colour, std::optional<QString>("#A1B2C3"));
    // The colours are tried without the hash, with five digits, with seven, with a letter that is
    // no hex digit, and as a number. Each loses the colour but leaves a usable key, which the
    // arrow operator here relies on.
    for (const char* colour :
         {R"({"productId": "p", "colour": "a1b2c3"})", R"({"productId": "p", "colour": "#a1b2c"})",
          R"({"productId": "p", "colour": "#a1b2c3d"})", R"({"productId": "p", "colour": "#g1b2c3"})",
          R"({"productId": "p", "colour": 11259375})"})
      QCOMPARE(readKey(colour)->colour, std::optional<QString>());
  }

  // The 198 products and two blanks fill the 200 places, so the last key is cut off. Only then are
  // the two blanks at the end, and they go, leaving 198. Stripping blanks before the cut would
  // leave 200 keys, because the product would still stand behind them.
  void pagesKeepTwoHundredKeysWithoutTrailingBlanks() {
    OrderedJson page = {{"name", " Snacks and sweets for the kids "}};
    for (int i = 0; i < 198; ++i) page["keys"].push_back({{"productId", "p" + std::to_string(i)}});
    page["keys"].push_back({{"kind", "blank"}});
    page["keys"].push_back({{"kind", "blank"}});
    page["keys"].push_back({{"productId", "after the limit"}});
    const auto read = QuickKeyPage::fromJson(page);
    // Checked before the lines below look into the optional, since QVERIFY leaves the test when
    // there is no page.
    QVERIFY(read);
    QCOMPARE(read->name, QString("Snacks and sweets for th"));
    QCOMPARE(read->keys.size(), 198);
    QCOMPARE(read->keys.last().refId, QString("p197"));
    QCOMPARE(QuickKeyPage::fromJson(parsed(R"({"name": 3, "keys": []})")), std::optional<QuickKeyPage>());
  }

  void pageLabelsAndHiddenPagesKeepOnlyText() {
    // Labels are trimmed and cut to 24 characters. One that is blank or no text is left out
    // altogether, so that page keeps its usual name.
    const PosTemplate layout = read(R"({"sale": {"grid": {
        "pageLabels": {"d1": "  Tobacco  ", "d2": "   ", "d3": 4, "d4": "A page label longer than 24"},
        "hiddenPages": ["d5", 6, null, "favourites"]}}})");
    QCOMPARE(layout.pageLabels, (QMap<QString, QString>{{"d1", "Tobacco"}, {"d4", "A page label longer than"}}));
    QCOMPARE(layout.hiddenPages, (QStringList{"d5", "favourites"}));
    QVERIFY(read(R"({"sale": {"grid": {"pageLabels": ["d1"], "hiddenPages": "d5"}}})").pageLabels.isEmpty());
  }

  void oldArrangementWordsBecomeItemsUnderAHeaderRow() {
    // The grid is 48 columns by 35 rows. The header takes 43 + 5 columns, the sale 14 on the left
    // and the rest 34. On the right, page buttons (2 rows), products (27) and bar (3) fill rows 3
    // to 34; on the left, the customer box takes 3 rows above the sale.
    const PosTemplate left = read(R"({"version": 3, "arrange": {"sale": "left"}})");
    QCOMPARE(left.items, (Items{
                             placed(ItemKind::search, 0, 0, 43, 3),
                             placed(ItemKind::clock, 43, 0, 5, 3),
                             placed(ItemKind::sale, 0, 6, 14, 29),
                             placed(ItemKind::bar, 14, 32, 34, 3),
                             placed(ItemKind::pageButtons, 14, 3, 34, 2),
                             placed(ItemKind::products, 14, 5, 34, 27),
                             placed(ItemKind::customer, 0, 3, 14, 3),
                         }));

    // The arrangement old tills were given untouched is today's default.
    QCOMPARE(read(R"({"version": 3})").items, defaultItems());
    // Without the customer box the sale moves up to row 3, directly below the header, where it
    // would otherwise start at row 6.
    const PosTemplate noBox = read(R"({"version": 3, "sale": {"panel": {"showCustomerBox": false}}})");
    QCOMPARE(idsOf(noBox.items), QString("search,clock,pageButtons,products,bar,sale"));
    QCOMPARE(noBox.items[5].y, 3);

    // A wide sale takes 17 columns, so it starts at 48 − 17 = 31. The xl bar is 4 rows high and
    // sits at row 3, which leaves rows 7 to 34 for the rest. Page buttons at the side take 7
    // columns and run downwards, and the products get 31 − 7 = 24.
    const PosTemplate side = read(R"({"version": 2, "arrange": {"bar": "top", "pageButtons": "side"},
                                      "sizes": {"salePanel": "wide", "bar": "xl"}})");
    QCOMPARE(side.items, (Items{
                             placed(ItemKind::search, 0, 0, 43, 3),
                             placed(ItemKind::clock, 43, 0, 5, 3),
                             placed(ItemKind::sale, 31, 6, 17, 29),
                             placed(ItemKind::bar, 0, 3, 31, 4),
                             withFlow(placed(ItemKind::pageButtons, 0, 7, 7, 28), ButtonFlow::down),
                             placed(ItemKind::products, 7, 7, 24, 28),
                             placed(ItemKind::customer, 31, 3, 17, 3),
                         }));

    // The scanner layout has neither products nor page buttons, so the customer box, the sale and
    // the bar each span all 48 columns.
    const PosTemplate scanner = read(R"({"version": 1, "layout": "scanner"})");
    QCOMPARE(scanner.items, (Items{
                                placed(ItemKind::search, 0, 0, 43, 3),
                                placed(ItemKind::clock, 43, 0, 5, 3),
                                placed(ItemKind::sale, 0, 6, 48, 26),
                                placed(ItemKind::bar, 0, 32, 48, 3),
                                placed(ItemKind::customer, 0, 3, 48, 3),
                            }));
  }

  void wrongTypesEverywhereReadAsDefaults() {
    // Every value has the wrong type except the screen, whose width of 600 is out of range. The
    // height of 800 is fine on its own, but the screen is taken or refused as a pair.
    const PosTemplate layout = read(R"({
      "version": "4", "look": 7, "name": ["x"], "inputMode": true, "screen": {"width": 600, "height": 800},
      "items": "all", "sizes": [], "clock24h": "yes", "buttons": [],
      "sale": {"grid": 1, "panel": [], "actionBar": {"a": 1}, "menu": null}
    })");
    QCOMPARE(layout.version, 4);
    QCOMPARE(layout.look, LayoutLook::standard);
    QCOMPARE(layout.name, QString("My layout"));
    QCOMPARE(layout.inputMode, InputMode::keyboard);
    QCOMPARE(layout.screen, ScreenSize{});
    // The expected items go through withShapeFlows with the default screen, because that is the
    // screen the refused one was replaced by.
    QCOMPARE(layout.items, withShapeFlows(defaultItems(), ScreenSize{}));
    QCOMPARE(layout.actionBar, defaultActionBar());
    QCOMPARE(layout.menu, defaultMenu());
    QVERIFY(layout.clock24h && layout.showPrice && layout.pageButtonColours);
    QCOMPARE(layout.tileShape, TileShape::fill);

    // A width of 7680 is still accepted and 7681 is not, and again one bad side resets both.
    QCOMPARE(read(R"({"screen": {"width": 7680, "height": 4320}})").screen, (ScreenSize{7680, 4320}));
    QCOMPARE(read(R"({"screen": {"width": 7681, "height": 4320}})").screen, ScreenSize{});
    // A version too large for an int is held at INT_MAX and does not wrap round to a small or
    // negative number, which could make the document look old.
    QCOMPARE(read(R"({"version": 99999999999})").version, INT_MAX);
    QCOMPARE(read(R"({"version": -3, "items": []})").items, defaultItems());
  }
};

QTEST_GUILESS_MAIN(TestLayoutDocument)
#include "tst_layout_document.moc"

// The layouts the till carries itself: their names and shared values, that
// each can be shown and sold from, and how retired ids find them.
#include <QTest>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_checks.h"
#include "keelson/pos_template/layout_fixtures.h"

using Items = QList<LayoutItem>;

class TestBuiltInLayouts : public QObject {
  Q_OBJECT
 private slots:
  void sevenLayoutsInTheirListedOrder() {
    QStringList ids;
    QStringList names;
    // Ids and names are gathered in one walk, so the same position in both lists below is the same
    // layout: the fallback's name, for instance, belongs to "orvik".
    for (const PosTemplate& layout : builtInTemplates()) {
      ids << layout.id;
      names << layout.name;
    }
    QCOMPARE(ids, (QStringList{"orvik", "orvik-modern", "orvik-classic", "convenience", "off-licence", "bakery",
                               "service-counter"}));
    QCOMPARE(names, (QStringList{"Vantrel Classic", "Vantrel Modern", "Vantrel Legacy", "Vantrel Scan", "Off-licence",
                                 "Bakery & caf\u00e9", "Service counter"}));
    QCOMPARE(fallbackTemplate().name, QString("Vantrel Classic"));
    QCOMPARE(builtInById("orvik-modern")->description,
             std::optional<QString>("The same counter as Vantrel Classic, in the back office\u2019s soft colours."));
  }

  void everyLayoutCanBeShownAndSoldFrom_data() {
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("classic");
    // The second column is handed to itemsProblem as its permission for unpicked product buttons,
    // so a layout with a standard look must pass without it.
    for (const PosTemplate& layout : builtInTemplates())
      QTest::newRow(qPrintable(layout.id)) << layout.items << isClassicLook(layout.look);
    // These two lists are checked in their own right, as they are also used without a built-in
    // layout around them.
    QTest::newRow("classic fixed items") << classicFixedItems() << true;
    QTest::newRow("default items") << defaultItems() << false;
  }
  void everyLayoutCanBeShownAndSoldFrom() {
    QFETCH(Items, items);
    QFETCH(bool, classic);
    // Only the classic looks' two single product buttons wait for the shop's pick.
    QCOMPARE(itemsProblem(items, classic), std::optional<QString>());
    // Passing itemsProblem is not enough: a list can be well formed and still lack a sale panel or
    // a way to the menu, which this second check finds.
    QCOMPARE(sellProblem(items), std::optional<QString>());
    for (const LayoutItem& item : items) {
      QVERIFY2(item.onScreen(), qPrintable(item.id));
      QCOMPARE(item.text, TextSize::normal);
      QCOMPARE(item.flow, ButtonFlow::across);
    }
  }

  void sharedValuesOfEveryBuiltInLayout() {
    for (const PosTemplate& layout : builtInTemplates()) {
      QCOMPARE(layout.version, 4);
      QCOMPARE(layout.screen, (ScreenSize{1920, 1080}));
      QCOMPARE(layout.source, GridSource::quickKeys);
      // One page with a name and no keys: the built-in layouts bring no quick keys of their own.
      QCOMPARE(layout.quickKeyPages, (QList<QuickKeyPage>{{"Quick keys", {}}}));
      QCOMPARE(layout.tileShape, layout.id == u"bakery" ? TileShape::square : TileShape::fill);
      QCOMPARE(layout.menu.size(), 18);
      QVERIFY(validActionBar(layout.actionBar));
      QCOMPARE(layout.actionBar.contains(BarAction::receiptHistory), layout.id != u"convenience");
      QCOMPARE(layout.inputMode, layout.id == u"convenience" ? InputMode::keyboard : InputMode::touch);
      // The id prefix stands for the look here: the three "orvik" layouts have a classic look and
      // the other four the standard one.
      QCOMPARE(layout.look == LayoutLook::standard, !layout.id.startsWith(u"orvik"));
      QVERIFY(layout.pageLabels.isEmpty() && layout.hiddenPages.isEmpty() && layout.clock24h);
    }
    QCOMPARE(builtInById("orvik-classic")->look, LayoutLook::orvikClassic);
    QCOMPARE(builtInById("orvik-modern")->items, classicFixedItems());
  }

  void itemListsHoldTheirBlocksAndColours() {
    // The joined ids pin the order of the items as well as which ones are there, so moving a block
    // within its list fails the comparison too.
    QCOMPARE(idsOf(builtInById("convenience")->items),
             QString("customer,search,clock,products,products-2,keypad,bar,sale"));
    QCOMPARE(idsOf(builtInById("bakery")->items),
             QString("search,products,bar,sale,cash,card,note-1000,note-2000,customer"));
    QCOMPARE(idsOf(defaultItems()), QString("search,clock,pageButtons,products,bar,customer,sale"));
    QCOMPARE(idsOf(v3DefaultArrangement()), QString("pageButtons,products,bar,sale"));
    QCOMPARE(builtInById("service-counter")->items.size(), 23);
    QCOMPARE(classicFixedItems().size(), 30);

    // Gives the tinted items as "id=tint" in item order. Items without a tint are left out, so a
    // tint added to any other item shows up as an extra entry.
    const auto tinted = [](const QString& layoutId) {
      QStringList tints;
      // The layout is copied into a local so that its items stay alive for the whole loop, even if
      // the lookup hands back a temporary.
      const PosTemplate layout = *builtInById(layoutId);
      for (const LayoutItem& item : layout.items)
        if (item.tint) tints << item.id + u'=' + toText(*item.tint);
      return tints.join(u',');
    };
    QCOMPARE(tinted("orvik"), QString("product-1=green,product-2=yellow"));
    QCOMPARE(tinted("off-licence"), QString("void-transaction=red"));
    QCOMPARE(tinted("service-counter"),
             QString("lock=red,void-transaction=red,park=purple,recall=purple,reprint=purple,menu=teal,"
                     "note-500=blue,note-1000=blue,note-2000=blue"));

    const Items classic = classicFixedItems();
    QCOMPARE(classic.first().label, std::optional<QString>("Logout"));
    QCOMPARE(classic.at(2).label, std::optional<QString>("Receipt"));
    // The status line fills the bottom row of the grid, which is 48 cells wide and 35 high: it
    // starts at row 34 and is one row high.
    QCOMPARE(classic.last(), placed(ItemKind::statusLine, 0, 34, 48, 1, "status"));
    // From here the buttons are found by position, so an item added or removed earlier in the
    // fixed list shifts these indexes.
    QCOMPARE(classic.at(5).action, std::optional(TillAction::exit));
    QCOMPARE(classic.at(17).action, std::optional(TillAction::lineDiscount));
    // Amounts are in pence, so 100 is the one-pound note key and 5000 the fifty.
    QCOMPARE(classic.at(21).amountPence, std::optional<std::int64_t>(100));
    QCOMPARE(classic.at(26).amountPence, std::optional<std::int64_t>(5000));
  }

  void retiredIdsFindTheFallbackLayout_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("found");
    QTest::newRow("butcher") << "butcher"
                             << "orvik";
    QTest::newRow("scanner-lane") << "scanner-lane"
                                  << "orvik";
    QTest::newRow("keyboard") << "keyboard"
                              << "orvik";
    QTest::newRow("bakery") << "bakery"
                            << "bakery";
    // An empty string in the second column means that no layout is found.
    QTest::newRow("unknown") << "row-42"
                             << "";
    // Ids are matched by exact case, so "Bakery" is as unknown as "row-42".
    QTest::newRow("other case") << "Bakery"
                                << "";
  }
  void retiredIdsFindTheFallbackLayout() {
    QFETCH(QString, id);
    QFETCH(QString, found);
    const auto layout = builtInById(id);
    QCOMPARE(layout ? layout->id : QString(), found);
    // A retired id is replaced by "orvik", while an id that finds nothing comes back as it was:
    // "butcher" gives "orvik", but "row-42" stays "row-42".
    QCOMPARE(currentId(id), found == u"orvik" ? found : id);
  }
};

QTEST_GUILESS_MAIN(TestBuiltInLayouts)
#include "tst_built_in_layouts.moc"

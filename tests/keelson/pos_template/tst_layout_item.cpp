// The layout values: where an item sits and how small it may be, how its words
// are drawn, quick keys and pages, the template's derived lists, and the stored
// forms of the layout's enumerations.
#include <QTest>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_fixtures.h"

// QTest carries column values through the meta-type system, so WordsAlign, WordsVAlign and the
// optional action must be known to it before the data functions below can use them as columns.
Q_DECLARE_METATYPE(ItemKind)
Q_DECLARE_METATYPE(ButtonFlow)
Q_DECLARE_METATYPE(WordsAlign)
Q_DECLARE_METATYPE(WordsVAlign)
Q_DECLARE_METATYPE(std::optional<TillAction>)

namespace {
// Casts 0 to count - 1 to E, so it needs an enumeration whose values start at zero and have no
// gaps. A count that is too low passes silently and leaves the last members unchecked. The check
// macros return only from this helper, so after a failure the caller still goes on to its next
// enumeration.
template <class E>
void storedFormsReadBack(int count, QString (*write)(E), std::optional<E> (*read)(const QString&)) {
  QSet<QString> seen;
  for (int i = 0; i < count; ++i) {
    const auto member = static_cast<E>(i);
    const QString stored = write(member);
    // Two members sharing a form could not both be read back, so a duplicate fails here, with the
    // form itself as the message.
    QVERIFY2(!stored.isEmpty() && !seen.contains(stored), qPrintable(stored));
    seen.insert(stored);
    QCOMPARE(read(stored), std::optional<E>(member));
    // Reading is case sensitive. A form without a lower-case letter would be unchanged by
    // toUpper() and fail here, so each stored form needs at least one.
    QCOMPARE(read(stored.toUpper()), std::optional<E>());
    // Readers do not trim: a leading space makes the text unknown, which gives an empty optional
    // and not a nearest match.
    QCOMPARE(read(u' ' + stored), std::optional<E>());
  }
}
}  // namespace

// QTest calls a slot ending in _data once to build the table, then runs the slot of the same name
// once for each row. Columns are fetched by name, so the text in addColumn must match the variable
// named in QFETCH.
class TestLayoutItem : public QObject {
  Q_OBJECT
 private slots:
  void itemIsOnScreenOnlyWhollyInsideTheGrid_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<bool>("onScreen");
    // The numbers after the kind are x, y, width and height. 40 + 8 = 48 still fits and 41 + 8 =
    // 49 does not, so the grid is 48 wide; 34 + 1 = 35 fits and 34 + 2 = 36 does not, so it is 35
    // high.
    QTest::newRow("right edge reached") << placed(ItemKind::action, 40, 0, 8, 3) << true;
    QTest::newRow("one past the right edge") << placed(ItemKind::action, 41, 0, 8, 3) << false;
    QTest::newRow("bottom row") << placed(ItemKind::statusLine, 0, 34, 12, 1) << true;
    QTest::newRow("one past the bottom") << placed(ItemKind::statusLine, 0, 34, 12, 2) << false;
    QTest::newRow("left of the grid") << placed(ItemKind::action, -1, 0, 3, 3) << false;
    QTest::newRow("above the grid") << placed(ItemKind::action, 0, -1, 3, 3) << false;
    // A plain x + w would overflow here. Wrapped to 32 bits, INT_MAX + INT_MAX is -2, which would
    // pass for a right edge inside the grid, so the check must not depend on that sum in int.
    QTest::newRow("far off without overflow") << placed(ItemKind::action, INT_MAX, INT_MAX, INT_MAX, 3) << false;
  }
  void itemIsOnScreenOnlyWhollyInsideTheGrid() {
    QFETCH(LayoutItem, item);
    QFETCH(bool, onScreen);
    QCOMPARE(item.onScreen(), onScreen);
  }

  void smallestSizeFollowsKindShapeAndFlow_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<int>("minW");
    QTest::addColumn<int>("minH");
    // Flow is a field of its own, set after placing. It changes the minimum of bars and page
    // buttons: a bar needs 8 by 3 across but 4 by 8 down, page buttons 6 by 2 across but 4 by 6
    // down.
    LayoutItem barDown = placed(ItemKind::bar, 0, 0, 4, 8);
    barDown.flow = ButtonFlow::down;
    LayoutItem pagesDown = placed(ItemKind::pageButtons, 0, 0, 4, 8);
    pagesDown.flow = ButtonFlow::down;
    QTest::newRow("bar across") << placed(ItemKind::bar, 0, 0, 34, 3) << 8 << 3;
    QTest::newRow("bar down") << barDown << 4 << 8;
    QTest::newRow("page buttons across") << placed(ItemKind::pageButtons, 0, 0, 34, 2) << 6 << 2;
    QTest::newRow("page buttons down") << pagesDown << 4 << 6;
    // A count of one makes a products item a single button, which may shrink to 4 by 5. Twelve
    // buttons and no count at all both need 12 by 8, so an unset count must not be treated as one.
    QTest::newRow("single product button") << withCount(placed(ItemKind::products, 0, 0, 6, 5), 1) << 4 << 5;
    QTest::newRow("product grid") << withCount(placed(ItemKind::products, 0, 0, 20, 20), 12) << 12 << 8;
    QTest::newRow("self-sizing grid") << placed(ItemKind::products, 0, 0, 20, 20) << 12 << 8;
    QTest::newRow("number pad") << placed(ItemKind::keypad, 0, 0, 12, 12) << 10 << 12;
  }
  void smallestSizeFollowsKindShapeAndFlow() {
    QFETCH(LayoutItem, item);
    QFETCH(int, minW);
    QFETCH(int, minH);
    QCOMPARE(item.minW(), minW);
    QCOMPARE(item.minH(), minH);
  }

  void wordsTakeTheKindsPlacingUnlessSetOwn_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<WordsAlign>("align");
    QTest::addColumn<WordsVAlign>("valign");
    QTest::addColumn<bool>("bold");
    // Products are left, bottom and bold by default, so this item differs in all three. The false
    // matters most: it must win over the kind's true, which only works if "not set" is kept apart
    // from "set to false".
    LayoutItem own = placed(ItemKind::products, 0, 0, 12, 8);
    own.align = WordsAlign::right;
    own.valign = WordsVAlign::top;
    own.bold = false;
    QTest::newRow("search") << placed(ItemKind::search, 0, 0, 8, 2) << WordsAlign::left << WordsVAlign::middle << false;
    QTest::newRow("customer") << placed(ItemKind::customer, 0, 0, 8, 2) << WordsAlign::left << WordsVAlign::middle
                              << false;
    QTest::newRow("products") << placed(ItemKind::products, 0, 0, 12, 8) << WordsAlign::left << WordsVAlign::bottom
                              << true;
    QTest::newRow("action") << placed(ItemKind::action, 0, 0, 3, 3) << WordsAlign::center << WordsVAlign::middle
                            << false;
    QTest::newRow("clock") << placed(ItemKind::clock, 0, 0, 3, 2) << WordsAlign::center << WordsVAlign::middle << true;
    QTest::newRow("own placing and weight") << own << WordsAlign::right << WordsVAlign::top << false;
  }
  void wordsTakeTheKindsPlacingUnlessSetOwn() {
    QFETCH(LayoutItem, item);
    QFETCH(WordsAlign, align);
    QFETCH(WordsVAlign, valign);
    QFETCH(bool, bold);
    QCOMPARE(item.wordsAlign(), align);
    QCOMPARE(item.wordsVAlign(), valign);
    QCOMPARE(item.wordsBold(), bold);
  }

  void copyWithChangesPlaceAndWordsButKeepsTheRest() {
    LayoutItem item = placed(ItemKind::action, 1, 2, 3, 4, "key");
    item.label = "Old";
    item.action = TillAction::refund;
    item.tint = KeyTint::red;
    item.fontSize = 20;

    // Fields left out of the braces keep their old value: x goes from 1 to 10 and h from 4 to 6,
    // while y stays 2. Designated initialisers must follow the order in which the struct declares
    // its fields.
    const LayoutItem moved = item.copyWith({.x = 10, .h = 6, .action = TillAction::noSale});
    QCOMPARE(moved.x, 10);
    QCOMPARE(moved.y, 2);
    QCOMPARE(moved.h, 6);
    QCOMPARE(moved.action, std::optional(TillAction::noSale));
    QCOMPARE(moved.label, std::optional<QString>("Old"));
    QCOMPARE(moved.tint, std::optional(KeyTint::red));
    QCOMPARE(moved.fontSize, std::optional(20));

    // Leaving the label out means "keep it", so removing a label needs a flag of its own.
    QCOMPARE(item.copyWith({.clearLabel = true}).label, std::optional<QString>());
    QCOMPARE(item.copyWith({.label = QString("New")}).label, std::optional<QString>("New"));
    QCOMPARE(item, item.copyWith({}));
    // Equal items must hash alike under the same seed, or hashed containers would miss them. A
    // field that equality ignores must therefore stay out of the hash.
    QCOMPARE(qHash(item, 7), qHash(item.copyWith({}), 7));
    QVERIFY(item != moved);
  }

  void onlyPaidInAndOutKeysRunAnAction_data() {
    QTest::addColumn<QuickKey>("key");
    QTest::addColumn<std::optional<TillAction>>("action");
    QTest::newRow("paid out") << QuickKey{QuickKeyKind::action, "paid-out"} << std::optional(TillAction::paidOut);
    QTest::newRow("paid in") << QuickKey{QuickKeyKind::action, "paid-in"} << std::optional(TillAction::paidIn);
    // The kind action is not enough without one of the two cash ids, and the next row shows that
    // the id is not enough without the kind.
    QTest::newRow("no sale") << QuickKey{QuickKeyKind::action, "no-sale"} << std::optional<TillAction>();
    QTest::newRow("product named like one")
        << QuickKey{QuickKeyKind::product, "paid-in"} << std::optional<TillAction>();
  }
  void onlyPaidInAndOutKeysRunAnAction() {
    QFETCH(QuickKey, key);
    QFETCH(std::optional<TillAction>, action);
    QCOMPARE(key.action(), action);
  }

  void trailingBlankKeysAreDropped() {
    const QuickKey product{QuickKeyKind::product, "p1"};
    const QuickKey blank = QuickKey::blank();
    // Only the blanks after the last real key go. The one between the products stays, since
    // removing it would move the second product from the third place to the second.
    QCOMPARE(QuickKeyPage::withoutTrailingBlanks({product, blank, product, blank, blank}),
             (QList<QuickKey>{product, blank, product}));
    // With nothing but blanks the whole list goes, leaving an empty page.
    QCOMPARE(QuickKeyPage::withoutTrailingBlanks({blank, blank}), QList<QuickKey>{});
    QCOMPARE(QuickKeyPage::withoutTrailingBlanks({product}), QList<QuickKey>{product});
  }

  void productGridsAreTheWholeGridsInReadingOrder() {
    PosTemplate layout;
    layout.items = {
        withCount(placed(ItemKind::products, 20, 10, 12, 8, "right"), 6),
        withCount(placed(ItemKind::products, 0, 0, 6, 5, "single"), 1),
        placed(ItemKind::products, 0, 10, 12, 8, "left"),
        placed(ItemKind::products, 40, 0, 12, 8, "poking out"),
        withCount(placed(ItemKind::products, 0, 2, 12, 8, "top"), 20),
        placed(ItemKind::sale, 34, 20, 14, 14),
    };
    // "single" has a count of one, and "poking out" ends at 40 + 12 = 52, past the grid's 48, so
    // neither is listed. The rest are ordered by y, then x: top at y 2, then left and right, both
    // at y 10 with x 0 and 20. A grid without a count, such as left, still belongs.
    QCOMPARE(idsOf(layout.productGrids()), QString("top,left,right"));
    QVERIFY(layout.hasProductButtons());
    // Here single() follows the order of the items and not the reading order: right is listed
    // first, although top stands above it. A kind that is not in the layout gives an empty result,
    // so test it before using it.
    QCOMPARE(layout.single(ItemKind::products)->id, QString("right"));
    QVERIFY(!layout.single(ItemKind::keypad));
    QVERIFY(!layout.paysOnScreen());

    // A products item with one button does not count as product buttons, even though its kind is
    // the same. The tender item is what turns paysOnScreen() on.
    layout.items = {withCount(placed(ItemKind::products, 0, 0, 6, 5), 1), placed(ItemKind::tender, 10, 0, 4, 3)};
    QVERIFY(!layout.hasProductButtons());
    QVERIFY(layout.paysOnScreen());
  }

  void buttonsTellHowAClassicTemplateDiffersFromTheFixedButtons() {
    PosTemplate classic = fallbackTemplate();
    QCOMPARE(classic.buttons(), ButtonOverrides{});

    QList<LayoutItem> items;
    // Makes one change of each sort: lock is taken out and exit gets another action. Everything
    // else is kept as it was, so it must not show up among the overrides.
    for (const LayoutItem& item : classic.items) {
      if (item.id == u"lock") continue;
      items << (item.id == u"exit" ? item.copyWith({.action = TillAction::noSale}) : item);
    }
    classic = classic.copyWith({.items = items});
    // Overrides are keyed by item id. An empty optional means the button is gone, a value means it
    // now runs that action, and an unchanged button has no entry.
    QCOMPARE(classic.buttons(), (ButtonOverrides{{"lock", std::nullopt}, {"exit", TillAction::noSale}}));

    // The same changed items give no overrides under another look, because only a classic template
    // is compared with the fixed buttons.
    PosTemplate standard = classic;
    standard.look = LayoutLook::standard;
    QCOMPARE(standard.buttons(), ButtonOverrides{});
  }

  void enumerationsReadBackOnlyTheirExactStoredForms() {
    // toText is overloaded, so the enumeration is named explicitly to pick the right function of
    // the set.
    storedFormsReadBack<ItemKind>(kItemKindCount, &toText, &itemKindFromText);
    // Counting from the last member holds only while exit stays last; a member added after it goes
    // unchecked until this line names the new one. The plain numbers below need the same care.
    storedFormsReadBack<TillAction>(int(TillAction::exit) + 1, &toText, &tillActionFromText);
    storedFormsReadBack<BarAction>(int(BarAction::menu) + 1, &toText, &barActionFromText);
    storedFormsReadBack<MenuItem>(int(MenuItem::remoteSupport) + 1, &toText, &menuItemFromText);
    storedFormsReadBack<LayoutLook>(4, &toText, &layoutLookFromText);
    storedFormsReadBack<InputMode>(2, &toText, &inputModeFromText);
    storedFormsReadBack<GridSource>(2, &toText, &gridSourceFromText);
    storedFormsReadBack<TextSize>(4, &toText, &textSizeFromText);
    storedFormsReadBack<WordsAlign>(4, &toText, &wordsAlignFromText);
    storedFormsReadBack<WordsVAlign>(3, &toText, &wordsVAlignFromText);
    storedFormsReadBack<TileShape>(3, &toText, &tileShapeFromText);
    storedFormsReadBack<TileLook>(2, &toText, &tileLookFromText);
    storedFormsReadBack<ButtonFlow>(2, &toText, &buttonFlowFromText);
    storedFormsReadBack<ButtonHeight>(3, &toText, &buttonHeightFromText);
    storedFormsReadBack<ButtonShape>(2, &toText, &buttonShapeFromText);
    storedFormsReadBack<TenderKind>(3, &toText, &tenderKindFromText);
    storedFormsReadBack<QuickKeyKind>(6, &toText, &quickKeyKindFromText);

    // Stored ids that are not the member names.
    QCOMPARE(toText(TillAction::backOffice), QString("reconcile"));
    // The label on screen and the stored id are independent. The round trips above would accept
    // any distinct spelling, so these lines pin the exact text of ids that are easy to change by
    // accident.
    QCOMPARE(labelOf(TillAction::backOffice), QString("Back office"));
    QCOMPARE(toText(TillAction::lineDiscount), QString("line-discount"));
    QCOMPARE(toText(MenuItem::changeCashier), QString("change-cashier"));
    QCOMPARE(toText(BarAction::receiptHistory), QString("receipt-history"));
    QCOMPARE(toText(LayoutLook::orvikClassic), QString("orvik-classic"));
    QCOMPARE(labelOf(ItemKind::search), QString("Scan or search"));
    QCOMPARE(labelOf(InputMode::keyboard), QString("Keyboard & scanner"));
    // A default screen size is 1920 by 1080, and its text uses the multiplication sign and not the
    // letter x.
    QCOMPARE(ScreenSize{}.text(), QString("1920 \u00d7 1080"));
  }
};

// Runs with a core application only, so no display is needed. The .moc include below supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLayoutItem)
#include "tst_layout_item.moc"

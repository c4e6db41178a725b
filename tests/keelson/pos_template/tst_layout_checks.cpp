// The layout rules: which item lists can be shown and sold from, the action bar
// and menu rules, and what loading does to a template (classic buttons, bar
// flows, pay buttons the till cannot use, looks on offer).
#include <QTest>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_checks.h"
#include "keelson/pos_template/layout_fixtures.h"

using Items = QList<LayoutItem>;
using Problem = std::optional<QString>;
using Bar = QList<BarAction>;
using Menu = QList<MenuItem>;

namespace {
// A sale panel and a menu bar: the least a till can sell from.
Items sellable(const Items& more = {}) {
  // The panel takes columns 34 to 47 from row 3 down and the bar takes rows 32 to 34 beside it.
  // Columns 0 to 33 above row 32 stay free, and the tests put their extra items there when they
  // want no overlap.
  return Items{placed(ItemKind::sale, 34, 3, 14, 32), placed(ItemKind::bar, 0, 32, 34, 3)} + more;
}

// The id is made from the column, so two notes in the same column would count as duplicates. The
// amount is optional so that a note without one can be built.
LayoutItem note(int x, int y, std::optional<std::int64_t> pence) {
  LayoutItem item = placed(ItemKind::cashNote, x, y, 4, 3, QStringLiteral("note-%1").arg(x));
  item.amountPence = pence;
  return item;
}

LayoutItem payButton(const QString& id, int x, int y, int w, int h, TenderKind tender) {
  LayoutItem item = placed(ItemKind::tender, x, y, w, h, id);
  item.tender = tender;
  return item;
}

LayoutItem actionKey(const QString& id, int x, int y, TillAction action) {
  LayoutItem item = placed(ItemKind::action, x, y, 3, 3, id);
  item.action = action;
  return item;
}

// Applies a JSON text of button overrides to the fixed classic items. Malformed text throws in the
// parser before the overrides are looked at.
Items classicWith(const char* buttons) {
  const OrderedJson json = parsed(buttons);
  return withButtons(classicFixedItems(), &json);
}

// Returns a copy of the first match, or nothing, which is how the tests below show that a button
// was taken away.
std::optional<LayoutItem> itemWithId(const Items& items, const QString& id) {
  for (const LayoutItem& item : items)
    if (item.id == id) return item;
  return std::nullopt;
}
}  // namespace

class TestLayoutChecks : public QObject {
  Q_OBJECT
 private slots:
  // Several rows break more than one rule at once, and the message they expect fixes the order in
  // which the rules are checked. Moving a check in itemsProblem can therefore change what these
  // rows report.
  void itemsProblemNamesTheFirstBrokenRule_data() {
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("allowUnpicked");
    QTest::addColumn<Problem>("problem");

    Items crowded;
    // These items also share one id, one place and the one-sale-panel rule, yet the count is what
    // gets reported, so it must be checked first.
    for (int i = 0; i < 61; ++i) crowded << placed(ItemKind::sale, 0, 0, 14, 14);
    // A count of 1 makes this a single product button rather than a grid, and 4 by 5 is the
    // smallest size it may have.
    LayoutItem picked = withCount(placed(ItemKind::products, 0, 0, 4, 5, "single"), 1);
    picked.productId = "p1";
    LayoutItem unpicked = picked;
    unpicked.productId.reset();
    LayoutItem tooNarrow = picked.copyWith({.w = 3});
    // Put in front of the cash note rows below, because without a pay button they would stop at
    // the pay button rule and never reach the one about amounts.
    const Items cashButton{payButton("cash", 0, 10, 4, 3, TenderKind::cash)};

    QTest::newRow("usable") << sellable() << false << Problem();
    QTest::newRow("61 items before anything else")
        << crowded << false << Problem("There are too many things on the screen. Remove some.");
    QTest::newRow("two sale panels, also overlapping") << sellable({placed(ItemKind::sale, 30, 5, 14, 14, "sale-2")})
                                                       << false << Problem("There can only be one sale panel.");
    QTest::newRow("two menu bars") << sellable({placed(ItemKind::bar, 0, 0, 8, 3, "bar-2")}) << false
                                   << Problem("There can only be one menu bar.");
    // A single product button has no pages to turn, so it does not satisfy the page buttons; the
    // grid in the next row does.
    QTest::newRow("page buttons with only a single product button")
        << sellable({placed(ItemKind::pageButtons, 0, 0, 34, 2), picked.copyWith({.y = 3})}) << false
        << Problem("Page buttons need product buttons. Add them, or remove the page buttons.");
    QTest::newRow("page buttons with a grid")
        << sellable({placed(ItemKind::pageButtons, 0, 0, 34, 2), placed(ItemKind::products, 0, 2, 34, 20)}) << false
        << Problem();
    QTest::newRow("a cash note without a pay button")
        << sellable({note(0, 0, 500)}) << false
        << Problem("Taking payment on the screen needs a Cash or Card button. Add one.");
    QTest::newRow("payment details without a pay button")
        << sellable({placed(ItemKind::payment, 0, 0, 10, 6)}) << false
        << Problem("Taking payment on the screen needs a Cash or Card button. Add one.");
    // This item has no action either, so the duplicate id has to be found before the missing
    // action.
    QTest::newRow("same id twice") << sellable({placed(ItemKind::action, 0, 0, 3, 3, "sale")}) << false
                                   << Problem("Something on the screen is there twice.");
    // Columns 37 to 48 run one past the last column, 47. The item also covers part of the sale
    // panel, so the edge of the screen is checked before overlaps.
    QTest::newRow("off the right edge") << sellable({placed(ItemKind::products, 37, 0, 12, 8)}) << false
                                        << Problem("Keep the product buttons inside the screen.");
    QTest::newRow("single product button 3 wide")
        << sellable({tooNarrow}) << false << Problem("The product buttons can\u2019t be any smaller.");
    QTest::newRow("single product button 4 by 5") << sellable({picked}) << false << Problem();
    // A bar that flows down has its minimum measured along its height: 8 rows pass and 7, in the
    // next such row, do not.
    QTest::newRow("bar flowing down, 8 high")
        << Items{placed(ItemKind::sale, 34, 3, 14, 32), withFlow(placed(ItemKind::bar, 0, 0, 4, 8), ButtonFlow::down)}
        << false << Problem();
    QTest::newRow("bar flowing down, 7 high")
        << Items{placed(ItemKind::sale, 34, 3, 14, 32), withFlow(placed(ItemKind::bar, 0, 0, 4, 7), ButtonFlow::down)}
        << false << Problem("The menu bar can\u2019t be any smaller.");
    QTest::newRow("product not picked") << sellable({unpicked}) << false
                                        << Problem("Pick a product for each single product button.");
    // Same items as the row before; only the flag differs, so it lifts this one rule for a layout
    // still waiting for its products.
    QTest::newRow("product not picked yet, allowed") << sellable({unpicked}) << true << Problem();
    QTest::newRow("action button without an action")
        << sellable({placed(ItemKind::action, 0, 0, 3, 3)}) << false << Problem("Pick what each action button does.");
    QTest::newRow("pay button without a tender") << sellable({placed(ItemKind::tender, 0, 0, 4, 3)}) << false
                                                 << Problem("Pick how each pay button takes payment.");
    // The limit is 100,000 pence and is itself allowed. One penny more, zero and no amount at all
    // share one message in the rows below.
    QTest::newRow("note of 1,000 pounds") << sellable(cashButton + Items{note(0, 0, 100'000)}) << false << Problem();
    for (const auto& [name, pence] : {std::pair{"note over 1,000 pounds", std::optional<std::int64_t>(100'001)},
                                      std::pair{"note of nothing", std::optional<std::int64_t>(0)},
                                      std::pair{"note without an amount", std::optional<std::int64_t>()}})
      QTest::newRow(name) << sellable(cashButton + Items{note(0, 0, pence)}) << false
                          << Problem("Give each cash note an amount up to 1,000.");
    // The pad covers columns 24 to 35 and rows 21 to 32, so it meets the bar in row 32 and the
    // sale panel in columns 34 and 35. It comes last in the list, and the message names it rather
    // than either of them.
    QTest::newRow("sharing a cell names the later item")
        << sellable({placed(ItemKind::keypad, 24, 21, 12, 12)}) << false
        << Problem("That spot has the number pad in it. Move it somewhere free.");
    // The pad ends at column 33 and the sale panel starts at 34: sharing an edge is not sharing a
    // cell.
    QTest::newRow("touching edges") << sellable({placed(ItemKind::keypad, 22, 0, 12, 12)}) << false << Problem();
  }
  void itemsProblemNamesTheFirstBrokenRule() {
    QFETCH(Items, items);
    QFETCH(bool, allowUnpicked);
    QFETCH(Problem, problem);
    QCOMPARE(itemsProblem(items, allowUnpicked), problem);
  }

  void sellProblemNeedsASalePanelAndAWayToTheMenu_data() {
    QTest::addColumn<Items>("items");
    QTest::addColumn<Problem>("problem");
    const LayoutItem sale = placed(ItemKind::sale, 34, 3, 14, 32);
    QTest::newRow("sale panel and bar") << sellable() << Problem();
    // Starting at column 46 with a width of 3, the clock reaches 49 on a grid of 48, which is
    // enough to count as parked.
    QTest::newRow("a block parked off the grid") << sellable({placed(ItemKind::clock, 46, 0, 3, 2)})
                                                 << Problem("Put the parked blocks on the screen, or delete them.");
    QTest::newRow("no sale panel") << Items{placed(ItemKind::bar, 0, 32, 34, 3)}
                                   << Problem("Add the sale panel back so the till can sell.");
    QTest::newRow("a Menu button instead of the bar")
        << Items{sale, actionKey("m", 0, 0, TillAction::menu)} << Problem();
    // An action button counts as a way to the menu only when its action is the menu; this one
    // opens nothing that leads there.
    QTest::newRow("no way to the menu") << Items{sale, actionKey("n", 0, 0, TillAction::noSale)}
                                        << Problem("Add the Menu bar or a Menu button so staff can close the till.");
  }
  void sellProblemNeedsASalePanelAndAWayToTheMenu() {
    QFETCH(Items, items);
    QFETCH(Problem, problem);
    QCOMPARE(sellProblem(items), problem);
  }

  void actionBarHoldsFourToEightEntriesWithMenu_data() {
    QTest::addColumn<Bar>("bar");
    QTest::addColumn<bool>("valid");
    using B = BarAction;
    QTest::newRow("default") << defaultActionBar() << true;
    QTest::newRow("four with menu") << Bar{B::voidLine, B::park, B::recall, B::menu} << true;
    QTest::newRow("three") << Bar{B::voidLine, B::park, B::menu} << false;
    QTest::newRow("five without menu") << Bar{B::voidLine, B::park, B::recall, B::refund, B::lock} << false;
    // Four entries in number, but a repeated one makes the bar invalid.
    QTest::newRow("menu twice") << Bar{B::voidLine, B::park, B::menu, B::menu} << false;
    // One entry more than the default bar, which already holds the most allowed, eight.
    QTest::newRow("nine") << defaultActionBar() + Bar{B::noSale} << false;
  }
  void actionBarHoldsFourToEightEntriesWithMenu() {
    QFETCH(Bar, bar);
    QFETCH(bool, valid);
    QCOMPARE(validActionBar(bar), valid);
  }

  void menuAlwaysOffersReportsAndRemoteSupport_data() {
    QTest::addColumn<Menu>("menu");
    QTest::addColumn<Menu>("completed");
    using M = MenuItem;
    // Missing entries are added at the end in a fixed order: X read, Z read, reconcile, remote
    // support.
    QTest::newRow("refund only") << Menu{M::refund}
                                 << Menu{M::refund, M::xRead, M::zRead, M::reconcile, M::remoteSupport};
    QTest::newRow("empty") << Menu{} << Menu{M::xRead, M::zRead, M::reconcile, M::remoteSupport};
    // Reconcile is the exception to adding at the end: it goes straight after a Z read that is
    // already there, ahead of the refund, while the X read and remote support still go last.
    QTest::newRow("reconcile goes after the Z report")
        << Menu{M::zRead, M::refund} << Menu{M::zRead, M::reconcile, M::refund, M::xRead, M::remoteSupport};
    QTest::newRow("own order kept") << Menu{M::remoteSupport, M::reconcile, M::xRead, M::zRead}
                                    << Menu{M::remoteSupport, M::reconcile, M::xRead, M::zRead};
    QTest::newRow("default") << defaultMenu() << defaultMenu();
  }
  void menuAlwaysOffersReportsAndRemoteSupport() {
    QFETCH(Menu, menu);
    QFETCH(Menu, completed);
    QCOMPARE(withRequired(menu), completed);
  }

  void buttonOverridesChangeOrRemoveFixedButtons() {
    const Items fixed = classicFixedItems();
    QCOMPARE(classicWith(R"({})"), fixed);
    // Overrides must be a JSON object. An array is ignored as a whole, just like a null pointer in
    // the next check.
    QCOMPARE(classicWith(R"(["lock"])"), fixed);
    QCOMPARE(withButtons(fixed, nullptr), fixed);

    // Menu is no action a fixed button may take, and values that name no action change nothing.
    QCOMPARE(classicWith(R"({"exit": "menu", "refund": "recall", "reprint": 42, "void-line": "nothing"})"), fixed);
    // The Menu button is no place a document may change.
    QCOMPARE(classicWith(R"({"menu": null, "search": null})"), fixed);

    // The keys of the object are item ids and the values are action names. The button stays in its
    // place with the new action, and the label "Logout" does not stay on it.
    const Items noSale = classicWith(R"({"lock": "no-sale"})");
    QCOMPARE(itemWithId(noSale, "lock")->action, std::optional(TillAction::noSale));
    QCOMPARE(itemWithId(noSale, "lock")->label, std::optional<QString>());
    QCOMPARE(noSale.size(), fixed.size());

    // An action may stand on one button only. When an override would repeat one, the later button
    // in the list is dropped rather than left with its old action.
    const Items receipt = classicWith(R"({"exit": "reprint"})");
    QVERIFY2(!itemWithId(receipt, "exit"), "the earlier Receipt button keeps its action");

    // Both overrides apply together, so a swap does not count as a repeat. The label follows the
    // action and not the button: "Logout" is now on "exit", which locks, and "lock" has none.
    const Items logout = classicWith(R"({"lock": "exit", "exit": "lock"})");
    QCOMPARE(itemWithId(logout, "lock")->action, std::optional(TillAction::exit));
    QCOMPARE(itemWithId(logout, "lock")->label, std::optional<QString>());
    QCOMPARE(itemWithId(logout, "exit")->action, std::optional(TillAction::lock));
    QCOMPARE(itemWithId(logout, "exit")->label, std::optional<QString>("Logout"));

    // A JSON null takes the button away, unlike an unknown action name, which leaves it as it was.
    const Items removed = classicWith(R"({"lock": null, "paid-out": null})");
    QCOMPARE(removed.size(), fixed.size() - 2);
    QVERIFY(!itemWithId(removed, "lock") && !itemWithId(removed, "paid-out"));

    // Two overrides ask for the same action: "line-up" comes first among the items and keeps it,
    // and "line-down" goes, leaving one item fewer.
    const Items twice = classicWith(R"({"line-up": "no-sale", "line-down": "no-sale"})");
    QCOMPARE(itemWithId(twice, "line-up")->action, std::optional(TillAction::noSale));
    QVERIFY(!itemWithId(twice, "line-down"));
    QCOMPARE(twice.size(), fixed.size() - 1);
  }

  void fixedItemsKeepOnlyThePickedProducts() {
    PosTemplate classic;
    classic.look = LayoutLook::orvikModern;
    // Saved at 0,0, away from its fixed place, to show that only the product is taken over from
    // it: the result below still stands at column 30.
    LayoutItem pick = withCount(placed(ItemKind::products, 0, 0, 6, 5, "product-2"), 1);
    pick.productId = "milk";
    // Its id matches no fixed button, so the product has nowhere to go and is dropped, as is the
    // keypad in the saved list.
    LayoutItem stranger = pick.copyWith({.productId = QString("bread")});
    stranger.id = "product-9";
    const Items items = withFixedItems(classic, {placed(ItemKind::keypad, 0, 0, 12, 12, "pad"), pick, stranger});

    QCOMPARE(idsOf(items), idsOf(classicFixedItems()));
    QCOMPARE(itemWithId(items, "product-2")->productId, std::optional<QString>("milk"));
    QCOMPARE(itemWithId(items, "product-2")->x, 30);
    // A fixed product button without a saved pick stays on the screen, still waiting for one.
    QCOMPARE(itemWithId(items, "product-1")->productId, std::optional<QString>());

    // A standard look has no fixed items, so its list comes back unchanged.
    PosTemplate standard;
    QCOMPARE(withFixedItems(standard, {pick}), Items{pick});
  }

  void barsFlowByTheirShapeOnTheDesignScreen_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<ScreenSize>("screen");
    QTest::addColumn<ButtonFlow>("flow");
    const ScreenSize fullHd{1920, 1080};
    // The stored flow is overruled by the shape. On a 48 by 35 grid this bar is 34 × 40 = 1360
    // pixels wide and about 93 high, so it runs across although it was saved as down.
    QTest::newRow("wide bar") << withFlow(placed(ItemKind::bar, 0, 0, 34, 3), ButtonFlow::down) << fullHd
                              << ButtonFlow::across;
    QTest::newRow("tall bar") << placed(ItemKind::bar, 0, 0, 4, 16) << fullHd << ButtonFlow::down;
    QTest::newRow("tall page buttons") << placed(ItemKind::pageButtons, 0, 0, 7, 29) << fullHd << ButtonFlow::down;
    // The shape is judged in pixels, not cells. This screen makes each cell 100 by 100, so 10 by
    // 10 cells is a true square; on 1920 by 1080 the same bar would be wider than high.
    QTest::newRow("square counts as across")
        << placed(ItemKind::bar, 0, 0, 10, 10) << ScreenSize{4800, 3500} << ButtonFlow::across;
    // Far taller than wide, but product buttons keep the flow they were given; the shape decides
    // for bars and page buttons.
    QTest::newRow("other kinds unchanged")
        << withFlow(placed(ItemKind::products, 0, 0, 4, 30), ButtonFlow::across) << fullHd << ButtonFlow::across;
  }
  void barsFlowByTheirShapeOnTheDesignScreen() {
    QFETCH(LayoutItem, item);
    QFETCH(ScreenSize, screen);
    QFETCH(ButtonFlow, flow);
    QCOMPARE(withShapeFlows({item}, screen).first().flow, flow);
  }

  void removedPayButtonsLeaveTheirSpaceToTheirNeighbours_data() {
    QTest::addColumn<Items>("items");
    QTest::addColumn<QSet<TenderKind>>("kinds");
    QTest::addColumn<Items>("expected");
    const LayoutItem cash = payButton("cash", 40, 20, 8, 5, TenderKind::cash);
    const LayoutItem card = payButton("card", 40, 25, 8, 4, TenderKind::card);
    const LayoutItem voucher = payButton("voucher", 40, 29, 8, 6, TenderKind::voucher);
    const QSet<TenderKind> noCard{TenderKind::card};

    // The four free rows are shared two and two: cash grows from 5 to 7, and the voucher starts at
    // 29 - 2 = 27 and grows from 6 to 8.
    QTest::newRow("card 4 high between cash and voucher")
        << Items{cash, card, voucher} << noCard << Items{cash.copyWith({.h = 7}), voucher.copyWith({.y = 27, .h = 8})};
    // Five rows split as three above and two below, so cash becomes 8 high and the voucher starts
    // at 28 with a height of 7. No row is left empty.
    QTest::newRow("card 5 high: the upper one gets the odd row")
        << Items{cash, card.copyWith({.h = 5}), voucher.copyWith({.y = 30, .h = 5})} << noCard
        << Items{cash.copyWith({.h = 8}), voucher.copyWith({.y = 28, .h = 7})};
    // With nobody above, the lower button takes all four rows: it starts where the card did, at
    // 25, and becomes 10 high.
    QTest::newRow("only a lower neighbour moves up into the gap")
        << Items{card, voucher} << noCard << Items{voucher.copyWith({.y = 25, .h = 10})};
    // The voucher ends at column 40, where the card begins, and has the same rows, so it takes the
    // full width: 4 + 8 = 12.
    QTest::newRow("side by side when none is above or below")
        << Items{payButton("voucher", 36, 30, 4, 4, TenderKind::voucher),
                 payButton("card", 40, 30, 8, 4, TenderKind::card)}
        << noCard << Items{payButton("voucher", 36, 30, 12, 4, TenderKind::voucher)};
    // The keypad ends right above the card, but space goes to pay buttons alone, so the gap stays.
    QTest::newRow("other items do not grow") << Items{placed(ItemKind::keypad, 40, 13, 8, 12), card} << noCard
                                             << Items{placed(ItemKind::keypad, 40, 13, 8, 12)};
    // The card goes first and leaves cash 7 high and the voucher 8. The voucher then goes too, and
    // cash takes its 8 rows: 7 + 8 = 15, down to the bottom of the grid.
    QTest::newRow("two removed, in item order")
        << Items{cash, card, voucher} << QSet<TenderKind>{TenderKind::card, TenderKind::voucher}
        << Items{cash.copyWith({.h = 15})};
    QTest::newRow("nothing of those kinds") << Items{cash, voucher} << noCard << Items{cash, voucher};
  }
  void removedPayButtonsLeaveTheirSpaceToTheirNeighbours() {
    QFETCH(Items, items);
    QFETCH(QSet<TenderKind>, kinds);
    QFETCH(Items, expected);
    PosTemplate layout;
    // Set so that the test can see that fields other than the items come through untouched.
    layout.name = "Counter";
    layout.items = items;
    const PosTemplate result = withoutTenders(layout, kinds);
    QCOMPARE(result.items, expected);
    QCOMPARE(result.name, layout.name);
  }

  void onlyThePlainClassicLookIsOffered_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("offered");
    QTest::newRow("orvik") << "orvik" << true;
    QTest::newRow("orvik-modern") << "orvik-modern" << false;
    QTest::newRow("orvik-classic") << "orvik-classic" << false;
    QTest::newRow("bakery") << "bakery" << false;
    QTest::newRow("convenience") << "convenience" << false;
  }
  void onlyThePlainClassicLookIsOffered() {
    QFETCH(QString, id);
    QFETCH(bool, offered);
    const PosTemplate chosen = *builtInById(id);
    QCOMPARE(isOffered(chosen), offered);
    // A look that is not on offer is replaced by the "orvik" layout on loading, even when it is
    // one of the built-in ones.
    QCOMPARE(asLoaded(chosen).id, offered ? id : QString("orvik"));
  }
};

QTEST_GUILESS_MAIN(TestLayoutChecks)
#include "tst_layout_checks.moc"

// The rules behind the till actions: the Menu's tiles and what hides them,
// the action bar's entries, the words of the refund and cash toasts, how a
// key finds its shop reason, keyed cash amounts and the Z reminder keys.
#include <QtTest>

#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "keelson/format/shop_time.h"

// Pins down the decisions behind the till actions as plain functions: settings, layouts and
// amounts go in, and tiles, bar entries, words or keys come out. No till, store or dialog is
// built. Most tests come in pairs, a _data function that fills a table and a function of the same
// name that Qt runs once for each row. The optional and TillAction types are declared to Qt here
// because they are used as columns.
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TillAction)

namespace {

// Keeps the order of the tiles, so comparing the result checks their places as well as which ones
// are there.
QStringList idsOf(const QList<MenuAction>& tiles) {
  QStringList ids;
  for (const MenuAction& tile : tiles) ids << tile.id;
  return ids;
}

QStringList labelsOf(const QList<BarEntry>& entries) {
  QStringList labels;
  for (const BarEntry& entry : entries) labels << entry.label;
  return labels;
}

// A set, for the hidden tiles, where order carries no meaning.
QSet<QString> ids(std::initializer_list<const char*> list) {
  QSet<QString> set;
  for (const char* id : list) set << QString::fromUtf8(id);
  return set;
}

}  // namespace

class TstTillActionRules : public QObject {
  Q_OBJECT

 private slots:
  void menuTilesFollowTheLayoutAndLeaveOutWhatIsOff() {
    const QList<MenuItem> items{MenuItem::paidOut, MenuItem::xRead, MenuItem::noSale, MenuItem::zRead};
    const QList<MenuAction> tiles = menuTiles(extraMenuTiles(false), items, ids({"no-sale"}));
    // No sale is in the layout but hidden, so it drops out. The other three keep the layout's
    // order, and the two extra tiles follow them.
    QCOMPARE(idsOf(tiles), (QStringList{"paid-out", "x-read", "z-read", "getting-started", "training-mode"}));
    // menuCount takes no arguments and answers for the latest menuTiles call: 5 here, then 2 after
    // the call below. Check it before building another menu.
    QCOMPARE(menuCount(), 5);
    QCOMPARE(tiles[2].title, QStringLiteral("Z Report (Day End)"));
    QCOMPARE(tiles[2].action, std::optional<QString>(QStringLiteral("closeTill")));
    QVERIFY(tiles[2].ownPermissionOnly);
    // In training the extra tiles shrink to the one that leaves training.
    QCOMPARE(idsOf(menuTiles(extraMenuTiles(true), {MenuItem::lock}, {})), (QStringList{"lock", "exit-training"}));
    QCOMPARE(menuCount(), 2);
  }

  void theMenuGridFitsTheScreen_data() {
    QTest::addColumn<int>("tiles");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("tileHeight");
    QTest::addColumn<double>("gridHeight");
    // Four tiles to a row makes 19 tiles five rows. Five tiles of 125.6 and four gaps of 10 give
    // 628 + 40 = 668.
    QTest::newRow("19 tiles, 900 high") << 19 << 900.0 << 125.6 << 668.0;
    // Tiles stop shrinking at 88 however low the screen is: two rows and one gap are 176 + 10 =
    // 186.
    QTest::newRow("8 tiles, very short") << 8 << 300.0 << 88.0 << 186.0;
    // On a very tall screen tiles stop growing at 136, and a single row has no gap to add.
    QTest::newRow("4 tiles, very tall") << 4 << 2000.0 << 136.0 << 136.0;
    QTest::newRow("no tiles is one row") << 0 << 900.0 << 136.0 << 136.0;
  }
  void theMenuGridFitsTheScreen() {
    QFETCH(int, tiles);
    QFETCH(double, screen);
    QFETCH(double, tileHeight);
    QFETCH(double, gridHeight);
    const MenuSize size = menuDialogSize(screen, tiles);
    // QCOMPARE on doubles allows for rounding, so a worked-out 125.6 need not match to the last
    // bit.
    QCOMPARE(size.tileHeight, tileHeight);
    QCOMPARE(size.gridHeight, gridHeight);
    // The dialog needs 170 more than its grid, whatever the number of tiles.
    QCOMPARE(menuDialogHeight(screen, tiles), gridHeight + 170);
  }

  void theTableHasEveryTileOnce() {
    QCOMPARE(menuActionTable().size(), 19);
    QSet<QString> seen;
    for (const MenuAction& tile : menuActionTable()) {
      QVERIFY(!tile.title.isEmpty() && !tile.subtitle.isEmpty() && !tile.icon.isEmpty());
      seen << tile.id;
    }
    // A repeated id would make the set smaller than the table, so equal sizes prove the ids
    // unique.
    QCOMPARE(seen.size(), 19);
    // Every layout menu id has a tile.
    for (MenuItem item : defaultMenu()) QVERIFY2(seen.contains(toText(item)), qPrintable(toText(item)));
  }

  void theMenuHides_data() {
    QTest::addColumn<bool>("training");
    QTest::addColumn<bool>("zOffered");
    QTest::addColumn<bool>("paidOutKey");
    QTest::addColumn<bool>("refundsOff");
    QTest::addColumn<QSet<QString>>("hidden");
    // Hidden in every row below, even on an ordinary day; the other rows add to this set.
    const QSet<QString> always = ids({"refund", "change-cashier", "float-top-up", "paid-in"});
    QTest::newRow("an ordinary day") << false << true << false << false << always;
    QTest::newRow("training") << true << true << false << false
                              << (always | ids({"reconcile", "hardware", "contact-support", "remote-support"}));
    QTest::newRow("no Z here") << false << false << false << false << (always | ids({"z-read"}));
    QTest::newRow("a paid-out key on screen") << false << true << true << false << (always | ids({"paid-out"}));
    // Refund is already among the ones hidden every day, so turning refunds off changes nothing in
    // the Menu.
    QTest::newRow("refunds off") << false << true << false << true << always;
  }
  void theMenuHides() {
    QFETCH(bool, training);
    QFETCH(bool, zOffered);
    QFETCH(bool, paidOutKey);
    QFETCH(bool, refundsOff);
    QFETCH(QSet<QString>, hidden);
    TillSettings settings;
    settings.refundsEnabled = !refundsOff;
    PaidKeysOnScreen keys;
    keys.paidOut = paidOutKey;
    // Two steps: the settings and training give the switched-off ids, then the Z and the paid keys
    // on screen are taken into account.
    QSet<QString> got = menuHiddenIds(switchedOffIds(settings, training), zOffered, keys);
    // Void sale is a bar entry and key, never a tile; whether it is hidden does not show in the Menu.
    got.remove(QStringLiteral("void-transaction"));
    QCOMPARE(got, hidden);
  }

  // A paid-out item on the layout counts in the standard look. A paid-in item counts in the
  // classic look but not in the standard one, while a paid-in quick key counts in the standard
  // look too.
  void paidKeysOnTheLayout_data() {
    QTest::addColumn<int>("look");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("onQuickKeys");
    QTest::addColumn<bool>("paidIn");
    QTest::addColumn<bool>("paidOut");
    QTest::newRow("paid-out item") << int(LayoutLook::standard) << int(TillAction::paidOut) << false << false << true;
    QTest::newRow("paid-in item, standard look")
        << int(LayoutLook::standard) << int(TillAction::paidIn) << false << false << false;
    QTest::newRow("paid-in item, classic look")
        << int(LayoutLook::orvikClassic) << int(TillAction::paidIn) << false << true << false;
    QTest::newRow("paid-in quick key") << int(LayoutLook::standard) << int(TillAction::paidIn) << true << true << false;
  }
  void paidKeysOnTheLayout() {
    QFETCH(int, look);
    QFETCH(int, action);
    QFETCH(bool, onQuickKeys);
    QFETCH(bool, paidIn);
    QFETCH(bool, paidOut);
    PosTemplate layout;
    layout.look = LayoutLook(look);
    QList<TillAction> quick;
    // The action goes either to the quick keys or to the layout, not to both, so a row shows which
    // of the two was noticed.
    if (onQuickKeys) {
      quick << TillAction(action);
    } else {
      LayoutItem key;
      key.kind = ItemKind::action;
      key.action = TillAction(action);
      layout.items << key;
    }
    const PaidKeysOnScreen keys = paidKeysOnScreen(layout, quick);
    QCOMPARE(keys.paidIn, paidIn);
    QCOMPARE(keys.paidOut, paidOut);
  }

  void theActionBar_data() {
    QTest::addColumn<bool>("voidsOn");
    QTest::addColumn<bool>("refundsOn");
    QTest::addColumn<QList<BarAction>>("bar");
    QTest::addColumn<QStringList>("labels");
    // Void sale stands just before Void line, and the signed-in name takes the place of the
    // profile entry's own word.
    QTest::newRow("default bar") << true << true << defaultActionBar()
                                 << QStringList{"Void sale", "Void line",           "Product check", "Hold", "Recall",
                                                "Refund",    "Transaction history", "Ann Smith",     "Menu"};
    QTest::newRow("voids off") << false << true << defaultActionBar()
                               << QStringList{"Void line", "Product check",       "Hold",      "Recall",
                                              "Refund",    "Transaction history", "Ann Smith", "Menu"};
    // Void sale appears although the bar does not list it. With no Void line to stand before, it
    // goes in front of Menu.
    QTest::newRow("refunds off") << true << false << QList<BarAction>{BarAction::refund, BarAction::menu}
                                 << QStringList{"Void sale", "Menu"};
    // With neither Void line nor Menu to stand before, Void sale goes last.
    QTest::newRow("no void line, no menu") << true << true << QList<BarAction>{BarAction::park, BarAction::lock}
                                           << QStringList{"Hold", "Lock till", "Void sale"};
  }
  void theActionBar() {
    QFETCH(bool, voidsOn);
    QFETCH(bool, refundsOn);
    QFETCH(QList<BarAction>, bar);
    QFETCH(QStringList, labels);
    TillSettings settings;
    settings.transactionVoidEnabled = voidsOn;
    settings.refundsEnabled = refundsOn;
    const QList<BarEntry> entries = barEntries(bar, settings, false, QStringLiteral("Ann Smith"), false);
    QCOMPARE(labelsOf(entries), labels);
    for (const BarEntry& entry : entries) QVERIFY(entry.enabled);
  }

  void theBarInWastageAndWithSalesOnHold() {
    // Wastage on, nobody signed in, sales on hold. The missing name makes the profile entry say
    // Profile.
    const QList<BarEntry> entries = barEntries(defaultActionBar(), TillSettings{}, true, std::nullopt, true);
    QStringList usable;
    for (const BarEntry& entry : entries) {
      if (entry.enabled) usable << entry.id;
      if (entry.id == u"recall") QVERIFY(entry.heldDot);
      if (entry.id == u"profile") QCOMPARE(entry.label, QStringLiteral("Profile"));
    }
    // Wastage mode disables entries rather than removing them: Void sale is still first in the bar
    // below, though it cannot be used.
    QCOMPARE(usable, (QStringList{"void-line", "profile"}));
    QCOMPARE(entries.first().id, QStringLiteral("void-transaction"));
    QCOMPARE(entries.first().label, QStringLiteral("Void sale"));
  }

  // An action key in the standard look: its own words, else the action's;
  // the held-sale colours only on hold and recall keys while sales wait; in
  // wastage mode only a void-line key stays usable.
  void anActionKeysFace_data() {
    QTest::addColumn<TillAction>("action");
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<bool>("onHold");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("enabled");
    // A typed empty optional, because the value put in a row must have exactly the column's type;
    // a bare nullopt would not fit.
    const std::optional<QString> none;
    QTest::newRow("action's own words") << TillAction::park << none << false << false << "Hold" << false << true;
    QTest::newRow("the key's words") << TillAction::lock << std::optional<QString>(QStringLiteral("Logout")) << false
                                     << false << "Logout" << false << true;
    // Two spaces count as blank, so the key shows the action's words instead of an empty face.
    QTest::newRow("blank words fall back") << TillAction::reprint << std::optional<QString>(QStringLiteral("  "))
                                           << false << false << "Reprint receipt" << false << true;
    QTest::newRow("hold while held") << TillAction::park << none << true << false << "Hold" << true << true;
    QTest::newRow("recall while held") << TillAction::recall << none << true << false << "Recall" << true << true;
    QTest::newRow("hold / recall while held")
        << TillAction::holdRecall << none << true << false << "Hold / Recall" << true << true;
    // Sales are waiting here too, but this key neither holds nor recalls, so it keeps its ordinary
    // colours.
    QTest::newRow("no sale while held") << TillAction::noSale << none << true << false << "No sale" << false << true;
    QTest::newRow("void line in wastage")
        << TillAction::voidLine << none << false << true << "Void line" << false << true;
    QTest::newRow("refund in wastage") << TillAction::refund << none << false << true << "Refund" << false << false;
  }
  void anActionKeysFace() {
    QFETCH(TillAction, action);
    QFETCH(std::optional<QString>, label);
    QFETCH(bool, onHold);
    QFETCH(bool, wastage);
    QFETCH(QString, words);
    QFETCH(bool, held);
    QFETCH(bool, enabled);
    QCOMPARE(actionKeyFace(action, label, onHold, wastage), (ActionKeyFace{words, held, enabled}));
  }

  // Each line sets one fact and leaves the rest at their defaults, proving that any one of the
  // five is enough by itself. An empty basket is the default, so the first fact has to be turned
  // to false.
  void saleOpenWhenAnythingIsUnderWay() {
    QVERIFY(!saleOpen(SaleOpenFacts{}));
    QVERIFY(saleOpen(SaleOpenFacts{.basketEmpty = false}));
    QVERIFY(saleOpen(SaleOpenFacts{.cashLine = true}));
    QVERIFY(saleOpen(SaleOpenFacts{.tendersWithoutSale = true}));
    QVERIFY(saleOpen(SaleOpenFacts{.saving = true}));
    QVERIFY(saleOpen(SaleOpenFacts{.paying = true}));
  }

  void theRefundMessage_data() {
    QTest::addColumn<qint64>("card");
    QTest::addColumn<qint64>("voucher");
    QTest::addColumn<qint64>("cash");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message");
    // Amounts are pence and the card part comes first: 200 reads as £2.00 back to the card, then
    // 350 as £3.50 in cash. A part of nought is left out, so no voucher is named.
    QTest::newRow("card and cash") << qint64(200) << qint64(0) << qint64(350) << true
                                   << QStringLiteral(
                                          "Refund R-7 \u00b7 \u00a32.00 back to the card \u00b7 give back "
                                          "\u00a33.50 in cash");
    QTest::newRow("vouchers only") << qint64(0) << qint64(500) << qint64(0) << true
                                   << QStringLiteral("Refund R-7 \u00b7 give back \u00a35.00 in Gift card");
    // The drawer did not open, so the message ends by telling staff to use its key.
    QTest::newRow("cash, drawer stuck") << qint64(0) << qint64(0) << qint64(120) << false
                                        << QStringLiteral(
                                               "Refund R-7 \u00b7 give back \u00a31.20 \u00b7 open the "
                                               "drawer with its key");
  }
  void theRefundMessage() {
    QFETCH(qint64, card);
    QFETCH(qint64, voucher);
    QFETCH(qint64, cash);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    QCOMPARE(refundMessage(QStringLiteral("R-7"), card, voucher, cash, QStringLiteral("Gift card"), opened), message);
  }

  void theCashMessage() {
    // 4000 pence reads as £40.00, and a name, when there is one, follows as the one paid.
    QCOMPARE(afterCashMessage(CashMovementType::paidOut, 4000, QStringLiteral("Dairy Co"), true),
             QStringLiteral("Paid out \u00a340.00 to Dairy Co"));
    // With the drawer shut the message says the drop was logged, so staff know that only the
    // drawer is left to see to.
    QCOMPARE(afterCashMessage(CashMovementType::safeDrop, 20000, std::nullopt, false),
             QStringLiteral("Safe drop \u00a3200.00 \u00b7 logged \u00b7 open the drawer with its key"));
  }

  // Shared key first, then id, then the key's label against the name.
  void aKeyFindsItsReason_data() {
    QTest::addColumn<QString>("reasonKey");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("found");
    // The word milk is the id of the first reason and the shared key of the second. The shared key
    // is tried first, so r-2 is found although r-1's place in the list is earlier.
    QTest::newRow("shared key beats an id") << "milk"
                                            << ""
                                            << "r-2";
    QTest::newRow("id") << "r-3"
                        << ""
                        << "r-3";
    // No shared key or id is called none, so the label decides, with outer spaces and case
    // ignored.
    QTest::newRow("name, any case and spaces") << "none"
                                               << "  window CLEANER "
                                               << "r-3";
    QTest::newRow("nothing") << "none"
                             << "Papers"
                             << "";
  }
  void aKeyFindsItsReason() {
    QFETCH(QString, reasonKey);
    QFETCH(QString, label);
    QFETCH(QString, found);
    const QList<CashReason> reasons{CashReason{"milk", "Bread", "bread"}, CashReason{"r-2", "Milk", "milk"},
                                    CashReason{"r-3", "Window cleaner", "window"}};
    const std::optional<CashReason> reason = keyReason(reasons, reasonKey, label);
    // No reason found is compared as empty text, which works because each reason in the list has
    // an id.
    QCOMPARE(reason ? reason->id : QString(), found);
  }

  void keyedCashAmounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<std::int64_t>>("pence");
    // Without a point the digits are pence, so 250 is £2.50, the same as the next two rows.
    QTest::newRow("digits carry two decimals") << "250" << std::optional<std::int64_t>(250);
    QTest::newRow("a point and two") << "2.50" << std::optional<std::int64_t>(250);
    QTest::newRow("a point and one") << "2.5" << std::optional<std::int64_t>(250);
    QTest::newRow("pence only") << ".05" << std::optional<std::int64_t>(5);
    // A third decimal is refused outright, not rounded to 250 or 251.
    QTest::newRow("three decimals") << "2.505" << std::optional<std::int64_t>();
    QTest::newRow("words") << "ten" << std::optional<std::int64_t>();
    QTest::newRow("empty") << "" << std::optional<std::int64_t>();
  }
  void keyedCashAmounts() {
    QFETCH(QString, typed);
    QFETCH(std::optional<std::int64_t>, pence);
    QCOMPARE(keyedCashPence(typed), pence);
  }

  // Pence appear only when some are pending: 0 gives the bare word, 2000 adds £20.00. A key with
  // its own words keeps them and shows no amount.
  void theCashbackKeySaysWhatIsPending() {
    QCOMPARE(cashbackKeyLabel(std::nullopt, 0), QStringLiteral("Cashback"));
    QCOMPARE(cashbackKeyLabel(std::nullopt, 2000), QStringLiteral("Cashback \u00a320.00"));
    QCOMPARE(cashbackKeyLabel(QStringLiteral("Cash out"), 2000), QStringLiteral("Cash out"));
  }

  void zReminderKeysAndValues() {
    // The first reminder has no number in its key; a later one adds its index, as in reminded-2.
    QCOMPARE(zReminderKey(0), QStringLiteral("reminded"));
    QCOMPARE(zReminderKey(2), QStringLiteral("reminded-2"));
    using namespace std::chrono;
    // Opened at 08:00 shop time on 9 March. Thirteen hours later is 21:00 the same day, so the
    // value is the shift's id alone. Seventeen hours later is 01:00 on 10 March, and that date is
    // added, which makes the value differ from the day before.
    const Instant opened = shopInstant(WallTime(local_days(year(2025) / 3 / 9) + hours(8)));
    QCOMPARE(zReminderValue("s-1", opened, opened + hours(13)), QStringLiteral("s-1"));
    QCOMPARE(zReminderValue("s-1", opened, opened + hours(17)), QStringLiteral("s-1 2025-03-10"));
  }
};

QTEST_GUILESS_MAIN(TstTillActionRules)
#include "tst_till_action_rules.moc"

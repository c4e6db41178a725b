// Every Menu tile and every action key of the built-in layouts, pressed on
// the running demo till by someone who may take the step, reaches something
// staff can see: a dialog over the sale screen, another screen, a change on
// the sale, or the words saying the step is planned. None does nothing.
#include <QQuickItem>
#include <QTest>

#include "features/hardware/presentation/hardware_check_controller.h"
#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/shift/data/mock_shift_repository.h"
#include "keelson/format/money.h"
#include "keelson/pos_template/layout_menus.h"
#include "support/running_till.h"

namespace {

// The names of the visible items, outermost first.
QStringList shownNames(QmlHarness& ui) {
  QStringList names;
  QList<QQuickItem*> pending{ui.window()->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item->isVisible()) continue;
    if (!item->objectName().isEmpty()) names << item->objectName();
    pending += item->childItems();
  }
  return names;
}

class NotTheMasterTill final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;
  QCoro::Task<bool> isMasterTill() override { co_return false; }
};

QString says(const QString& words) { return QStringLiteral("says ") + words; }
QString opens(const char* name) { return QStringLiteral("opens ") + QString::fromLatin1(name); }
QString screen(const char* location) { return QStringLiteral("screen ") + QString::fromLatin1(location); }

// Each tile of the default Menu and the extra tiles, and what it reaches.
QList<QPair<const char*, QString>> tiles() {
  return {
      {"x-read", opens("x-title")},
      {"z-read", opens("z-title")},
      {"reconcile", opens("back-office-areas")},
      {"paid-in", opens("cash-amount")},
      {"paid-out", opens("cash-amount")},
      {"safe-drop", opens("cash-can-box")},
      {"float-top-up", opens("cash-amount")},
      {"no-sale", opens("no-sale-reason-ns-change")},
      {"reprint", says(QStringLiteral("Nothing to print yet"))},
      {"refund", opens("refund-search")},
      {"price-check", opens("price-check-input")},
      {"wastage", QStringLiteral("wastage mode")},
      {"hardware", opens("hardware-row-printer")},
      {"find-receipt", opens("find-receipt-by-number")},
      {"receipt-history", opens("history-empty")},
      {"lock", screen("/login")},
      {"change-cashier", opens("handover-not-now")},
      {"contact-support", opens("contact-support-reasons")},
      {"remote-support", opens("remote-support-message")},
      {"getting-started", screen("/getting-started")},
      {"training-mode", opens("training-start-confirm")},
  };
}

}  // namespace

class TestTillDoorsReach : public QObject {
  Q_OBJECT

 private slots:
  void eachTileAndKeyReachesSomething_data() {
    QTest::addColumn<QString>("door");  // a tile pressed in the Menu, or an action key
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("items");  // products on the sale first, the middle one selected
    QTest::addColumn<QString>("reaches");

    for (const auto& [id, reaches] : tiles())
      QTest::addRow("tile %s", id) << "tile" << QString::fromLatin1(id) << 0 << reaches;

    const auto key = [](const char* id, int items, const QString& reaches) {
      QTest::addRow("key %s", id) << "key" << QString::fromLatin1(id) << items << reaches;
    };
    key("void-transaction", 3, opens("confirm-void-transaction"));
    key("void-line", 3, QStringLiteral("lines 2"));
    key("park", 3, opens("hold-summary"));
    key("line-up", 3, QStringLiteral("selection moved"));
    key("line-down", 3, QStringLiteral("selection moved"));
    key("line-discount", 3, opens("unit-price-dialog"));
    key("paid-in", 0, says(QStringLiteral("Key the amount, then tap Paid in.")));
    key("paid-out", 0, says(QStringLiteral("Key the amount, then tap Paid out.")));
    key("price-check", 0, opens("price-check-input"));
    key("product-check", 0, opens("price-check-input"));
    // On a sale the key checks the selected line's product.
    QTest::addRow("key price-check on the selected line")
        << "key" << QStringLiteral("price-check") << 3 << opens("price-check-found-p10");
    key("lock", 0, screen("/login"));
    key("refund", 0, opens("refund-search"));
    key("recall", 0, opens("recall-empty"));
    key("hold-recall", 0, opens("recall-empty"));
    key("reprint", 0, says(QStringLiteral("Nothing to print yet")));
    key("menu", 0, opens("till-menu-grid"));
    key("exit", 0, opens("exit-till-body"));
    key("printer-toggle", 0, QStringLiteral("printer switched"));
  }

  void eachTileAndKeyReachesSomething() {
    QFETCH(QString, door);
    QFETCH(QString, id);
    QFETCH(int, items);
    QFETCH(QString, reaches);
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    for (const char* product : {"p4", "p10", "p19"}) {
      if (till.lineCount() < items) QCOMPARE(till.basket()->add(till.shop->products.value(product)), AddOutcome::added);
    }
    if (items > 1) till.basket()->select(till.basket()->basket()->liveLines()[1]->id);
    till.ui->settle();
    SaleScreenParts* parts = till.parts();
    TillActions* actions = parts->actions();
    const QStringList before = shownNames(*till.ui);
    const QString selectedBefore = till.basket()->basket()->selectedLineId.value_or(QString());
    const bool printerBefore = till.container->read(printerSwitchProvider)->on();

    if (door == u"tile") {
      // The Menu answers the tile chosen, and the doors run it.
      QCoro::connect(actions->doors().runMenuAction(id), parts, [] {});
    } else {
      const std::optional<TillAction> action = tillActionFromText(id);
      QVERIFY2(action, qPrintable(id));
      QCoro::connect(actions->doors().runAction(*action), parts, [] {});
    }
    // What the press reached, in words a failure shows.
    const auto reached = [&]() -> QString {
      if (till.app->location() != QStringLiteral("/sale")) return QStringLiteral("screen ") + till.app->location();
      if (QQuickItem* toast = till.find("toast-message"); shown(toast)) return says(toast->property("text").toString());
      if (reaches.startsWith(u"opens ") && shown(till.ui->find(reaches.mid(6)))) return reaches;
      if (parts->wastage().value()) return QStringLiteral("wastage mode");
      if (till.container->read(printerSwitchProvider)->on() != printerBefore) return QStringLiteral("printer switched");
      if (till.lineCount() != items) return QStringLiteral("lines ") + QString::number(till.lineCount());
      if (till.basket()->basket()->selectedLineId.value_or(QString()) != selectedBefore)
        return QStringLiteral("selection moved");
      QStringList opened;
      for (const QString& name : shownNames(*till.ui)) {
        if (!before.contains(name)) opened << name;
      }
      return opened.isEmpty() ? QString() : QStringLiteral("shows ") + opened.join(QStringLiteral(", "));
    };
    till.pumpUntil([&] { return reached() == reaches; }, 20);
    QCOMPARE(reached(), reaches);
  }

  // The diagnostics dialog's drawer test, on a drawer the till cannot tell
  // is open, asks "Did the drawer open?" over the sale screen; "No" fails the
  // test with what staff should check, "Yes" passes it.
  void theDrawerTestAsksWhetherTheDrawerOpened() {
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    auto config = till.container->read(hardwareConfigProvider);
    HardwareConfig settings = config->value();
    settings.printer = PrinterDriver::practice;
    settings.drawer = DrawerDriver::printer;
    awaitTask(config->save(settings));
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("hardware")), till.parts(), [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("hardware-row-drawer")); }));
    till.ui->click("hardware-row-drawer");
    QVERIFY(till.pumpUntil([&] { return shown(till.find("hardware-test-drawer")); }));
    HardwareCheckController* diagnostics = nullptr;
    for (QQuickItem* item : till.ui->window()->contentItem()->childItems()) {
      if (auto* found = qobject_cast<HardwareCheckController*>(item->property("controller").value<QObject*>()))
        diagnostics = found;
    }
    QVERIFY(diagnostics);
    const auto result = [&] { return diagnostics->card().value("result").toMap().value("text").toString(); };

    till.ui->click("hardware-test-drawer");
    QVERIFY(till.pumpUntil([&] { return shown(till.find("drawer-did-not-open")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen("sale-screen-drawer-question");
    till.ui->click("drawer-did-not-open");
    QVERIFY(till.pumpUntil([&] { return !result().isEmpty(); }));
    QCOMPARE(result(), QStringLiteral("The cash drawer didn’t open. Check its cable is in the printer, then try again."));
    QVERIFY(!shown(till.find("drawer-did-not-open")));

    till.ui->click("hardware-test-drawer");
    QVERIFY(till.pumpUntil([&] { return shown(till.find("drawer-did-open")); }));
    till.ui->finishAnimations();
    till.ui->click("drawer-did-open");
    QVERIFY(till.pumpUntil([&] { return result().startsWith(QStringLiteral("It works")); }));
    QCOMPARE(result().count(QStringLiteral(" · ")), 1);  // the time, and no note
  }

  // The back office opens on every till; only the master till offers Reconcile.
  void theBackOfficeOpensOnEveryTillWithReconcileOnlyOnTheMaster() {
    RunningTill till(demoStaff().at(0), [](ProviderContainer& c) {
      c.overrideWithValue<ShiftRepository>(shiftRepositoryProvider,
                                           std::make_shared<NotTheMasterTill>(c.read(mockStoreProvider)));
    });
    QVERIFY(till.show());
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("reconcile")), till.parts(), [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("back-office-Customers")); }));
    QVERIFY(!till.find("back-office-Reconcile"));
    till.ui->saveScreen("back-office-in-the-till-not-master");
    // An area opens inside the dialog; Close leaves for the sale.
    till.ui->click(till.find("back-office-Loss prevention"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("back-office-tab-Void sales")); }));
    till.ui->click(till.find("back-office-page-close"));
    QVERIFY(till.pumpUntil([&] { return !till.find("back-office-areas"); }));
    QVERIFY(!shown(till.find("till-menu-grid")));
  }

  // Someone without the right to the back office needs an approver for it;
  // its back link returns to the Menu.
  void theBackOfficeTileOpensAfterApproval() {
    StaffMember keeper = demoStaff().at(2);
    RolePermissions rights;
    rights.map["till"] = true;
    keeper.permissions = rights;
    RunningTill till(keeper);
    QVERIFY(till.show());
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("reconcile")), till.parts(), [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("approval-close")); }));
    QVERIFY(!till.find("back-office-areas"));
    till.ui->click(till.find("approval-close"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("approval-close")); }));
    QVERIFY(!till.find("back-office-areas"));
  }

  // Someone let into the back office still needs the right to reconcile,
  // or an approver who has it.
  void reconcilingAsksForAnApproverWithoutItsOwnRight() {
    StaffMember keeper = demoStaff().at(2);
    RolePermissions rights;
    rights.map["till"] = true;
    rights.map["tillSettings"] = true;
    keeper.permissions = rights;
    RunningTill till(keeper);
    QVERIFY(till.show());
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("reconcile")), till.parts(), [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("back-office-Reconcile")); }));
    // Without the right to manage users there is no Users tile.
    QVERIFY(!till.find("back-office-Users"));
    till.ui->saveScreen("back-office-in-the-till-master");
    till.ui->click(till.find("back-office-Reconcile"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("approval-close")); }));
    QVERIFY(!till.find("reconcile-totals"));
    till.ui->click(till.find("approval-close"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("approval-close")); }));
    QVERIFY(!till.find("reconcile-totals"));
    QVERIFY(shown(till.find("back-office-areas")));
    // The home page's back link goes back to the Menu.
    till.ui->click(till.find("back-office-back"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("till-menu-grid")); }));
  }

  // The page lists the day's sale from the till's own records and opens its
  // receipt from the sale store.
  void theReconcilePageOpensTheReceiptOfTheDaysSale() {
    RunningTill till(demoStaff().at(0));
    SaleRecord sale;
    sale.id = QStringLiteral("sale-today");
    sale.receiptNumber = QStringLiteral("R-0042");
    sale.staffId = demoStaff().at(0).id;
    sale.totalPence = 1234;
    sale.soldAt = tillNow();
    till.shop->sales.prepend(sale);
    QVERIFY(till.show());
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("reconcile")), till.parts(), [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("back-office-Reconcile")); }));
    till.ui->click(till.find("back-office-Reconcile"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("reconcile-line-sale-today")); }));
    QCOMPARE(till.find("reconcile-total-Sales")->property("text").toString(), formatPence(1234));
    till.ui->saveScreen("reconcile-in-the-till");
    till.ui->click(till.find("reconcile-line-sale-today"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("close-receipt")); }));
  }

  // A tile added to the default Menu finds its row above missing.
  void theTableHoldsEveryTile() {
    QStringList table;
    for (const auto& [id, reaches] : tiles()) table << QString::fromLatin1(id);
    for (const MenuAction& tile : menuTiles(extraMenuTiles(false), defaultMenu(), {})) {
      QVERIFY2(table.contains(tile.id), qPrintable(tile.id));
    }
  }
};

QTEST_MAIN(TestTillDoorsReach)
#include "tst_till_doors_reach.moc"

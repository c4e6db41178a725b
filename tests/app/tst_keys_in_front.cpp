// Keys and scans reach only the screen in front. Over the running sale
// screen, each dialog and screen the till opens has the keyboard: a count
// typed on it shows in it, and a barcode scanned meanwhile neither reaches
// the product box behind nor adds to the sale. Once it goes, the product box
// has the keys again. The one warning that opens by itself between sales
// lets the next scan through to the sale instead.
#include <QQuickItem>
#include <QTest>

#include "features/sale_screen/session/till_actions.h"
#include "support/running_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

bool inside(const QQuickItem* outer, const QQuickItem* item) {
  return outer && item && (outer == item || outer->isAncestorOf(item));
}

// What is typed: a count keyed note by note (the count screens), words into
// the box in front, or keys at a dialog that has no box (they must go nowhere).
enum class Typing { count, text, none };

struct Door {
  const char* name;
  const char* tile;  // a Menu tile, or empty for an action key
  const char* key;   // an action key; with neither, `through` is pressed on the sale screen
  int items;          // products on the sale first
  const char* opens;  // shown once the door is open
  Typing typing;
  // A button pressed on the way, on the screen the door opened.
  const char* through = "";
};

QList<Door> doors() {
  return {
      {"X count from the Menu", "x-read", "", 0, "x-denom-2000", Typing::count},
      {"X count from the Z's checks", "z-read", "", 0, "x-denom-2000", Typing::count, "checks-run-x"},
      {"Z close", "z-read", "", 0, "z-title", Typing::none},
      {"paid in", "paid-in", "", 0, "cash-amount", Typing::none},
      {"safe drop", "safe-drop", "", 0, "cash-can-box", Typing::none},
      {"price check", "price-check", "", 0, "price-check-input", Typing::text},
      {"refund", "refund", "", 0, "refund-search", Typing::text},
      {"transaction history", "receipt-history", "", 0, "history-empty", Typing::none},
      {"find a receipt", "find-receipt", "", 0, "find-receipt-by-number", Typing::none},
      {"training questions", "training-mode", "", 0, "training-start-confirm", Typing::none},
      {"change of cashier", "change-cashier", "", 0, "handover-not-now", Typing::none},
      {"the Menu", "", "menu", 0, "till-menu-grid", Typing::none},
      {"hold", "", "park", 2, "hold-summary", Typing::none},
      {"recall", "", "recall", 0, "recall-empty", Typing::none},
      {"line price", "", "line-discount", 2, "unit-price-dialog", Typing::none},
      {"void the sale", "", "void-transaction", 2, "confirm-void-transaction", Typing::none},
      {"exit", "", "exit", 0, "exit-till-body", Typing::none},
      {"payment window", "", "", 2, "pay-cash", Typing::none, "charge-button"},
  };
}

}  // namespace

class TestKeysInFront : public QObject {
  Q_OBJECT

 private slots:
  void keysAndScansReachOnlyTheScreenInFront_data() {
    QTest::addColumn<int>("row");
    const QList<Door> all = doors();
    for (int i = 0; i < all.size(); ++i) QTest::addRow("%s", all.at(i).name) << i;
  }

  void keysAndScansReachOnlyTheScreenInFront() {
    QFETCH(int, row);
    const Door door = doors().at(row);
    RunningTill till(demoStaff().at(0));
    // The shop wants an X of each shift: the Z's checks offer "Run X report".
    if (*door.through) till.shop->tillSettings.xSignOut = true;
    QVERIFY(till.show());
    for (const char* product : {"p10", "p19"}) {
      if (till.lineCount() < door.items)
        QCOMPARE(till.basket()->add(till.shop->products.value(product)), AddOutcome::added);
    }
    till.ui->settle();
    QQuickItem* search = till.find("search-field");
    QVERIFY(search);
    QVERIFY(till.pumpUntil([&] { return search->hasActiveFocus(); }));

    SaleScreenParts* parts = till.parts();
    TillDoors& open = parts->actions()->doors();
    if (*door.tile) {
      QCoro::connect(open.runMenuAction(QString::fromLatin1(door.tile)), parts, [] {});
    } else if (*door.key) {
      const std::optional<TillAction> action = tillActionFromText(QString::fromLatin1(door.key));
      QVERIFY(action);
      QCoro::connect(open.runAction(*action), parts, [] {});
    }
    if (*door.through) {
      QVERIFY(till.pumpUntil([&] { return shown(till.find(door.through)); }));
      till.ui->finishAnimations();
      till.ui->click(QString::fromLatin1(door.through));
    }
    QVERIFY(till.pumpUntil([&] { return shown(till.find(door.opens)); }));
    till.ui->finishAnimations();
    till.ui->settle();
    QQuickItem* route = till.find("sale-route");

    switch (door.typing) {
      case Typing::count:
        till.ui->type(QStringLiteral("2000"));
        till.ui->key(Qt::Key_Tab);
        till.ui->type(QStringLiteral("1000"));
        break;
      case Typing::text:
      case Typing::none:
        till.ui->type(QStringLiteral("2000"));
        break;
    }
    QQuickItem* focus = till.ui->window()->activeFocusItem();
    QVERIFY2(focus && !inside(route, focus), qPrintable(focus ? focus->objectName() : QStringLiteral("nothing")));
    if (door.typing == Typing::count) {
      auto* counter = till.find("x-count-fields")->property("counter").value<QObject*>();
      QVERIFY(counter);
      QCOMPARE(counter->property("totalText").toString(), QStringLiteral("£30.00"));
    }
    // A box may hold quick keys a moment, as it would a scanner's.
    if (door.typing == Typing::text)
      QVERIFY2(till.pumpUntil([&] { return textOf(focus) == u"2000"; }, 5), qPrintable(textOf(focus)));

    till.burst(kMilk);
    till.pumpUntil([] { return false; }, 3);
    QCOMPARE(till.lineCount(), door.items);
    QCOMPARE(textOf(till.find("search-field")), QString());
    QCOMPARE(textOf(till.find("customer-search-field")), QString());
    till.ui->saveScreen(QStringLiteral("keys-in-front-") + QString::fromLatin1(door.opens));
  }

  // Once the dialog in front goes, the product box has the keys back: the
  // next scan sells.
  void theProductBoxHasTheKeysBackOnceTheDialogGoes() {
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    SaleScreenParts* parts = till.parts();
    QCoro::connect(parts->actions()->doors().runAction(TillAction::menu), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("till-menu-close")); }));
    till.ui->finishAnimations();
    till.burst(kMilk);
    QCOMPARE(till.lineCount(), 0);
    till.ui->click(QStringLiteral("till-menu-close"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("till-menu-grid")); }));
    QVERIFY(till.pumpUntil([&] { return till.find("search-field")->hasActiveFocus(); }));
    till.burst(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
  }

  // The safe drop warning opens by itself as the basket empties. A scan
  // while it shows reaches the sale and takes the warning away until the
  // sale is over; a tap in its first moment closes nothing unseen.
  void theSafeDropWarningLetsTheNextScanThroughAndAFirstTapCloseNothing() {
    RunningTill till(demoStaff().at(0));
    TillSettings settings;
    settings.safeDropLimitPence = 50'000;
    till.shop->tillSettings = settings;
    QVERIFY(till.show());
    const auto warning = [&] { return shown(till.find("safe-drop-warning-title")); };
    const auto drawerHolds = [&](std::int64_t pence) {
      auto shift = till.container->read(currentShiftProvider);
      Shift moved = *shift->value();
      moved.floatPence = pence;
      shift->set(moved);
    };
    const auto tapOutside = [&] {
      QTest::mouseClick(till.ui->window(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
      till.ui->settle();
    };

    drawerHolds(50'001);
    QVERIFY(till.pumpUntil(warning));
    till.ui->finishAnimations();
    till.burst(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    QVERIFY(till.pumpUntil([&] { return !warning(); }));
    QCOMPARE(textOf(till.find("search-field")), QString());
    // It stays away while the sale runs, and comes back once it is over.
    till.pumpUntil([] { return false; }, 3);
    QVERIFY(!warning());
    awaitTask(till.basket()->voidTransaction(std::nullopt, QStringLiteral("Customer left"), std::nullopt));
    QVERIFY(till.pumpUntil(warning));

    // A tap as it appears is one meant for the screen under it.
    tapOutside();
    QVERIFY(warning());
    till.ui->click(QStringLiteral("safe-drop-warning-close"));
    QVERIFY(warning());
    till.ui->saveScreen(QStringLiteral("keys-in-front-safe-drop-warning"));
    // Once it has been seen, a tap outside closes it.
    till.pc.clock.advance(Millis(1000));
    till.ui->settle();
    tapOutside();
    QVERIFY(till.pumpUntil([&] { return !warning(); }));
  }
};

QTEST_MAIN(TestKeysInFront)
#include "tst_keys_in_front.moc"

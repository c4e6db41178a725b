// What the shown sale screen reacts to, on fake time: the Z reminder and the
// missed Z at the till clock's ticks, the safe-drop warning armed by a
// finished sale and shown at the next tick once the till is free, the limit
// levels as they move, card news at every tick, and a shift closed by
// another till's Z only once the basket is empty. Nothing reacts once the
// listeners are gone with the screen.
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_screen/session/screen_listeners.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/fake_payment_services.h"
#include "till_actions_fixture.h"

using namespace std::chrono;

namespace {

Instant shopAt(int d, int h, int mi) { return shopInstant(local_days(year(2025) / 1 / d) + hours(h) + minutes(mi)); }

const QString kReminder = QStringLiteral("Run your X report and end your shift");

AbandonedCard news(const QString& reference) {
  AbandonedCard card;
  card.reference = reference;
  card.amountPence = 500;
  card.news = QStringLiteral("charged");
  return card;
}

// The payment and the card news the shown screen listens to, over the
// fixture's open sale.
struct Payments {
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(std::make_shared<MemoryLocalStore>());
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<AbandonedCards> news;
  FakePaymentServices seams;
  PaymentController payment;

  explicit Payments(TillActionsWorld& t)
      : news(std::make_shared<AbandonedCards>(
            AbandonedCards::Services{.store = cards, .sales = t.world.sales, .log = log})),
        seams(t.sale.notifier),
        payment(seams.paymentServices(t.sale.notifier, cards, news, t.world.sales, log)) {}
};

// The screen's sources around the fixture's actions; the screen's 15 s tick
// moves the till clock.
struct Screen {
  TillActionsWorld& t;
  ValueNotifierOf<Instant> tillClock{tillNow()};
  SaleEndedNotifier ended{t.sale.notifier, QStringLiteral("ann"), std::nullopt, true};
  ValueNotifierOf<std::optional<ClosedByStoreZ>> closed{std::nullopt};
  ValueNotifierOf<SafeDropLevel> safeDrop{SafeDropLevel::none};
  WorldZReminders rules;
  Payments payments{t};
  std::unique_ptr<ScreenListeners> listeners;
  SeamTimer tick;

  explicit Screen(TillActionsWorld& world, std::optional<int> closeMinute = std::nullopt,
                  std::optional<ClosedByStoreZ> closedAtStart = std::nullopt)
      : t(world), closed(closedAtStart), rules(world, closeMinute, false) {
    const ScreenSources s{.tillClock = tillClock,
                          .zReminders = rules,
                          .cardNews = *payments.news,
                          .payment = payments.payment,
                          .saleEnded = ended,
                          .basket = t.sale.notifier,
                          .closedByStoreZ = closed,
                          .safeDrop = safeDrop};
    listeners = std::make_unique<ScreenListeners>(*t.actions, s);
    tick.setInterval(seconds(15));
    QObject::connect(&tick, &SeamTimer::timeout, [this] { tillClock.set(tillNow()); });
    tick.start();
  }

  void closedElsewhere(int till) {
    ClosedByStoreZ by;
    by.zTillNumber = till;
    t.closedElsewhere = by;
    closed.set(by);
  }
};

}  // namespace

class TstScreenListeners : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    resetShopTimeForTests();
    QCoro::waitFor(useTimeZone("Europe/London"));
  }
  void cleanup() { resetShopTimeForTests(); }

  // The reminder comes at the first tick at or after its slot, not before.
  void theZReminderComesAtItsTick() {
    FakeClock clock(shopAt(15, 21, 29));
    TillActionsWorld t;
    t.shift->openedAt = shopAt(15, 8, 0);
    Screen screen(t, 22 * 60);
    clock.advance(seconds(45));
    QVERIFY(!t.texts().contains(kReminder));
    clock.advance(seconds(15));
    QCOMPARE(t.texts().count(kReminder), 1);
  }

  // A finished sale arms the warning; it shows at the next tick, once.
  void aFinishedSaleBringsTheSafeDropWarningAtTheNextTick() {
    FakeClock clock(shopAt(15, 12, 0));
    TillActionsWorld t;
    t.safeDropChosen = false;
    Screen screen(t);
    t.safeDrop = SafeDropLevel::over;
    clock.advance(seconds(15));
    QCOMPARE(t.safeDropWarnings, 0);  // nothing armed it

    CompletedSale sale;
    screen.ended.set(sale);
    QCOMPARE(t.safeDropWarnings, 0);
    clock.advance(seconds(15));
    QCOMPARE(t.safeDropWarnings, 1);
    clock.advance(seconds(60));
    QCOMPARE(t.safeDropWarnings, 1);
  }

  void theSafeDropLevelMoves_data() {
    QTest::addColumn<QList<SafeDropLevel>>("levels");
    QTest::addColumn<int>("nearlyToasts");
    QTest::addColumn<int>("warnings");
    using L = SafeDropLevel;
    QTest::newRow("none to near") << QList<L>{L::near} << 1 << 0;
    QTest::newRow("near to over") << QList<L>{L::near, L::over} << 1 << 1;
    QTest::newRow("over told again") << QList<L>{L::over, L::over, L::over} << 0 << 1;
    QTest::newRow("near told again") << QList<L>{L::near, L::near} << 1 << 0;
  }
  void theSafeDropLevelMoves() {
    QFETCH(QList<SafeDropLevel>, levels);
    QFETCH(int, nearlyToasts);
    QFETCH(int, warnings);
    FakeClock clock(shopAt(15, 12, 0));
    TillActionsWorld t;
    t.safeDropChosen = false;
    Screen screen(t);
    for (SafeDropLevel level : levels) {
      t.safeDrop = level;
      screen.safeDrop.set(level);
    }
    QCOMPARE(t.texts().count(QStringLiteral("Safe drop limit nearly reached")), nearlyToasts);
    QCOMPARE(t.safeDropWarnings, warnings);
  }

  // The level dips and comes back over while the warning is open: closing
  // it does not bring it straight back at the next tick.
  void theLevelBackOverWhileTheWarningIsOpenDoesNotArmItAgain() {
    FakeClock clock(shopAt(15, 12, 0));
    TillActionsWorld t;
    t.safeDropChosen = false;
    t.safeDropWarningOpenFor = 20s;
    Screen screen(t);
    t.safeDrop = SafeDropLevel::over;
    screen.safeDrop.set(SafeDropLevel::over);
    QCOMPARE(t.safeDropWarnings, 1);
    for (SafeDropLevel level : {SafeDropLevel::near, SafeDropLevel::over}) {
      t.safeDrop = level;
      screen.safeDrop.set(level);
    }
    clock.advance(20s);  // staff close it
    clock.advance(60s);
    QCOMPARE(t.safeDropWarnings, 1);
  }

  // A scan while the warning shows begins a sale under it: the warning is
  // taken away, stays away while the sale runs, and shows again once the
  // basket is empty.
  void aSaleBegunUnderTheWarningTakesItAwayUntilTheTillIsFree() {
    FakeClock clock(shopAt(15, 12, 0));
    TillActionsWorld t;
    t.safeDropChosen = false;
    t.safeDropWarningOpenFor = 20s;
    Screen screen(t);
    t.safeDrop = SafeDropLevel::over;
    screen.safeDrop.set(SafeDropLevel::over);
    QCOMPARE(t.safeDropWarnings, 1);
    t.sell("a", 250);
    QCOMPARE(t.safeDropWithdrawals, 1);
    t.sell("b", 100);
    QCOMPARE(t.safeDropWithdrawals, 1);  // once
    clock.advance(20s);                  // the warning's wait ends
    clock.advance(60s);
    QCOMPARE(t.safeDropWarnings, 1);
    t.run(t.sale.notifier.voidTransaction(std::nullopt, QStringLiteral("Customer left"), std::nullopt));
    clock.advance(15s);
    QCOMPARE(t.safeDropWarnings, 2);
  }

  // News of a cancelled card that moved money waits for a tick, then shows.
  void cardNewsShowsAtTheTick() {
    FakeClock clock(shopAt(15, 12, 0));
    TillActionsWorld t;
    Screen screen(t);
    t.cardNews = {news(QStringLiteral("c-1"))};
    QVERIFY(t.newsShown.isEmpty());
    clock.advance(seconds(15));
    QCOMPARE(t.newsShown, QList<QString>{QStringLiteral("c-1")});
  }

  // Closed by another till during a sale: the till closes once the basket
  // empties, and says why.
  void aShiftClosedElsewhereWaitsForTheEmptyBasket() {
    TillActionsWorld t;
    Screen screen(t);
    t.sell("a", 250);
    screen.closedElsewhere(2);
    QVERIFY(!t.heldOpenByHand);

    t.run(t.actions->sale().voidTransaction());
    QVERIFY(t.heldOpenByHand);
    QVERIFY(t.shiftCleared);
    QCOMPARE(t.overlay,
             (QList<Said>{{QStringLiteral("Till 2 ran the Z report, so this till is closed"), ToastKind::info}}));
  }

  void aShiftAlreadyClosedElsewhereClosesAtStart() {
    TillActionsWorld t;
    ClosedByStoreZ by;
    by.zTillNumber = 3;
    t.closedElsewhere = by;
    Screen screen(t, std::nullopt, by);
    QVERIFY(t.heldOpenByHand);
  }

  // With the screen gone its ticks start nothing.
  void nothingReactsOnceTheScreenIsGone() {
    FakeClock clock(shopAt(15, 21, 29));
    TillActionsWorld t;
    t.shift->openedAt = shopAt(15, 8, 0);
    Screen screen(t, 22 * 60);
    screen.listeners.reset();
    t.cardNews = {news(QStringLiteral("c-1"))};
    t.actions->shift().armSafeDrop();
    t.safeDrop = SafeDropLevel::over;
    clock.advance(minutes(5));
    screen.closedElsewhere(2);
    QVERIFY(t.said.isEmpty());
    QVERIFY(t.newsShown.isEmpty());
    QCOMPARE(t.safeDropWarnings, 0);
    QVERIFY(!t.heldOpenByHand);
  }
};

QTEST_GUILESS_MAIN(TstScreenListeners)
#include "tst_screen_listeners.moc"

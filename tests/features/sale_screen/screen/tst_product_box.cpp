// The product box on the sale screen: the number pad and its multiplier, a
// swiped card wiped with nothing kept, keys that reached no field reported as
// a lost scan, and words typed bringing up results to sell.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

// Each test builds its own SaleDesk and requires it to show without errors before it does anything
// else. Input then takes one of two ways: through the harness, as real typing and presses on the
// screen, or straight into the controller when the way the key arrived doesn't matter. Results are
// read back from the search field, the basket, the device log and the controller's signals.
class TestProductBox : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function and again before each data row, so the currency
  // is reset before any desk formats a price.
  void init() { resetCurrencyForTests(); }

  void keysThatWentNowhereAreReportedOncePerRun() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy lost(desk.controller, &SaleScreenController::scanKeysLost);
    // The gap is waited after each key, the last one too, so it also separates the final key of
    // one call from the first key of the next.
    auto keys = [&](int count, Millis gap) {
      for (int n = 0; n < count; ++n) {
        desk.controller->keyWentNowhere(QStringLiteral("5"));
        desk.wait(gap);
      }
    };
    // Five quick keys are still one short of a report.
    keys(5, 20ms);
    QCOMPARE(lost.count(), 0);
    // Only 20 ms have passed since the fifth key, so these carry on the same run.
    keys(3, 20ms);  // the sixth reports, the seventh and eighth do not
    QCOMPARE(lost.count(), 1);
    // With the 20 ms already waited this makes 120 ms since the last key, which ends the run. The
    // next five count from one again and report nothing.
    desk.wait(100ms);
    keys(5, 59ms);
    QCOMPARE(lost.count(), 1);
    // This key comes 59 ms after the fifth, still inside the run, so it is the sixth and reports.
    // The 60 ms waited after it is enough to end the run.
    keys(1, 60ms);
    QCOMPARE(lost.count(), 2);
    // Typed slowly, keys never add up to a run.
    keys(8, 60ms);
    QCOMPARE(lost.count(), 2);
  }

  void aSwipedCardIsDroppedWithNothingKept_data() {
    QTest::addColumn<QString>("swipe");
    QTest::addColumn<int>("keyGapMs");
    QTest::newRow("track 1 in a burst") << "%B4111111111111111^SMITH/JOHN^25121010000000000000?" << 0;
    QTest::newRow("track 2 in a burst") << ";4111111111111111=25121010000000000000?" << 0;
    QTest::newRow("track 1 typed slowly") << "%B4111111111111111^SMITH/JOHN^2512?" << 120;
    QTest::newRow("track 2 typed slowly") << ";4111111111111111=2512?" << 120;
  }

  void aSwipedCardIsDroppedWithNothingKept() {
    QFETCH(QString, swipe);
    QFETCH(int, keyGapMs);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy quickAdd(desk.controller, &SaleScreenController::quickAddWanted);
    QSignalSpy toasts(desk.controller, &SaleScreenController::toastShown);
    QStringList searched;
    // Every debounced query is collected, not just the last, so a piece of the card number that
    // was searched briefly and then replaced would still be found below.
    connect(desk.controller, &SaleScreenController::debouncedQueryChanged, this,
            [&] { searched << desk.controller->debouncedQuery(); });
    // Counted before the swipe, since the desk may have logged entries of its own. The check
    // afterwards is that the swipe added none.
    const std::size_t logged = desk.container->read(deviceLogProvider)->entries().size();

    for (const QChar key : swipe) {
      desk.harness.type(QString(key));
      // A gap of 0 skips the wait altogether, so the burst rows send their keys back to back.
      if (keyGapMs) desk.wait(Millis(keyGapMs));
    }
    desk.harness.key(Qt::Key_Return);
    // Anything set off late by the swipe gets a second to arrive before the checks that nothing
    // happened.
    desk.wait(1000ms);

    QCOMPARE(desk.text("search-field"), QString());
    QVERIFY(desk.basket->empty());
    QCOMPARE(quickAdd.count(), 0);
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(desk.container->read(deviceLogProvider)->entries().size(), logged);
    // 4111 begins the number in every row, so a query holding that much of it fails, and the
    // message shows which query it was.
    for (const QString& query : searched) QVERIFY2(!query.contains(QStringLiteral("4111")), qPrintable(query));

    // The box takes the next code as usual.
    desk.wait(1000ms);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
  }

  void theBoxEmptiesWhenASaleEnds() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.controller->textEdited(QStringLiteral("tea"));
    QCOMPARE(desk.text("search-field"), QStringLiteral("tea"));
    // The end of the sale is announced directly through its provider, so the box is seen to empty
    // without a payment being taken.
    desk.container->read(saleEndedProvider)->set(CompletedSale{});
    desk.harness.settle();
    QCOMPARE(desk.text("search-field"), QString());
  }

  void thePadKeysAndTheMultiplier() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    for (const char* key : {"pad-7", "pad-4"}) desk.harness.press(desk.harness.find(key));
    QCOMPARE(desk.text("search-field"), QStringLiteral("74"));
    QVERIFY(desk.shows("search-clear"));
    // Pressing pad keys must leave the focus in the search field, or keys typed next would go
    // elsewhere.
    QVERIFY(desk.harness.find("search-field")->hasActiveFocus());
    desk.harness.press(desk.harness.find("pad-back"));
    QCOMPARE(desk.text("search-field"), QStringLiteral("7"));
    desk.harness.press(desk.harness.find("pad-clear"));
    QCOMPARE(desk.text("search-field"), QString());
    QVERIFY(!desk.shows("search-clear"));

    // Three of the next item, then a code keyed on the pad.
    desk.harness.press(desk.harness.find("pad-3"));
    // The 3 already in the box becomes the quantity waiting for the next item, as the label
    // checked below shows.
    desk.controller->keypadKey(QStringLiteral("times"));
    QTRY_VERIFY(desk.shows("pending-quantity"));
    QCOMPARE(desk.harness.find("pending-quantity")->property("text").toString(), QStringLiteral("Next item × 3"));
    // The digits of the code go in one by one as pad keys, and only Enter turns them into a sale.
    for (const QChar digit : kCola) desk.controller->keypadKey(QString(digit));
    desk.harness.press(desk.harness.find("pad-enter"));
    // Three at £1.45 come to £4.35. The waiting quantity is used up by this one item, so its label
    // goes away.
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p6 × 3 £4.35"});
    QVERIFY(!desk.shows("pending-quantity"));
    const auto& entries = desk.container->read(deviceLogProvider)->entries();
    // The newest log entry must name the pad as the source, so that a code keyed by hand can be
    // told from a scanned one.
    QCOMPARE(entries.back().device, std::optional<QString>(QStringLiteral("number pad")));
  }

  void wordsTypedBringUpResultsToSell() {
    SaleDesk desk({.withoutProductGrids = true});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    // Typed by hand: each key a moment after the last.
    auto typeByHand = [&](const QString& text) {
      for (const QChar key : text) {
        desk.harness.type(QString(key));
        desk.wait(200ms);
      }
    };
    typeByHand(QStringLiteral("mi"));
    // Half a second after the last key, counting the 200 ms waited in typeByHand, two letters have
    // still opened no results.
    desk.wait(300ms);
    QCOMPARE(desk.text("search-field"), QStringLiteral("mi"));
    QVERIFY(!desk.shows("search-dropdown"));

    typeByHand(QStringLiteral("lk"));
    desk.wait(300ms);
    QTRY_VERIFY(desk.shows("search-dropdown"));
    QVERIFY(desk.shows("search-result-p4"));
    desk.harness.saveScreen(QStringLiteral("sale-screen-search"));
    desk.harness.click(QStringLiteral("search-result-p4"));
    QTRY_COMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    // Selling from the results also empties the box, and the dropdown closes after it.
    QCOMPARE(desk.text("search-field"), QString());
    QTRY_VERIFY(!desk.shows("search-dropdown"));
  }
};

QTEST_MAIN(TestProductBox)
#include "tst_product_box.moc"

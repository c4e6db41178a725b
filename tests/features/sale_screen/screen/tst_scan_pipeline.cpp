// The scan pipeline on the sale screen over the demo shop: codes kept in order
// under a slowed look-up, a full queue, a stuck look-up reported once, scans
// counted, and the codes that sell nothing saying why.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

class TestScanPipeline : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void scansTheShopAnsweredAreCounted() {
    auto sounds = std::make_shared<CountedSounds>();
    TillDbFixture till;
    auto stats = std::make_shared<ScanStats>(till.db);
    SaleDesk desk({.sounds = sounds, .scanStats = stats});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    // Words looked up from the box are no scan: neither counted nor heard.
    desk.controller->textEdited(QStringLiteral("zzzz"));
    desk.controller->submitSearch();
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(sounds->unknown, 0);
    desk.wait(1000ms);
    desk.scan(kUnknown);
    QTRY_VERIFY(!desk.controller->lookingUp());
    // An unknown barcode is heard from the product check it is handed to, once
    // that has something to tell staff, not as the screen hands it on.
    QCOMPARE(sounds->unknown, 0);
    desk.wait(1000ms);
    desk.scan(kCola);
    QTRY_COMPARE(desk.controller->lineCount(), 2);

    // Two scans answered by the shop's own catalogue; the unknown one is not among them.
    std::optional<ScanDay> today;
    QTRY_VERIFY((today = awaitTask(stats->today())) && today->scans["shop"]["n"] == 2);
    QCOMPARE(today->scans.size(), std::size_t(1));
    QCOMPARE(sounds->unknown, 0);
  }

  void aSlowLookUpKeepsEveryCodeInOrderOnce() {
    SaleDesk desk({.slowLookUps = 1500ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    // Four codes while the first look-up is still waiting on the catalogue.
    desk.scan(kMilk);
    desk.scan(kCola);
    desk.scan(kMilk);
    desk.scan(kEggs);
    QVERIFY(desk.controller->lookingUp());
    QCOMPARE(desk.controller->waitingScans(), 3);
    QCOMPARE(desk.controller->lineCount(), 0);
    QCOMPARE(desk.text("search-field"), QString());

    desk.wait(1500ms);
    QCOMPARE(desk.linesInBasket(), QStringList{"p4 × 1 £1.35"});
    QCOMPARE(desk.controller->waitingScans(), 2);
    // A code scanned now waits behind the others.
    desk.scan(kCola);
    QCOMPARE(desk.controller->waitingScans(), 3);

    for (int n = 0; n < 4; ++n) desk.wait(1500ms);
    QVERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->waitingScans(), 0);
    const QStringList lines{"p4 × 2 £2.70", "p6 × 2 £2.90", "p5 × 1 £2.29"};
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(desk.linesOnScreen(), lines);
    QCOMPARE(desk.amount("basket-total"), formatPence(2 * 135 + 2 * 145 + 229));
  }

  void digitsThatLandInTheBoxDuringALookUpAreCleared_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("scanner digits") << "501234"
                                    << "";
    QTest::newRow("a word") << "tea"
                            << "tea";
  }

  void digitsThatLandInTheBoxDuringALookUpAreCleared() {
    QFETCH(QString, typed);
    QFETCH(QString, left);
    SaleDesk desk({.slowLookUps = 1000ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    // A word looked up from the box finds products, so the box is left as it is.
    desk.controller->textEdited(QStringLiteral("crisps"));
    desk.controller->submitSearch();
    QVERIFY(desk.controller->lookingUp());
    desk.controller->textEdited(typed);
    desk.wait(1000ms);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.text("search-field"), left);
  }

  void aStuckLookUpIsReportedOnce() {
    SaleDesk desk({.slowPackSizes = 20000ms});
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy stuck(desk.controller, &SaleScreenController::scanStuck);
    desk.scan(kMilk);
    desk.wait(7900ms);
    QCOMPARE(stuck.count(), 0);
    desk.wait(200ms);
    QCOMPARE(stuck.count(), 1);
    QCOMPARE(stuck.first().at(0).toString(), QStringLiteral("product box"));
    QCOMPARE(stuck.first().at(3).toString(), QStringLiteral("pack size lookup"));
    QCOMPARE(stuck.first().at(4).toString(), QStringLiteral("scanner keys"));
    desk.wait(12000ms);
    QCOMPARE(stuck.count(), 1);
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void anIdCheckLeftOpenIsNoStuckScan() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy stuck(desk.controller, &SaleScreenController::scanStuck);
    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    desk.wait(60000ms);
    QCOMPARE(stuck.count(), 0);
    QVERIFY(desk.controller->lookingUp());
    desk.harness.click(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    desk.wait(60000ms);
    QCOMPARE(stuck.count(), 0);
  }

  void aFullQueueDropsTheTwentyFirstCode() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    QSignalSpy full(desk.controller, &SaleScreenController::scanQueueFull);
    desk.scan(kLager);
    QTRY_VERIFY(desk.shows("age-check-dialog"));
    // Twenty-one codes while staff check ID, milk and cola by turns.
    for (int n = 0; n < 21; ++n) desk.scan(n % 2 ? kCola : kMilk);
    QCOMPARE(desk.controller->waitingScans(), 20);
    QCOMPARE(full.count(), 1);
    QCOMPARE(full.first().at(0).toInt(), 20);

    desk.harness.click(QStringLiteral("id-shown-IdShown.passport"));
    QTRY_COMPARE(desk.controller->waitingScans(), 0);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.linesInBasket(), (QStringList{"p7 × 1 £6.50", "p4 × 10 £13.50", "p6 × 10 £14.50"}));
  }

  void codesThatSellNothingSayWhy_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a link") << "https://example.com/offer"
                            << "That isn’t a product barcode. Scan the barcode on the item."
                            << "not_a_barcode";
    QTest::newRow("an ended reduction") << "R000002"
                                        << "This reduced price has ended. Scan the product’s own barcode."
                                        << "reduction_ended";
  }

  void codesThatSellNothingSayWhy() {
    QFETCH(QString, code);
    QFETCH(QString, toast);
    QFETCH(QString, logged);
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(code);
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), toast);
    QVERIFY(desk.basket->empty());
    QCOMPARE(desk.text("search-field"), QString());
    const auto& entries = desk.container->read(deviceLogProvider)->entries();
    QVERIFY(!entries.empty());
    QCOMPARE(entries.back().code, std::optional<QString>(logged));
    QCOMPARE(entries.back().device, std::optional<QString>(QStringLiteral("scanner keys")));
  }

  void aLiveReducedLabelSellsAtItsPrice() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    desk.scan(QStringLiteral("R000001"));
    QTRY_COMPARE(desk.controller->lineCount(), 1);
    const BasketLinePtr line = desk.basket->basket()->liveLines().front();
    QVERIFY(line->reductionId);
    QCOMPARE(desk.text("line-promotion-" + line->id), QStringLiteral("Reduced"));
    QCOMPARE(desk.text("line-total-" + line->id), formatPence(line->totalPence()));
    QVERIFY(line->totalPence() < line->product.pricePence.value_or(0));
  }
};

QTEST_MAIN(TestScanPipeline)
#include "tst_scan_pipeline.moc"

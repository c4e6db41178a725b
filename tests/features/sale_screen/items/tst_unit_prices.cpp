// The rules of the unit price and wastage line editors without a screen: a
// scanner's burst into a price box leaves the price as it was, the preview
// shows the offers each split line gets, and the wastage quantity follows
// its pad within 1 to 999.
#include <QTest>

#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/domain/items/unit_prices.h"
#include "features/sale_screen/presentation/items/waste_line_dialog_controller.h"
#include "keelson/format/money.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

BasketLine countedLine(std::int64_t eachPence, int quantity) {
  BasketLine line;
  line.id = QStringLiteral("l1");
  line.product.id = QStringLiteral("p1");
  line.product.name = QStringLiteral("Tea bags");
  line.quantity = quantity;
  line.unitPricePence = eachPence;
  return line;
}

}  // namespace

class TestUnitPrices : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  // Keys as (text of the box after the key, milliseconds since the last key).
  void aScannersBurstLeavesThePriceAsItWas_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<qint64>("price");
    QTest::newRow("typed slowly, six digits at most") << "5012345" << 120 << qint64(501234);
    QTest::newRow("four fast keys are typing") << "1234" << 5 << qint64(1234);
    QTest::newRow("a scanner's burst") << "5012345000107" << 5 << qint64(329);
  }
  void aScannersBurstLeavesThePriceAsItWas() {
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(qint64, price);
    UnitPriceEditor editor(nullptr, countedLine(329, 2));
    auto at = std::chrono::steady_clock::time_point{} + 10s;
    QString text;
    for (const QChar key : keys) {
      text = editor.typed(0, text + key, at);
      at += std::chrono::milliseconds(gapMs);
    }
    QCOMPARE(editor.prices()[0], price);
    // The Enter that ends a burst is the scanner's and moves nowhere.
    const bool burst = price == 329;
    QCOMPARE(editor.entered(0, at) == UnitPriceEditor::Entered::ignored, burst);
    QCOMPARE(editor.entered(0, at + 500ms), UnitPriceEditor::Entered::next);
    QCOMPARE(editor.entered(1, at), UnitPriceEditor::Entered::last);
  }

  // Once a burst is found, every key less than 400 ms after the last is the
  // scanner's too; a longer pause hands the box back to the cashier.
  void aBurstGoesOnUntilAPause() {
    UnitPriceEditor editor(nullptr, countedLine(329, 2));
    auto at = std::chrono::steady_clock::time_point{} + 10s;
    QString text;
    for (const QChar key : QStringLiteral("50123")) {
      text = editor.typed(0, text + key, at);
      at += 5ms;
    }
    at += 200ms;
    text = editor.typed(0, text + QLatin1Char('4'), at);
    QCOMPARE(editor.prices()[0], 329);
    at += 401ms;
    editor.typed(0, QStringLiteral("2.50"), at);
    QCOMPARE(editor.prices()[0], 250);
  }

  void thePreviewShowsTheOffersOfEachSplitLine() {
    FakeClock clock;
    OpenSaleWorld world;
    OpenSale sale{world};
    const Product product = world.stock(item(QStringLiteral("p1"), 200));
    sale.notifier.add(product);
    const QString id = sale.basket()->lines.back()->id;
    awaitTask(sale.notifier.setQuantity(id, 3));
    UnitPriceEditor editor(sale.basket(), *sale.basket()->lineById(id));
    QCOMPARE(editor.rows(), (QList<UnitPriceRow>{{3, 200, 600}}));

    auto at = std::chrono::steady_clock::time_point{} + 10s;
    editor.typed(2, QStringLiteral("1.50"), at);
    QCOMPARE(editor.rows(), (QList<UnitPriceRow>{{2, 200, 400}, {1, 150, 150}}));
    QCOMPARE(editor.totalPence(), 550);
    QCOMPARE(editor.saved(), (std::optional<QList<std::int64_t>>{{200, 200, 150}}));

    // A unit without a price: the keyed prices grouped as they are, nothing to save.
    editor.typed(0, QString(), at + 1s);
    QVERIFY(editor.noPrice());
    QCOMPARE(editor.rows(), (QList<UnitPriceRow>{{1, 200, 200}, {1, 0, 0}, {1, 150, 150}}));
    QCOMPARE(editor.saved(), std::nullopt);
  }

  void applyGivesTheTickedUnitsTheBulkPrice() {
    UnitPriceEditor editor(nullptr, countedLine(329, 3));
    QCOMPARE(editor.apply(), UnitPriceEditor::Applied::tickFirst);
    editor.toggle(0);
    editor.toggle(2);
    QCOMPARE(editor.apply(), UnitPriceEditor::Applied::enterFirst);
    QCOMPARE(editor.message(), "Enter a price first.");
    editor.typed(UnitPriceEditor::kBulk, QStringLiteral("2.50"), std::chrono::steady_clock::time_point{});
    QCOMPARE(editor.apply(), UnitPriceEditor::Applied::applied);
    QCOMPARE(editor.prices(), (QList<std::int64_t>{250, 329, 250}));
    QVERIFY(editor.ticked(0));
    editor.toggleAll();
    QVERIFY(editor.allTicked());
    editor.resetAll();
    QCOMPARE(editor.prices(), (QList<std::int64_t>{329, 329, 329}));
    QVERIFY(!editor.ticked(0));
    QCOMPARE(editor.priceOf(UnitPriceEditor::kBulk), 0);
    QCOMPARE(editor.saved(), std::nullopt);
  }

  // Keys on a line of 5: "+"/"-" step, "<" backspace, "c" clear; then the
  // quantity and every quantity the basket was sent.
  void theWastageQuantityFollowsItsPad_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("first digit replaces") << QStringList{"7", "3", "+"} << 74 << QList<int>{7, 73, 74};
    QTest::newRow("a step makes the next digit replace") << QStringList{"+", "2"} << 2 << QList<int>{6, 2};
    QTest::newRow("a fourth digit is ignored") << QStringList{"9", "9", "9", "9"} << 999 << QList<int>{9, 99, 999};
    QTest::newRow("zero first gives one") << QStringList{"0"} << 1 << QList<int>{1};
    QTest::newRow("backspace on one digit gives one") << QStringList{"8", "<"} << 1 << QList<int>{8, 1};
    QTest::newRow("backspace drops a digit") << QStringList{"4", "2", "<"} << 4 << QList<int>{4, 42, 4};
    QTest::newRow("one less at one stays") << QStringList{"c", "-"} << 1 << QList<int>{1, 1};
    QTest::newRow("point and double zero do nothing") << QStringList{".", "00"} << 5 << QList<int>{};
  }
  void theWastageQuantityFollowsItsPad() {
    QFETCH(QStringList, keys);
    QFETCH(int, quantity);
    QFETCH(QList<int>, sent);
    QList<int> seen;
    std::optional<WasteLineAnswer> answer;
    WasteLineDialogController dialog(
        countedLine(95, 5), nullptr, [&](int q) { seen << q; }, [&](std::optional<WasteLineAnswer> a) { answer = a; });
    for (const QString& key : keys) {
      if (key == "+") {
        dialog.step(1);
      } else if (key == "-") {
        dialog.step(-1);
      } else if (key == "<") {
        dialog.key(QStringLiteral("del"));
      } else if (key == "c") {
        dialog.key(QStringLiteral("clear"));
      } else {
        dialog.key(key);
      }
    }
    QCOMPARE(dialog.quantity(), quantity);
    QCOMPARE(seen, sent);
    // Without a reason list the dialog waits and only closes.
    QCOMPARE(dialog.face(), WasteLineDialogController::Face::loading);
    dialog.apply();
    QVERIFY(!answer);
    dialog.close();
    QVERIFY(!answer);
  }

  void aWeighedWastageLineAnswersItsOwnQuantity() {
    BasketLine line = countedLine(110, 1);
    line.quantityMilli = 1250;
    line.product.saleUnit = SaleUnit::kg;
    std::optional<WasteLineAnswer> answer;
    WasteLineDialogController dialog(line, nullptr, {}, [&](std::optional<WasteLineAnswer> a) { answer = a; });
    QVERIFY(dialog.weighed());
    QVERIFY(!dialog.weightText().isEmpty());
    dialog.key(QStringLiteral("7"));
    QCOMPARE(dialog.quantity(), 1);
  }
};

QTEST_MAIN(TestUnitPrices)
#include "tst_unit_prices.moc"

// Moving the selection through the sale's rows (live lines, then paid in and
// out lines) and picking out the units a cashier re-priced.
#include <QTest>

#include "features/sale_screen/domain/items/line_moves.h"

Q_DECLARE_METATYPE(std::optional<LineRow>)

namespace {

const QList<QString> kTwoLines{"a", "b"};

LineRow line(const QString& id) { return {id, std::nullopt}; }
LineRow cash(int index) { return {std::nullopt, index}; }

}  // namespace

class TestLineMoves : public QObject {
  Q_OBJECT

 private slots:
  // Qt pairs this with the test by the _data suffix. Each row must stream its values in column
  // order and with the exact column types, which is why even the empty optionals are spelled out.
  void theSelectionMovesThroughLinesThenCashLines_data() {
    QTest::addColumn<QList<QString>>("live");
    QTest::addColumn<std::optional<QString>>("selected");
    QTest::addColumn<std::optional<int>>("selectedCash");
    QTest::addColumn<int>("step");
    QTest::addColumn<std::optional<LineRow>>("row");
    const std::optional<QString> none;
    QTest::newRow("down from the second line to the paid out")
        << kTwoLines << std::optional<QString>("b") << std::optional<int>() << 1 << std::optional(cash(0));
    QTest::newRow("down again stays on the last row")
        << kTwoLines << std::optional<QString>("b") << std::optional<int>(0) << 1 << std::optional(cash(0));
    QTest::newRow("up from the paid out")
        << kTwoLines << none << std::optional<int>(0) << -1 << std::optional(line("b"));
    QTest::newRow("up at the top stays") << kTwoLines << std::optional<QString>("a") << std::optional<int>() << -1
                                         << std::optional(line("a"));
    QTest::newRow("down with nothing selected")
        << kTwoLines << none << std::optional<int>() << 1 << std::optional(line("a"));
    // With nothing selected, the direction of the step picks the end to start from: down gives the
    // first line, a, and up gives the last row, the cash line.
    QTest::newRow("up with nothing selected")
        << kTwoLines << none << std::optional<int>() << -1 << std::optional(cash(0));
    QTest::newRow("a voided selection counts as none")
        << kTwoLines << std::optional<QString>("gone") << std::optional<int>() << 1 << std::optional(line("a"));
    // The result is empty although the call below states one cash line, so without live lines the
    // cash lines cannot be reached either.
    QTest::newRow("no live lines") << QList<QString>{} << none << std::optional<int>() << 1 << std::optional<LineRow>();
  }
  void theSelectionMovesThroughLinesThenCashLines() {
    QFETCH(QList<QString>, live);
    QFETCH(std::optional<QString>, selected);
    QFETCH(std::optional<int>, selectedCash);
    QFETCH(int, step);
    QFETCH(std::optional<LineRow>, row);
    // The fixed 1 is the number of cash lines, which makes cash index 0 the row after b and the
    // last one.
    QCOMPARE(movedRow(live, selected, 1, selectedCash, step), row);
  }

  void onlyUnitsPricedAfreshCount() {
    // Normal price 200: the third unit went back to normal, the last kept its price.
    QCOMPARE(changedUnitPrices({150, 150, 200, 180}, {200, 200, 150, 180}, 200), (QList<std::int64_t>{150, 150}));
    // The second unit has no earlier price to compare with, so its 120 is left out even though it
    // differs from 200.
    QCOMPARE(changedUnitPrices({250, 120}, {200}, 200), QList<std::int64_t>{250});
  }
};

QTEST_GUILESS_MAIN(TestLineMoves)
#include "tst_line_moves.moc"

// The product search of a refund without a receipt on its own: it searches
// once typing pauses, with the words last typed, never for words too short,
// and empties when a product was added.
#include <QTest>

#include "features/sale_ops/presentation/refund/no_receipt_search.h"
#include "sale_ops_fixture.h"

using namespace std::chrono_literals;

namespace {

QStringList namesIn(const NoReceiptSearch& search) {
  QStringList names;
  for (const QVariant& row : search.rows()) names << row.toMap().value("name").toString();
  return names;
}

}  // namespace

class TestNoReceiptSearch : public QObject {
  Q_OBJECT

 private slots:
  void itSearchesTheLastWordsOnceTypingPauses() {
    SaleOpsTill till;
    Product tea = item(QStringLiteral("tea"), 250);
    tea.name = QStringLiteral("Tea bags");
    Product jam = item(QStringLiteral("jam"), 400);
    jam.name = QStringLiteral("Jam");
    till.world.stock(tea);
    till.world.stock(jam);
    NoReceiptSearch search(*till.world.catalogue);

    // Typing on within the pause starts it again: only the last words are searched.
    search.typed(QStringLiteral("tea"));
    till.clock.advance(100ms);
    search.typed(QStringLiteral("jam"));
    till.clock.advance(NoReceiptSearch::kPause - 1ms);
    QVERIFY(!search.listShown());
    till.clock.advance(1ms);
    QVERIFY(search.listShown());
    QTRY_COMPARE(namesIn(search), QStringList{QStringLiteral("Jam")});
    QCOMPARE(search.found(QStringLiteral("jam"))->name, QStringLiteral("Jam"));
    QVERIFY(!search.found(QStringLiteral("tea")));

    // Two letters are too few to search: the list goes.
    search.typed(QStringLiteral("ja"));
    till.clock.advance(NoReceiptSearch::kPause);
    QVERIFY(!search.listShown());
    QVERIFY(search.rows().isEmpty());

    // Once a product is added the box is empty again.
    search.typed(QStringLiteral("tea"));
    till.clock.advance(NoReceiptSearch::kPause);
    QTRY_COMPARE(namesIn(search), QStringList{QStringLiteral("Tea bags")});
    search.clear();
    QVERIFY(!search.listShown());
    QVERIFY(search.rows().isEmpty());
  }
};

QTEST_MAIN(TestNoReceiptSearch)
#include "tst_no_receipt_search.moc"

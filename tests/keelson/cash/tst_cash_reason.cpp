// A reason as the shop set it up: the shared key falls back to the id, and a
// reason puts refunded goods back on the shelf unless it says not to.
#include <QTest>

#include "keelson/cash/cash_reason.h"
#include "keelson/json_fields.h"

// Accepted rows are compared as whole CashReason values, so a field that is filled wrongly fails
// the row even when the test does not name it.
class TestCashReason : public QObject {
  Q_OBJECT
 private slots:
  void aReasonsRowIsRead_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<CashReason>("expected");
    // A null shared key takes the id, here r1, and a null return_to_stock counts as yes.
    QTest::newRow("nulls") << QByteArray(R"({"id":"r1","name":"Damaged","shared_key":null,"max_percent":null,
                                              "return_to_stock":null})")
                           << CashReason{.id = "r1", .name = "Damaged", .sharedKey = "r1", .returnToStock = true};
    // Missing columns must read like null ones. The expected value leaves returnToStock at the
    // struct's own default, so that default and the reading of a row have to agree.
    QTest::newRow("columns missing") << QByteArray(R"({"id":"r1","name":"Damaged"})")
                                     << CashReason{.id = "r1", .name = "Damaged", .sharedKey = "r1"};
    // The shared key given wins over the id, and 0 is what turns the return to stock off.
    QTest::newRow("all set")
        << QByteArray(R"({"id":"r2","name":"Staff","shared_key":"staff","max_percent":25,
                                               "return_to_stock":0})")
        << CashReason{.id = "r2", .name = "Staff", .sharedKey = "staff", .maxPercent = 25, .returnToStock = false};
  }
  void aReasonsRowIsRead() {
    QFETCH(QByteArray, row);
    QFETCH(CashReason, expected);
    QCOMPARE(CashReason::fromRow(TableRow::parse(row.constData())), expected);
  }

  // Id and name have no fallback. One row has a null and the other lacks the column, and both must
  // throw JsonTypeError instead of giving a reason with an empty field.
  void aRowWithoutIdOrNameIsRefused_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("no id") << QByteArray(R"({"id":null,"name":"Damaged"})");
    QTest::newRow("no name") << QByteArray(R"({"id":"r1"})");
  }
  void aRowWithoutIdOrNameIsRefused() {
    QFETCH(QByteArray, row);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, CashReason::fromRow(TableRow::parse(row.constData())));
  }
};

QTEST_GUILESS_MAIN(TestCashReason)
#include "tst_cash_reason.moc"

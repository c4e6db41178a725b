// A supplier as the cloud answers a new one.
#include <QTest>

#include "keelson/cash/till_supplier.h"
#include "keelson/json_fields.h"

// Checks that a supplier is built from the cloud's JSON answer, and that an answer lacking a text
// id or name throws instead of giving a half-filled supplier.
class TestTillSupplier : public QObject {
  Q_OBJECT
 private slots:
  void theCloudsAnswerIsRead() {
    // The expected value names only id and name, so its other fields stand at their defaults.
    QCOMPARE(TillSupplier::fromJson({{"id", "sup-1"}, {"name", "Dairy Co"}, {"active", true}}),
             (TillSupplier{.id = "sup-1", .name = "Dairy Co"}));
  }

  void anAnswerWithoutTextIsRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("no name") << QByteArray(R"({"id":"sup-1"})");
    QTest::newRow("numeric id") << QByteArray(R"({"id":7,"name":"Dairy Co"})");
  }
  void anAnswerWithoutTextIsRefused() {
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TillSupplier::fromJson(nlohmann::ordered_json::parse(answer.constData())));
  }
};

QTEST_GUILESS_MAIN(TestTillSupplier)
#include "tst_till_supplier.moc"

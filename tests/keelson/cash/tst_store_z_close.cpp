// What the till hands in with the shop-wide Z, and the cloud's answer of
// which shifts it closed.
#include <QTest>

#include "keelson/cash/store_z_close.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

class TestStoreZClose : public QObject {
  Q_OBJECT
 private slots:
  // The 1000 denomination has a count of 0 and is dropped. Denominations become text keys, and a
  // float count that was not given is sent as null.
  void aCountIsSentWithoutEmptyDenominations() {
    const StoreZClose close{.shiftId = "s1",
                            .countedCashPence = 12000,
                            .cashCount = QMap<std::int64_t, int>{{5000, 2}, {1000, 0}, {200, 10}},
                            .floatLeftPence = 10000};
    // The whole text is compared, so the order of the members is fixed here too.
    QCOMPARE(QString::fromStdString(close.toJson().dump()),
             QString(R"({"shiftId":"s1","countedCashPence":12000,"cashCount":{"200":10,"5000":2},)"
                     R"("floatLeftPence":10000,"floatLeftCount":null})"));
  }

  // With no denominations given, cashCount is null and not an empty object, and the float left is
  // still sent, as 0.
  void anXCountStandsForTheCountWithNull() {
    const Json json = StoreZClose{.shiftId = "s1", .countedCashPence = 9000}.toJson();
    QVERIFY(json.at("cashCount").is_null());
    QCOMPARE(json.at("floatLeftPence").get<int>(), 0);
  }

  void theAnswerIsRead_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("closed");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("both") << QByteArray(R"({"closed":["s1","s2"],"skipped":["s3"]})") << QStringList{"s1", "s2"}
                          << QStringList{"s3"};
    // A missing list reads as an empty one, so {} is a valid answer.
    QTest::newRow("absent lists") << QByteArray("{}") << QStringList{} << QStringList{};
  }
  void theAnswerIsRead() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, closed);
    QFETCH(QStringList, skipped);
    QCOMPARE(StoreZCloseAnswer::fromJson(Json::parse(answer.constData())),
             (StoreZCloseAnswer{.closed = closed, .skipped = skipped}));
  }

  // One id that is not text refuses the whole answer, even beside a good "s1". A list that is
  // present in another shape is refused too, and not read as absent.
  void anAnswerWithANonTextIdIsRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("number in closed") << QByteArray(R"({"closed":["s1",2]})");
    QTest::newRow("skipped not a list") << QByteArray(R"({"skipped":"s3"})");
  }
  void anAnswerWithANonTextIdIsRefused() {
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, StoreZCloseAnswer::fromJson(Json::parse(answer.constData())));
  }
};

QTEST_GUILESS_MAIN(TestStoreZClose)
#include "tst_store_z_close.moc"

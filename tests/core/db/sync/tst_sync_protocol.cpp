// Reading the sync service's stream: every kind of line, the lines that must
// be refused rather than half-read, checksum sums that wrap at 2^32, lines cut
// across network reads, and which service addresses the client may use.
#include <QTest>

#include "core/db/sync/sync_connector.h"
#include "core/db/sync/sync_protocol.h"

Q_DECLARE_METATYPE(std::string)

// The slots are defined below the class: moc misreads some raw strings inside a class body.
class TestSyncProtocol : public QObject {
  Q_OBJECT
 private slots:
  void readsEveryKindOfLine();
  void refusesMalformedLines_data();
  void refusesMalformedLines();
  void checksumsWrapAtTwoToTheThirtyTwo();
  void linesCutAcrossReads();
  void serviceAddresses_data();
  void serviceAddresses();
};

void TestSyncProtocol::readsEveryKindOfLine() {
  const SyncLine checkpoint = parseSyncLine(
      R"({"checkpoint": {"last_op_id": "12", "write_checkpoint": "9", "buckets": [)"
      R"({"bucket": "shop", "checksum": -1, "count": 3, "priority": 3}, {"bucket": "org", "checksum": 4294967295}]}})");
  QCOMPARE(std::get<Checkpoint>(checkpoint),
           (Checkpoint{12, 9, {{"shop", 0xffffffffu, 3, 3}, {"org", 0xffffffffu, std::nullopt, std::nullopt}}}));

  const SyncLine diff = parseSyncLine(
      R"({"checkpoint_diff": {"last_op_id": "13", "updated_buckets": [{"bucket": "shop", "checksum": 7}],)"
      R"( "removed_buckets": ["org"]}})");
  QCOMPARE(std::get<CheckpointDiff>(diff), (CheckpointDiff{13, std::nullopt, {{"shop", 7, {}, {}}}, {"org"}}));

  const SyncLine data = parseSyncLine(
      R"({"data": {"bucket": "shop", "has_more": true, "after": "0", "next_after": "4", "data": [)"
      R"({"op_id": "1", "op": "PUT", "object_type": "products", "object_id": "p1", "data": "{\"name\":\"Milk\"}", "checksum": 5},)"
      R"({"op_id": "2", "op": "REMOVE", "object_type": "products", "object_id": "p2", "subkey": "s", "checksum": 6},)"
      R"({"op_id": "3", "op": "MOVE", "checksum": 7},)"
      R"({"op_id": "4", "op": "CLEAR", "checksum": 8}]}})");
  const BucketData expected{"shop",
                            {{1, OpType::put, "products", "p1", "", std::string(R"({"name":"Milk"})"), 5},
                             {2, OpType::remove, "products", "p2", "s", std::nullopt, 6},
                             {3, OpType::move, "", "", "", std::nullopt, 7},
                             {4, OpType::clear, "", "", "", std::nullopt, 8}},
                            true,
                            0,
                            4};
  QCOMPARE(std::get<BucketData>(data), expected);

  QCOMPARE(std::get<CheckpointComplete>(parseSyncLine(R"({"checkpoint_complete": {"last_op_id": "13"}})")),
           CheckpointComplete{13});
  QCOMPARE(std::get<TokenExpiresIn>(parseSyncLine(R"({"token_expires_in": 0})")), TokenExpiresIn{0});
  // Kinds this client does not know are passed over.
  QVERIFY(std::holds_alternative<OtherLine>(parseSyncLine(R"({"partial_checkpoint_complete": {}})")));
}

void TestSyncProtocol::refusesMalformedLines_data() {
  QTest::addColumn<std::string>("line");
  QTest::newRow("not json") << std::string(R"({"checkpoint": {"last_op_id": )");
  QTest::newRow("not an object") << std::string(R"([1, 2])");
  QTest::newRow("checkpoint without buckets") << std::string(R"({"checkpoint": {"last_op_id": "1"}})");
  QTest::newRow("op id not a number") << std::string(R"({"checkpoint_complete": {"last_op_id": "1x"}})");
  QTest::newRow("unknown op") << std::string(
      R"({"data": {"bucket": "b", "data": [{"op_id": "1", "op": "UPSERT", "checksum": 1}]}})");
  QTest::newRow("put without data") << std::string(
      R"({"data": {"bucket": "b", "data": [{"op_id": "1", "op": "PUT", "object_type": "t", "object_id": "1", "checksum": 1}]}})");
  QTest::newRow("put data a number") << std::string(
      R"({"data": {"bucket": "b", "data": [{"op_id": "1", "op": "PUT", "object_type": "t", "object_id": "1", "data": 5, "checksum": 1}]}})");
  QTest::newRow("checksum text") << std::string(
      R"({"checkpoint": {"last_op_id": "1", "buckets": [{"bucket": "b", "checksum": "1"}]}})");
  QTest::newRow("removed buckets not a list")
      << std::string(R"({"checkpoint_diff": {"last_op_id": "1", "updated_buckets": [], "removed_buckets": "b"}})");
}

void TestSyncProtocol::refusesMalformedLines() {
  QFETCH(std::string, line);
  QVERIFY_THROWS_EXCEPTION(SyncProtocolError, parseSyncLine(line));
}

void TestSyncProtocol::checksumsWrapAtTwoToTheThirtyTwo() {
  QCOMPARE(addChecksum(0xfffffff0u, 0x20u), 0x10u);
  QCOMPARE(addChecksum(0xffffffffu, 1u), 0u);
  QCOMPARE(addChecksum(5u, 7u), 12u);
}

void TestSyncProtocol::linesCutAcrossReads() {
  LineSplitter splitter;
  splitter.append("{\"a\":1}\r\n\n{\"b\"");
  QCOMPARE(splitter.next(), QByteArray("{\"a\":1}"));
  QCOMPARE(splitter.next(), std::nullopt);
  splitter.append(":2}\n{\"c\":3}");
  QCOMPARE(splitter.next(), QByteArray("{\"b\":2}"));
  QCOMPARE(splitter.next(), std::nullopt);
  splitter.append("\n");
  QCOMPARE(splitter.next(), QByteArray("{\"c\":3}"));
}

void TestSyncProtocol::serviceAddresses_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("https") << "https://sync.example.com" << true;
  QTest::newRow("https with path") << "https://sync.example.com/shop" << true;
  QTest::newRow("http elsewhere") << "http://sync.example.com" << false;
  QTest::newRow("http on a LAN address") << "http://192.168.1.20:8080" << false;
  QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
  QTest::newRow("http loopback v6") << "http://[::1]:8080" << true;
  QTest::newRow("http localhost") << "http://localhost:8080" << true;
  QTest::newRow("websocket") << "wss://sync.example.com" << false;
  QTest::newRow("no host") << "https://" << false;
}

void TestSyncProtocol::serviceAddresses() {
  QFETCH(QString, address);
  QFETCH(bool, allowed);
  QCOMPARE(isAllowedSyncEndpoint(QUrl(address)), allowed);
}

QTEST_GUILESS_MAIN(TestSyncProtocol)
#include "tst_sync_protocol.moc"

// Rows the REST fall-back wrote while the sync service was away, once the
// service is back: those the service holds stay with its data, those it no
// longer holds go at its first completed checkpoint, and a row with a write
// of the till's own still waiting is kept until that write is covered.
#include <QTest>

#include "core/db/connector/cloud_fallback.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "support/fake_clock.h"
#include "support/fake_sync_service.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

FakeReply jsonReply(int status, const Json& body) {
  return FakeReply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
}

// The till as start-up wires it, over one database: the sync client and the
// fall-back share the connector, and the backend hands out the fake
// service's address with the token.
struct Fixture : TillFixture {
  FakeSyncService service;
  std::shared_ptr<PosConnector> connector;
  std::unique_ptr<SyncClient> client;
  std::unique_ptr<CloudFallback> fallback;
  // While set, the backend refuses uploads; otherwise each uploaded row
  // reaches the service's bucket, as the cloud's database feeds it.
  bool refuseUploads = false;

  Fixture() {
    resetSyncLogForTests();
    connector = std::make_shared<PosConnector>(
        api, [] {}, till);
    client = std::make_unique<SyncClient>(db);
    fallback = std::make_unique<CloudFallback>(api, *connector, db, till, *client);
    backend.on("POST", "/tills/powersync-token")
        .reply(200, envelopeOk({{"endpoint", service.endpoint().toString().toStdString()},
                                {"token", "t1"},
                                {"expiresAt", "2099-01-01T00:00:00Z"}}));
    backend.on("POST", "/sync/upload").handle([this](const FakeRequest& request) {
      if (refuseUploads) return jsonReply(503, Json{{"error", {{"code", "service_unavailable"}}}});
      for (const Json& op : request.json().value("ops", Json::array())) {
        service.put("shop", QString::fromStdString(op.value("table", std::string())),
                    QString::fromStdString(op.value("id", std::string())),
                    nlohmann::json::parse(op.value("data", Json::object()).dump()));
      }
      return jsonReply(200, envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}));
    });
  }

  QStringList products() {
    QStringList rows;
    for (const SqlRow& row : awaitTask(db->getAll("SELECT id, name FROM products ORDER BY id"))) {
      rows << row.text(u"id").value_or("") + QLatin1Char(' ') + row.text(u"name").value_or("");
    }
    return rows;
  }
  qint64 count(const QString& sql) { return awaitTask(db->get(sql)).integer(u"n").value_or(-1); }
};

}  // namespace

class TestFallbackRows : public QObject {
  Q_OBJECT
 private slots:
  void rowsOnlyTheFallbackWroteGoOnceTheServiceIsBack() {
    Fixture f;
    // What the service holds.
    f.service.put("shop", "products", "p1", {{"name", "Milk"}});

    // Meanwhile the fall-back pulled rows the service will not send: p8, p9,
    // and p7 kept from a look-up through the row keeper.
    f.backend.on("GET", "/sync/pull")
        .reply(200, envelopeOk({{"cursor", "c1"},
                                {"more", false},
                                {"tables",
                                 {{"products",
                                   {{{"id", "p1"}, {"name", "Milk (REST)"}},
                                    {{"id", "p8"}, {"name", "Jam"}},
                                    {{"id", "p9"}, {"name", "Gone"}}}}}}}));
    f.fallback->start();
    f.clock.advance(CloudFallback::kFirstRunAfter);
    QTRY_VERIFY(f.fallback->state().lastPull);
    QCOMPARE(awaitTask(keepSyncedRows(*f.db, Json{{"products", {{{"id", "p7"}, {"name", "Found"}}}}})), 1);
    QCOMPARE(f.products(), QStringList({"p1 Milk (REST)", "p7 Found", "p8 Jam", "p9 Gone"}));

    // Staff change p8 while the backend takes no uploads.
    f.refuseUploads = true;
    awaitTask(f.db->execute("UPDATE products SET name = ? WHERE id = ?", {"Jam 340g", "p8"}));

    // The service is back: its checkpoint is held while the write waits, so
    // nothing goes yet.
    f.client->connectWith(f.connector);
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_oplog"), 1);
    QTRY_VERIFY(f.client->currentStatus().uploadError);
    QCOMPARE(f.products(), QStringList({"p1 Milk (REST)", "p7 Found", "p8 Jam 340g", "p9 Gone"}));

    // The write goes up and comes back through the service; its write
    // checkpoint covers it, and the checkpoint applies.
    f.refuseUploads = false;
    f.clock.advance(10s);
    QTRY_COMPARE(f.count("SELECT count(*) AS n FROM ps_crud"), 0);
    QTRY_COMPARE(f.service.requests().last().path, QStringLiteral("/write-checkpoint2.json"));
    f.clock.advance(200ms);
    QTRY_VERIFY(f.client->currentStatus().hasSynced);
    QTRY_COMPARE(f.products(), QStringList({"p1 Milk", "p8 Jam 340g"}));
    QVERIFY(!f.client->currentStatus().downloadError);
  }
};

QTEST_GUILESS_MAIN(TestFallbackRows)
#include "tst_fallback_rows.moc"

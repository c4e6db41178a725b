// Our sync client's database: writes through a table's view are stored and
// queued for upload as the table's flag says, one transaction id per write
// transaction; transactions run one at a time and roll back whole; watched
// queries follow committed changes; the schema is brought up to date on open
// without losing rows; a wrong key never opens the file and never shows up in
// the client's log.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include "core/db/client_schema.h"
#include "core/db/sync/batched_writes.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "core/db/sync/wal_checkpointer.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

const QString kHex = QStringLiteral("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
QString rawKey(const QString& hex = kHex) { return QStringLiteral("x'") + hex + QLatin1Char('\''); }

SyncTable table(const QString& name, TableFlag flag, std::vector<SyncColumn> columns,
                std::vector<SyncIndex> indexes = {}) {
  return SyncTable{name, flag, std::move(columns), std::move(indexes)};
}

// A small schema with one table of each flag.
SyncSchema smallSchema() {
  return SyncSchema{{
      table("items", TableFlag::none, {{"name"}, {"price_pence", ColumnType::integer}, {"note"}}, {{"name", {"name"}}}),
      table("notes", TableFlag::localOnly, {{"body"}, {"n", ColumnType::integer}}),
      table("events", TableFlag::insertOnly, {{"event"}, {"n", ColumnType::integer}}),
      table("edits", TableFlag::includeMetadata, {{"name"}}),
  }};
}

std::shared_ptr<SyncDatabase> openDb(const QString& path, SyncSchema schema = clientSchema(),
                                     std::optional<QString> key = rawKey(), SyncLogger logger = {}) {
  return awaitTask(SyncDatabase::open(SyncOpenOptions{path, std::move(key), std::move(schema), std::move(logger)}));
}

QCoro::Task<void> writeRows(SyncDatabase& db, QList<QPair<QString, QVariantList>> statements) {
  co_await db.writeTransaction([&statements](WriteContext& tx) -> QCoro::Task<void> {
    for (const auto& [sql, params] : statements) co_await tx.execute(sql, params);
  });
}

SqlRows crudRows(SyncDatabase& db) {
  return awaitTask(db.getAll(QStringLiteral("SELECT id, tx_id, data FROM ps_crud ORDER BY id")));
}

QJsonObject json(const QVariant& text) { return QJsonDocument::fromJson(text.toString().toUtf8()).object(); }

}  // namespace

class TestSyncDatabase : public QObject {
  Q_OBJECT
 private slots:
  void insertUpdateDeleteQueueOneTransaction() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    awaitTask(writeRows(*db, {{"INSERT INTO items (id, name, price_pence) VALUES (?, ?, ?)", {"a", "Milk", 125}},
                              {"UPDATE items SET price_pence = ? WHERE id = ?", {99, "a"}},
                              {"DELETE FROM items WHERE id = ?", {"a"}}}));
    awaitTask(writeRows(*db, {{"INSERT INTO items (id, name) VALUES (?, ?)", {"b", "Bread"}}}));

    const SqlRows crud = crudRows(*db);
    QCOMPARE(crud.size(), size_t(4));
    QCOMPARE(json(crud[0].value(u"data")),
             QJsonObject({{"op", "PUT"},
                          {"type", "items"},
                          {"id", "a"},
                          {"data", QJsonObject{{"name", "Milk"}, {"price_pence", 125}}}}));
    // An update queues only what changed.
    QCOMPARE(
        json(crud[1].value(u"data")),
        QJsonObject({{"op", "PATCH"}, {"type", "items"}, {"id", "a"}, {"data", QJsonObject{{"price_pence", 99}}}}));
    QCOMPARE(json(crud[2].value(u"data")), QJsonObject({{"op", "DELETE"}, {"type", "items"}, {"id", "a"}}));
    QCOMPARE(crud[0].value(u"tx_id"), crud[1].value(u"tx_id"));
    QCOMPARE(crud[1].value(u"tx_id"), crud[2].value(u"tx_id"));
    QVERIFY(crud[3].integer(u"tx_id") > crud[0].integer(u"tx_id"));

    const auto next = awaitTask(db->nextCrudTransaction());
    QVERIFY(next);
    QCOMPARE(next->crud.size(), size_t(3));
    QVERIFY(next->crud[1].op == CrudOp::patch);
    QVERIFY(next->crud[1].data == nlohmann::ordered_json({{"price_pence", 99}}));
    QVERIFY(next->crud[2].op == CrudOp::remove);
    QCOMPARE(awaitTask(db->uploadQueueCount()), 4);
    awaitTask(db->completeCrudTransaction(*next));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 1);
    QCOMPARE(awaitTask(db->nextCrudTransaction())->crud.front().id, QStringLiteral("b"));
    awaitTask(db->close());
  }

  // The table flags of the till's own schema, each shown by the write that
  // tells it apart.
  void clientSchemaFlagsDecideWhatIsQueuedAndKept() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"));

    // Local-only: kept, never queued.
    awaitTask(db->execute("INSERT INTO upload_errors (id, table_name, code) VALUES (?, ?, ?)", {"e1", "sales", "x"}));
    QCOMPARE(awaitTask(db->getAll("SELECT id FROM upload_errors")).size(), size_t(1));
    awaitTask(db->execute("UPDATE upload_errors SET code = 'y'"));
    awaitTask(db->execute("DELETE FROM upload_errors"));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 0);

    // Insert-only: queued once, nothing kept, and nothing else accepted.
    awaitTask(db->execute("INSERT INTO till_journal (id, event, amount_pence) VALUES (?, ?, ?)", {"j1", "no_sale", 0}));
    QCOMPARE(awaitTask(db->getAll("SELECT * FROM till_journal")).size(), size_t(0));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 1);
    QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(db->execute("DELETE FROM till_journal WHERE id = 'j1'")));

    // Metadata: travels with the queued write, never stored.
    awaitTask(db->execute("INSERT INTO products (id, name, price_pence, _metadata) VALUES (?, ?, ?, ?)",
                          {"p1", "Tea", 250, R"({"actor":"s1"})"}));
    awaitTask(
        db->execute("UPDATE products SET price_pence = 260, _metadata = ? WHERE id = 'p1'", {R"({"actor":"s2"})"}));
    const SqlRows crud = crudRows(*db);
    QCOMPARE(json(crud[1].value(u"data")).value("metadata").toString(), QStringLiteral(R"({"actor":"s1"})"));
    QCOMPARE(json(crud[2].value(u"data")).value("metadata").toString(), QStringLiteral(R"({"actor":"s2"})"));
    QVERIFY(!awaitTask(db->get("SELECT data FROM ps_data__products WHERE id = 'p1'")).text(u"data")->contains("actor"));
    QVERIFY(awaitTask(db->get("SELECT _metadata FROM products")).isNull(u"_metadata"));

    // A row written straight into the storage table shows and is not queued;
    // an integer column reads back as an integer even when stored as text.
    awaitTask(db->execute("INSERT INTO ps_data__products (id, data) VALUES ('p2', ?)",
                          {R"({"name":"Cake","price_pence":"199"})"}));
    const SqlRow cake = awaitTask(db->get("SELECT name, price_pence FROM products WHERE id = 'p2'"));
    QCOMPARE(cake.text(u"name"), QStringLiteral("Cake"));
    QCOMPARE(cake.value(u"price_pence").typeId(), int(QMetaType::LongLong));
    QCOMPARE(cake.integer(u"price_pence"), 199);
    QCOMPARE(awaitTask(db->uploadQueueCount()), 3);
    awaitTask(db->close());
  }

  void failedTransactionLeavesNothing() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    const auto failing = [&]() -> QCoro::Task<void> {
      co_await db->writeTransaction([](WriteContext& tx) -> QCoro::Task<void> {
        co_await tx.execute("INSERT INTO items (id, name) VALUES ('a', 'Milk')");
        co_await tx.execute("INSERT INTO notes (id, body) VALUES ('n', 'x')");
        throw std::runtime_error("payment refused");
      });
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(failing()));
    QCOMPARE(awaitTask(db->getAll("SELECT id FROM items UNION ALL SELECT id FROM notes")).size(), size_t(0));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 0);
    // A statement that fails fails its own transaction only.
    QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(db->execute("INSERT INTO items (name) VALUES ('no id')")));
    awaitTask(db->execute("INSERT INTO items (id, name) VALUES ('b', 'Bread')"));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 1);
    awaitTask(db->close());
  }

  // A job on the reading connection sees what was committed, and the rows it
  // steps read as the same rows of getAll do, whatever each value's type; a
  // statement that fails while it steps fails the job's caller.
  void steppedRowsReadAsTheRowsOfAQuery() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    awaitTask(db->execute("INSERT INTO items (id, name, price_pence) VALUES ('a', 'Milk', 120)"));
    const QString sql = QStringLiteral(
        "SELECT * FROM (VALUES (1, 2.5, 'x', NULL), (-7, 2.5e10, '42', X'6869'), ('12', 0.5, 3, 1.5), "
        "((SELECT price_pence FROM items), NULL, (SELECT name FROM items), '\u00e9clair'))");
    const SqlRows expected = awaitTask(db->getAll(sql));
    QStringList stepped;
    QStringList queried;
    auto job = [&](SqlConnection& reader) {
      const std::function<void(const SteppedRow&)> visit = [&](const SteppedRow& row) {
        for (int c = 0; c < 4; ++c) {
          stepped << QStringLiteral("%1|%2|%3|%4")
                         .arg(row.isNull(c))
                         .arg(row.integer(c))
                         .arg(row.real(c))
                         .arg(row.text(c));
        }
      };
      reader.forEachRow(sql, {}, visit);
    };
    awaitTask(db->readOnConnection(job));
    for (const SqlRow& row : expected) {
      for (int c = 0; c < 4; ++c) {
        const QVariant& value = row.at(c);
        queried << QStringLiteral("%1|%2|%3|%4")
                       .arg(value.isNull())
                       .arg(value.toLongLong())
                       .arg(value.toDouble())
                       .arg(value.toString());
      }
    }
    QCOMPARE(stepped.size(), 16);
    QCOMPARE(stepped, queried);

    int visited = 0;
    auto failing = [&](SqlConnection& reader) {
      const std::function<void(const SteppedRow&)> visit = [&visited](const SteppedRow&) { ++visited; };
      // The second row's value is not JSON.
      reader.forEachRow("SELECT CASE WHEN column1 = 2 THEN json('{') ELSE column1 END FROM (VALUES (1), (2))", {},
                        visit);
    };
    QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(db->readOnConnection(failing)));
    QCOMPARE(visited, 1);
    awaitTask(db->close());
  }

  // A kept statement whose LIMIT and LIKE pattern take values runs again
  // with new values as it was planned, not parsed and planned afresh, and
  // still gives the rows those values ask for.
  void keptReadsAreNotPlannedAgainForNewValues() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    awaitTask(db->execute("INSERT INTO items (id, name) VALUES ('a', 'Milk'), ('b', 'Malt'), ('c', 'Mint'), "
                          "('d', 'Oats')"));
    const QString sql = QStringLiteral("SELECT id FROM items WHERE name LIKE ? ORDER BY id LIMIT ? OFFSET ?");
    auto ids = [&](const QVariantList& params) {
      QStringList found;
      for (const SqlRow& row : awaitTask(db->getAll(sql, params))) found << row.text(u"id").value_or(QString());
      return found;
    };
    QCOMPARE(ids({"m%", 2, 0}), QStringList({"a", "b"}));
    QCOMPARE(ids({"m%", 5, 1}), QStringList({"b", "c"}));
    QCOMPARE(ids({"%t%", 1, 0}), QStringList({"b"}));
    int planned = -1;
    auto count = [&](SqlConnection& reader) {
      for (sqlite3_stmt* kept = sqlite3_next_stmt(reader.handle(), nullptr); kept;
           kept = sqlite3_next_stmt(reader.handle(), kept)) {
        if (QString::fromUtf8(sqlite3_sql(kept)) == sql) {
          planned = sqlite3_stmt_status(kept, SQLITE_STMTSTATUS_REPREPARE, 0);
        }
      }
    };
    awaitTask(db->readOnConnection(count));
    QCOMPARE(planned, 0);
    awaitTask(db->close());
  }

  // Each write transaction reads what the one before it committed: two
  // transactions asked for together never see the same counter value.
  void writeTransactionsRunOneAtATime() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    awaitTask(db->execute("INSERT INTO notes (id, n) VALUES ('counter', 0)"));
    QStringList order;
    const auto takeNext = [&](QString who) -> QCoro::Task<qint64> {
      co_return co_await db->writeTransaction([&order, &who](WriteContext& tx) -> QCoro::Task<qint64> {
        order << who + " reads";
        const SqlRow row = co_await tx.get("SELECT n FROM notes WHERE id = 'counter'");
        const qint64 next = *row.integer(u"n") + 1;
        QVariantList values{next};
        co_await tx.execute("UPDATE notes SET n = ? WHERE id = 'counter'", values);
        order << who + " writes";
        co_return next;
      });
    };
    std::vector<qint64> taken;
    QCoro::waitFor([&]() -> QCoro::Task<> {
      auto a = takeNext("a");
      auto b = takeNext("b");
      auto c = takeNext("c");
      taken.push_back(co_await a);
      taken.push_back(co_await b);
      taken.push_back(co_await c);
    }());
    QCOMPARE(taken, (std::vector<qint64>{1, 2, 3}));
    QCOMPARE(order, (QStringList{"a reads", "a writes", "b reads", "b writes", "c reads", "c writes"}));
    awaitTask(db->close());
  }

  void watchedQueryFollowsCommittedChanges() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    auto watch = db->watch("SELECT count(*) AS n FROM items WHERE price_pence > ?", {100});
    QSignalSpy results(watch.get(), &WatchedQuery::rowsChanged);
    QVERIFY(results.wait());
    QCOMPARE(watch->rows().front().integer(u"n"), 0);
    QCOMPARE(watch->tables(), QSet<QString>{"items"});

    // Ten rows in one transaction: one new result.
    QList<QPair<QString, QVariantList>> inserts;
    for (int n = 0; n < 10; ++n) {
      inserts.append({"INSERT INTO items (id, price_pence) VALUES (?, ?)", {QString::number(n), 150}});
    }
    awaitTask(writeRows(*db, inserts));
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(watch->rows().front().integer(u"n"), 10);

    // A write to another table does not run it again; a write straight into
    // the storage table does; so does emptying the table in one statement.
    awaitTask(db->execute("INSERT INTO notes (id) VALUES ('x')"));
    awaitTask(db->execute("INSERT INTO ps_data__items (id, data) VALUES ('r', '{\"price_pence\":500}')"));
    QTRY_COMPARE(results.size(), 3);
    QCOMPARE(watch->rows().front().integer(u"n"), 11);
    awaitTask(db->execute("DELETE FROM ps_data__items"));
    QTRY_COMPARE(results.size(), 4);
    QCOMPARE(watch->rows().front().integer(u"n"), 0);

    // A rolled-back transaction announces nothing.
    QSignalSpy notices(db.get(), &SyncDatabase::tablesChanged);
    QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(writeRows(*db, {{"INSERT INTO items (id) VALUES ('z')", {}},
                                                                    {"INSERT INTO items (id) VALUES ('z')", {}}})));
    awaitTask(db->execute("INSERT INTO notes (id) VALUES ('y')"));
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.front().front().value<QSet<QString>>(), QSet<QString>{"notes"});
    QCOMPARE(results.size(), 4);
    awaitTask(db->close());
  }

  void reopeningWithAChangedSchemaKeepsRows() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    SyncSchema before{{table("items", TableFlag::none, {{"name"}, {"old_code"}}, {{"code", {"old_code"}}})}};
    SyncSchema after{{table("items", TableFlag::none, {{"name"}, {"size", ColumnType::integer}}, {{"name", {"name"}}}),
                      table("extra", TableFlag::localOnly, {{"value"}})}};
    {
      auto db = openDb(path, before);
      awaitTask(db->execute("INSERT INTO items (id, name, old_code) VALUES ('a', 'Milk', 'M1')"));
      awaitTask(db->close());
    }
    auto db = openDb(path, after);
    const SqlRows rows = awaitTask(db->getAll("SELECT * FROM items"));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().columns(), (QStringList{"id", "name", "size"}));
    QCOMPARE(rows.front().text(u"name"), QStringLiteral("Milk"));
    QVERIFY(rows.front().isNull(u"size"));
    const QStringList indexes = [&] {
      QStringList names;
      for (const SqlRow& row : awaitTask(db->getAll("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                    "tbl_name = 'ps_data__items' AND sql IS NOT NULL"))) {
        names << *row.text(u"name");
      }
      return names;
    }();
    QCOMPARE(indexes, QStringList{"ps_data__items__name"});
    awaitTask(db->execute("INSERT INTO extra (id, value) VALUES ('x', 'y')"));
    QCOMPARE(awaitTask(db->uploadQueueCount()), 1);  // only the first row's insert
    awaitTask(db->close());
  }

  // A till database made by our earlier client (its own views, triggers and
  // bookkeeping tables) moves onto the core's storage once: the queued
  // writes and their transactions, the client id and the stored rows stay,
  // and no downloaded checkpoint is applied over the queued writes before a
  // write checkpoint covers them.
  void earlierClientDatabaseMovesOntoTheCore() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    {
      SqlConnection old(path);
      applyCipher(old, rawKey());
      old.exec(
          "CREATE TABLE ps_crud (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT, tx_id INTEGER);"
          "CREATE TABLE ps_tx (id INTEGER PRIMARY KEY NOT NULL, next_tx INTEGER NOT NULL);"
          "INSERT INTO ps_tx VALUES (1, 8);"
          "CREATE TABLE ps_kv (key TEXT PRIMARY KEY NOT NULL, value TEXT);"
          "INSERT INTO ps_kv VALUES ('client_id', 'till-7'), ('last_synced_at', '2026-01-01T00:00:00Z');"
          "CREATE TABLE ps_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL, checksum INTEGER);"
          "INSERT INTO ps_buckets VALUES ('shop', 40, 7);"
          "CREATE TABLE ps_oplog (row_type TEXT NOT NULL, row_id TEXT NOT NULL, bucket TEXT NOT NULL, subkey TEXT);"
          "CREATE TABLE ps_updated_rows (row_type TEXT NOT NULL, row_id TEXT NOT NULL);"
          "CREATE TABLE ps_data__items (id TEXT PRIMARY KEY NOT NULL, data TEXT);"
          "INSERT INTO ps_data__items VALUES ('a', '{\"name\":\"Milk\"}');"
          "CREATE TABLE ps_data_local__notes (id TEXT PRIMARY KEY NOT NULL, data TEXT);"
          "INSERT INTO ps_data_local__notes VALUES ('n', '{\"body\":\"kept\"}');"
          "CREATE VIEW items(id, name) AS SELECT id, json_extract(data, '$.name') FROM ps_data__items;"
          "CREATE TRIGGER ps_view_insert_items INSTEAD OF INSERT ON items BEGIN "
          "INSERT INTO ps_data__items (id, data) VALUES (NEW.id, json_object('name', NEW.name)); END;"
          "INSERT INTO ps_crud (data, tx_id) VALUES ('{\"op\":\"PUT\",\"type\":\"items\",\"id\":\"a\"}', 5),"
          " ('{\"op\":\"PUT\",\"type\":\"items\",\"id\":\"b\"}', 7);");
    }
    auto db = openDb(path, smallSchema());
    const SqlRows crud = crudRows(*db);
    QCOMPARE(crud.size(), size_t(2));
    QCOMPARE(crud[0].integer(u"tx_id"), 5);
    QCOMPARE(json(crud[1].value(u"data")).value("id").toString(), QStringLiteral("b"));
    QCOMPARE(awaitTask(db->get("SELECT value FROM ps_kv WHERE key = 'client_id'")).text(u"value"), "till-7");
    QCOMPARE(awaitTask(db->get("SELECT value FROM ps_kv WHERE key = 'target_checkpoint_request_id'")).text(u"value"),
             "9223372036854775807");
    QCOMPARE(awaitTask(db->get("SELECT name FROM items WHERE id = 'a'")).text(u"name"), "Milk");
    QCOMPARE(awaitTask(db->get("SELECT body FROM notes")).text(u"body"), "kept");
    QCOMPARE(awaitTask(db->get("SELECT count(*) AS n FROM ps_updated_rows WHERE row_type = 'items'")).integer(u"n"), 1);
    // The next write takes a later transaction than any queued before.
    awaitTask(db->execute("INSERT INTO items (id, name) VALUES ('c', 'Tea')"));
    QVERIFY(crudRows(*db).back().integer(u"tx_id") > 7);
    QCOMPARE(awaitTask(db->uploadQueueCount()), 3);
    awaitTask(db->close());

    // The move happens once: opening again changes nothing.
    auto again = openDb(path, smallSchema());
    QCOMPARE(awaitTask(again->uploadQueueCount()), 3);
    QCOMPARE(awaitTask(again->get("SELECT count(*) AS n FROM items")).integer(u"n"), 2);
    awaitTask(again->close());
  }

  // The views and triggers are made only when the schema (or the core that
  // makes them) changed since the file was last opened. Dropping a view
  // behind the client's back shows which opens made them again.
  void schemaIsAppliedOnlyWhenItChanged() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    const auto onRawFile = [&path](const QString& sql) {
      SqlConnection raw(path);
      applyCipher(raw, rawKey());
      raw.exec(sql);
    };
    const auto hasItemsView = [](SyncDatabase& db) {
      return !awaitTask(db.getAll("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = 'items'")).empty();
    };
    const auto reopen = [&path](SyncSchema schema) { return openDb(path, std::move(schema)); };
    {
      auto db = reopen(smallSchema());
      awaitTask(db->execute("INSERT INTO items (id, name) VALUES ('a', 'Milk')"));
      awaitTask(db->close());
    }
    // The same schema again: the file is left as it is.
    onRawFile("DROP VIEW items");
    {
      auto db = reopen(smallSchema());
      QVERIFY(!hasItemsView(*db));
      awaitTask(db->close());
    }
    // A mark that does not match (another schema, another core) applies it.
    onRawFile("PRAGMA user_version = 12345");
    {
      auto db = reopen(smallSchema());
      QVERIFY(hasItemsView(*db));
      QCOMPARE(awaitTask(db->get("SELECT name FROM items WHERE id = 'a'")).text(u"name"), "Milk");
      awaitTask(db->close());
    }
    // A changed schema applies, and the next open with it does not.
    SyncSchema grown = smallSchema();
    grown.tables.front().columns.push_back({"size", ColumnType::integer});
    {
      auto db = reopen(grown);
      QCOMPARE(awaitTask(db->get("SELECT * FROM items")).columns(), (QStringList{"id", "name", "price_pence", "note",
                                                                                 "size"}));
      awaitTask(db->close());
    }
    onRawFile("DROP VIEW items");
    {
      auto db = reopen(grown);
      QVERIFY(!hasItemsView(*db));
      awaitTask(db->close());
    }
  }

  // Writes held back in a batch are seen by the reads after them, are sent
  // in one trip with the next read, the flush or the commit, and a held write
  // that fails fails that trip and rolls the whole transaction back.
  void batchedWritesAreSeenAndRolledBackWhole() {
    TempAppFolder folder;
    auto db = openDb(folder.file("pos.db"), smallSchema());
    awaitTask(db->writeTransaction([](WriteContext& tx) -> QCoro::Task<void> {
      BatchedWrites batch(tx);
      const QVariantList milk{QStringLiteral("a"), QStringLiteral("Milk")};
      const QVariantList note{QStringLiteral("n"), QStringLiteral("kept")};
      co_await batch.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (?, ?)"), milk);
      co_await batch.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (?, ?)"), note);
      if (batch.heldWrites() != 2) throw std::logic_error("the writes were not held");
      const SqlRow seen = co_await batch.get(QStringLiteral("SELECT count(*) AS n FROM items"));
      if (seen.integer(u"n") != 1 || batch.heldWrites() != 0) throw std::logic_error("the read missed the writes");
      co_await batch.execute(QStringLiteral("UPDATE items SET price_pence = 99 WHERE id = 'a'"));
      batch.finish();
    }));
    QCOMPARE(awaitTask(db->get("SELECT price_pence FROM items WHERE id = 'a'")).integer(u"price_pence"), 99);
    QCOMPARE(awaitTask(db->get("SELECT body FROM notes")).text(u"body"), "kept");
    // The item's insert and update are queued in one transaction (notes are kept on this PC only).
    const SqlRows crud = crudRows(*db);
    QCOMPARE(crud.size(), size_t(2));
    QCOMPARE(crud[0].integer(u"tx_id"), crud[1].integer(u"tx_id"));

    for (const bool atCommit : {false, true}) {
      bool refused = false;
      try {
        awaitTask(db->writeTransaction([atCommit](WriteContext& tx) -> QCoro::Task<void> {
          BatchedWrites batch(tx);
          const QVariantList bread{QStringLiteral("b"), QStringLiteral("Bread")};
          co_await batch.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (?, ?)"), bread);
          co_await batch.execute(QStringLiteral("INSERT INTO no_such_table (id) VALUES ('x')"));
          if (atCommit) {
            batch.finish();
          } else {
            co_await batch.flush();
          }
        }));
      } catch (const SqliteError&) {
        refused = true;
      }
      QVERIFY2(refused, atCommit ? "at the commit" : "at the flush");
      QCOMPARE(awaitTask(db->get("SELECT count(*) AS n FROM items")).integer(u"n"), 1);
      QCOMPARE(crudRows(*db).size(), size_t(2));
    }
    awaitTask(db->close());
  }

  // A transaction whose BEGIN cannot take the file's write lock (another
  // program holds it) fails whole: none of its statements runs on its own,
  // and the next transaction goes ahead as usual.
  void transactionThatCannotBeginWritesNothing() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    auto db = openDb(path, smallSchema());
    awaitTask(db->execute("PRAGMA busy_timeout = 1"));
    {
      SqlConnection other(path, false);
      applyCipher(other, rawKey());
      other.exec("BEGIN IMMEDIATE");
      int code = 0;
      try {
        awaitTask(writeRows(*db, {{"INSERT INTO items (id, name) VALUES (?, ?)", {"a", "Milk"}},
                                  {"INSERT INTO items (id, name) VALUES (?, ?)", {"b", "Bread"}}}));
      } catch (const SqliteError& e) {
        code = e.primaryCode();
      }
      QCOMPARE(code, SQLITE_BUSY);
      other.exec("ROLLBACK");
    }
    QCOMPARE(awaitTask(db->get("SELECT count(*) AS n FROM items")).integer(u"n"), 0);
    QCOMPARE(crudRows(*db).size(), size_t(0));
    awaitTask(writeRows(*db, {{"INSERT INTO items (id, name) VALUES (?, ?)", {"c", "Tea"}}}));
    QCOMPARE(awaitTask(db->get("SELECT count(*) AS n FROM items")).integer(u"n"), 1);
    QCOMPARE(crudRows(*db).size(), size_t(1));
    awaitTask(db->close());
  }

  // Once the write-ahead log has grown past its limit its pages are copied
  // back into the database file while the database stays open, so the log
  // does not grow all day behind the sales.
  void longLogIsCopiedBackWhileOpen() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    auto db = openDb(path, smallSchema());
    const qint64 before = QFileInfo(path).size();
    // About 1,600 pages in all, in transactions of 40 each.
    const QString body(20000, QLatin1Char('x'));
    for (int i = 0; i < 40; ++i) {
      QList<QPair<QString, QVariantList>> rows;
      for (int j = 0; j < 8; ++j) {
        rows.append({"INSERT INTO notes (id, body, n) VALUES (?, ?, ?)", {QString("n%1-%2").arg(i).arg(j), body, j}});
      }
      awaitTask(writeRows(*db, rows));
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > before + 4'000'000, 60000);
    QCOMPARE(awaitTask(db->get("SELECT count(*) AS n FROM notes")).integer(u"n"), 320);
    awaitTask(db->close());
  }

  // A file about to be deleted is closed without its log copied back into
  // it, and the log is left for its caller to delete; a plain close copies
  // the log back and removes it.
  void closingForDeletionLeavesTheLogAsItIs() {
    TempAppFolder folder;
    for (const bool forDeletion : {false, true}) {
      const QString path = folder.file(forDeletion ? "gone.db" : "kept.db");
      auto db = openDb(path, smallSchema());
      // About 40 pages: too few to ask for a checkpoint while open.
      QList<QPair<QString, QVariantList>> rows;
      for (int j = 0; j < 8; ++j) {
        rows.append(
            {"INSERT INTO notes (id, body, n) VALUES (?, ?, ?)", {QString("n%1").arg(j), QString(20000, 'x'), j}});
      }
      awaitTask(writeRows(*db, rows));
      const qint64 before = QFileInfo(path).size();
      awaitTask(forDeletion ? db->closeForDeletion() : db->close());
      QVERIFY(db->isClosed());
      QCOMPARE(QFileInfo::exists(path + "-wal"), forDeletion);
      if (forDeletion) {
        QCOMPARE(QFileInfo(path).size(), before);
      } else {
        QVERIFY(QFileInfo(path).size() > before + 100'000);
      }
    }
  }

  // While checkpoints are held (a download being applied) a long log asks
  // for no copy until it reaches the held limit; the release asks at once.
  void heldCheckpointsWaitForTheReleaseOrTheHeldLimit() {
    TempAppFolder folder;
    const QString path = folder.file("plain.db");
    SqlConnection writer(path);
    writer.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    writer.exec(QStringLiteral("CREATE TABLE t (body TEXT)"));
    WalCheckpointer checkpointer(path, std::nullopt);
    checkpointer.watch(writer.handle(), 10, 100);
    // About one page a row, in one transaction.
    const auto writePages = [&writer](int pages) {
      writer.exec(QStringLiteral("BEGIN"));
      for (int i = 0; i < pages; ++i) writer.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(4000, 'x')});
      writer.exec(QStringLiteral("COMMIT"));
    };

    checkpointer.hold(true);
    writePages(30);
    writePages(30);
    QCOMPARE(checkpointer.asked(), 0);
    checkpointer.hold(false);
    QCOMPARE(checkpointer.asked(), 1);
    QTRY_COMPARE(checkpointer.done(), 1);
    // Released, the usual limit again.
    writePages(30);
    QCOMPARE(checkpointer.asked(), 2);
    QTRY_COMPARE(checkpointer.done(), 2);
    // Held, past the held limit.
    checkpointer.hold(true);
    writePages(120);
    QCOMPARE(checkpointer.asked(), 3);
    QTRY_COMPARE(checkpointer.done(), 3);
    checkpointer.hold(false);
  }

  void wrongKeyNeverOpensAndNeverShowsInTheLog() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    {
      // Keyed the way the cipher's own tools write the literal.
      SqlConnection plain(path);
      plain.exec("PRAGMA cipher = 'sqlcipher'");
      plain.exec("PRAGMA legacy = 4");
      plain.exec(QStringLiteral("PRAGMA key = \"x'%1'\"").arg(kHex));
      plain.exec("CREATE TABLE kept (id TEXT)");
    }
    QStringList logged;
    const SyncLogger logger = [&](const SyncLogRecord& record) {
      logged << record.message;
      try {
        if (record.error) std::rethrow_exception(record.error);
      } catch (const std::exception& e) {
        logged << QString::fromUtf8(e.what());
      }
    };
    const QString otherHex(64, QLatin1Char('7'));
    try {
      openDb(path, clientSchema(), rawKey(otherHex), logger);
      QFAIL("a wrong key opened the file");
    } catch (const SqliteError& e) {
      QCOMPARE(e.primaryCode(), SQLITE_NOTADB);
    }
    auto db = openDb(path, clientSchema(), rawKey(), logger);
    QCOMPARE(awaitTask(db->getAll("SELECT name FROM sqlite_master WHERE name = 'kept'")).size(), size_t(1));
    awaitTask(db->close());
    QVERIFY(!logged.isEmpty());
    for (const QString& line : logged) {
      QVERIFY2(!line.contains(kHex) && !line.contains(otherHex), qPrintable(line));
    }
    QCOMPARE(scrubSecrets(QStringLiteral("PRAGMA key = 'x''%1''' Authorization: Token abc.def").arg(kHex)),
             QStringLiteral("PRAGMA key = 'x''…''' Authorization: …"));
  }
};

QTEST_GUILESS_MAIN(TestSyncDatabase)
#include "tst_sync_database.moc"

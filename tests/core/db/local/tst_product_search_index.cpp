// The product search index: built and filled in batches at the first start,
// kept current by triggers on the stored products, brands, shop rows and
// shop adds, and rebuilt whole when a trigger is lost or the index was
// given up.
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/db/local/product_search_index.h"
#include "core/db/till_db_fixture.h"

namespace {

QJsonObject product(const QString& name, const QJsonValue& brandId = QJsonValue(),
                    const QJsonValue& size = QJsonValue(), const QJsonValue& displayName = QJsonValue()) {
  return {{"name", name}, {"brand_id", brandId}, {"size", size}, {"display_name", displayName}, {"price_pence", 100}};
}

// Product ids whose words match a full-text query.
QStringList matching(const TillDbFixture& till, const QString& query) {
  QStringList ids;
  for (const SqlRow& row :
       till.rows("SELECT r.product_id FROM pos_search_fts f JOIN pos_search_rows r ON r.n = f.rowid "
                 "WHERE pos_search_fts MATCH ? ORDER BY r.product_id",
                 {query})) {
    ids << row.text(u"product_id").value_or(QString());
  }
  return ids;
}

QString wordsOf(const TillDbFixture& till, const QString& productId) {
  const SqlRows rows = till.rows("SELECT words FROM pos_search_rows WHERE product_id = ?", {productId});
  return rows.empty() ? QStringLiteral("(none)") : rows[0].text(u"words").value_or(QString());
}

// The facts kept beside a product's words that product search filters by.
QString factsOf(const TillDbFixture& till, const QString& productId) {
  const SqlRows rows = till.rows(
      "SELECT 'listed ' || listed || ', ranged ' || ranged || ', outside ' || outside_shop || ', dept ' || "
      "coalesce(department_id, '-') || ', fav ' || coalesce(favourite, '-') AS f FROM pos_search_rows "
      "WHERE product_id = ?",
      {productId});
  return rows.empty() ? QStringLiteral("(none)") : rows[0].text(u"f").value_or(QString());
}

QStringList idsIn(const TillDbFixture& till, const QString& order) {
  QStringList ids;
  for (const SqlRow& row : till.rows("SELECT product_id FROM pos_search_rows ORDER BY " + order)) {
    ids << row.text(u"product_id").value_or(QString());
  }
  return ids;
}

// Whether the rows are numbered in name order (then id), the index says so,
// and the full-text table holds each row under its number.
void checkNameOrder(const TillDbFixture& till) {
  QCOMPARE(idsIn(till, "n"), idsIn(till, "name, product_id"));
  QCOMPARE(till.count("SELECT in_order FROM pos_search_meta"), 1);
  till.exec("INSERT INTO pos_search_fts (pos_search_fts, rank) VALUES ('integrity-check', 1)");
}

std::pair<qint64, qint64> meta(const TillDbFixture& till) {
  const SqlRow row = till.rows("SELECT version, ready FROM pos_search_meta")[0];
  return {*row.integer(u"version"), *row.integer(u"ready")};
}

}  // namespace

class TestProductSearchIndex : public QObject {
  Q_OBJECT
 private slots:
  void searchWords_data() {
    QTest::addColumn<QVariantList>("fields");  // brand, display name, name, size
    QTest::addColumn<QString>("words");
    QTest::newRow("every field") << QVariantList{"Dale Farm", "Milk 2pt", "Semi Skimmed Milk", "2 pint"}
                                 << " Dale Farm Semi Skimmed Milk Milk 2pt 2 pint";
    QTest::newRow("only a name") << QVariantList{QVariant(), QVariant(), "Bananas", QVariant()} << "  Bananas  ";
    QTest::newRow("apostrophes go") << QVariantList{"Ben\u2019s", QVariant(), "Baker's `Best\u2018", QVariant()}
                                    << " Bens Bakers Best  ";
    QTest::newRow("separators become spaces")
        << QVariantList{QVariant(), QVariant(), "Cola-Zero/Lime,Twist_Can", QVariant()}
        << "  Cola Zero Lime Twist Can  ";
    QTest::newRow("case is kept") << QVariantList{"ACME", QVariant(), "tea", QVariant()} << " ACME tea  ";
  }
  void searchWords() {
    QFETCH(QVariantList, fields);
    TillDbFixture till;
    const QString sql = QStringLiteral("SELECT %1 AS w").arg(searchTextSql("?1", "?2", "?3", "?4"));
    QTEST(till.rows(sql, fields)[0].text(u"w").value_or(QString()), "words");
  }

  void firstStartCreatesAndFillsInBatches() {
    TillDbFixture till;
    till.keep("brands", "b1", {{"name", "Dale Farm"}});
    QList<QPair<QString, QJsonObject>> products;
    for (int i = 0; i < 2500; ++i) {
      products << qMakePair(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')),
                            product(QStringLiteral("Item %1").arg(i), i % 2 ? QJsonValue("b1") : QJsonValue()));
    }
    till.keepAll("products", products);
    ProductSearchIndex index(till.db);
    QVERIFY(!index.usable());
    QSignalSpy commits(till.db.get(), &SyncDatabase::tablesChanged);
    awaitTask(index.start());

    QVERIFY(index.usable());
    QCOMPARE(meta(till), std::make_pair(qint64(ProductSearchIndex::kLayoutVersion), qint64(1)));
    QCOMPARE(till.count("SELECT COUNT(*) FROM pos_search_rows"), 2500);
    QCOMPARE(matching(till, "\"dale farm\" AND \"Item 2499\""), QStringList{"p02499"});
    // Filled in name order ("Item 10" before "Item 2"), not in id order.
    checkNameOrder(till);
    QCOMPARE(idsIn(till, "n").mid(0, 3), (QStringList{"p00000", "p00001", "p00010"}));
    // Three batches of rows, then an empty round that only marks the index ready.
    QList<QSet<QString>> changed;
    for (const QList<QVariant>& commit : commits) changed << commit.at(0).value<QSet<QString>>();
    QList<int> batches;
    for (int i = 0; i < changed.size(); ++i) {
      if (changed[i].contains("pos_search_rows")) batches << i;
    }
    QCOMPARE(batches.size(), 3);
    QVERIFY(batches.last() + 1 < changed.size());
    const QSet<QString>& emptyRound = changed[batches.last() + 1];
    QVERIFY(emptyRound.contains("pos_search_meta"));
    QVERIFY(!emptyRound.contains("pos_search_rows"));
  }

  void triggersFollowRawWrites() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    const QString storage = clientSchema().find(u"products")->storageTable();

    till.keep("products", "p1", product("Oat Drink", QJsonValue(), "1l"));
    QCOMPARE(wordsOf(till, "p1"), QStringLiteral("  Oat Drink  1l"));
    QCOMPARE(matching(till, "\"oat\""), QStringList{"p1"});

    // A price change leaves the row as it was.
    const qint64 n = till.count("SELECT n FROM pos_search_rows WHERE product_id = 'p1'");
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.price_pence', 250) WHERE id = 'p1'").arg(storage));
    QCOMPARE(till.count("SELECT n FROM pos_search_rows WHERE product_id = 'p1'"), n);

    till.exec(
        QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Barista Oat') WHERE id = 'p1'").arg(storage));
    QCOMPARE(wordsOf(till, "p1"), QStringLiteral("  Barista Oat  1l"));
    QCOMPARE(matching(till, "\"drink\""), QStringList{});
    QCOMPARE(matching(till, "\"barista\""), QStringList{"p1"});

    till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'p1'").arg(storage));
    QCOMPARE(till.count("SELECT COUNT(*) FROM pos_search_rows"), 0);
    QCOMPARE(matching(till, "\"oat\""), QStringList{});
  }

  // The name starts follow the name through changes that leave the words
  // alone, and the full-text table stays in step with its rows throughout.
  void nameStartsFollowTheName() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    const QString storage = clientSchema().find(u"products")->storageTable();
    const QString mark(QChar(ProductSearchIndex::kStartMark));
    auto starting = [&](const QString& start) {
      return matching(till, QStringLiteral("{starts} : \"%1%2\"").arg(mark, start));
    };

    till.keep("products", "p1", product("Choc-Ice", QJsonValue(), QJsonValue(), "Lolly"));
    QCOMPARE(starting("choc-ice"), QStringList{"p1"});
    QCOMPARE(starting("lolly"), QStringList{"p1"});
    QCOMPARE(starting("ice"), QStringList{});
    // Words unchanged (a dash reads as a space), the name's start changed.
    const QString words = wordsOf(till, "p1");
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Choc Ice') WHERE id = 'p1'").arg(storage));
    QCOMPARE(wordsOf(till, "p1"), words);
    QCOMPARE(starting("choc-"), QStringList{});
    QCOMPARE(starting("choc ice"), QStringList{"p1"});
    // An apostrophe is not part of a name's start.
    till.keep("products", "p2", product("O'Brien's Crisps"));
    QCOMPARE(starting("obriens"), QStringList{"p2"});
    // Only the start of a name is kept.
    QCOMPARE(starting("obriens c"), QStringList{});
    till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'p1'").arg(storage));
    QCOMPARE(starting("choc"), QStringList{});
    till.exec("INSERT INTO pos_search_fts (pos_search_fts, rank) VALUES ('integrity-check', 1)");
  }

  // Sync writes number each new or renamed row between its neighbours in
  // name order, with equal names by id and a row without a name first, one
  // row at a time or several into the same gap at once.
  void syncWritesKeepTheNameOrder() {
    TillDbFixture till;
    till.keepAll("products", {{"p5", product("Milk")}, {"p2", product("Bread")}, {"p8", product("Tea")}});
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    checkNameOrder(till);
    const QString storage = clientSchema().find(u"products")->storageTable();

    till.keep("products", "p1", product("Apples"));  // before the first
    till.keep("products", "p9", product("Water"));   // after the last
    till.keep("products", "p4", product("Milk"));    // an equal name, a lower id
    till.keep("products", "p6", product("Milk"));    // an equal name, a higher id
    till.keep("products", "p3", {{"price_pence", 100}});
    checkNameOrder(till);
    QCOMPARE(idsIn(till, "n"), (QStringList{"p3", "p1", "p2", "p4", "p5", "p6", "p8", "p9"}));

    // Many rows at once into the same gaps, as a brand's products are
    // written again when the brand arrives.
    QList<QPair<QString, QJsonObject>> branded;
    for (int i = 0; i < 40; ++i) {
      branded << qMakePair(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')),
                           product(QStringLiteral("Milk %1").arg(i % 7), "b1"));
    }
    till.keepAll("products", branded);
    till.keep("brands", "b1", {{"name", "Dale Farm"}});
    checkNameOrder(till);
    QCOMPARE(matching(till, "\"dale farm\"").size(), 40);

    // A renamed row moves, whether or not its words change.
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Zest') WHERE id = 'p1'").arg(storage));
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Aa Tea') WHERE id = 'p9'").arg(storage));
    till.keep("products", "p7", product("Choc-Ice"));
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Choc Ice') WHERE id = 'p7'").arg(storage));
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Apples') WHERE id = 'p3'").arg(storage));
    checkNameOrder(till);
    QCOMPARE(idsIn(till, "n").mid(0, 5), (QStringList{"p9", "p3", "p2", "p7", "p4"}));
    QCOMPARE(idsIn(till, "n").last(), QStringLiteral("p1"));
    QCOMPARE(matching(till, "\"zest\""), QStringList{"p1"});
  }

  // Rows written again and again into one gap use up its room: the writes
  // still land, the index says it is out of order (search then sorts by
  // name), and the next start numbers the rows again.
  void aGapWithoutRoomMarksTheIndexAndTheNextStartNumbersAgain() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    till.keep("products", "a", product("Tea"));
    till.keep("products", "b", product("Tea"));
    // Each id falls between "a" and the one before it: a01, a001, a0001...
    int keptInOrder = 0;
    for (int k = 1; k <= 70; ++k) {
      till.keep("products", QStringLiteral("a%1").arg(QStringLiteral("1"), k + 1, QLatin1Char('0')), product("Tea"));
      if (till.count("SELECT in_order FROM pos_search_meta") == 1) keptInOrder = k;
    }
    // Each new row halved the room; the gap held about fifty.
    QVERIFY2(keptInOrder >= 40 && keptInOrder < 70, qPrintable(QString::number(keptInOrder)));
    QCOMPARE(till.count("SELECT COUNT(*) FROM pos_search_rows"), 72);
    QCOMPARE(matching(till, "\"tea\"").size(), 72);
    till.exec("INSERT INTO pos_search_fts (pos_search_fts, rank) VALUES ('integrity-check', 1)");

    ProductSearchIndex again(till.db);
    awaitTask(again.start());
    QVERIFY(again.usable());
    checkNameOrder(till);
    QCOMPARE(matching(till, "\"tea\"").size(), 72);
  }

  // A till whose index has an older shape (no name starts) rebuilds it.
  void anOlderIndexIsRebuilt() {
    TillDbFixture till;
    till.keep("products", "p1", product("Tea"));
    awaitTask(ProductSearchIndex(till.db).start());
    till.exec("DROP TRIGGER pos_search_rows_renamed");
    till.exec("DROP TRIGGER pos_search_rows_added");
    till.exec("DROP TRIGGER pos_search_rows_removed");
    till.exec("DROP TABLE pos_search_fts");
    till.exec("DROP TABLE pos_search_rows");
    till.exec("CREATE TABLE pos_search_rows (n INTEGER PRIMARY KEY, product_id TEXT NOT NULL UNIQUE, words TEXT)");
    till.exec(
        "CREATE VIRTUAL TABLE pos_search_fts USING fts5(words, content='pos_search_rows', content_rowid='n', "
        "tokenize='trigram')");
    till.exec(
        "CREATE TRIGGER pos_search_rows_added AFTER INSERT ON pos_search_rows BEGIN "
        "INSERT INTO pos_search_fts (rowid, words) VALUES (NEW.n, NEW.words); END");
    till.exec(
        "CREATE TRIGGER pos_search_rows_removed AFTER DELETE ON pos_search_rows BEGIN "
        "INSERT INTO pos_search_fts (pos_search_fts, rowid, words) VALUES ('delete', OLD.n, OLD.words); END");
    till.exec("UPDATE pos_search_meta SET version = 1");

    ProductSearchIndex again(till.db);
    awaitTask(again.start());
    QVERIFY(again.usable());
    QCOMPARE(meta(till), std::make_pair(qint64(ProductSearchIndex::kLayoutVersion), qint64(1)));
    QCOMPARE(matching(till, QStringLiteral("{starts} : \"%1tea\"").arg(QChar(ProductSearchIndex::kStartMark))),
             QStringList{"p1"});
  }

  void brandChangesReindexItsProducts() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    till.keep("products", "p1", product("Milk", "b1"));
    till.keep("products", "p2", product("Butter", "b1"));
    till.keep("products", "p3", product("Cheese", "b2"));
    QCOMPARE(matching(till, "\"dale\""), QStringList{});

    till.keep("brands", "b1", {{"name", "Dale Farm"}});
    QCOMPARE(matching(till, "\"dale\""), (QStringList{"p1", "p2"}));

    const QString brands = clientSchema().find(u"brands")->storageTable();
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.name', 'Valley') WHERE id = 'b1'").arg(brands));
    QCOMPARE(matching(till, "\"dale\""), QStringList{});
    QCOMPARE(matching(till, "\"valley\""), (QStringList{"p1", "p2"}));
    QCOMPARE(wordsOf(till, "p1"), QStringLiteral(" Valley Milk  "));

    till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'b1'").arg(brands));
    QCOMPARE(matching(till, "\"valley\""), QStringList{});
    QCOMPARE(wordsOf(till, "p2"), QStringLiteral("  Butter  "));
    QCOMPARE(wordsOf(till, "p3"), QStringLiteral("  Cheese  "));
  }

  void factsFollowTheProductAndItsShopRows() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    const QString shopRows = clientSchema().find(u"site_products")->storageTable();
    const QString shopAdds = clientSchema().find(u"shop_adds")->storageTable();
    const QString products = clientSchema().find(u"products")->storageTable();

    QJsonObject tea = product("Tea");
    tea["active"] = 1;
    tea["department_id"] = "d1";
    tea["favourite"] = 1;
    till.keep("products", "p1", tea);
    QCOMPARE(factsOf(till, "p1"), "listed 1, ranged 1, outside 1, dept d1, fav 1");

    till.keep("site_products", "sp1", {{"site_id", "s1"}, {"product_id", "p1"}, {"ranged", 0}});
    QCOMPARE(factsOf(till, "p1"), "listed 1, ranged 0, outside 0, dept d1, fav 1");

    // A price change on the shop row leaves the index row unwritten.
    QSignalSpy commits(till.db.get(), &SyncDatabase::tablesChanged);
    till.exec(
        QStringLiteral("UPDATE %1 SET data = json_set(data, '$.price_pence', 99) WHERE id = 'sp1'").arg(shopRows));
    QCOMPARE(commits.size(), 1);
    QVERIFY(!commits.at(0).at(0).value<QSet<QString>>().contains("pos_search_rows"));

    till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'sp1'").arg(shopRows));
    QCOMPARE(factsOf(till, "p1"), "listed 1, ranged 1, outside 1, dept d1, fav 1");

    till.keep("shop_adds", "a1", {{"product_id", "p1"}});
    QCOMPARE(factsOf(till, "p1"), "listed 1, ranged 1, outside 0, dept d1, fav 1");
    till.exec(QStringLiteral("DELETE FROM %1 WHERE id = 'a1'").arg(shopAdds));
    QCOMPARE(factsOf(till, "p1"), "listed 1, ranged 1, outside 1, dept d1, fav 1");

    // A department key product is never listed, and is never outside the shop.
    till.exec(
        QStringLiteral("UPDATE %1 SET data = json_set(data, '$.department_item', 1) WHERE id = 'p1'").arg(products));
    QCOMPARE(factsOf(till, "p1"), "listed 0, ranged 1, outside 0, dept d1, fav 1");
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.department_item', 0, '$.active', 0, "
                             "'$.favourite', NULL, '$.department_id', 'd2') WHERE id = 'p1'")
                  .arg(products));
    QCOMPARE(factsOf(till, "p1"), "listed 0, ranged 1, outside 1, dept d2, fav -");
    till.exec(QStringLiteral("UPDATE %1 SET data = json_set(data, '$.active', 1, '$.deleted_at', '2025-01-01') "
                             "WHERE id = 'p1'")
                  .arg(products));
    QCOMPARE(factsOf(till, "p1"), "listed 0, ranged 1, outside 1, dept d2, fav -");

    // The fill keeps the same facts as the triggers.
    till.keep("site_products", "sp2", {{"site_id", "s1"}, {"product_id", "p1"}, {"ranged", 0}});
    const QString before = factsOf(till, "p1");
    till.exec("UPDATE pos_search_meta SET version = 0");
    ProductSearchIndex again(till.db);
    awaitTask(again.start());
    QCOMPARE(factsOf(till, "p1"), before);
  }

  void notIntactMeansRebuilt_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("a product trigger lost") << "DROP TRIGGER pos_search_product_added";
    QTest::newRow("a brand trigger lost") << "DROP TRIGGER pos_search_brand_removed";
    QTest::newRow("a shop row trigger lost") << "DROP TRIGGER pos_search_shop_row_changed";
    QTest::newRow("a shop add trigger lost") << "DROP TRIGGER pos_search_shop_add_removed";
    QTest::newRow("given up") << "UPDATE pos_search_meta SET version = 0";
  }
  void notIntactMeansRebuilt() {
    QFETCH(QString, damage);
    TillDbFixture till;
    till.keep("products", "p1", product("Tea"));
    awaitTask(ProductSearchIndex(till.db).start());
    till.exec(damage);
    // Rows the triggers missed meanwhile, and a stray row, show whether the index was rebuilt.
    till.exec("DELETE FROM pos_search_rows WHERE product_id = 'p1'");
    till.exec("INSERT INTO pos_search_rows (product_id, words) VALUES ('ghost', ' Ghost')");

    ProductSearchIndex again(till.db);
    awaitTask(again.start());
    QVERIFY(again.usable());
    QCOMPARE(meta(till), std::make_pair(qint64(ProductSearchIndex::kLayoutVersion), qint64(1)));
    QCOMPARE(matching(till, "\"tea\""), QStringList{"p1"});
    QCOMPARE(matching(till, "\"ghost\""), QStringList{});
    QCOMPARE(till.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'pos_search_%'"), 16);
  }

  void anIntactIndexIsKeptAsItIs() {
    TillDbFixture till;
    till.keep("products", "p1", product("Tea"));
    awaitTask(ProductSearchIndex(till.db).start());
    // A row with no name comes first, so a number below every other keeps the order.
    till.exec("INSERT INTO pos_search_rows (n, product_id, words) VALUES (-4611686018427387000, 'ghost', ' Ghost')");
    awaitTask(ProductSearchIndex(till.db).start());
    QCOMPARE(matching(till, "\"ghost\""), QStringList{"ghost"});
  }

  void giveUpStopsUseAndAsksForARebuild() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    awaitTask(index.start());
    ReportedErrors reported;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[product search index\\] no such column"));
    awaitTask(index.giveUp(std::make_exception_ptr(std::runtime_error("no such column")), std::nullopt));
    QVERIFY(!index.usable());
    QCOMPARE(meta(till).first, 0);
    QCOMPARE(reported.wheres, QStringList{"product search index"});
  }

  void concurrentStartsShareOneRun() {
    TillDbFixture till;
    ProductSearchIndex index(till.db);
    QSignalSpy commits(till.db.get(), &SyncDatabase::tablesChanged);
    auto first = index.start();
    auto second = index.start();
    awaitTask(second);
    awaitTask(first);
    awaitTask(index.start());
    QVERIFY(index.usable());
    // One build and one ready mark.
    QCOMPARE(commits.size(), 2);
  }

  void aFailedStartLeavesTheIndexUnused() {
    TillDbFixture till;
    till.exec("CREATE VIEW pos_search_rows AS SELECT 1 AS n");
    ProductSearchIndex index(till.db);
    ReportedErrors reported;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[product search index\\]"));
    awaitTask(index.start());
    QVERIFY(!index.usable());
    QCOMPARE(reported.wheres, QStringList{"product search index"});
  }
};

QTEST_GUILESS_MAIN(TestProductSearchIndex)
#include "tst_product_search_index.moc"

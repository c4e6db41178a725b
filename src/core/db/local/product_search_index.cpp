// The search index's tables, triggers, start-up check and batched fill.
#include "core/db/local/product_search_index.h"

#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"

namespace {

// An index made before the shop facts or the name starts lacks their
// triggers, so it counts as not intact and is rebuilt.
const QStringList kTriggers{
    QStringLiteral("pos_search_rows_added"),       QStringLiteral("pos_search_rows_removed"),
    QStringLiteral("pos_search_product_added"),    QStringLiteral("pos_search_product_changed"),
    QStringLiteral("pos_search_product_removed"),  QStringLiteral("pos_search_brand_added"),
    QStringLiteral("pos_search_brand_changed"),    QStringLiteral("pos_search_brand_removed"),
    QStringLiteral("pos_search_shop_row_added"),   QStringLiteral("pos_search_shop_row_changed"),
    QStringLiteral("pos_search_shop_row_removed"), QStringLiteral("pos_search_shop_add_added"),
    QStringLiteral("pos_search_shop_add_changed"), QStringLiteral("pos_search_shop_add_removed"),
    QStringLiteral("pos_search_rows_renamed"),
};

QString storageOf(const char* table, bool localOnly = false) {
  const SyncTable* found = clientSchema().find(QString::fromLatin1(table));
  if (!found || found->isLocalOnly() != localOnly || found->isInsertOnly()) {
    throw std::logic_error(std::string("no storage table for ") + table);
  }
  return found->storageTable();
}

const QString& productsTable() {
  static const QString name = storageOf("products");
  return name;
}

const QString& brandsTable() {
  static const QString name = storageOf("brands");
  return name;
}

const QString& shopRowsTable() {
  static const QString name = storageOf("site_products");
  return name;
}

const QString& shopAddsTable() {
  static const QString name = storageOf("shop_adds", true);
  return name;
}

// A field of a storage row's JSON.
QString field(const QString& row, const char* name) {
  return QStringLiteral("json_extract(%1.data, '$.%2')").arg(row, QString::fromLatin1(name));
}

// A field as the table's view reads it, so that the facts kept here compare
// and sort exactly as the view's columns do (and lookups by it use the
// storage table's indexes).
QString viewText(const QString& row, const char* name) {
  return QStringLiteral("CAST(%1 AS TEXT)").arg(field(row, name));
}

QString viewInteger(const QString& row, const char* name) {
  return QStringLiteral("CAST(%1 AS INTEGER)").arg(field(row, name));
}

// The facts kept beside a product's words, in the order of kFactColumns,
// from its storage row `row` and its id `id`: what product search ranks
// and filters by, so that it never has to read the products themselves
// for the many rows that do not make the page.
const QString kFactColumns =
    QStringLiteral("name, name_key, display_key, department_id, favourite, listed, ranged, outside_shop");

// A text without apostrophes and curly single quotes, as names are compared
// with the first typed word.
QString withoutApostrophes(const QString& text) {
  return QStringLiteral("replace(replace(replace(%1, '''', ''), '\u2019', ''), '\u2018', '')").arg(text);
}

QString facts(const QString& row, const QString& id) {
  const QString shopRow =
      QStringLiteral("FROM %1 f WHERE %2 = %3").arg(shopRowsTable(), viewText("f", "product_id"), id);
  const QString outside = QStringLiteral(
                              "CASE WHEN NOT EXISTS (SELECT 1 %1) AND %2 IS NOT 1 AND %3 IS NULL "
                              "AND NOT EXISTS (SELECT 1 FROM %4 a WHERE %5 = %6) THEN 1 ELSE 0 END")
                              .arg(shopRow, viewInteger(row, "department_item"), viewText(row, "system_key"),
                                   shopAddsTable(), viewText("a", "product_id"), id);
  const QString name = viewText(row, "name");
  return QStringList{
      name,
      QStringLiteral("NULLIF(%1, %2)").arg(withoutApostrophes(name), name),
      withoutApostrophes(viewText(row, "display_name")),
      viewText(row, "department_id"),
      viewInteger(row, "favourite"),
      QStringLiteral("CASE WHEN %1 = 1 AND %2 IS NULL AND %3 IS NOT 1 THEN 1 ELSE 0 END")
          .arg(viewInteger(row, "active"), viewText(row, "deleted_at"), viewInteger(row, "department_item")),
      // The first shop row decides, as in the product query.
      QStringLiteral("COALESCE((SELECT %1 %2 LIMIT 1), 1)").arg(viewInteger("f", "ranged"), shopRow),
      outside,
  }
      .join(QStringLiteral(", "));
}

// Brings the kept facts of product `id` up to date from its storage row; a
// row whose facts did not change is not written.
QString refreshFacts(const QString& id) {
  const QString now = QStringLiteral("(SELECT %1 FROM %2 p WHERE p.id = %3)")
                          .arg(facts(QStringLiteral("p"), QStringLiteral("p.id")), productsTable(), id);
  return QStringLiteral("UPDATE pos_search_rows SET (%1) = %2 WHERE product_id = %3 AND (%1) IS NOT %2;")
      .arg(kFactColumns, now, id);
}

// The search words of the product in storage row `row` (an alias, NEW or OLD).
QString productWords(const QString& row) {
  const QString brand = QStringLiteral("(SELECT json_extract(b.data, '$.name') FROM %1 b WHERE b.id = %2)")
                            .arg(brandsTable(), field(row, "brand_id"));
  return searchTextSql(brand, field(row, "display_name"), field(row, "name"), field(row, "size"));
}

// The products of brand row `brand`. The cast matches the products' brand
// index, so a brand change reads only its own products.
QString productsOfBrand(const QString& brand) {
  return QStringLiteral("FROM %1 p WHERE CAST(json_extract(p.data, '$.brand_id') AS TEXT) = %2.id")
      .arg(productsTable(), brand);
}

// A whole index row of the product in storage row `row`.
QString rowColumns() { return QStringLiteral("product_id, words, ") + kFactColumns; }

QString rowValues(const QString& row) {
  return QStringLiteral("%1.id, %2, %3").arg(row, productWords(row), facts(row, row + QStringLiteral(".id")));
}

// Puts a product row in the index: an unchanged row stays as it is, so a
// price or stock update costs one comparison. Only a change of words needs
// a new row (the full-text table follows inserts and deletes); other facts
// are updated in place.
QString putProduct() {
  const QString words = productWords(QStringLiteral("NEW"));
  const QString newFacts = facts(QStringLiteral("NEW"), QStringLiteral("NEW.id"));
  return QStringLiteral(
             "DELETE FROM pos_search_rows WHERE product_id = OLD_ID_PLACEHOLDER;"
             "DELETE FROM pos_search_rows WHERE product_id = NEW.id AND words IS NOT %1;"
             "INSERT INTO pos_search_rows (%2) SELECT %3"
             " WHERE NOT EXISTS (SELECT 1 FROM pos_search_rows WHERE product_id = NEW.id);"
             "UPDATE pos_search_rows SET (%4) = (SELECT %5) WHERE product_id = NEW.id AND (%4) IS NOT (SELECT %5);")
      .arg(words, rowColumns(), rowValues(QStringLiteral("NEW")), kFactColumns, newFacts);
}

QString reindexBrand(const QString& brand) {
  return QStringLiteral(
             "DELETE FROM pos_search_rows WHERE product_id IN (SELECT p.id %1);"
             "INSERT INTO pos_search_rows (%2) SELECT %3 %1;")
      .arg(productsOfBrand(brand), rowColumns(), rowValues(QStringLiteral("p")));
}

// The product of a shop row or shop add, NEW or OLD.
QString productOf(const QString& row) { return viewText(row, "product_id"); }

// Triggers that keep the shop facts of a table's products in step.
QStringList shopTriggers(const QString& name, const QString& table) {
  const QString newProduct = refreshFacts(productOf(QStringLiteral("NEW")));
  const QString oldProduct = refreshFacts(productOf(QStringLiteral("OLD")));
  return {
      QStringLiteral("CREATE TRIGGER pos_search_%1_added AFTER INSERT ON %2 BEGIN %3 END").arg(name, table, newProduct),
      QStringLiteral("CREATE TRIGGER pos_search_%1_changed AFTER UPDATE ON %2 BEGIN %3 %4 END")
          .arg(name, table, oldProduct, newProduct),
      QStringLiteral("CREATE TRIGGER pos_search_%1_removed AFTER DELETE ON %2 BEGIN %3 END")
          .arg(name, table, oldProduct),
  };
}

// The starts of a row's name and display name (their first
// ProductSearchIndex::kStartLength characters), each after the mark, so that
// a full-text phrase of the mark and the start of a typed word finds the rows
// whose name or display name may begin with that word (as product search
// ranks them) without reading the rows of every hit. Only the starts are
// kept so that the full-text table grows little.
const QString kStartsSql = QStringLiteral(
                               "char(1) || substr(coalesce(name_key, name, ''), 1, %1) || ' ' || char(1) || "
                               "substr(coalesce(display_key, ''), 1, %1)")
                               .arg(ProductSearchIndex::kStartLength);

QStringList createStatements() {
  QString added = putProduct();
  added.replace(QStringLiteral("DELETE FROM pos_search_rows WHERE product_id = OLD_ID_PLACEHOLDER;"), QString());
  QString changed = putProduct();
  // A storage row whose id changed leaves no row behind under the old id.
  changed.replace(QStringLiteral("product_id = OLD_ID_PLACEHOLDER"),
                  QStringLiteral("product_id = OLD.id AND OLD.id IS NOT NEW.id"));
  const QString& products = productsTable();
  const QString& brands = brandsTable();
  QStringList statements{
      QStringLiteral("CREATE TABLE pos_search_meta (version INTEGER NOT NULL, ready INTEGER NOT NULL)"),
      QStringLiteral("INSERT INTO pos_search_meta (version, ready) VALUES (%1, 0)")
          .arg(ProductSearchIndex::kLayoutVersion),
      QStringLiteral("CREATE TABLE pos_search_rows (n INTEGER PRIMARY KEY, product_id TEXT NOT NULL UNIQUE, "
                     "words TEXT NOT NULL, name TEXT, name_key TEXT, display_key TEXT, department_id TEXT, "
                     "favourite INTEGER, listed INTEGER NOT NULL DEFAULT 0, ranged INTEGER NOT NULL DEFAULT 1, "
                     "outside_shop INTEGER NOT NULL DEFAULT 0, starts TEXT GENERATED ALWAYS AS (%1) VIRTUAL)")
          .arg(kStartsSql),
      QStringLiteral("CREATE VIRTUAL TABLE pos_search_fts USING fts5(words, starts, content='pos_search_rows', "
                     "content_rowid='n', tokenize='trigram')"),
      QStringLiteral("CREATE TRIGGER pos_search_rows_added AFTER INSERT ON pos_search_rows BEGIN "
                     "INSERT INTO pos_search_fts (rowid, words, starts) VALUES (NEW.n, NEW.words, NEW.starts); END"),
      QStringLiteral("CREATE TRIGGER pos_search_rows_removed AFTER DELETE ON pos_search_rows BEGIN "
                     "INSERT INTO pos_search_fts (pos_search_fts, rowid, words, starts) "
                     "VALUES ('delete', OLD.n, OLD.words, OLD.starts); END"),
      // Words change only by a delete and an insert; the name facts are
      // updated in place, and the full-text row follows them.
      QStringLiteral("CREATE TRIGGER pos_search_rows_renamed AFTER UPDATE OF name, name_key, display_key "
                     "ON pos_search_rows WHEN OLD.starts IS NOT NEW.starts BEGIN "
                     "INSERT INTO pos_search_fts (pos_search_fts, rowid, words, starts) "
                     "VALUES ('delete', OLD.n, OLD.words, OLD.starts); "
                     "INSERT INTO pos_search_fts (rowid, words, starts) VALUES (NEW.n, NEW.words, NEW.starts); END"),
      QStringLiteral("CREATE TRIGGER pos_search_product_added AFTER INSERT ON %1 BEGIN %2 END").arg(products, added),
      QStringLiteral("CREATE TRIGGER pos_search_product_changed AFTER UPDATE ON %1 BEGIN %2 END")
          .arg(products, changed),
      QStringLiteral("CREATE TRIGGER pos_search_product_removed AFTER DELETE ON %1 BEGIN "
                     "DELETE FROM pos_search_rows WHERE product_id = OLD.id; END")
          .arg(products),
      QStringLiteral("CREATE TRIGGER pos_search_brand_added AFTER INSERT ON %1 BEGIN %2 END")
          .arg(brands, reindexBrand(QStringLiteral("NEW"))),
      QStringLiteral("CREATE TRIGGER pos_search_brand_changed AFTER UPDATE ON %1 BEGIN %2 END")
          .arg(brands, reindexBrand(QStringLiteral("NEW"))),
      QStringLiteral("CREATE TRIGGER pos_search_brand_removed AFTER DELETE ON %1 BEGIN %2 END")
          .arg(brands, reindexBrand(QStringLiteral("OLD"))),
  };
  statements << shopTriggers(QStringLiteral("shop_row"), shopRowsTable())
             << shopTriggers(QStringLiteral("shop_add"), shopAddsTable());
  return statements;
}

// A setting or command of the full-text table.
const QString kSetting = QStringLiteral("INSERT INTO pos_search_fts (pos_search_fts, rank) VALUES ('%1', %2)");
// The full-text table's own merge settings, kept once the index is filled.
constexpr int kAutoMerge = 4;
constexpr int kCrisisMerge = 16;
// While filling, a merge is forced only past this many segments of one level.
constexpr int kFillCrisisMerge = 512;
// Roughly the leaf pages one merge step writes.
constexpr int kMergeStepPages = 2000;

QStringList dropStatements() {
  QStringList drops;
  for (const QString& trigger : kTriggers) drops << QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger;
  drops << QStringLiteral("DROP TABLE IF EXISTS pos_search_fts")
        << QStringLiteral("DROP TABLE IF EXISTS pos_search_rows")
        << QStringLiteral("DROP TABLE IF EXISTS pos_search_meta");
  return drops;
}

}  // namespace

QString searchTextSql(const QString& brandName, const QString& displayName, const QString& name, const QString& size) {
  QString text = QStringLiteral(
                     "' ' || coalesce(%1, '') || ' ' || coalesce(%2, '') || ' ' || coalesce(%3, '') || ' ' "
                     "|| coalesce(%4, '')")
                     .arg(brandName, name, displayName, size);
  for (const char* gone : {"''", "\u2019", "\u2018", "`"}) {
    text = QStringLiteral("replace(%1, '%2', '')").arg(text, QString::fromUtf8(gone));
  }
  for (const char* gap : {"-", "/", ",", "_"}) {
    text = QStringLiteral("replace(%1, '%2', ' ')").arg(text, QString::fromLatin1(gap));
  }
  return text;
}

ProductSearchIndex::ProductSearchIndex(std::shared_ptr<SyncDatabase> db, QObject* parent)
    : QObject(parent), _db(std::move(db)) {}

ProductSearchIndex::~ProductSearchIndex() { *_alive = false; }

QCoro::Task<void> ProductSearchIndex::start() {
  if (!_launched) {
    _launched = true;
    run();
  }
  if (!_finished) co_await qCoro(this, &ProductSearchIndex::finished);
}

QCoro::Task<void> ProductSearchIndex::run() {
  const std::shared_ptr<bool> alive = _alive;
  try {
    if (!_db) throw std::logic_error("no till database");
    const bool whole = co_await intact();
    if (!whole) {
      if (!*alive) co_return;
      co_await create();
    }
    if (!*alive) co_return;
    const QString readySql = QStringLiteral("SELECT ready FROM pos_search_meta");
    const std::optional<SqlRow> ready = co_await _db->getOptional(readySql);
    if (!*alive) co_return;
    if (!ready || ready->integer(u"ready") != 1) co_await fill();
    if (!*alive) co_return;
    _usable = true;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("product search index"));
  }
  if (!*alive) co_return;
  _finished = true;
  Q_EMIT finished();
}

QCoro::Task<bool> ProductSearchIndex::intact() {
  QStringList marks;
  QVariantList names{QStringLiteral("pos_search_meta")};
  for (const QString& trigger : kTriggers) names << trigger;
  for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE name IN (%1)").arg(marks.join(','));
  const SqlRow found = co_await _db->get(sql, names);
  if (found.integer(u"n") != names.size()) co_return false;
  const QString versionSql = QStringLiteral("SELECT version FROM pos_search_meta");
  const std::optional<SqlRow> version = co_await _db->getOptional(versionSql);
  co_return version && version->integer(u"version") == kLayoutVersion;
}

QCoro::Task<void> ProductSearchIndex::create() {
  const QStringList statements = dropStatements() + createStatements();
  auto build = [&statements](WriteContext& tx) -> QCoro::Task<void> {
    for (const QString& statement : statements) co_await tx.execute(statement);
  };
  co_await _db->writeTransaction(build);
}

QCoro::Task<void> ProductSearchIndex::fill() {
  const QString lastOfBatch =
      QStringLiteral("SELECT MAX(id) AS last FROM (SELECT id FROM %1 WHERE id > ? ORDER BY id LIMIT %2)")
          .arg(productsTable())
          .arg(kBatchSize);
  const QString insert = QStringLiteral(
                             "INSERT INTO pos_search_rows (%1) SELECT %2 FROM %3 p"
                             " WHERE p.id > ?1 AND p.id <= ?2"
                             " AND NOT EXISTS (SELECT 1 FROM pos_search_rows r WHERE r.product_id = p.id)")
                             .arg(rowColumns(), rowValues(QStringLiteral("p")), productsTable());
  const QString setReady = QStringLiteral("UPDATE pos_search_meta SET ready = 1");
  const std::shared_ptr<bool> alive = _alive;

  // Merging the full-text segments after every batch would rewrite the
  // index many times over; they are left apart while filling and merged
  // once at the end.
  const QStringList whileFilling{kSetting.arg(QStringLiteral("automerge")).arg(0),
                                 kSetting.arg(QStringLiteral("crisismerge")).arg(kFillCrisisMerge)};
  const QStringList afterFilling{kSetting.arg(QStringLiteral("automerge")).arg(kAutoMerge),
                                 kSetting.arg(QStringLiteral("crisismerge")).arg(kCrisisMerge), setReady};
  auto holdMerges = [&whileFilling](WriteContext& tx) -> QCoro::Task<void> {
    for (const QString& sql : whileFilling) co_await tx.execute(sql);
  };
  co_await _db->writeTransaction(holdMerges);
  if (!*alive) co_return;

  std::optional<QString> cursor = QString();
  // Each batch commits by itself, so sync writes go on between batches and
  // an interrupted fill starts again where rows are missing.
  while (cursor) {
    auto batch = [&](WriteContext& tx) -> QCoro::Task<std::optional<QString>> {
      const QVariantList from{*cursor};
      const SqlRow row = co_await tx.get(lastOfBatch, from);
      const std::optional<QString> last = row.text(u"last");
      if (!last) {
        for (const QString& sql : afterFilling) co_await tx.execute(sql);
        co_return std::nullopt;
      }
      const QVariantList range{*cursor, *last};
      co_await tx.execute(insert, range);
      co_return last;
    };
    std::optional<QString> next = co_await _db->writeTransaction(batch);
    if (!*alive) co_return;
    cursor = std::move(next);
  }

  // The segments are merged in bounded steps, each its own transaction, until
  // a step finds nothing left to merge (it then changes fewer than 2 rows).
  // The first step puts every segment on one level so that they merge into
  // one; the later steps carry that merge on.
  const QString changes = QStringLiteral("SELECT total_changes() AS n");
  const QString mergeAll = kSetting.arg(QStringLiteral("merge")).arg(-kMergeStepPages);
  const QString mergeOn = kSetting.arg(QStringLiteral("merge")).arg(kMergeStepPages);
  bool first = true;
  bool merging = true;
  while (merging) {
    auto step = [&](WriteContext& tx) -> QCoro::Task<bool> {
      const SqlRow before = co_await tx.get(changes);
      const QString& merge = first ? mergeAll : mergeOn;
      co_await tx.execute(merge);
      const SqlRow after = co_await tx.get(changes);
      co_return after.integer(u"n").value_or(0) - before.integer(u"n").value_or(0) >= 2;
    };
    const bool merged = co_await _db->writeTransaction(step);
    if (!*alive) co_return;
    first = false;
    merging = merged;
  }
}

QCoro::Task<void> ProductSearchIndex::giveUp(std::exception_ptr error, ErrorStack stack) {
  _usable = false;
  reportError(error, stack, QStringLiteral("product search index"));
  if (!_db) co_return;
  const std::shared_ptr<SyncDatabase> db = _db;
  try {
    const QString sql = QStringLiteral("UPDATE pos_search_meta SET version = 0");
    co_await db->execute(sql);
  } catch (...) {
    reportError(std::current_exception(), currentStack(),
                QStringLiteral("mark the product search index for rebuilding"));
  }
}

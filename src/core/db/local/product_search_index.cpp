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
    QStringLiteral("pos_search_rows_renamed"),     QStringLiteral("pos_search_rows_moved"),
};

// The table of the fill's order, and its rows: the products by name (as the
// index keeps it), then id. It lives only as long as the connection, so it
// costs no writes to the file; a fill that a restart interrupted takes the
// order again and goes on among the rows already there.
const QString kCreateFillOrder =
    QStringLiteral("CREATE TEMP TABLE %1 pos_search_fill (k INTEGER PRIMARY KEY, product_id TEXT NOT NULL)");
const QString kFillOrder = QStringLiteral(
    "INSERT INTO pos_search_fill (product_id) SELECT id FROM %1 WHERE NOT EXISTS (SELECT 1 FROM pos_search_fill) "
    "ORDER BY CAST(json_extract(data, '$.name') AS TEXT), id");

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

QStringList factList(const QString& row, const QString& id) {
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
  };
}

QString facts(const QString& row, const QString& id) { return factList(row, id).join(QStringLiteral(", ")); }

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

// The same row with each value named after its column.
QString rowSelect(const QString& row) {
  const QStringList names = kFactColumns.split(QStringLiteral(", "));
  const QStringList values = factList(row, row + QStringLiteral(".id"));
  QStringList named{QStringLiteral("%1.id AS product_id").arg(row), productWords(row) + QStringLiteral(" AS words")};
  for (qsizetype i = 0; i < names.size(); ++i) named << values.at(i) + QStringLiteral(" AS ") + names.at(i);
  return QStringLiteral("SELECT ") + named.join(QStringLiteral(", "));
}

// Rows are numbered in (name, product_id) order, the order product search
// shows a rank in, so that a search reads a rank in row order straight from
// the full-text match and stops at the page. Numbers stay inside these
// bounds so that no step between two of them overflows.
constexpr qint64 kLowestNumber = -(qint64(1) << 62) + 1;
constexpr qint64 kHighestNumber = (qint64(1) << 62) - 1;
// A row after the last or before the first takes this share of the room
// left on that side, so that rows arriving in name order leave room for
// many more and rows arriving in any order still split the room evenly.
constexpr int kEdgeShare = 4096;

// The number of the row that comes just before (name, id) in name order, or
// NULL; names compare as SQLite sorts them, a NULL name first.
QString numberBefore(const QString& name, const QString& id) {
  return QStringLiteral(
             "coalesce((SELECT s.n FROM pos_search_rows s WHERE s.name IS %1 AND s.product_id < %2 "
             "ORDER BY s.product_id DESC LIMIT 1), "
             "(SELECT s.n FROM pos_search_rows s WHERE s.name < %1 ORDER BY s.name DESC, s.product_id DESC LIMIT 1), "
             "(SELECT s.n FROM pos_search_rows s WHERE %1 IS NOT NULL AND s.name IS NULL "
             "ORDER BY s.product_id DESC LIMIT 1))")
      .arg(name, id);
}

QString numberAfter(const QString& name, const QString& id) {
  return QStringLiteral(
             "coalesce((SELECT s.n FROM pos_search_rows s WHERE s.name IS %1 AND s.product_id > %2 "
             "ORDER BY s.product_id LIMIT 1), "
             "(SELECT s.n FROM pos_search_rows s WHERE s.name > %1 ORDER BY s.name, s.product_id LIMIT 1), "
             "(SELECT s.n FROM pos_search_rows s WHERE %1 IS NULL AND s.name IS NOT NULL "
             "ORDER BY s.name, s.product_id LIMIT 1))")
      .arg(name, id);
}

// Inserts the rows a query gives (named as rowSelect names them), each
// numbered between its neighbours in name order: rows that fall between the
// same two neighbours share out the room between them evenly. `edgeStep` is
// the step between rows past the last row (the first fill's, which knows how
// many rows are coming), or empty for kEdgeShare of the room left. Where
// there is no room, or the rows are no longer in order, a row takes the next
// free number instead, which the order check below notices; the write never
// fails for want of room.
QString insertInNameOrder(const QString& rows, const QString& edgeStep) {
  const QString below = QStringLiteral("coalesce(x.lower_n, %1)").arg(kLowestNumber);
  const QString above = QStringLiteral("coalesce(x.upper_n, %1)").arg(kHighestNumber);
  const QString even = QStringLiteral("((%2 - %1) / (x.k + 1))").arg(below, above);
  const QString edge =
      edgeStep.isEmpty() ? QStringLiteral("max((%2 - %1) / %3, 1)").arg(below, above).arg(kEdgeShare) : edgeStep;
  // Rows in a gap between two rows, and (for sync writes) the first rows of
  // an empty index, spread evenly; rows at an edge step by the edge's step.
  const QString spread = edgeStep.isEmpty() ? QStringLiteral("(x.lower_n IS NULL) = (x.upper_n IS NULL)")
                                            : QStringLiteral("x.lower_n IS NOT NULL AND x.upper_n IS NOT NULL");
  const QString step = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE min(%2, %3) END)").arg(spread, even, edge);
  const QString number = QStringLiteral(
                             "CASE WHEN (SELECT in_order FROM pos_search_meta) IS NOT 1 OR %1 < 1 THEN NULL "
                             "WHEN x.lower_n IS NULL AND x.upper_n IS NOT NULL THEN %3 - %1 * (x.k + 1 - x.i) "
                             "ELSE %2 + %1 * x.i END")
                             .arg(step, below, above);
  return QStringLiteral(
             "INSERT INTO pos_search_rows (n, %1) SELECT %2, %1 FROM (SELECT y.*, row_number() OVER "
             "(PARTITION BY y.lower_n ORDER BY y.name, y.product_id) AS i, count(*) OVER (PARTITION BY y.lower_n) AS k "
             "FROM (SELECT z.*, %3 AS lower_n, %4 AS upper_n FROM (%5) z) y) x;")
      .arg(rowColumns(), number, numberBefore(QStringLiteral("z.name"), QStringLiteral("z.product_id")),
           numberAfter(QStringLiteral("z.name"), QStringLiteral("z.product_id")), rows);
}

// Marks the index out of name order when row NEW does not sit between its
// neighbours; product search then sorts by name, and the next start numbers
// the rows again.
QString markWhenOutOfOrder() {
  return QStringLiteral(
             "UPDATE pos_search_meta SET in_order = 0 WHERE in_order = 1 AND "
             "(coalesce(%1 >= NEW.n, 0) OR coalesce(%2 <= NEW.n, 0));")
      .arg(numberBefore(QStringLiteral("NEW.name"), QStringLiteral("NEW.product_id")),
           numberAfter(QStringLiteral("NEW.name"), QStringLiteral("NEW.product_id")));
}

// Puts a product row in the index: an unchanged row stays as it is, so a
// price or stock update costs one comparison. A change of words or of name
// needs a new row (the full-text table follows inserts and deletes, and a
// new name takes a new place in name order); other facts are updated in
// place.
QString putProduct() {
  const QString words = productWords(QStringLiteral("NEW"));
  const QString newFacts = facts(QStringLiteral("NEW"), QStringLiteral("NEW.id"));
  const QString newRow = rowSelect(QStringLiteral("NEW")) +
                         QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM pos_search_rows WHERE product_id = NEW.id)");
  return QStringLiteral(
             "DELETE FROM pos_search_rows WHERE product_id = OLD_ID_PLACEHOLDER;"
             "DELETE FROM pos_search_rows WHERE product_id = NEW.id AND (words IS NOT %1 OR name IS NOT %2);"
             "%3"
             "UPDATE pos_search_rows SET (%4) = (SELECT %5) WHERE product_id = NEW.id AND (%4) IS NOT (SELECT %5);")
      .arg(words, viewText(QStringLiteral("NEW"), "name"), insertInNameOrder(newRow, {}), kFactColumns, newFacts);
}

QString reindexBrand(const QString& brand) {
  return QStringLiteral("DELETE FROM pos_search_rows WHERE product_id IN (SELECT p.id %1);%2")
      .arg(productsOfBrand(brand), insertInNameOrder(rowSelect(QStringLiteral("p")) + QLatin1Char(' ') +
                                                         productsOfBrand(brand),
                                                     {}));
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
      // in_order: whether the rows are still numbered in name order.
      QStringLiteral("CREATE TABLE pos_search_meta (version INTEGER NOT NULL, ready INTEGER NOT NULL, "
                     "in_order INTEGER NOT NULL DEFAULT 1)"),
      QStringLiteral("INSERT INTO pos_search_meta (version, ready, in_order) VALUES (%1, 0, 1)")
          .arg(ProductSearchIndex::kLayoutVersion),
      QStringLiteral("CREATE TABLE pos_search_rows (n INTEGER PRIMARY KEY, product_id TEXT NOT NULL UNIQUE, "
                     "words TEXT NOT NULL, name TEXT, name_key TEXT, display_key TEXT, department_id TEXT, "
                     "favourite INTEGER, listed INTEGER NOT NULL DEFAULT 0, ranged INTEGER NOT NULL DEFAULT 1, "
                     "outside_shop INTEGER NOT NULL DEFAULT 0, starts TEXT GENERATED ALWAYS AS (%1) VIRTUAL)")
          .arg(kStartsSql),
      QStringLiteral("CREATE INDEX pos_search_rows_by_name ON pos_search_rows (name, product_id)"),
      // The products in name order as the fill found them, so that the fill
      // numbers the rows in that order, evenly apart.
      kCreateFillOrder.arg(QString()),
      kFillOrder.arg(productsTable()),
      QStringLiteral("CREATE VIRTUAL TABLE pos_search_fts USING fts5(words, starts, content='pos_search_rows', "
                     "content_rowid='n', tokenize='trigram')"),
      QStringLiteral("CREATE TRIGGER pos_search_rows_added AFTER INSERT ON pos_search_rows BEGIN "
                     "INSERT INTO pos_search_fts (rowid, words, starts) VALUES (NEW.n, NEW.words, NEW.starts); %1 END")
          .arg(markWhenOutOfOrder()),
      QStringLiteral("CREATE TRIGGER pos_search_rows_moved AFTER UPDATE OF name ON pos_search_rows "
                     "WHEN OLD.name IS NOT NEW.name BEGIN %1 END")
          .arg(markWhenOutOfOrder()),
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
  drops << QStringLiteral("DROP TABLE IF EXISTS pos_search_fill")
        << QStringLiteral("DROP TABLE IF EXISTS pos_search_fts")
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
  // An index whose rows fell out of name order is numbered again by a rebuild.
  const QString metaSql = QStringLiteral("SELECT * FROM pos_search_meta");
  const std::optional<SqlRow> meta = co_await _db->getOptional(metaSql);
  co_return meta && meta->integer(u"version") == kLayoutVersion && meta->integer(u"in_order") == 1;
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
      QStringLiteral("SELECT MAX(k) AS last FROM (SELECT k FROM pos_search_fill WHERE k > ? ORDER BY k LIMIT %1)")
          .arg(kBatchSize);
  // Rows written by sync since the fill's order was taken are already in
  // the index, numbered between their neighbours.
  const QString insert = insertInNameOrder(
      rowSelect(QStringLiteral("p")) +
          QStringLiteral(" FROM pos_search_fill o JOIN %1 p ON p.id = o.product_id WHERE o.k > ?1 AND o.k <= ?2"
                         " AND NOT EXISTS (SELECT 1 FROM pos_search_rows r WHERE r.product_id = p.id)")
              .arg(productsTable()),
      QStringLiteral("?3"));
  const QString setReady = QStringLiteral("UPDATE pos_search_meta SET ready = 1");
  const std::shared_ptr<bool> alive = _alive;

  // Merging the full-text segments after every batch would rewrite the
  // index many times over; they are left apart while filling and merged
  // once at the end.
  const QStringList whileFilling{kSetting.arg(QStringLiteral("automerge")).arg(0),
                                 kSetting.arg(QStringLiteral("crisismerge")).arg(kFillCrisisMerge)};
  const QStringList afterFilling{kSetting.arg(QStringLiteral("automerge")).arg(kAutoMerge),
                                 kSetting.arg(QStringLiteral("crisismerge")).arg(kCrisisMerge), setReady,
                                 QStringLiteral("DROP TABLE pos_search_fill")};
  // A fill interrupted before its end goes on in the order it had.
  const QStringList fillOrder{kCreateFillOrder.arg(QStringLiteral("IF NOT EXISTS")), kFillOrder.arg(productsTable())};
  const QString counted = QStringLiteral("SELECT COUNT(*) AS n FROM pos_search_fill");
  auto holdMerges = [&](WriteContext& tx) -> QCoro::Task<qint64> {
    for (const QString& sql : whileFilling + fillOrder) co_await tx.execute(sql);
    const SqlRow rows = co_await tx.get(counted);
    co_return rows.integer(u"n").value_or(0);
  };
  const qint64 rowsToFill = co_await _db->writeTransaction(holdMerges);
  if (!*alive) co_return;
  // The rows of the fill are spread evenly over all the numbers.
  const qint64 step = (kHighestNumber - kLowestNumber) / (rowsToFill + 1);

  std::optional<qint64> cursor = 0;
  // Each batch commits by itself, so sync writes go on between batches and
  // an interrupted fill starts again where rows are missing.
  while (cursor) {
    auto batch = [&](WriteContext& tx) -> QCoro::Task<std::optional<qint64>> {
      const QVariantList from{*cursor};
      const SqlRow row = co_await tx.get(lastOfBatch, from);
      const std::optional<qint64> last = row.integer(u"last");
      if (!last) {
        for (const QString& sql : afterFilling) co_await tx.execute(sql);
        co_return std::nullopt;
      }
      const QVariantList range{*cursor, *last, step};
      co_await tx.execute(insert, range);
      co_return last;
    };
    std::optional<qint64> next = co_await _db->writeTransaction(batch);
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

// The Data tab's counts, barcode check, catch-up and guarded rebuild.
#include "core/db/till_data.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>

#include "core/db/client_schema.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/barcode_forms.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

namespace {

// Names reach the SQL only when they are tables of the client schema.
const QString& checkedTable(const QString& table) {
  // A table name cannot be bound as a parameter and has to be joined into the SQL text. In
  // countTable the throw falls inside a try, so an unknown name shows as a failed count and not as
  // an error to the caller.
  if (!clientSchema().find(table)) throw std::logic_error("not a table of the till database: " + table.toStdString());
  return table;
}

// The result of counting one table, with the two values found separately: a table can have a count
// and no time, and an empty one has 0 rows, which is not the same as none.
struct Counted {
  std::optional<qint64> rows;  // none when the count failed
  std::optional<Instant> updatedAt;
};

// A stored time: as it is when it carries a zone, else read as UTC.
std::optional<Instant> storedTime(const QString& text) {
  // The pattern is tied to the end of the text, so the hyphens of a date do not pass for a zone. A
  // text ending in Z, +01:00 or +0100 is parsed unchanged; one ending in " 10:15:00" is parsed as
  // "T10:15:00Z".
  static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})$"));
  if (zoned.match(text).hasMatch()) return parseDateTime(text);
  QString utc = text;
  const qsizetype space = utc.indexOf(QLatin1Char(' '));
  if (space >= 0) utc[space] = QLatin1Char('T');
  return parseDateTime(utc + QLatin1Char('Z'));
}

// The count and the time are asked in two queries, each with its own try, so a table whose time
// cannot be read still shows its count. timeColumn goes into the SQL unchecked and must stay a
// fixed name from this code.
QCoro::Task<Counted> countTable(std::shared_ptr<SyncDatabase> db, QString table, QString timeColumn) {
  Counted counted;
  try {
    const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM ") + checkedTable(table);
    const SqlRow row = co_await db->get(sql);
    counted.rows = row.integer(u"n").value_or(0);
  } catch (...) {
    co_return counted;
  }
  try {
    const QString sql = QStringLiteral("SELECT MAX(%1) AS t FROM %2").arg(timeColumn, checkedTable(table));
    const SqlRow row = co_await db->get(sql);
    const std::optional<QString> text = row.text(u"t");
    if (text && !text->isEmpty()) counted.updatedAt = storedTime(*text);
  } catch (...) {
  }
  co_return counted;
}

// A failed count becomes -1, which keeps it apart from a table that is empty.
TableCount countOf(const QString& label, const QString& table, const Counted& counted) {
  return TableCount{label, table, counted.rows.value_or(-1), counted.updatedAt};
}

QString shopLine(const SqlRow& product, bool switchedOff, bool sold) {
  QString name = product.text(u"name").value_or(QString());
  if (name.isEmpty()) name = QStringLiteral("A product");
  // Switched off is tested first, because a product can be switched off and still have its
  // site_products row; it must not then read as sold here.
  if (switchedOff) return name + QStringLiteral(" is switched off.");
  if (sold) return name + QStringLiteral(" is sold here.");
  return name + QStringLiteral(" is known, but not added to this shop.");
}

QCoro::Task<BarcodeLine> inThisShop(std::shared_ptr<SyncDatabase> db, QString code) {
  const QString label = QStringLiteral("This shop");
  // ?1 stands twice in the query but is bound once, so the same one-value list also serves the
  // look-up in product_barcodes. That table is asked only when neither the main barcode nor the
  // PLU code matches.
  const QString byCodeSql =
      QStringLiteral("SELECT id, name, deleted_at, active FROM products WHERE barcode = ?1 OR plu_code = ?1 LIMIT 1");
  const QVariantList byCode{code};
  std::optional<SqlRow> product = co_await db->getOptional(byCodeSql, byCode);
  if (!product) {
    const QString extraSql = QStringLiteral(
        "SELECT p.id, p.name, p.deleted_at, p.active FROM products p "
        "WHERE p.id = (SELECT product_id FROM product_barcodes WHERE barcode = ? LIMIT 1)");
    product = co_await db->getOptional(extraSql, byCode);
  }
  if (!product) co_return BarcodeLine{label, false, QStringLiteral("Not a product here.")};
  const QString rangedSql = QStringLiteral("SELECT 1 AS one FROM site_products WHERE product_id = ? LIMIT 1");
  const QVariantList byProduct{product->value(u"id")};
  const std::optional<SqlRow> ranged = co_await db->getOptional(rangedSql, byProduct);
  const bool sold = ranged.has_value();
  // A missing active value counts as 1, so only an explicit 0 or a deleted_at switches the product
  // off.
  const bool switchedOff = !product->isNull(u"deleted_at") || product->integer(u"active").value_or(1) == 0;
  co_return BarcodeLine{label, !switchedOff && sold, shopLine(*product, switchedOff, sold)};
}

// Asks three places in turn and stops at the first hit: the catalogue's main barcodes, its further
// barcodes, then the items kept from online checks.
QCoro::Task<BarcodeLine> inSharedCatalogue(std::shared_ptr<SyncDatabase> db, QString code) {
  const QString label = QStringLiteral("Global catalogue");
  const QStringList forms = barcodeForms(code);
  QStringList marks;
  QVariantList params;
  // One mark for each form of the barcode: three forms give IN (?,?,?). Both catalogue queries use
  // the same marks and values, so the two lists must grow together.
  for (const QString& form : forms) {
    marks << QStringLiteral("?");
    params << form;
  }
  const QString itemSql =
      QStringLiteral("SELECT name, status FROM catalogue_items WHERE barcode IN (%1) LIMIT 1").arg(marks.join(','));
  std::optional<SqlRow> item = co_await db->getOptional(itemSql, params);
  if (!item) {
    const QString barcodeSql = QStringLiteral(
                                   "SELECT i.name, i.status FROM catalogue_item_barcodes b "
                                   "JOIN catalogue_items i ON i.id = b.catalogue_item_id "
                                   "WHERE b.barcode IN (%1) LIMIT 1")
                                   .arg(marks.join(','));
    item = co_await db->getOptional(barcodeSql, params);
  }
  if (item) {
    const QString name = item->text(u"name").value_or(QString());
    const QString status = item->text(u"status").value_or(QString());
    // An item with another status still ends the search, with a negative line that names the
    // status; found_items is then not asked.
    const bool verified = status == QLatin1String("verified");
    co_return BarcodeLine{label, verified,
                          verified ? name : name + QStringLiteral(" (") + status + QStringLiteral(", not used)")};
  }

  const QString foundSql = QStringLiteral("SELECT details, found_at FROM found_items WHERE id = ?");
  // Here the code is matched exactly as it was typed, after trimming, and not in its other forms.
  const QVariantList byCode{code};
  const std::optional<SqlRow> found = co_await db->getOptional(foundSql, byCode);
  if (!found) co_return BarcodeLine{label, false, QStringLiteral("Not here.")};
  // Parsing is told not to throw: text that is not JSON gives a value that is no object, so the
  // name stays empty and the line is still returned.
  const OrderedJson details =
      OrderedJson::parse(found->text(u"details").value_or(QString()).toStdString(), nullptr, false);
  QString name;
  bool withPrice = false;
  if (details.is_object()) {
    if (const OrderedJson* value = fieldOf(details, "name"); value && value->is_string()) name = textOf(*value);
    const OrderedJson* online = fieldOf(details, "online");
    // Only the presence of an "online" object is tested; no price is read from it.
    withPrice = online && online->is_object();
  }
  co_return BarcodeLine{label, true,
                        name + QStringLiteral(", kept from an online check") +
                            (withPrice ? QStringLiteral(" with its online price") : QString()) + QStringLiteral(" (") +
                            found->text(u"found_at").value_or(QString()) + QStringLiteral(").")};
}

QCoro::Task<BarcodeLine> waitingToAsk(std::shared_ptr<SyncDatabase> db, QString code) {
  const QString label = QStringLiteral("Waiting to ask online");
  const QString sql = QStringLiteral("SELECT tries, next_try_at FROM scan_misses WHERE id = ?");
  const QVariantList byCode{code};
  const std::optional<SqlRow> miss = co_await db->getOptional(sql, byCode);
  if (!miss) co_return BarcodeLine{label, false, QStringLiteral("No.")};
  // The line is positive when the code is waiting, so true here does not mean that a product was
  // found.
  co_return BarcodeLine{label, true,
                        QStringLiteral("Asked %1 time(s). Asks again after %2.")
                            .arg(miss->value(u"tries").toString(), miss->text(u"next_try_at").value_or(QString()))};
}

}  // namespace

QString rebuildBlockText(RebuildBlock block) {
  switch (block) {
    case RebuildBlock::waitingToSend:
      return QStringLiteral("Send the waiting sales first.");
    case RebuildBlock::offline:
      return QStringLiteral("Connect to the internet first.");
    case RebuildBlock::saleOpen:
      return QStringLiteral("Finish or hold the sale first.");
  }
  return QString();
}

// Either pointer may be null, and the methods that use one test it first. They also copy it into a
// local before awaiting, so the database or sync stays alive while they are suspended.
TillData::TillData(std::shared_ptr<SyncDatabase> db, std::shared_ptr<TillDataSync> sync)
    : _db(std::move(db)), _sync(std::move(sync)) {}

QCoro::Task<qint64> TillData::unsent() {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return 0;
  try {
    const qint64 count = co_await db->uploadQueueCount();
    co_return count;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("count what waits to send"));
  }
  co_return 0;
}

QCoro::Task<QList<TableGroup>> TillData::tables() {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return {};
  try {
    const QString updated = QStringLiteral("updated_at");
    // The lambda is no coroutine: it builds the arguments and hands back countTable's task, which
    // holds its own copies, so the captured references are used only during the call.
    auto count = [&db, &updated](const char* table) { return countTable(db, QString::fromLatin1(table), updated); };

    const Counted items = co_await countTable(db, QStringLiteral("catalogue_items"), updated);
    const Counted found = co_await countTable(db, QStringLiteral("found_items"), QStringLiteral("found_at"));
    Counted both;
    // One readable table is enough for a total: if the catalogue count fails and found_items has
    // 12 rows, 12 is shown. Only when both fail does the total stay empty and become -1.
    if (items.rows || found.rows) both.rows = items.rows.value_or(0) + found.rows.value_or(0);
    both.updatedAt = items.updatedAt;
    // The later of the two times wins, and a time from one table alone is taken as it is.
    if (found.updatedAt && (!both.updatedAt || *found.updatedAt > *both.updatedAt)) both.updatedAt = found.updatedAt;

    const Counted barcodes = co_await count("catalogue_item_barcodes");
    const Counted products = co_await count("products");
    const Counted ranged = co_await count("site_products");
    const Counted extra = co_await count("product_barcodes");
    const Counted departments = co_await count("departments");
    const Counted sites = co_await count("sites");
    const Counted settings = co_await count("site_settings");

    co_return QList<TableGroup>{
        TableGroup{QStringLiteral("Global catalogue"),
                   {countOf(QStringLiteral("Items"), QStringLiteral("catalogue_items"), both),
                    countOf(QStringLiteral("Their barcodes"), QStringLiteral("catalogue_item_barcodes"), barcodes)}},
        TableGroup{QStringLiteral("Your products"),
                   {countOf(QStringLiteral("All the business\u2019s products"), QStringLiteral("products"), products),
                    countOf(QStringLiteral("Sold in this shop"), QStringLiteral("site_products"), ranged),
                    countOf(QStringLiteral("Extra barcodes"), QStringLiteral("product_barcodes"), extra)}},
        TableGroup{QStringLiteral("Categories"),
                   {countOf(QStringLiteral("Departments and categories"), QStringLiteral("departments"), departments)}},
        TableGroup{QStringLiteral("This shop"),
                   {countOf(QStringLiteral("Shop details"), QStringLiteral("sites"), sites),
                    countOf(QStringLiteral("Till settings"), QStringLiteral("site_settings"), settings)}},
    };
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("list the tables this till holds"));
  }
  co_return {};
}

// The two conditions already known are tested before the database is asked, so with several blocks
// at once the offline one is named first, then the open sale, then the unsent records.
QCoro::Task<std::optional<RebuildBlock>> TillData::blocked(bool online, bool saleOpen) {
  if (!online) co_return RebuildBlock::offline;
  if (saleOpen) co_return RebuildBlock::saleOpen;
  const qint64 waiting = co_await unsent();
  if (waiting >= 1) co_return RebuildBlock::waitingToSend;
  co_return std::nullopt;
}

// Goes through guard, clear and reconnect in that order, and returns a block before anything has
// been cleared. An empty result means that all the steps ran without throwing; a failure in one of
// them reaches the caller as an exception.
QCoro::Task<std::optional<RebuildBlock>> TillData::rebuild(bool online, bool saleOpen) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::shared_ptr<TillDataSync> sync = _sync;
  if (!db || !sync) co_return RebuildBlock::offline;
  const std::optional<RebuildBlock> block = co_await blocked(online, saleOpen);
  if (block) co_return block;
  std::exception_ptr failure;
  try {
    co_await sync->disconnectAndClear();
    // The REST fall-back starts again from an empty cursor.
    const QString sql = QStringLiteral("DELETE FROM rest_pull_state");
    co_await db->execute(sql);
  } catch (...) {
    // A handler cannot contain co_await, so the failure is kept here and the reconnect runs after
    // the handler has ended. If the clear throws, the DELETE is skipped as well.
    failure = std::current_exception();
    logSyncError(QStringLiteral("till data rebuild"), failure, currentStack());
  }
  // Connecting again is tried even after a failed clear, so the till is not
  // left without its sync.
  try {
    co_await sync->reconnect();
  } catch (...) {
    // The first failure is the one passed on, since a failed clear may be followed by a failed
    // reconnect; both are logged.
    if (!failure) failure = std::current_exception();
    logSyncError(QStringLiteral("till data rebuild: connect"), std::current_exception(), currentStack());
  }
  // Staff must never be told the data is downloading again when it is not.
  if (failure) std::rethrow_exception(failure);
  co_return std::nullopt;
}

QCoro::Task<QList<BarcodeLine>> TillData::checkBarcode(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  code = code.trimmed();
  if (code.isEmpty() || !db) co_return {};
  using Place = QCoro::Task<BarcodeLine> (*)(std::shared_ptr<SyncDatabase>, QString);
  // Each label is repeated beside its function because a function that throws returns no line to
  // take the label from. The array's order is the order of the answer.
  const std::pair<const char*, Place> places[] = {
      {"This shop", &inThisShop},
      {"Global catalogue", &inSharedCatalogue},
      {"Waiting to ask online", &waitingToAsk},
  };
  QList<BarcodeLine> lines;
  for (const auto& [label, ask] : places) {
    // The try stands inside the loop, so one unreadable place costs only its own line: any
    // non-empty code gives three lines as long as there is a database.
    try {
      BarcodeLine line = co_await ask(db, code);
      lines << line;
    } catch (...) {
      const QString where = QString::fromLatin1(label);
      reportError(std::current_exception(), currentStack(), QStringLiteral("check a barcode: ") + where);
      lines << BarcodeLine{where, false, QStringLiteral("Couldn\u2019t read this.")};
    }
  }
  co_return lines;
}

// False covers three cases the caller cannot tell apart: no sync, a catch-up that threw and was
// logged, and one that itself returned false.
QCoro::Task<bool> TillData::fetchMissing() {
  const std::shared_ptr<TillDataSync> sync = _sync;
  if (!sync) co_return false;
  try {
    const bool caughtUp = co_await sync->catchUpProducts();
    co_return caughtUp;
  } catch (...) {
    logSyncError(QStringLiteral("fetch missing products"), std::current_exception(), currentStack());
  }
  co_return false;
}

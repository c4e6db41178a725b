// Look-ups in the synced tables catalogue_items and catalogue_item_barcodes.
#include "features/sale/data/local_shared_catalogue.h"

#include <QStringList>
#include <QVariantList>

#include "core/db/pos_database.h"
#include "core/db/sync/sql_context.h"
#include "features/sale/data/catalogue_rows.h"
#include "keelson/format/barcode_forms.h"

namespace {

// One placeholder per spelling, never the spellings themselves.
QString placeholders(qsizetype count) {
  // A count of 3 gives "?, ?, ?". The count has to equal the number of bound values, so find takes
  // both from the same list of spellings.
  QStringList marks;
  for (qsizetype i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

QString requiredColumn(const SqlRow& row, const char* column) {
  const QVariant value = row.value(QString::fromLatin1(column));
  // The check is on the type alone, so an empty text passes while a number is refused.
  if (!value.isValid() || value.typeId() != QMetaType::QString) {
    throw BrokenCatalogueRow(std::string("a shared catalogue row without text in ") + column);
  }
  return value.toString();
}

SharedItem itemFromRow(const SqlRow& row) {
  // Called only for its check: the barcode is not carried in the result, but a row without one is
  // refused.
  requiredColumn(row, "barcode");
  SharedItem item;
  item.name = requiredColumn(row, "name");
  item.brandName = row.text(u"brand_name");
  item.size = row.text(u"size");
  item.vatCode = row.text(u"runner_vat_code");
  // Any other text, or none, counts as not sold by weight.
  item.soldByWeight = row.text(u"sold_by") == QStringLiteral("weight");
  item.ageRestricted = sqlBool(row.value(u"age_restricted"));
  return item;
}

}  // namespace

LocalSharedCatalogue::LocalSharedCatalogue(std::shared_ptr<SqlContext> db) : _db(std::move(db)) {}

QCoro::Task<std::optional<SharedItem>> LocalSharedCatalogue::find(QString code) {
  // The coroutine keeps its own share of the context, so the context stays alive if this object
  // goes while a query is awaited.
  const std::shared_ptr<SqlContext> db = _db;
  const QStringList forms = barcodeForms(code);
  QVariantList params;
  for (const QString& form : forms) params << form;
  const QString marks = placeholders(forms.size());

  const QString ownSql = QStringLiteral(
                             "SELECT barcode, name, brand_name, size, runner_vat_code, sold_by, age_restricted, status "
                             "FROM catalogue_items WHERE barcode IN (") +
                         marks + QStringLiteral(") AND status = 'verified' LIMIT 1");
  // An item's own barcode wins: the second query runs only when this one finds no row.
  const std::optional<SqlRow> own = co_await db->getOptional(ownSql, params);
  if (own) co_return itemFromRow(*own);

  const QString extraSql =
      QStringLiteral(
          "SELECT i.barcode, i.name, i.brand_name, i.size, i.runner_vat_code, i.sold_by, i.age_restricted, "
          "i.status, b.kind, b.units FROM catalogue_item_barcodes b "
          "JOIN catalogue_items i ON i.id = b.catalogue_item_id WHERE b.barcode IN (") +
      marks + QStringLiteral(") AND i.status = 'verified' LIMIT 1");
  // The same marks and values serve again, as both queries have one IN list over the same
  // spellings.
  const std::optional<SqlRow> extra = co_await db->getOptional(extraSql, params);
  if (!extra) co_return std::nullopt;
  // A case barcode still names the single item.
  co_return itemFromRow(*extra);
}

// Following the receipt logo addresses in the till database.
#include "core/data/powersync_receipt_logo_repository.h"

#include "core/db/watched_rows.h"

namespace {

// UNION, unlike UNION ALL, drops equal rows, so a logo used by both a template and a site comes
// back once.
const QString kLogoAddressesSql = QStringLiteral(
    "SELECT logo_url AS url FROM receipt_templates WHERE logo_url IS NOT NULL AND logo_url <> '' "
    "UNION SELECT logo_url AS url FROM sites WHERE logo_url IS NOT NULL AND logo_url <> ''");

// Keeps the order of the rows and the first of equal addresses: a, b, a gives a, b. No rows give
// an empty list, which is still passed on.
QStringList addressesOf(const SqlRows& rows) {
  QStringList urls;
  for (const SqlRow& row : rows) {
    const QString url = row.value(u"url").toString();
    if (!url.isEmpty() && !urls.contains(url)) urls << url;
  }
  return urls;
}

}  // namespace

PowerSyncReceiptLogoRepository::PowerSyncReceiptLogoRepository(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

std::unique_ptr<QObject> PowerSyncReceiptLogoRepository::watchLogoAddresses(
    std::function<void(const QStringList&)> onAddresses, std::function<void(const std::exception_ptr&)> onError) {
  // Both tables the query reads are named, or a change in the one left out would not refresh the
  // list.
  return watchQueryRows<QObject, QStringList>(
      _db->watch(kLogoAddressesSql, {}, {QStringLiteral("receipt_templates"), QStringLiteral("sites")}), addressesOf,
      std::move(onAddresses), std::move(onError));
}

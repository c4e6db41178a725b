// Reading the shop's code, settings and opening hours from the till database.
#include "core/data/powersync_shop_repository.h"

#include <QVariantList>

#include "core/db/sync/sync_database.h"
#include "core/db/table_row_of.h"

PowerSyncShopRepository::PowerSyncShopRepository(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

// Each read keeps its own hold on the database, so a repository thrown away
// while a read waits leaves nothing dangling.

QCoro::Task<std::optional<QString>> PowerSyncShopRepository::shopCode(QString siteId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList site{siteId};
  const auto row = co_await db->getOptional(QStringLiteral("SELECT shop_code FROM sites WHERE id = ?"), site);
  if (!row) co_return std::nullopt;
  const QString code = row->value(u"shop_code").toString().trimmed();
  if (code.isEmpty()) co_return std::nullopt;
  co_return code;
}

QCoro::Task<TillSettings> PowerSyncShopRepository::shopSettings(QString siteId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList site{siteId};
  const auto row = co_await db->getOptional(QStringLiteral("SELECT * FROM site_settings WHERE site_id = ?"), site);
  if (!row) co_return TillSettings::fromRow(std::nullopt);
  co_return TillSettings::fromRow(tableRowOf(*row));
}

QCoro::Task<OpeningHoursTexts> PowerSyncShopRepository::openingHours(QString siteId, QString date) {
  const std::shared_ptr<SyncDatabase> db = _db;
  OpeningHoursTexts texts;
  const QVariantList dated{siteId, date};
  const QVariantList site{siteId};
  const auto special = co_await db->getOptional(
      QStringLiteral("SELECT slots FROM site_special_hours WHERE site_id = ? AND date = ?"), dated);
  if (special) {
    const QVariant stored = special->value(u"slots");
    if (!stored.isNull()) texts.special = stored.toString();
  }
  const auto shop = co_await db->getOptional(QStringLiteral("SELECT opening_hours FROM sites WHERE id = ?"), site);
  if (shop) {
    const QVariant hours = shop->value(u"opening_hours");
    if (!hours.isNull()) texts.weekly = hours.toString();
  }
  co_return texts;
}

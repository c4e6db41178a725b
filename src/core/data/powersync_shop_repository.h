// The shop's rows as the till database holds them: `sites`,
// `site_settings` and `site_special_hours`, read by the shop's id, and its
// `organisations` row for the receipts' details.
#pragma once

#include <memory>

#include "core/data/shop_repository.h"

class SyncDatabase;

class PowerSyncShopRepository final : public ShopRepository {
 public:
  explicit PowerSyncShopRepository(std::shared_ptr<SyncDatabase> db);

  QCoro::Task<std::optional<QString>> shopCode(QString siteId) override;
  QCoro::Task<TillSettings> shopSettings(QString siteId) override;
  QCoro::Task<OpeningHoursTexts> openingHours(QString siteId, QString date) override;
  QCoro::Task<ReceiptShop> receiptShop(TillIdentity till) override;

 private:
  std::shared_ptr<SyncDatabase> _db;
};

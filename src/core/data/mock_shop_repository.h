// The shop's rows for a till with no database of its own (the demo): the
// shop has no code, no settings row and no opening hours, and its receipts
// are headed with what the till was told of its shop when it was set up.
#pragma once

#include "core/data/shop_repository.h"

class MockShopRepository final : public ShopRepository {
 public:
  QCoro::Task<std::optional<QString>> shopCode(QString) override { co_return std::nullopt; }
  QCoro::Task<TillSettings> shopSettings(QString) override { co_return TillSettings::fromRow(std::nullopt); }
  QCoro::Task<OpeningHoursTexts> openingHours(QString, QString) override { co_return OpeningHoursTexts{}; }
  QCoro::Task<ReceiptShop> receiptShop(TillIdentity till) override { co_return receiptShopOfTill(till); }
};

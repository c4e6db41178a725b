// The shop's own synced rows that no one feature owns: its code, its
// settings and its opening hours, read at start-up, for the crash reports'
// tags and for the Z reminder; and the details its receipts are headed
// with, which belong to the shop the till was set up for. Database
// failures pass to the caller.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "keelson/cash/opening_hours.h"
#include "keelson/cash/till_settings.h"
#include "keelson/receipt/receipt_doc.h"

class ShopRepository {
 public:
  virtual ~ShopRepository() = default;

  // The code of the shop `siteId`, trimmed; none when the shop or its code
  // is not known.
  virtual QCoro::Task<std::optional<QString>> shopCode(QString siteId) = 0;
  // The shop's own settings row; the no-settings value when it has none.
  virtual QCoro::Task<TillSettings> shopSettings(QString siteId) = 0;
  // The special hours of the shop date `date` ("2025-03-07") and the weekly
  // timetable, as stored.
  virtual QCoro::Task<OpeningHoursTexts> openingHours(QString siteId, QString date) = 0;
  // The details that head the receipts of `till`'s shop: the shop's own row
  // first, then its organisation's, then what the till was told of both
  // when it was set up.
  virtual QCoro::Task<ReceiptShop> receiptShop(TillIdentity till) = 0;
};

// A receipt's shop details from what the till was told of its shop and
// organisation when it was set up, for a shop without rows of its own.
[[nodiscard]] ReceiptShop receiptShopOfTill(const TillIdentity& till);

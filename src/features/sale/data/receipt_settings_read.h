// The shop's receipt settings read from the synced settings tables on each
// call: its receipt template, when to print, how long the receipt list is,
// the organisation's key look and the exempt tax rates. Nothing here writes,
// and a missing settings row never fails: each read falls back to a default.
#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "core/till/till_identity.h"
#include "features/sale/domain/button_look.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/sale_receipt.h"

class ReceiptSettingsRead {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  ReceiptSettingsRead(std::shared_ptr<SqlContext> db, IdentityReader identity);

  // All but exemptTaxRateIds fail with StateError "This till is not
  // enrolled" without an identity.

  // The receipt template that applies to the shop, with the shop's logo
  // address added as `shop_logo_url`, for the receipt design to read; none
  // when the shop has no template and so prints the default design.
  QCoro::Task<std::optional<SqlRow>> receiptDesignRow();
  // Never when the setting is missing or unknown.
  QCoro::Task<ReceiptPrint> receiptPrint();
  // 0 to 50 (0 meaning the last 24 hours); 10 when not set.
  QCoro::Task<int> receiptListCount();
  QCoro::Task<ButtonLook> buttonLook();
  QCoro::Task<QSet<QString>> exemptTaxRateIds();

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;

  std::shared_ptr<SqlContext> _db;
  IdentityReader _identity;
};

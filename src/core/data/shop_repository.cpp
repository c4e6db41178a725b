/*
 * Fills the receipt details from the till's identity, trimming each text.
 */
#include "core/data/shop_repository.h"

ReceiptShop receiptShopOfTill(const TillIdentity& till) {
  ReceiptShop shop;
  shop.name = till.site.name.trimmed();
  shop.legalName = till.organisationName.trimmed();
  shop.address = till.site.address.trimmed();
  return shop;
}

// The shop of the restart test, the same in the selling child and in the
// test that restarts it.
#pragma once

#include <memory>

#include "core/demo/mock_store.h"
#include "core/till/till_identity.h"

constexpr int kRestartProducts = 7;

inline std::shared_ptr<MockStore> restartShop() {
  auto shop = std::make_shared<MockStore>();
  shop->products.clear();
  shop->promotions.clear();
  for (int i = 0; i < kRestartProducts; ++i) {
    Product product;
    product.id = QStringLiteral("p%1").arg(i);
    product.name = QStringLiteral("Product %1").arg(i);
    product.departmentId = QStringLiteral("grocery");
    product.pricePence = 100 + i;
    product.active = true;
    product.ranged = true;
    product.inShop = true;
    shop->products.insert(product.id, product);
  }
  return shop;
}

inline TillIdentity restartTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 1;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

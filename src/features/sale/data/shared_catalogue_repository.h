// The till's window onto catalogues beyond the shop's own products: the
// till's copy of the shared catalogue, and the backend's price check (the
// shop's cloud catalogue, other catalogues, an online price, the community
// catalogue). It also adds a product found by a check to the shop's cloud
// catalogue and makes a category for it. The till asks the backend; demos ask
// the in-memory one.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/online_price.h"
#include "features/sale/domain/price_check_lookup.h"
#include "features/sale/domain/shared_item.h"
#include "keelson/catalogue/product.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"

// A product found by a check, as staff complete it for the shop's cloud catalogue.
struct PriceCheckAdd {
  QString code{};  // the code that was checked
  QString actorId{};
  std::int64_t pricePence = 0;
  std::optional<QString> barcode{};  // the barcode as edited on the form
  std::optional<bool> soldByWeight{};
  std::optional<QString> categoryId{};
  std::optional<AgeRule> ageRule{};
  // The PLU may be taken from another product that holds it.
  bool movePlu = false;
  std::optional<QString> name{};
  std::optional<QString> pluCode{};
  std::optional<VatChoice> vat{};

  bool operator==(const PriceCheckAdd&) const = default;
};

class SharedCatalogueRepository {
 public:
  static constexpr Millis kLookUpLimit{5000};
  static constexpr Millis kOnlineLimit{5000};
  static constexpr Millis kCommunityLimit{12000};
  static constexpr Millis kChangeLimit{12000};

  virtual ~SharedCatalogueRepository() = default;

  // The till's copy of the shared catalogue; none when it does not know the
  // code. Never throws: an error is reported and answers none.
  virtual QCoro::Task<std::optional<SharedItem>> findShared(QString code) = 0;
  // Whether the shop's cloud catalogue holds the code, or what other
  // catalogues know of it; none when nobody does.
  virtual QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString code) = 0;
  virtual QCoro::Task<OnlinePrice> checkPriceOnline(QString code) = 0;
  virtual QCoro::Task<OnlinePrice> checkCommunity(QString code) = 0;
  // Adds the product found for the checked code to the shop's cloud catalogue.
  virtual QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd request) = 0;
  // Makes a category for a product being added; gives the new category's id.
  virtual QCoro::Task<QString> makeCategory(QString code, QString actorId, QString categoryName,
                                            QString departmentName) = 0;
};

std::shared_ptr<SharedCatalogueRepository> demoSharedCatalogueRepository(ProviderContainer& container);

inline const Provider<SharedCatalogueRepository> sharedCatalogueRepositoryProvider{"sharedCatalogueRepositoryProvider",
                                                                                   demoSharedCatalogueRepository};

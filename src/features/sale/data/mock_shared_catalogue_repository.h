// The shared catalogue of the demo till: one barcode with a trusted online
// price, an empty community catalogue, no shared copy, adds that fail and
// categories that are made on the spot.
#pragma once

#include <QList>

#include "features/sale/data/shared_catalogue_repository.h"

class MockSharedCatalogueRepository final : public SharedCatalogueRepository {
 public:
  // The one barcode the demo online check knows.
  static inline const QString kKnownBarcode = QStringLiteral("5099999000019");

  struct CategoryRequest {
    QString code;
    QString actorId;
    QString categoryName;
    QString departmentName;
    bool operator==(const CategoryRequest&) const = default;
  };

  QCoro::Task<std::optional<SharedItem>> findShared(QString code) override;
  QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString code) override;
  QCoro::Task<OnlinePrice> checkPriceOnline(QString code) override;
  QCoro::Task<OnlinePrice> checkCommunity(QString code) override;
  QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd request) override;
  QCoro::Task<QString> makeCategory(QString code, QString actorId, QString categoryName,
                                    QString departmentName) override;

  [[nodiscard]] const QList<CategoryRequest>& categoryRequests() const { return _categoryRequests; }

 private:
  QList<CategoryRequest> _categoryRequests;
};

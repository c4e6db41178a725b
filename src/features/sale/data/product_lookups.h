// The two side checks a screen shows for a barcode: the online price and the
// community catalogue. Each gives the answer kept from an earlier check first,
// then asks the backend unless that kept answer is still fresh.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/db/local/online_checks.h"
#include "features/sale/data/answer_stream.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "keelson/platform/provider_container.h"

class ProductLookups {
 public:
  ProductLookups(std::shared_ptr<SharedCatalogueRepository> catalogue, std::shared_ptr<OnlineChecks> checks,
                 std::function<Instant()> now = {});

  // The kept answer (under a day old) first when there is one; then, unless
  // it is fresh, the backend's answer, which is kept. When the backend fails
  // the stream fails, or, after a kept answer, just ends.
  [[nodiscard]] AnswerStream<OnlinePrice> online(QString code) const;
  // The same for the community catalogue, kept under its own key.
  [[nodiscard]] AnswerStream<OnlinePrice> community(QString code) const;

 private:
  [[nodiscard]] AnswerStream<OnlinePrice> lookUp(QString code, bool community) const;

  std::shared_ptr<SharedCatalogueRepository> _catalogue;
  std::shared_ptr<OnlineChecks> _checks;
  std::function<Instant()> _now;
};

std::shared_ptr<ProductLookups> tillProductLookups(ProviderContainer& container);

inline const Provider<ProductLookups> productLookupsProvider{"productLookupsProvider", tillProductLookups};

// A live read of one product: its current value (or none) at once, and again
// after every change to the catalogue, until the watch is destroyed. Only the
// answer to the latest look-up is passed on, so a slow older one never
// overwrites a newer value.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "features/sale/data/catalogue_repository.h"

[[nodiscard]] std::unique_ptr<CatalogueWatch> watchProduct(std::shared_ptr<CatalogueRepository> catalogue,
                                                           QString productId,
                                                           CatalogueListener<std::optional<Product>> onProduct,
                                                           CatalogueErrorListener onError = {});

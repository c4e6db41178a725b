// The results grid of a product being added: one column per catalogue the
// last check asked, compared with the draft as it stands, and no column of
// the shop's own. Cells only say what a tap takes; the form that shows the
// grid asks for its approval before it takes anything.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/found_online_draft.h"
#include "features/product_check/session/product_checks.h"

std::optional<CheckBothResults> newProductResults(ProductChecks& checks, const FoundOnlineDraft& draft,
                                                  const std::optional<std::int64_t>& price,
                                                  const QList<Department>& departments, const QList<TaxRate>& rates);

// The results grid of a product being added: one column per catalogue the
// last check asked, compared with the draft as it stands, and no column of
// the shop's own. Cells only say what a tap takes; the form that shows the
// grid asks for its approval before it takes anything. Also the online price
// bar such a form shows before any check.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/found_online_draft.h"
#include "features/product_check/presentation/form/product_form_view.h"
#include "features/product_check/session/product_checks.h"

std::optional<CheckBothResults> newProductResults(ProductChecks& checks, const FoundOnlineDraft& draft,
                                                  const std::optional<std::int64_t>& price,
                                                  const QList<Department>& departments, const QList<TaxRate>& rates);

// The online price bar for the answer that came with the find and the price
// in the box: the online price with its confidence and "Use online price"
// ("Applied" once the box holds it), or only "No online price for this item"
// when the answer has no rated price but the code could be checked online;
// none when it could not. `takeable`: the button acts (a category is set).
std::optional<FormOnline> priceBar(const OnlinePrice& answer, const std::optional<std::int64_t>& price, bool checkable,
                                   bool takeable);

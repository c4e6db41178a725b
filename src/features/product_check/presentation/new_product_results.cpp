/*
 * Turns the online checks' answers and the draft product into what the form shows: a comparison
 * with one column per side asked, and the online price bar. Both functions return nothing when
 * there is nothing to show, and neither keeps any state.
 */
#include "features/product_check/presentation/new_product_results.h"

#include "keelson/format/money.h"

std::optional<CheckBothResults> newProductResults(ProductChecks& checks, const FoundOnlineDraft& draft,
                                                  const std::optional<std::int64_t>& price,
                                                  const QList<Department>& departments, const QList<TaxRate>& rates) {
  if (!checks.source()) return std::nullopt;
  const Product product = draft.product();
  QList<BothColumn> columns;
  for (const QString& side : checks.asked()) {
    ColumnInput input;
    input.side = side;
    input.answer = checks.answerOf(side);
    input.busy = checks.busyIn(side);
    input.ourCategoryId = product.departmentId;
    input.ourName = draft.shownName();
    input.ourPence = price;
    input.departments = departments;
    // Borrowed from input.answer, so it must not outlive this pass of the loop; null when there is
    // no answer yet.
    const FoundOnline* details = input.answer ? input.answer->details.get() : nullptr;
    input.rules = ruleCells(details, product, departments, rates, draft.hasCategory());
    input.priceWanted = !draft.soldByWeight();
    columns << bothColumn(input);
  }
  return CheckBothResults::of(std::move(columns), checks.shownRuleRows());
}

std::optional<FormOnline> priceBar(const OnlinePrice& answer, const std::optional<std::int64_t>& price, bool checkable,
                                   bool takeable) {
  if (!answer.hasRatedPrice()) {
    if (!checkable) return std::nullopt;
    FormOnline none;
    none.secondLine = QStringLiteral("No online price for this item");
    return none;
  }
  FormOnline bar;
  bar.firstLine = QStringLiteral("Online selling price");
  if (answer.level) {
    static const char* const kLevels[] = {"High", "Medium", "Low"};
    // The level's number indexes the words, so its values must run 0, 1, 2 in the order High,
    // Medium, Low.
    bar.firstLine +=
        QStringLiteral(" · ") + QLatin1String(kLevels[static_cast<int>(*answer.level)]) + QStringLiteral(" confidence");
  }
  bar.secondLine = formatPence(*answer.rrpPence);
  bar.big = true;
  // With 250 online, a price of 250 reads "Applied" and greys the button; 199 or no price at all
  // offers the online one, active only if takeable.
  const bool applied = price == answer.rrpPence;
  bar.buttonLabel = applied ? QStringLiteral("Applied") : QStringLiteral("Use online price");
  bar.buttonActs = !applied && takeable;
  return bar;
}

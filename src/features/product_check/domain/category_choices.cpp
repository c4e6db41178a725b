/*
 * Builds the picker lists from one flat list of departments, in which a category is an entry that
 * has a parent and is not a tag. The searchable list starts from the full options, then names,
 * filters and sorts them, while the VAT helpers work from each rate's code. Nothing is kept
 * between calls.
 */
#include "features/product_check/domain/category_choices.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool isCategory(const Department& entry) { return entry.parentId.has_value() && !entry.isTag; }

// The top-level department a category sits under, when there is one.
const Department* parentOf(const QList<Department>& departments, const Department& category) {
  // Only an entry without a parent of its own counts as the department, so a category placed under
  // another category gets none.
  if (!category.parentId) return nullptr;
  for (const Department& entry : departments) {
    if (entry.id == *category.parentId && !entry.parentId) return &entry;
  }
  return nullptr;
}

QString percentText(int basisPoints) {
  if (basisPoints % 100 == 0) return QString::number(basisPoints / 100);
  // Whole percents have returned above, so a digit other than zero always remains after the point
  // and stops the trimming: 1250 gives "12.50", then "12.5".
  QString text = QString::number(basisPoints / 100.0, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  return text;
}

int vatCodeOrder(const QString& code) {
  static const QStringList order{QStringLiteral("std"), QStringLiteral("reduced"), QStringLiteral("zero"),
                                 QStringLiteral("exempt")};
  // A code outside the list gets 4, one past "exempt", so unknown rates share the last place and
  // the stable sort keeps their given order.
  const auto at = order.indexOf(code);
  return at < 0 ? static_cast<int>(order.size()) : static_cast<int>(at);
}

}  // namespace

QList<Department> departmentOptions(const QList<Department>& departments) {
  QSet<QString> withCategories;
  for (const Department& entry : departments) {
    if (isCategory(entry)) withCategories.insert(*entry.parentId);
  }
  QList<Department> offered;
  for (const Department& entry : departments) {
    if (!entry.parentId && !entry.isTag && withCategories.contains(entry.id)) offered << entry;
  }
  std::stable_sort(offered.begin(), offered.end(),
                   [](const Department& a, const Department& b) { return a.name.toLower() < b.name.toLower(); });
  return offered;
}

QList<CategoryOption> categoryOptions(const QList<Department>& departments) {
  QList<CategoryOption> options;
  const bool anyCategory = std::any_of(departments.begin(), departments.end(), isCategory);
  if (!anyCategory) {
    for (const Department& entry : departments) options << CategoryOption{entry, entry.name};
    return options;
  }
  // Options follow the order of the departments first and of their categories second. A category
  // is listed only under an entry that has no parent, so one whose parent is missing from the list
  // gets no option.
  for (const Department& top : departments) {
    if (top.parentId) continue;
    for (const Department& category : departments) {
      if (!isCategory(category) || *category.parentId != top.id) continue;
      const QString full =
          category.name == top.name ? category.name : top.name + QStringLiteral(" → ") + category.name;
      options << CategoryOption{category, full};
    }
  }
  return options;
}

QList<CategoryEntry> priceCheckCategories(const QList<Department>& departments,
                                          const std::optional<QString>& chosenId,
                                          const std::optional<QString>& filter, const QString& search) {
  const QList<CategoryOption> options = categoryOptions(departments);
  // Names are counted over every option, before the filter, so a name shared
  // with a category of another department still reads in full.
  QHash<QString, int> nameCount;
  // Counted in lower case: with "Drinks → Other" and "Snacks → other" the count for "other" is 2,
  // so both show their full names, even when the filter leaves just one of them.
  for (const CategoryOption& option : options) ++nameCount[option.category.name.toLower()];

  const QString query = search.trimmed().toLower();
  QList<CategoryEntry> entries;
  for (const CategoryOption& option : options) {
    if (filter && option.category.parentId != filter) continue;
    const QString lower = option.category.name.toLower();
    const Department* department = parentOf(departments, option.category);
    CategoryEntry entry{option.category, department ? department->name : QString(),
                        nameCount.value(lower) == 1 ? option.category.name : option.fullName};
    // The search looks at the category's own name and its department's, not at the name shown, so
    // "drinks" finds every category under Drinks that passed the filter.
    if (!query.isEmpty() && !lower.contains(query) && !entry.departmentName.toLower().contains(query)) continue;
    entries << entry;
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const CategoryEntry& a, const CategoryEntry& b) {
    const bool aChosen = chosenId && a.category.id == *chosenId;
    const bool bChosen = chosenId && b.category.id == *chosenId;
    // The chosen category sorts ahead whatever its name. When both or neither are chosen the shown
    // names decide, so a full name sorts by its department first.
    if (aChosen != bChosen) return aChosen;
    return a.name.toLower() < b.name.toLower();
  });
  return entries;
}

QString vatChoiceLabel(const TaxRate& rate) {
  const QString percent = percentText(rate.rateBp) + QLatin1Char('%');
  // Cases go by the code, not the name; an exempt rate shows no percent, which keeps it apart from
  // "Zero 0%".
  if (rate.code == QLatin1String("exempt")) return rate.name;
  if (rate.code == QLatin1String("std")) return QStringLiteral("Standard ") + percent;
  if (rate.code == QLatin1String("reduced")) return QStringLiteral("Reduced ") + percent;
  if (rate.code == QLatin1String("zero")) return QStringLiteral("Zero ") + percent;
  return rate.name + QLatin1Char(' ') + percent;
}

QList<TaxRate> vatMenuOrder(QList<TaxRate> rates) {
  std::stable_sort(rates.begin(), rates.end(),
                   [](const TaxRate& a, const TaxRate& b) { return vatCodeOrder(a.code) < vatCodeOrder(b.code); });
  return rates;
}

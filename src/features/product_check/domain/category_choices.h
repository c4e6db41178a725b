// What the product form's pickers offer: the departments, the categories with
// their full names, the searchable category list, and the words and order of
// the VAT rates. Pure functions over the shop's departments and tax rates.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"

// A category with its full name: "Drinks → Soft drinks", or the category's
// own name when it equals its department's.
struct CategoryOption {
  Department category{};
  QString fullName{};

  bool operator==(const CategoryOption&) const = default;
};

// A row of the searchable category list.
struct CategoryEntry {
  Department category{};
  QString departmentName{};  // empty when the category has no department
  QString name{};            // the full name only where two categories share a name

  bool operator==(const CategoryEntry&) const = default;
};

// The departments that have at least one category that is not a tag, sorted by name.
QList<Department> departmentOptions(const QList<Department>& departments);
// Every category under its department, in the given order; a shop without
// categories offers its departments themselves.
QList<CategoryOption> categoryOptions(const QList<Department>& departments);
// The categories under `filter` whose name or department name holds `search`
// (ignoring case), the chosen category first, then by the name shown.
QList<CategoryEntry> priceCheckCategories(const QList<Department>& departments,
                                          const std::optional<QString>& chosenId,
                                          const std::optional<QString>& filter, const QString& search);
// "Standard 20%", "Reduced 12.5%", "Zero 0%", the exempt rate's own name, or
// any other rate's name and percent.
QString vatChoiceLabel(const TaxRate& rate);
// The rates in the VAT menu's order: "std", "reduced", "zero", "exempt", then
// the others as given.
QList<TaxRate> vatMenuOrder(QList<TaxRate> rates);

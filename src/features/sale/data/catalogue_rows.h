// Turning rows of the till database into catalogue values: a product row of
// the product query with its kit parts and group prices, department and tax
// rate rows, and promotion rows (one per promotion item) into promotions.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/db/sync/sql_row.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"

// A catalogue row that lacks a required value or holds one of the wrong kind.
class BrokenCatalogueRow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A row of the product query as the till sells the product.
Product productFromRow(const SqlRow& row);
// The product rows of one result, in order, each as productFromRow reads it.
std::vector<Product> productsFromRows(const SqlRows& rows);
// The kit parts the product query gathers, in kit order; no parts for
// anything but text.
QList<KitComponent> kitComponentsFromJson(const std::optional<QString>& text);
// Group code to whole amount, in the order written; entries that are no whole
// number are skipped, and anything but a JSON object in text gives none.
GroupAmounts groupAmountsFromJson(const std::optional<QString>& text);

// A departments row; `colour` is the colour it is shown in (its own or its parent's).
Department departmentFromRow(const SqlRow& row, const std::optional<QString>& colour);
// The departments of one result, in order, each without a colour of its own
// taking its parent's when the parent is in the result.
QList<Department> departmentsFromRows(const SqlRows& rows);
TaxRate taxRateFromRow(const SqlRow& row);

// Every category below each category, from (id, parent id) pairs.
using CategoryChildren = QHash<QString, QStringList>;
// The promotions of the promotion query's rows, in order of first
// appearance; a promotion of an unknown type is left out.
QList<Promotion> promotionsFromRows(const SqlRows& rows, const CategoryChildren& children);

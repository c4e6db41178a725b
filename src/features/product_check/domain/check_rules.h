// How a product of the shop compares with what an outside catalogue found for
// its barcode: the shop's category for a found one, the tax rate of a found
// VAT rate, the words of VAT and ID checks, and the VAT or ID-check edit that
// found details suggest. Pure rules: each answers none when a list lacks
// what it looks for.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/online_price.h"
#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"

// The comparison key of a name: lower case, every run of characters other
// than a to z and 0 to 9 removed.
QString nameKey(const QString& text);
// The found product's name as the shop would show it, brand included.
QString onlineName(const FoundOnline& details);
// "Decline 09" with the ban, "None" without an age, "16+" below 18, else "Challenge 25".
QString ageText(const std::optional<int>& minAge, bool bornBan);
// The exempt rate's name; else the rate's percent and "%"; without a rate the given percent.
QString vatShort(const std::optional<TaxRate>& rate, int percent);
// The product's tax rate id, else the rate coded for its percent ("std" 20,
// "reduced" 5, "zero" otherwise), else a rate of its percent.
std::optional<QString> productVatId(const Product& product, const QList<TaxRate>& rates);
// The category's tax rate: its own id, else the rate coded for its percent,
// else a rate of its percent.
std::optional<TaxRate> categoryTax(const Department& category, const QList<TaxRate>& rates);
// The age a product asks for: its minimum age (18 when unset) when it is age
// restricted, none otherwise.
std::optional<int> ownAge(const Product& product);

// The shop's category for found details: the same category id, else the same
// name ignoring case; only active categories that are no tags (and, in a shop
// with categories, never a top-level department).
std::optional<Department> shopCategoryFor(const FoundOnline* details, const QList<Department>& departments);
// The tax rate of the found VAT: by its tax-rate id, else by its percent.
std::optional<TaxRate> onlineTax(const FoundOnline& details, const QList<TaxRate>& rates);
// Whether the product's VAT already is the found VAT.
bool detailUsed(const Product& product, const FoundOnline& details, const QList<TaxRate>& rates);

// The edit that moves the product to that VAT rate; none when it has it.
std::optional<ProductEdit> vatChoice(const EditableProduct& editing, const TaxRate& rate, const Department* category,
                                     const QList<TaxRate>& rates);
// The edit that gives the product that ID check; none when it has it.
std::optional<ProductEdit> idCheckChoice(const EditableProduct& editing, const std::optional<int>& age,
                                         const Department* category, bool bornBan);
// The ID-check edit the found details suggest, or none.
std::optional<ProductEdit> idCheckFrom(const FoundOnline& details, const EditableProduct& editing,
                                       const QList<Department>& departments);
// The VAT edit the found details suggest, or none.
std::optional<ProductEdit> vatFrom(const FoundOnline& details, const EditableProduct& editing,
                                   const QList<Department>& departments, const QList<TaxRate>& rates);

// Whether a category's ID check is at least as strict as the product's own:
// never without a category age; a product that is not age restricted counts
// as age 0.
bool categoryCheckHolds(const std::optional<int>& categoryAge, bool categoryBornBan, const Product& product);
// The edit that moves the product into the category, with the VAT and ID
// check that follow it; none when the product is in it already.
std::optional<ProductEdit> categoryChoice(const EditableProduct& editing, const Department& category,
                                          const QList<TaxRate>& rates);
// The top-level department right above the category, or none.
std::optional<Department> departmentOf(const QList<Department>& departments, const QString& categoryId);
// "Last changed 4 Mar 2025, 14:05 by Ann" in shop time; none when the price
// was never changed.
std::optional<QString> lastChangedWords(const Product& product);
// "<name> isn’t for sale right now. Ask a manager."
QString notForSaleWords(const QString& name);

// The results grid a product form shows after an online or community check:
// one column per catalogue asked, rows for name, category, price and, once a
// catalogue differs there, VAT and ID check. Each cell knows whether the
// product already has its value and how to take it; "Use all" takes every
// useful value of a column. Built afresh from the checks' answers whenever
// the form changes.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "features/sale/domain/online_price.h"
#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"

enum class BothRow { name, category, price, vat, idCheck };

inline constexpr std::array<BothRow, 5> kBothRows{BothRow::name, BothRow::category, BothRow::price, BothRow::vat,
                                                  BothRow::idCheck};

// "Name", "Category", "Price", "VAT", "ID check".
QString labelOf(BothRow row);
// The row's part of its cells' keys: "name", "category", "price", "vat", "idcheck".
QString keyOf(BothRow row);

// The two catalogues, by the keys that name their answers and columns.
inline const QString kOnlineSide = QStringLiteral("online");
inline const QString kCommunitySide = QStringLiteral("community");
// "Online catalogue" or "Community catalogue"; empty for any other key.
QString catalogueTitle(const QString& side);

struct BothCell {
  QString text{};
  bool used = false;            // the product already has this value
  std::function<void()> use{};  // takes the value; empty when the cell cannot be tapped
  bool counts = false;          // a real value, not a "Not found" or "not available" placeholder
  bool worth = true;            // taking it would improve the product
};

struct BothColumn {
  QString side{};
  QString title{};
  bool busy = false;
  std::array<std::optional<BothCell>, 5> cells{};
  std::function<void()> useAll{};

  [[nodiscard]] const std::optional<BothCell>& cell(BothRow row) const { return cells[static_cast<int>(row)]; }
  // Whether "Use all" would take something from the rows shown.
  [[nodiscard]] bool takesSomething(const QList<BothRow>& rows) const;
};

struct CheckBothResults {
  QList<BothColumn> columns{};
  QList<BothRow> rows{};

  // The grid, or none when no column is checking and none has a cell on a
  // shown row. The VAT and ID check rows join `shownRules` once a column
  // differs there, and stay while the same checks are shown.
  static std::optional<CheckBothResults> of(QList<BothColumn> columns, std::set<BothRow>& shownRules,
                                            std::optional<BothColumn> mine = std::nullopt);
  // The words of a missing cell.
  static QString missing(BothRow row, const QString& side);
};

// The ID check cell and the VAT cell that found details give a product.
struct RuleCells {
  std::optional<BothCell> idCheck{};
  std::optional<BothCell> vat{};
};

// `chosen`: the product has a category, so its VAT and ID check are real.
RuleCells ruleCells(const FoundOnline* details, const Product& product, const QList<Department>& departments,
                    const QList<TaxRate>& rates, std::function<void()> useIdCheck, std::function<void()> useVat,
                    bool chosen = true);

// What one column is built from.
struct ColumnInput {
  QString side{};
  std::optional<OnlinePrice> answer{};
  bool busy = false;
  QString ourCategoryId{};
  QString ourName{};
  std::optional<std::int64_t> ourPence{};
  QList<Department> departments{};
  RuleCells rules{};
  bool priceWanted = true;  // a weighed product takes no price per item
  std::function<void()> useAll{};
  std::function<void(const Department&)> useCategory{};
  std::function<void(const QString&)> useName{};
  std::function<void(std::int64_t)> usePrice{};
  bool canUse = true;
};

BothColumn bothColumn(const ColumnInput& input);

// What taking every value of an answer changes, through the form's own setters.
struct TakeAllSetters {
  std::function<EditableProduct()> editing{};
  std::function<void(const ProductEdit&)> keep{};
  std::function<void(const Department&)> setCategory{};
  std::function<void(const QString&)> setName{};
  std::function<void(std::int64_t)> setPrice{};  // empty: the price is left alone
};

// Applies the answer's name, shop category, VAT, a stricter ID check and its
// price. Never weakens the ID check the product had.
void takeAll(const OnlinePrice& answer, const QList<Department>& departments, const QList<TaxRate>& rates,
             const TakeAllSetters& setters);

// The results grid a product form shows after an online or community check:
// one column per catalogue asked, rows for name, category, price and, once a
// catalogue differs there, VAT and ID check. Each cell knows whether the
// product already has its value and how to take it; "Use all" takes every
// useful value of a column. Cells say what a tap takes; the form they are
// drawn on takes it. Built afresh from the checks' answers whenever
// the form changes.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <variant>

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
// "BothRow." and the member, for diagnostics.
QString diagnosticName(BothRow row);

// The two catalogues, by the keys that name their answers and columns.
inline const QString kOnlineSide = QStringLiteral("online");
inline const QString kCommunitySide = QStringLiteral("community");
// The column of the shop's own values, first when a product of the shop is compared.
inline const QString kMineSide = QStringLiteral("mine");
// "Online catalogue" or "Community catalogue"; empty for any other key.
QString catalogueTitle(const QString& side);

// What tapping a cell gives the product: a name, a shop category, a price,
// or the side's VAT or ID check, which the form works out from that side's
// answer against the product as it is when tapped. A rule of the category
// row is the side's category made as a new category of the shop.
struct TakeName {
  QString name;
};
struct TakeCategory {
  Department category;
};
struct TakePrice {
  std::int64_t pence = 0;
};
struct TakeRule {
  BothRow row = BothRow::vat;  // vat, idCheck, or category for a new category
};
using CellTake = std::variant<TakeName, TakeCategory, TakePrice, TakeRule>;

struct BothCell {
  QString text{};
  bool used = false;               // the product already has this value
  std::optional<CellTake> take{};  // none when the cell cannot be tapped
  bool counts = false;             // a real value, not a "Not found" or "not available" placeholder
  bool worth = true;               // taking it would improve the product
};

struct BothColumn {
  QString side{};
  QString title{};
  bool busy = false;
  std::array<std::optional<BothCell>, 5> cells{};
  bool takesAll = false;  // its answer knows the product and the form may take from it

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
                    const QList<TaxRate>& rates, bool chosen = true);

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
  bool canUse = true;       // false: nothing in the column can be tapped
  // A found category the shop lacks may be made as a new one, and whether
  // the form already holds it as its new category.
  bool offersNewCategory = false;
  bool newCategoryUsed = false;
};

BothColumn bothColumn(const ColumnInput& input);

// The product form an answer's values are taken into, through its own setters.
class AnswerForm {
 public:
  [[nodiscard]] virtual EditableProduct editing() const = 0;
  virtual void keep(const ProductEdit& edit) = 0;
  virtual void setCategory(const Department& category) = 0;
  virtual void setName(const QString& name) = 0;
  virtual void setPrice(std::int64_t pence) = 0;

 protected:
  ~AnswerForm() = default;
};

// Whether "Use all" takes the answer's price; a weighed product keeps its own.
enum class TakesPrice { yes, no };

// Applies the answer's name, shop category, VAT, a stricter ID check and its
// price. Never weakens the ID check the product had.
void takeAll(const OnlinePrice& answer, const QList<Department>& departments, const QList<TaxRate>& rates,
             AnswerForm& form, TakesPrice price);

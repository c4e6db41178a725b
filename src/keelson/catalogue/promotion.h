// Promotions as the basket prices with them: the running promotion and what it
// covers, how it is narrowed to the sale's customer groups, the view of a
// basket line the promotion engine works on, the saving a promotion gives one
// line, and the add-more prompt shown for a promotion.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "keelson/platform/clock.h"

struct Product;
struct PromotionLine;

// Stored by code (the `type` column of `promotions`), not by member name.
enum class PromotionType {
  price,
  multibuy,
  mixAndMatch,
  mealDeal,
  fixedPrice,
  multiBuy,
  percentOff,
  amountOff,
  buyGetFree
};

// "price", "multibuy", "mix_and_match", "meal_deal", "fixed_price", "multi_buy",
// "percent_off", "amount_off", "buy_get_free".
QString toString(PromotionType type);
// The type with exactly this code, else none (such a promotion is not loaded).
std::optional<PromotionType> promotionTypeFromString(const QString& code);

// How a mix-and-match deal is formed; stored by code ("any_for", "per_product", "buy_get").
enum class MixKind { anyFor, perProduct, buyGet };

QString toString(MixKind kind);
// The kind with this code; anyFor for none or an unknown code.
MixKind mixKindFromString(const std::optional<QString>& code);

// Amounts keyed by customer-group code. The order is the order loaded and it
// matters: among equal amounts the earlier entry wins.
using GroupAmounts = QList<QPair<QString, std::int64_t>>;

// The key of an each price that applies to everybody.
inline const QString kEveryoneGroup = QStringLiteral("everyone");

struct PromotionItem {
  // Units of this product in one bundle; none or below 1 counts as 1.
  std::optional<int> qty;
  // The product covered; none for a department item.
  std::optional<QString> productId;
  // A department item's department and its sub-departments.
  QSet<QString> departmentIds;
  // Meal deal group (none counts as 0); buy-get mix: 1 or none buys, 2 gets.
  std::optional<int> groupNo;
  std::optional<QString> groupName;

  bool operator==(const PromotionItem&) const = default;

  [[nodiscard]] bool matches(const Product& product) const;
  [[nodiscard]] bool matches(const QString& productId, const QString& departmentId) const;
};

struct Promotion {
  QString id;
  // Prices for single units left outside complete deals, by group code or
  // under "everyone".
  GroupAmounts eachPrices;
  // The each price chosen for the sale by forCustomer, and its group (none
  // for the "everyone" price).
  std::optional<std::int64_t> eachPence;
  std::optional<QString> eachGroup;
  MixKind mixKind = MixKind::anyFor;
  // Another value for customers of a group.
  GroupAmounts groupValues;
  // The stored value was missing: a cheapest-free deal where free units apply.
  bool noValue = false;
  // The group whose value the promotion carries after forCustomer; for a
  // tier promotion the tier or group code.
  std::optional<QString> group;
  // Made by the basket for group, member, VIP and colleague prices.
  bool tier = false;
  std::optional<QString> memberPriceId;
  // A tier price applies only to the lines sold at this unit price.
  std::optional<std::int64_t> atUnitPence;
  QString name;
  PromotionType type = PromotionType::price;
  QList<PromotionItem> items;
  std::int64_t value = 0;
  int buyQty = 0;
  int freeQty = 0;
  std::optional<Instant> startsAt;
  std::optional<Instant> endsAt;

  bool operator==(const Promotion&) const = default;

  // Runs at `now`: not before its start, and before its end.
  [[nodiscard]] bool runsAt(Instant now) const;
  [[nodiscard]] bool covers(const Product& product) const;
  [[nodiscard]] bool covers(const QString& productId, const QString& departmentId) const;
  // The parts a deal takes one unit from each of: meal deal items grouped by
  // group number in ascending order; for other types every item on its own.
  [[nodiscard]] QList<QList<PromotionItem>> groups() const;
  // The promotion as it applies to a sale of the given customer groups, or
  // none when it is only for groups the sale does not have.
  [[nodiscard]] std::optional<Promotion> forCustomer(const QList<QString>& groups) const;
  // Free units come out of the cheapest when no price for the deal is set.
  [[nodiscard]] bool cheapestFree() const { return noValue || value < 1; }
};

// One live basket line as the engine sees it.
struct PromotionLine {
  QString lineId;
  std::shared_ptr<const Product> product;
  int quantity = 0;
  std::int64_t unitPence = 0;
  // Set only for a weighed or measured line: its price. Such a line takes
  // only percent-off savings and never forms units of a deal.
  std::optional<std::int64_t> linePence;

  [[nodiscard]] bool weighed() const { return linePence.has_value(); }
};

// The saving one promotion gives one line.
struct LinePromotion {
  QString promotionId;
  QString name;
  // The offer line label; none for a tier price.
  std::optional<QString> label;
  std::int64_t savingPence = 0;
  // Units of the line the promotion used; none for an offer hint.
  std::optional<int> units;
  std::optional<QString> group;
  bool tier = false;
  std::optional<QString> memberPriceId;

  bool operator==(const LinePromotion&) const = default;
};

size_t qHash(const LinePromotion& promotion, size_t seed = 0);

// Which promotions of a list cover a product, found through the product and
// department ids their items name instead of by asking every promotion: the
// basket asks this for every line on every scan.
class PromotionCover {
 public:
  explicit PromotionCover(const QList<Promotion>& promotions);
  // Positions in the list of the promotions that cover the product, ascending.
  [[nodiscard]] std::vector<int> covering(const QString& productId, const QString& departmentId) const;
  // The same positions appended to `out`, which allocates nothing once it
  // has grown to a sale's size.
  void appendCovering(const QString& productId, const QString& departmentId, std::vector<int>& out) const;

 private:
  // Ids are hashed plainly from their characters, many times quicker than
  // QString's seeded hash; the ids are the shop's own, so no one picks them
  // to collide.
  struct IdHash {
    size_t operator()(const QString& id) const noexcept;
  };
  std::unordered_map<QString, std::vector<int>, IdHash> _byProduct;
  std::unordered_map<QString, std::vector<int>, IdHash> _byDepartment;
};

// The prompt under the sale lines about how close the sale is to a deal.
struct OfferNudge {
  // Some live line already saves with this promotion.
  bool active = false;
  std::optional<QString> group;
  QString dealType;
  QString dealLabel;
  std::optional<QString> nextStep;

  bool operator==(const OfferNudge&) const = default;
};

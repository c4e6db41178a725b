// One line of the sale in progress: the product as sold, its quantity or
// weight, the cashier's price changes, its promotions and waste reason, and
// every figure worked out from them (gross, discount, total, VAT, unit prices).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "keelson/catalogue/kit_share.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"

struct BasketLine {
  QString id;
  Product product;
  // Units on a counted line; 1 on a weighed line.
  int quantity = 1;
  // Weight or measure in thousandths of the sale unit; weighed lines only.
  std::optional<std::int64_t> quantityMilli;
  // A fixed gross price for the whole line, used instead of the unit price.
  std::optional<std::int64_t> labelPricePence;
  // The barcode of a scanned weighed pack or priced label.
  std::optional<QString> scannedCode;
  // Identical packs on a scanned weighed line; 1 otherwise.
  int packs = 1;
  std::int64_t unitPricePence = 0;
  // The normal unit price, kept when the cashier raised the price.
  std::optional<std::int64_t> listPricePence;
  int discountPercent = 0;
  std::int64_t discountFlatPence = 0;
  // A cashier's or reduced label's new unit price.
  std::optional<std::int64_t> discountPricePence;
  // A cashier's new price for the whole line.
  std::optional<std::int64_t> discountLinePricePence;
  std::optional<QString> discountReasonId;
  std::optional<QString> discountReason;
  std::optional<QString> discountApprovedBy;
  std::optional<QString> wasteReasonId;
  std::optional<QString> wasteReason;
  // The largest saving, or a zero-saving offer that covers the line.
  std::optional<LinePromotion> promotion;
  // Further savings, largest first.
  QList<LinePromotion> others;
  std::optional<QString> reductionId;
  bool voided = false;
  // An open-price line still waiting for its price.
  bool priceNeeded = false;

  bool operator==(const BasketLine&) const = default;

  // --- Kinds of line ---
  [[nodiscard]] bool counted() const { return !quantityMilli.has_value(); }
  [[nodiscard]] bool weighed() const { return quantityMilli.has_value(); }
  [[nodiscard]] bool scannedPack() const { return weighed() && scannedCode.has_value(); }
  [[nodiscard]] bool live() const { return !voided; }
  [[nodiscard]] bool raised() const { return listPricePence && *listPricePence < unitPricePence; }
  [[nodiscard]] bool discounted() const { return manualDiscountPence() > 0; }
  [[nodiscard]] bool cashierPriced() const { return discounted() || raised(); }
  // A reason by its id or by its text alone makes a waste line.
  [[nodiscard]] bool wasted() const { return wasteReasonId.has_value() || wasteReason.has_value(); }

  // --- Figures ---
  [[nodiscard]] std::int64_t grossPence() const;
  // The cashier's discount on the line (a line price, unit price, flat amount or percent).
  [[nodiscard]] std::int64_t manualDiscountPence() const;
  // The cashier's discount, else the promotion savings.
  [[nodiscard]] std::int64_t discountPence() const;
  [[nodiscard]] std::int64_t totalPence() const { return grossPence() - discountPence(); }
  [[nodiscard]] QList<LinePromotion> promotionParts() const;
  [[nodiscard]] QString promotionLabels() const;
  [[nodiscard]] bool promoted() const;
  [[nodiscard]] bool reduced() const;
  // Packs of a scanned pack, else units.
  [[nodiscard]] int count() const { return scannedPack() ? packs : quantity; }
  // The normal price of one unit or pack.
  [[nodiscard]] std::int64_t normalEachPence() const;
  [[nodiscard]] std::int64_t packGrossPence() const;
  // The normal unit price: the list price of a raised line, else the unit price.
  [[nodiscard]] std::int64_t normalPricePence() const { return listPricePence.value_or(unitPricePence); }
  // What each unit of a counted line costs; spare pennies go to the first units.
  [[nodiscard]] QList<std::int64_t> unitPrices() const;
  // The percent the cashier typed, when the discount is a plain percent.
  [[nodiscard]] std::optional<int> keyedPercent() const;
  // "reduction", "price", "manual", "tier", "promotion" or "none".
  [[nodiscard]] QString discountSourceCode() const;
  [[nodiscard]] std::int64_t vatPence() const;
  [[nodiscard]] QList<KitShare> kitShares() const;

  // --- Copies ---
  // The line with a new quantity; a cashier's line price keeps its proportion.
  [[nodiscard]] BasketLine copyWith(int newQuantity) const;
  // The line with new promotions and, when given, a new voided flag.
  [[nodiscard]] BasketLine _with(const std::optional<LinePromotion>& promotion, const QList<LinePromotion>& others = {},
                                 std::optional<bool> voided = std::nullopt) const;
  // The line without any cashier price change.
  [[nodiscard]] BasketLine _withoutReason() const;
  // The cashier's line price scaled to a new quantity.
  [[nodiscard]] std::optional<std::int64_t> _linePriceFor(int newQuantity) const;
  // A scanned pack line with a new number of packs.
  [[nodiscard]] BasketLine _withPacks(int newPacks) const;

  // --- Cashier price changes ---
  // The line at a new unit price or a new price for the whole line, with the
  // approver; with neither price, back at its normal price.
  [[nodiscard]] BasketLine withDiscount(std::optional<std::int64_t> newPricePence,
                                        std::optional<std::int64_t> linePricePence,
                                        const std::optional<QString>& approvedBy) const;
  // The line raised to a new unit price above its normal price.
  [[nodiscard]] BasketLine _raisedTo(std::int64_t newPricePence, const std::optional<QString>& approvedBy) const;
};

using BasketLinePtr = std::shared_ptr<const BasketLine>;

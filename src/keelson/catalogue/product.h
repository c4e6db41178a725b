// One product exactly as this till sells it: every price, tax, age, limit and
// stock fact already resolved for this shop, so the basket can price a line
// from the product alone. Also a kit's parts and the naming and price rules.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/member_price.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/platform/clock.h"
#include "keelson/pos_template/key_tint.h"

// One part of a kit.
struct KitComponent {
  QString productId{};
  QString name{};             // the part's display name; empty when unknown
  std::int64_t quantity = 1;  // units of the part in one kit
  std::optional<std::int64_t> pricePence{};
  int vatRate = 20;
  std::optional<QString> taxRateId{};
  std::optional<QString> departmentId{};
  bool trackStock = true;
  std::optional<std::int64_t> onHandMilli{};

  bool operator==(const KitComponent&) const = default;
};

// A product's VAT as staff set it: whether it follows its category, and its
// own rate and tax rate.
struct VatChoice {
  bool followsCategory = true;
  std::optional<int> rate{};  // whole percent
  std::optional<QString> taxRateId{};

  bool operator==(const VatChoice&) const = default;
};

// Who may buy a product, as staff set it; no minimum age means the product
// is not age-restricted.
struct AgeRule {
  bool bornBan = false;
  bool followsCategory = true;
  std::optional<int> minAge{};

  bool operator==(const AgeRule&) const = default;
};

// The staged changes a screen shows before an edit is saved.
struct ShownEdits {
  std::optional<QString> customName{};
  std::optional<QString> departmentId{};
  std::optional<QString> pluCode{};
  std::optional<std::int64_t> pricePence{};
  std::optional<SaleUnit> saleUnit{};
  std::optional<VatChoice> vat{};
  std::optional<AgeRule> age{};
};

struct Product {
  QString id{};
  QString name{};
  std::optional<QString> customName{};  // the shop's own name; wins when not empty
  std::optional<QString> brandId{};
  std::optional<QString> brandName{};
  std::optional<QString> size{};
  std::optional<QString> barcode{};
  std::optional<QString> pluCode{};
  std::optional<QString> catalogueItemId{};
  std::optional<QString> imageUrl{};
  std::optional<QString> systemKey{};
  QString departmentId{};  // empty when the product has none
  std::optional<QString> categoryName{};
  std::optional<QString> departmentColour{};
  // The price after every shop rule; none means the till must ask for one.
  std::optional<std::int64_t> pricePence{};
  // The price is a day price keyed at the till, the product having none of its own.
  bool dayPriced = false;
  std::optional<std::int64_t> organisationPricePence{};
  std::optional<std::int64_t> shopCostPence{};
  std::optional<std::int64_t> costPence{};
  int vatRate = 20;  // percent
  std::optional<QString> taxRateId{};
  QMap<QString, std::int64_t> groupPrices{};  // customer-group code to price
  QList<MemberPrice> memberPrices{};
  std::optional<Instant> priceChangedAt{};
  std::optional<QString> priceChangedBy{};
  SaleUnit saleUnit = SaleUnit::each;
  bool departmentItem = false;  // the open-price product of a department key
  bool favourite = false;
  std::optional<QString> badge{};
  std::optional<KeyTint> buttonColour{};
  bool isKit = false;
  QList<KitComponent> kitComponents{};  // in kit order
  int unitsPerCase = 1;
  bool ageRestricted = false;
  std::optional<int> minAge{};
  bool bornBan = false;  // refused to anyone born on or after the tobacco cut-off
  std::optional<int> maxPerSale{};
  std::optional<int> categoryMaxPerSale{};
  bool trackStock = true;
  std::optional<std::int64_t> onHandMilli{};  // thousandths of the sale unit
  std::optional<std::int64_t> onHand{};       // onHandMilli in whole units
  std::optional<std::int64_t> reorderLevel{};
  std::optional<std::int64_t> reorderQty{};
  bool ranged = true;
  bool inShop = false;
  bool ownLabel = false;
  bool active = false;
  bool deleted = false;

  bool operator==(const Product&) const = default;

  // Fields in the order of the record; a clear flag follows each optional field.
  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<QString> customName{};
    bool clearCustomName = false;
    std::optional<QString> brandId{};
    bool clearBrandId = false;
    std::optional<QString> brandName{};
    bool clearBrandName = false;
    std::optional<QString> size{};
    bool clearSize = false;
    std::optional<QString> barcode{};
    bool clearBarcode = false;
    std::optional<QString> pluCode{};
    bool clearPluCode = false;
    std::optional<QString> catalogueItemId{};
    bool clearCatalogueItemId = false;
    std::optional<QString> imageUrl{};
    bool clearImageUrl = false;
    std::optional<QString> systemKey{};
    bool clearSystemKey = false;
    std::optional<QString> departmentId{};
    std::optional<QString> categoryName{};
    bool clearCategoryName = false;
    std::optional<QString> departmentColour{};
    bool clearDepartmentColour = false;
    std::optional<std::int64_t> pricePence{};
    bool clearPricePence = false;
    std::optional<bool> dayPriced{};
    std::optional<std::int64_t> organisationPricePence{};
    bool clearOrganisationPricePence = false;
    std::optional<std::int64_t> shopCostPence{};
    bool clearShopCostPence = false;
    std::optional<std::int64_t> costPence{};
    bool clearCostPence = false;
    std::optional<int> vatRate{};
    std::optional<QString> taxRateId{};
    bool clearTaxRateId = false;
    std::optional<QMap<QString, std::int64_t>> groupPrices{};
    std::optional<QList<MemberPrice>> memberPrices{};
    std::optional<Instant> priceChangedAt{};
    bool clearPriceChangedAt = false;
    std::optional<QString> priceChangedBy{};
    bool clearPriceChangedBy = false;
    std::optional<SaleUnit> saleUnit{};
    std::optional<bool> departmentItem{};
    std::optional<bool> favourite{};
    std::optional<QString> badge{};
    bool clearBadge = false;
    std::optional<KeyTint> buttonColour{};
    bool clearButtonColour = false;
    std::optional<bool> isKit{};
    std::optional<QList<KitComponent>> kitComponents{};
    std::optional<int> unitsPerCase{};
    std::optional<bool> ageRestricted{};
    std::optional<int> minAge{};
    bool clearMinAge = false;
    std::optional<bool> bornBan{};
    std::optional<int> maxPerSale{};
    bool clearMaxPerSale = false;
    std::optional<int> categoryMaxPerSale{};
    bool clearCategoryMaxPerSale = false;
    std::optional<bool> trackStock{};
    std::optional<std::int64_t> onHandMilli{};
    bool clearOnHandMilli = false;
    std::optional<std::int64_t> onHand{};
    bool clearOnHand = false;
    std::optional<std::int64_t> reorderLevel{};
    bool clearReorderLevel = false;
    std::optional<std::int64_t> reorderQty{};
    bool clearReorderQty = false;
    std::optional<bool> ranged{};
    std::optional<bool> inShop{};
    std::optional<bool> ownLabel{};
    std::optional<bool> active{};
    std::optional<bool> deleted{};
  };
  [[nodiscard]] Product copyWith(const Changes& changes) const;

  // The product with staged edits in place: a VAT rule keeps the old rate
  // when it has none and always sets the tax rate; an age rule restricts the
  // product exactly when it has a minimum age. Price-change fields stay.
  [[nodiscard]] Product copyWithEdits(const ShownEdits& edits) const;

  // Active and not deleted: the only products the look-ups hand out.
  [[nodiscard]] bool forSale() const { return active && !deleted; }
  // The name shown everywhere a product is named.
  [[nodiscard]] QString displayName() const;
  // The product sold on a basket's cashback charge line, under the given VAT.
  [[nodiscard]] Product copyForCashbackCharge(const std::optional<QString>& taxRateId = std::nullopt,
                                              const std::optional<int>& vatRate = std::nullopt) const;
};

// Whether a product name already begins with its brand, ignoring bracketed
// parts of the brand, case, punctuation and blanks.
bool startsWithBrand(const QString& name, const QString& brand);
// The price a product row sells at before day prices: a counted product with
// no price above 0 takes the suggested price; a weighed one never does.
std::optional<std::int64_t> sellingPrice(const std::optional<std::int64_t>& pricePence, SaleUnit saleUnit,
                                         const std::optional<std::int64_t>& suggestedPence);
// A name shortened for the sale lines: over 100 characters it keeps the first
// and last 49 with ".." between.
QString shownProductName(const QString& name);

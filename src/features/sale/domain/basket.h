// The sale in progress as an immutable value: its lines, buyer, promotions,
// age answers and refused pack limits. Every operation returns a new basket,
// re-priced when its lines, promotions or buyer changed; an operation that
// changes nothing returns this very basket, and repricing keeps the line
// objects it did not change, so callers see changes by comparing pointers.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/customers/domain/customer.h"
#include "features/customers/domain/prk_member.h"
#include "features/sale/domain/basket_line.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/json_fields.h"

class Basket;
// The basket's promotions narrowed to its buyer, with the index that finds
// those covering a product.
struct RunningPromotions;
// The lines a reprice priced and the promotions covering each.
struct PricingMemo;
using BasketPtr = std::shared_ptr<const Basket>;
using BasketLines = std::vector<BasketLinePtr>;

// A per-sale limit on units: "product:<id>" or "category:<department id>".
struct PackLimit {
  QString key;
  int max = 0;

  bool operator==(const PackLimit&) const = default;
};

// A product's limits, the product's own first; limits not above 0 are absent.
[[nodiscard]] QList<PackLimit> packLimitsOf(const Product& product);

// The tightest refused limit, for the limit bar.
struct LimitReached {
  int max = 0;
  QString label;

  bool operator==(const LimitReached&) const = default;
};

// How far a counted line may grow under its product's limits.
struct QuantityLimit {
  int quantity = 0;
  int max = 0;
  QString label;

  bool operator==(const QuantityLimit&) const = default;
};

// A reduced-price label: its id and the reduced unit price.
struct LineReduction {
  QString id;
  std::int64_t pricePence = 0;
};

// Units of a line that share one price.
struct UnitPriceGroup {
  int count = 0;
  std::int64_t pricePence = 0;

  bool operator==(const UnitPriceGroup&) const = default;
};

// The prices grouped: the base price's group first, then the others in the
// order they first occur.
[[nodiscard]] QList<UnitPriceGroup> unitPriceGroups(const QList<std::int64_t>& prices, std::int64_t basePence);

// The newest nudge and the name of the product it concerns.
struct ShortOffer {
  OfferNudge nudge;
  QString productName;

  bool operator==(const ShortOffer&) const = default;
};

// A held sale brought back: the basket (not yet re-priced) and the names of
// items whose products are gone or switched off.
struct HeldBasket {
  BasketPtr basket;
  QList<QString> missing;
};

// Baskets live behind a BasketPtr: start from Basket::empty() (or a held
// sale) and keep what each operation returns. The fields are public so the
// callers that own a basket's settings can read them; a basket that has been
// handed out is never changed.
class Basket : public std::enable_shared_from_this<Basket> {
 public:
  // Keys of pack limits the cashier refused to go over in this sale.
  QSet<QString> overLimit;
  // The sale's id (a version 7 UUID), given when the first item is added.
  std::optional<QString> id;
  // Every line in the order added, voided lines included.
  BasketLines lines;
  bool vipColleaguePrices = true;
  std::optional<Customer> customer;
  std::optional<QString> selectedLineId;
  // Multiplier for the next product added.
  int pendingQuantity = 1;
  // Basket-wide percent discount.
  int discountPercent = 0;
  std::optional<PrkMember> member;
  std::optional<StaffBuyer> staffBuyer;
  // The running promotions, set by the caller.
  QList<Promotion> promotions;
  // The highest age checked, and the highest look age checked against.
  std::optional<int> ageChecked;
  std::optional<int> lookedAge;
  bool bornBanRefused = false;
  bool bornBanChecked = false;
  std::optional<QString> cashbackChargeLineId;

  // A new, empty basket.
  [[nodiscard]] static BasketPtr empty();

  // --- Figures and look-ups ---
  [[nodiscard]] BasketLines liveLines() const;
  [[nodiscard]] bool isEmpty() const;
  // Live lines other than the cashback charge line.
  [[nodiscard]] BasketLines shoppingLines() const;
  [[nodiscard]] std::int64_t subtotalPence() const;
  [[nodiscard]] std::int64_t discountPence() const;
  [[nodiscard]] std::int64_t totalPence() const;
  [[nodiscard]] std::int64_t vatPence() const;
  [[nodiscard]] std::int64_t savingsPence() const;
  [[nodiscard]] int itemCount() const;
  [[nodiscard]] BasketLinePtr selectedLine() const;
  [[nodiscard]] BasketLinePtr firstPriceNeeded() const;
  [[nodiscard]] bool wasteReady() const;
  [[nodiscard]] bool isCashbackCharge(const QString& lineId) const;
  [[nodiscard]] BasketLinePtr lineById(const QString& lineId) const;

  // --- Copying ---
  struct Changes {
    std::optional<QString> id{};
    std::optional<BasketLines> lines{};
    std::optional<QString> selectedLineId{};
    std::optional<int> pendingQuantity{};
    std::optional<Customer> customer{};
    std::optional<PrkMember> member{};
    std::optional<StaffBuyer> staffBuyer{};
    std::optional<QList<Promotion>> promotions{};
    std::optional<bool> vipColleaguePrices{};
    std::optional<int> ageChecked{};
    std::optional<int> lookedAge{};
    std::optional<bool> bornBanChecked{};
    std::optional<bool> bornBanRefused{};
    std::optional<QString> cashbackChargeLineId{};
    std::optional<QSet<QString>> overLimit{};
    bool clearId = false;
    bool clearSelection = false;
    bool clearCustomer = false;
    bool clearMember = false;
    bool clearStaffBuyer = false;
    // Resets all four age answers.
    bool clearAgeChecked = false;
    bool clearCashbackCharge = false;
    // The caller changes the lines straight after, which re-prices: this
    // copy is left as it is priced, so a scan is priced once, not twice.
    bool priceLater = false;
  };
  // A copy with the changes, re-priced when the lines, promotions or buyer
  // changed (unless `priceLater`). A refused pack limit is forgotten once its
  // lines shrink.
  [[nodiscard]] BasketPtr copyWith(const Changes& changes) const;

  // --- Adding and changing lines ---
  struct AddArgs {
    QString newLineId{};
    std::optional<std::int64_t> quantityMilli{};
    std::optional<LineReduction> reduction{};
    std::optional<QString> scannedCode{};
    std::optional<std::int64_t> unitPricePence{};
  };
  // Adds the product: merged into a matching line, reviving a voided one, or
  // as a new line. Throws std::invalid_argument for a weighed product without
  // a weight, or an open-price weighed product without a price.
  [[nodiscard]] BasketPtr add(const Product& product, const AddArgs& args) const;
  // Units, or packs of a scanned pack; below 1 voids the line.
  [[nodiscard]] BasketPtr setQuantity(const QString& lineId, int quantity) const;
  [[nodiscard]] BasketPtr voidLine(const QString& lineId) const;
  [[nodiscard]] BasketPtr withoutVoided() const;
  // Prices a line that waits for its price.
  [[nodiscard]] BasketPtr setLinePrice(const QString& lineId, std::int64_t unitPricePence) const;
  // Marks a line as waste; a counted line joins another of the same product and reason.
  [[nodiscard]] BasketPtr setWaste(const QString& lineId, int quantity, const QString& reason,
                                   const QString& reasonId) const;
  // Puts an edited product into the lines that sell it; its price reaches
  // them only when `priceApplies`.
  [[nodiscard]] BasketPtr withSavedProduct(const Product& product, bool priceApplies) const;

  // --- Cashier price changes ---
  // A new price for some or all units of a line; `each` says the price is per
  // unit (or pack). Units changed on part of a line are split off into a new
  // line with `newLineId`. Refusals return this basket.
  [[nodiscard]] BasketPtr reduceLine(const QString& lineId, const std::optional<QString>& approvedBy, bool each,
                                     const QString& newLineId, std::int64_t pence, int units) const;
  // Takes a line's price change away.
  [[nodiscard]] BasketPtr discountLine(const QString& lineId) const;
  struct PriceUnitsArgs {
    std::optional<QString> higherBy{};
    std::optional<QString> lowerBy{};
    bool join = true;
  };
  // Prices a counted line unit by unit, one line per price.
  [[nodiscard]] BasketPtr priceUnits(const QString& lineId, const QList<std::int64_t>& prices,
                                     const std::function<QString()>& newLineId, const PriceUnitsArgs& args) const;
  [[nodiscard]] BasketPtr priceUnits(const QString& lineId, const QList<std::int64_t>& prices,
                                     const std::function<QString()>& newLineId) const {
    return priceUnits(lineId, prices, newLineId, PriceUnitsArgs{});
  }
  [[nodiscard]] bool pricesByUnit(const QString& lineId) const;
  // Thousandths of a reduced-price label on live lines (a counted unit is 1,000).
  [[nodiscard]] std::int64_t reducedMilli(const QString& reductionId) const;

  // --- Pack limits and age checks ---
  [[nodiscard]] int packsCounted(const QString& key) const;
  [[nodiscard]] QSet<QString> limitsBrokenBy(const Product& product, int units) const;
  [[nodiscard]] BasketPtr refusedOver(const QSet<QString>& keys) const;
  [[nodiscard]] bool isOverLimit(const BasketLine& line) const;
  [[nodiscard]] std::optional<LimitReached> limitReached() const;
  [[nodiscard]] std::optional<QuantityLimit> quantityLimitOf(const BasketLine& line) const;
  [[nodiscard]] bool ageChecksLive() const { return !isEmpty(); }
  [[nodiscard]] bool ageCheckDoneFor(int minAge, std::optional<int> lookAge = std::nullopt) const;
  [[nodiscard]] bool bornBanCheckDone(int lookAge) const;
  [[nodiscard]] bool bornBanRefusedNow() const { return ageChecksLive() && bornBanRefused; }

  // --- Cashback charge ---
  [[nodiscard]] BasketPtr withCashbackCharge(const Product& product, std::int64_t chargePence, const QString& newLineId,
                                             const std::optional<QString>& taxRateId, int vatRate) const;
  [[nodiscard]] BasketPtr withoutCashbackCharge() const;

  // --- Offer nudges ---
  [[nodiscard]] std::optional<OfferNudge> offerNudge() const;
  // The nudge the sale would show with that quantity on that line.
  [[nodiscard]] std::optional<OfferNudge> offerNudgeAt(const QString& lineId, int quantity) const;
  [[nodiscard]] std::optional<ShortOffer> shortOffer() const;

  // --- Held-sale document ---
  [[nodiscard]] OrderedJson toHeldJson() const;
  // Rebuilds a basket against today's products (active and not deleted,
  // keyed by id). Throws JsonTypeError when a key holds the wrong type.
  [[nodiscard]] static HeldBasket fromHeldJson(const OrderedJson& document, const QHash<QString, Product>& products,
                                               const std::function<QString()>& newLineId);

  // --- Repricing (used by the operations above) ---
  [[nodiscard]] BasketPtr _repriced() const;
  [[nodiscard]] QList<QString> _eligibleGroups() const;
  [[nodiscard]] QList<Promotion> _running() const;
  [[nodiscard]] QList<Promotion> _tierPrices() const;
  [[nodiscard]] std::optional<LinePromotion> _offerOn(const BasketLine& line, const QList<Promotion>& running) const;
  [[nodiscard]] static QList<LinePromotion> _bySaving(QList<LinePromotion> savings);
  // The lines promotions and nudges consider.
  [[nodiscard]] BasketLines _offerPool() const;
  [[nodiscard]] std::optional<OfferNudge> _nudgeFor(const Promotion& promotion, const BasketLines& pool,
                                                    bool force) const;
  [[nodiscard]] static int _unitsOn(const BasketLine& line, const QString& promotionId);

 private:
  // What the basket last worked out, handed on to every basket copied from
  // it. Not part of the basket's value: filling it changes no answer, and
  // sameAs ignores it.
  template <typename T>
  class HandedOn {
   public:
    HandedOn() = default;
    HandedOn(const HandedOn& other) : _held(other._held.load()) {}
    HandedOn& operator=(const HandedOn& other) {
      _held.store(other._held.load());
      return *this;
    }
    [[nodiscard]] std::shared_ptr<const T> load() const { return _held.load(); }
    void store(std::shared_ptr<const T> held) const { _held.store(std::move(held)); }

   private:
    // Atomic, as a basket may be read from more than one thread.
    mutable std::atomic<std::shared_ptr<const T>> _held;
  };
  // A shop runs hundreds of promotions and a scan reprices the sale, so the
  // narrowing and the index are worked out again only when the promotion
  // list or the buyer's groups differ from those they were worked out for.
  HandedOn<RunningPromotions> _runningCache;
  // What the last reprice found of each line, so the next one works out
  // again only the lines that a change can reach.
  HandedOn<PricingMemo> _pricingMemo;

  [[nodiscard]] std::shared_ptr<const RunningPromotions> _runningPromotions() const;
  [[nodiscard]] BasketPtr self() const { return shared_from_this(); }
  // A copy of this basket with new lines and selection, not yet re-priced.
  [[nodiscard]] std::shared_ptr<Basket> clone() const { return std::make_shared<Basket>(*this); }
  [[nodiscard]] int indexOf(const QString& lineId) const;
  // Every field equal, lines by identity.
  [[nodiscard]] bool sameAs(const Basket& other) const;
};

// The view of a basket line the engine prices, sharing the line's product.
[[nodiscard]] PromotionLine promotionLineOf(const BasketLinePtr& line, int quantity);

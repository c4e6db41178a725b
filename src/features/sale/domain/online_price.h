// What the till learns about a barcode from beyond the shop's own products: an
// online or community price answer, the product details found for the code,
// and the JSON forms of both as the backend sends them and as the till keeps
// them in its caches of online answers and found items.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "keelson/json_fields.h"

// How far a price is believed. Sent and stored by its name.
enum class PriceRating { high, medium, low };

QString toText(PriceRating rating);
// None for any text that names no rating.
std::optional<PriceRating> priceRatingFromText(const QString& text);

struct FoundOnline;

// An answer about a barcode from the online or the community check. Every
// field may be missing; the empty answer means nothing is known.
struct OnlinePrice {
  std::optional<std::int64_t> rrpPence{};    // a recommended or typical selling price
  std::optional<std::int64_t> confidence{};  // how far the price is trusted; 50 is the bar
  std::optional<QDate> lastSeen{};
  std::optional<PriceRating> level{};
  std::optional<QString> reason{};  // why the price is believed, shown to staff
  // The product's details; none when the answer carries none.
  std::shared_ptr<const FoundOnline> details{};
  std::optional<QString> source{};
  std::optional<QString> checkerName{};

  // Details compare by value, not by the pointer that holds them.
  bool operator==(const OnlinePrice& other) const;

  // A price together with a confidence.
  [[nodiscard]] bool hasRatedPrice() const { return rrpPence && confidence; }
  // There is a rated price, details or a checker's name.
  [[nodiscard]] bool knowsProduct() const { return hasRatedPrice() || details || checkerName; }
  // Only the price, confidence, last-seen date, level and reason.
  [[nodiscard]] OnlinePrice priceFacts() const;
};

// A product found outside the shop's products.
struct FoundOnline {
  QString name{};  // empty when unknown
  std::optional<QString> brandName{};
  std::optional<QString> brandId{};
  std::optional<QString> size{};
  std::optional<QString> categoryId{};
  std::optional<QString> categoryName{};
  std::optional<QString> departmentName{};
  std::optional<QString> taxRateId{};
  std::optional<int> vatRate{};  // whole percent
  bool vatFollowsCategory = true;
  std::optional<int> minAge{};
  bool soldByWeight = false;
  OnlinePrice online{};  // the empty answer when none came with it
  std::optional<std::int64_t> suggestedPence{};
  // Which catalogue found it: kCommunityCatalogue, kSharedCatalogue, or as the backend names it.
  std::optional<QString> catalogue{};

  bool operator==(const FoundOnline&) const = default;

  struct Changes {
    std::optional<QString> name{};
    std::optional<QString> brandName{};
    bool clearBrandName = false;
    std::optional<QString> brandId{};
    bool clearBrandId = false;
    std::optional<QString> size{};
    bool clearSize = false;
    std::optional<QString> categoryId{};
    bool clearCategoryId = false;
    std::optional<QString> categoryName{};
    bool clearCategoryName = false;
    std::optional<QString> departmentName{};
    bool clearDepartmentName = false;
    std::optional<QString> taxRateId{};
    bool clearTaxRateId = false;
    std::optional<int> vatRate{};
    bool clearVatRate = false;
    std::optional<bool> vatFollowsCategory{};
    std::optional<int> minAge{};
    bool clearMinAge = false;
    std::optional<bool> soldByWeight{};
    std::optional<OnlinePrice> online{};
    std::optional<std::int64_t> suggestedPence{};
    bool clearSuggestedPence = false;
    std::optional<QString> catalogue{};
    bool clearCatalogue = false;
  };
  [[nodiscard]] FoundOnline copyWith(const Changes& changes) const;

  // The price to propose: the suggested price, else an online price trusted
  // above 50, else none.
  [[nodiscard]] std::optional<std::int64_t> startPence() const;
};

inline const QString kCommunityCatalogue = QStringLiteral("community");
inline const QString kSharedCatalogue = QStringLiteral("vantrel");

// Reads an answer; anything but an object reads as the empty answer. A field
// of the wrong JSON kind fails the read (JsonTypeError), except an unreadable
// last-seen date or rating, which reads as none.
OnlinePrice onlinePriceFromJson(const OrderedJson& json);
// Every key, null where the answer has nothing; the last-seen date as
// "yyyy-mm-dd".
OrderedJson toJson(const OnlinePrice& price);

// The details form: a missing name reads as empty text, a missing
// VAT-follows-category as true; sold by weight exactly when "soldBy" is
// "weight". The online price is the empty answer.
FoundOnline foundOnlineFromJson(const OrderedJson& json);
OrderedJson toJson(const FoundOnline& found);

// The form kept in the found items: the details form with, when known, the
// rated online price and the suggested price.
FoundOnline foundOnlineFromStored(const OrderedJson& json);
OrderedJson toStoredJson(const FoundOnline& found);

// Whether a code may be sent to the online checks: 8 to 14 digits that do not
// begin with "2", "02" or "04", the shop's own in-store codes.
bool canCheckOnline(const std::optional<QString>& code);

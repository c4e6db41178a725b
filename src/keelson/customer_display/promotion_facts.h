// What a running promotion is, as far as a promotion slide needs to know: its
// kind of deal, its figures, when it ends and the products of its groups. The
// display data reader fills these from the shop's promotion rows; the deal
// wording turns them into the words and figures a slide shows.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/customer_display/slide_look.h"
#include "keelson/format/shop_time.h"

enum class PromoKind { priceOff, multibuy, freeItem, mealDeal, anyFor, bundle, buyGet };

// One product of a promotion group.
struct PromoItem {
  QString name;                       // as shown on slides
  std::optional<std::int64_t> price;  // selling price at this shop, in pence
  std::optional<QString> imageUrl;
  int qty = 1;  // how many of the product the item counts

  bool operator==(const PromoItem&) const = default;
};

struct PromoGroup {
  QString groupName;
  QList<PromoItem> items;  // in the order of the promotion's items

  bool operator==(const PromoGroup&) const = default;
};

struct PromotionFacts {
  PromoKind kind = PromoKind::priceOff;
  std::int64_t value = 0;  // the deal price, in pence
  int buyQty = 0;
  int freeQty = 0;
  std::optional<ShopDateTime> endsAt;
  std::optional<std::int64_t> memberPence;  // the group's value for loyalty members
  QList<PromoGroup> groups;                 // by ascending group number
  // Only a buy-get deal whose value is 0: what is got is free.
  bool free = false;

  // The first group's items; none without groups.
  [[nodiscard]] QList<PromoItem> items() const;

  bool operator==(const PromotionFacts&) const = default;
};

// The kind of a promotion from its type, its free quantity and its mix kind:
// a multibuy with a free quantity (even 0) is a free-item deal; a mix and
// match is a bundle ("per_product"), a buy-get ("buy_get") or an any-for; an
// unknown or missing type is a price off.
[[nodiscard]] PromoKind promoKindOf(const std::optional<QString>& type, std::optional<int> freeQty,
                                    const std::optional<QString>& mixKind);
// The template a promotion slide of this kind gets when the shop chose none:
// the price roundel for a price off, the meal deal for a meal deal, the big
// deal for every other kind.
[[nodiscard]] DisplayTemplate defaultTemplate(PromoKind kind);

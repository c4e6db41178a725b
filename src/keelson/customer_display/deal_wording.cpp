/*
 * Works out the words and figures of one promotion slide from the promotion's facts.
 * templateDataOf reads the first item's name, price and picture once, then a switch on the kind of
 * deal fills in the fields that kind uses and leaves the others at their defaults. An unknown
 * price travels through the helpers as an empty value, so worth and saving stay empty instead of
 * being worked out from zero; a bundle is the exception and counts an unpriced item as nothing.
 * Nothing is remembered between calls except a fixed English locale.
 */
#include "keelson/customer_display/deal_wording.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

#include "keelson/format/money.h"

namespace {
using Pence = std::optional<std::int64_t>;

QString number(std::int64_t n) { return QString::number(n); }

// A run of copies of one picture, one per item the deal counts, so a "3 for"
// shows three packs; never fewer than one nor more than the slide has room for.
QList<std::optional<QString>> repeated(const std::optional<QString>& picture, std::int64_t count) {
  // A missing picture is repeated too, so the length of the list depends on the count alone.
  return QList<std::optional<QString>>(qsizetype(std::clamp<std::int64_t>(count, 1, 3)), picture);
}

Pence times(const Pence& price, std::int64_t count) {
  if (!price) return std::nullopt;
  return *price * count;
}

QList<std::optional<QString>> picturesOf(const QList<PromoItem>& items) {
  QList<std::optional<QString>> pictures;
  for (const PromoItem& item : items) pictures.append(item.imageUrl);
  return pictures;
}

QStringList namesOf(const QList<PromoItem>& items) {
  QStringList names;
  for (const PromoItem& item : items) names.append(item.name);
  return names;
}

// The worth of a meal deal: the dearest item of each group, summed. Unknown
// unless every group has a priced item, since a worth that leaves a course out
// would understate it; a deal without groups has no worth to tell either.
Pence mealDealWorth(const QList<PromoGroup>& groups) {
  if (groups.isEmpty()) return std::nullopt;
  std::int64_t worth = 0;
  for (const PromoGroup& group : groups) {
    // Starts empty and takes the first priced item as it comes, so items at 250, unpriced and 300
    // leave 300, and a group with no prices stays empty.
    Pence dearest;
    for (const PromoItem& item : group.items)
      if (item.price) dearest = std::max(dearest.value_or(*item.price), *item.price);
    if (!dearest) return std::nullopt;
    worth += *dearest;
  }
  return worth;
}
}  // namespace

TemplateData templateDataOf(const PromotionFacts& facts) {
  const std::int64_t value = facts.value;
  const std::int64_t buy = facts.buyQty;
  const std::int64_t freeQty = facts.freeQty;
  const QList<PromoItem> items = facts.items();
  // Items may be empty, so the name, price and picture below each have a fallback and no case may
  // assume a first item.
  const std::optional<PromoItem> first = items.isEmpty() ? std::nullopt : std::optional(items.first());
  const QString firstName = first ? first->name : QStringLiteral("Your product");
  const Pence price = first ? first->price : std::nullopt;
  const std::optional<QString> picture = first ? first->imageUrl : std::nullopt;

  TemplateData data;
  data.memberPence = facts.memberPence;
  data.ends = promoEnds(facts.endsAt);

  switch (facts.kind) {
    case PromoKind::priceOff:
      data.name = firstName;
      data.title = QStringLiteral("Now ") + shortPrice(value);
      data.kicker = QStringLiteral("Now");
      data.big = shortPrice(value);
      data.wasPence = price;
      if (price) data.savePence = *price - value;
      data.pictures = {picture};
      // For a price cut the normal price is the promotion's own value, while the old price goes in
      // wasPence. A value below 1 falls back to the item's price.
      data.normalPence = value >= 1 ? Pence(value) : price;
      data.items = {firstName};
      break;
    case PromoKind::multibuy:
      data.name = firstName;
      data.title = number(buy) + QStringLiteral(" for ") + shortPrice(value);
      data.kicker = number(buy) + QStringLiteral(" for");
      data.big = shortPrice(value);
      data.wasPence = times(price, buy);
      // Three for 500 on an item at 200 is worth 600 and saves 100.
      if (price) data.savePence = buy * *price - value;
      data.pictures = repeated(picture, buy);
      data.normalPence = price;
      data.items = {firstName};
      break;
    case PromoKind::freeItem:
      data.name = firstName;
      data.title = QStringLiteral("Buy %1 get %2 free").arg(buy).arg(freeQty);
      data.big = QStringLiteral("Buy %1\nGet %2 free").arg(buy).arg(freeQty);
      // The worth counts paid and free units together: buy 2 get 1 at 120 is worth 360 and saves
      // 120.
      data.wasPence = times(price, buy + freeQty);
      data.savePence = times(price, freeQty);
      data.pictures = repeated(picture, buy + freeQty);
      data.normalPence = price;
      data.items = {firstName};
      data.worthLabel = QStringLiteral("Worth");
      break;
    case PromoKind::mealDeal: {
      data.name = QStringLiteral("Meal deal ") + shortPrice(value);
      data.title = data.name;
      data.kicker = QStringLiteral("Meal deal");
      data.big = shortPrice(value);
      data.wasPence = mealDealWorth(facts.groups);
      // A saving is set only when the deal costs less than its worth. A 350 deal on items worth
      // 300 keeps the worth but has no saving.
      if (data.wasPence && value < *data.wasPence) data.savePence = *data.wasPence - value;
      for (const PromoGroup& group : facts.groups) {
        const bool empty = group.items.isEmpty();
        // The slide shows the first item of each group, although the worth counts the dearest. An
        // empty group still gets its entry, with a blank name and no picture, but adds nothing to
        // the item list.
        data.groups.append(TemplateGroup{group.groupName, empty ? QString() : group.items.first().name,
                                         empty ? std::nullopt : group.items.first().imageUrl});
        if (!empty) data.items.append(group.items.first().name);
      }
      data.joiner = QStringLiteral("+");
      data.worthLabel = QStringLiteral("Worth");
      break;
    }
    case PromoKind::anyFor:
      data.name = items.isEmpty() ? firstName : namesOf(items).join(QStringLiteral(", "));
      data.title = QStringLiteral("Any %1 for ").arg(buy) + shortPrice(value);
      data.kicker = QStringLiteral("Any %1 for").arg(buy);
      data.big = shortPrice(value);
      data.pictures = picturesOf(items);
      // This is the first item's price only. Worth and saving stay unset for this kind, even when
      // the items have prices.
      data.normalPence = price;
      data.items = namesOf(items);
      data.pick = QStringLiteral("Choose from");
      break;
    case PromoKind::bundle: {
      data.name = QStringLiteral("All for ") + shortPrice(value);
      QStringList parts;
      std::int64_t worth = 0;
      for (const PromoItem& item : items) {
        parts.append(number(item.qty) + u' ' + item.name);
        data.items.append(number(item.qty) + QStringLiteral(" × ") + item.name);
        // Quantities count towards the worth: two at 150 and one unpriced item come to 300. If the
        // total stays below 1, neither worth nor saving is set.
        worth += item.price.value_or(0) * item.qty;
      }
      data.title = parts.isEmpty() ? QStringLiteral("Bundle") : parts.join(QStringLiteral(" + "));
      data.kicker = QStringLiteral("All for");
      data.big = shortPrice(value);
      // The saving may come out 0 or below; the slide then shows none.
      if (worth >= 1) {
        data.wasPence = worth;
        data.savePence = worth - value;
      }
      data.pictures = picturesOf(items);
      data.normalPence = price;
      data.worthLabel = QStringLiteral("Worth");
      break;
    }
    case PromoKind::buyGet: {
      // The first group is what is bought; the first item of the second, what is got.
      std::optional<PromoItem> got;
      // Both checks are needed, as a deal may have one group or an empty second one. The title
      // then shows "…" for the product to get, and its picture, price and saving stay empty.
      if (facts.groups.size() >= 2 && !facts.groups.at(1).items.isEmpty()) got = facts.groups.at(1).items.first();
      const QString bought = namesOf(items).join(QStringLiteral(" + "));
      const QString dealPrice = facts.free ? QStringLiteral("free") : shortPrice(value);
      data.name = QStringLiteral("With any ") + (first ? first->name : QStringLiteral("product"));
      data.title = QStringLiteral("Buy ") + (bought.isEmpty() ? QStringLiteral("…") : bought) +
                   QStringLiteral(", get ") + (got ? got->name : QStringLiteral("…")) + u' ' + dealPrice;
      // A buy quantity below 1 reads as 1 in the wording.
      data.kicker = QStringLiteral("Buy %1, get 1").arg(std::max<std::int64_t>(buy, 1));
      data.big = facts.free ? QStringLiteral("Free") : shortPrice(value);
      // An item at 200 offered for 50 saves 150; offered free it saves the full 200, whatever the
      // value says.
      if (got && got->price) data.savePence = *got->price - (facts.free ? 0 : value);
      data.pictures = {picture, got ? got->imageUrl : std::nullopt};
      data.normalPence = got ? got->price : std::nullopt;
      // Items and tags are appended in pairs, so a tag has the same position as its product. With
      // nothing bought, "GET" comes first in both lists.
      if (!bought.isEmpty()) {
        data.items.append(bought);
        data.tags.append(QStringLiteral("BUY"));
      }
      if (got) {
        data.items.append(got->name);
        data.tags.append(QStringLiteral("GET"));
      }
      break;
    }
  }
  return data;
}

std::optional<QString> promoEnds(const std::optional<ShopDateTime>& endsAt) {
  if (!endsAt) return std::nullopt;
  // Slides speak English whatever language the PC is set to.
  static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
  return QStringLiteral("Ends ") + english.toString(endsAt->date(), QStringLiteral("dddd d MMMM"));
}

QString promoName(const std::optional<QString>& brand, const QString& name, const std::optional<QString>& size) {
  const QString trimmedName = name.trimmed();
  const QString trimmedBrand = brand.value_or(QString()).trimmed();
  const QString trimmedSize = size.value_or(QString()).trimmed();
  // Lower case is used only to compare, so brand "SUNNY" adds nothing to "Sunny Oat Bars" and the
  // name keeps its own capitals.
  const QString lower = trimmedName.toLower();
  QStringList parts;
  if (!trimmedBrand.isEmpty() && !lower.startsWith(trimmedBrand.toLower())) parts.append(trimmedBrand);
  parts.append(trimmedName);
  if (!trimmedSize.isEmpty() && !lower.contains(trimmedSize.toLower())) parts.append(trimmedSize);
  return parts.join(u' ');
}

QString shortPrice(std::int64_t pence) {
  // Whole pounds are tested before pence, so 0 reads "£0" and not "0p", and -500 reads "-£5".
  const QString symbol = currencySymbol();
  // The sign goes before the symbol, as in every other money text.
  if (pence % 100 == 0)
    return (pence < 0 ? QStringLiteral("-") : QString()) + symbol + QString::number(std::abs(pence / 100));
  // Only amounts with odd pence get this far. With a symbol other than the pound sign, 50 goes on
  // to the full money text.
  if (pence < 100 && symbol == QStringLiteral("£")) return QString::number(pence) + u'p';
  return formatPence(pence);
}

#include "features/sale/data/catalogue_rows.h"

#include <QSet>

#include <cmath>

#include "core/db/pos_database.h"
#include "keelson/catalogue/kit_share.h"
#include "keelson/catalogue/member_price.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"
#include "keelson/pos_template/key_tint.h"

namespace {

bool holdsText(const QVariant& value) { return value.isValid() && value.typeId() == QMetaType::QString; }

bool holdsInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

QString columnText(const SqlRow& row, const char* column) {
  const QVariant value = row.value(QString::fromLatin1(column));
  if (!holdsText(value)) throw BrokenCatalogueRow(std::string("a catalogue row without text in ") + column);
  return value.toString();
}

std::optional<QString> text(const SqlRow& row, const char* column) { return row.text(QString::fromLatin1(column)); }

// An integer column; a value of another kind fails the row.
std::optional<std::int64_t> integer(const SqlRow& row, const char* column) {
  const QVariant value = row.value(QString::fromLatin1(column));
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (!holdsInteger(value)) throw BrokenCatalogueRow(std::string("a catalogue row without a number in ") + column);
  return value.toLongLong();
}

std::optional<int> smallInteger(const SqlRow& row, const char* column) {
  const std::optional<std::int64_t> value = integer(row, column);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

bool truth(const SqlRow& row, const char* column) { return sqlBool(row.value(QString::fromLatin1(column))); }

std::optional<Instant> instant(const SqlRow& row, const char* column) {
  const std::optional<QString> value = text(row, column);
  return value ? parseIso(*value) : std::nullopt;
}

// A JSON number cut to a whole number; none for anything else.
std::optional<std::int64_t> truncated(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  if (value->is_number_float()) return static_cast<std::int64_t>(std::trunc(value->get<double>()));
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
  return value->get<std::int64_t>();
}

std::optional<QString> stringAt(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

QList<KitComponent> kitComponentsFromJson(const std::optional<QString>& raw) {
  QList<KitComponent> parts;
  if (!raw || raw->isEmpty()) return parts;
  const OrderedJson decoded = OrderedJson::parse(raw->toStdString(), nullptr, false);
  if (decoded.is_discarded() || !decoded.is_array()) throw BrokenCatalogueRow("kit parts that are no list");
  for (const OrderedJson& element : decoded) {
    if (!element.is_object()) throw BrokenCatalogueRow("a kit part that is no object");
    KitComponent part;
    const std::optional<QString> productId = stringAt(element, "product_id");
    if (!productId) throw BrokenCatalogueRow("a kit part without a product");
    part.productId = *productId;
    part.name = stringAt(element, "name").value_or(QString());
    part.quantity = truncated(element, "quantity").value_or(1);
    part.pricePence = truncated(element, "price_pence");
    part.vatRate = static_cast<int>(truncated(element, "vat_rate").value_or(20));
    part.taxRateId = stringAt(element, "tax_rate_id");
    part.departmentId = stringAt(element, "department_id");
    const OrderedJson* track = fieldOf(element, "track_stock");
    part.trackStock = !track || *track == 1 || *track == true;
    part.onHandMilli = truncated(element, "on_hand_milli");
    parts << part;
  }
  return parts;
}

GroupAmounts groupAmountsFromJson(const std::optional<QString>& raw) {
  GroupAmounts amounts;
  if (!raw || raw->isEmpty()) return amounts;
  const OrderedJson decoded = OrderedJson::parse(raw->toStdString(), nullptr, false);
  if (decoded.is_discarded() || !decoded.is_object()) return amounts;
  for (const auto& [key, value] : decoded.items()) {
    if (isWhole(value)) amounts << qMakePair(QString::fromStdString(key), value.get<std::int64_t>());
  }
  return amounts;
}

Product productFromRow(const SqlRow& row) {
  Product p;
  p.id = columnText(row, "id");
  p.name = columnText(row, "name");
  p.departmentId = text(row, "department_id").value_or(QString());
  p.brandId = text(row, "brand_id");
  p.brandName = text(row, "brand_name");
  p.barcode = text(row, "barcode");
  p.pluCode = text(row, "plu_code");
  p.size = text(row, "size");
  p.imageUrl = text(row, "image_url");
  p.catalogueItemId = text(row, "catalogue_item_id");
  p.systemKey = text(row, "system_key");
  p.badge = text(row, "badge");
  p.categoryName = text(row, "category_name");
  p.departmentColour = text(row, "department_colour");
  p.customName = text(row, "display_name");
  p.saleUnit = saleUnitOf(text(row, "sale_unit"));

  const std::optional<std::int64_t> selling =
      sellingPrice(integer(row, "shop_price"), p.saleUnit, integer(row, "suggested_price"));
  const std::int64_t dayPrice = integer(row, "day_price").value_or(0);
  p.dayPriced = (!selling || *selling == 0) && dayPrice > 0;
  p.pricePence = p.dayPriced ? std::optional<std::int64_t>(dayPrice) : selling;
  p.organisationPricePence = integer(row, "price_pence");
  p.costPence = integer(row, "cost_pence");
  p.shopCostPence = integer(row, "shop_cost");
  p.vatRate = smallInteger(row, "vat_rate").value_or(20);
  p.taxRateId = text(row, "tax_rate_id");
  for (const auto& [group, pence] : groupAmountsFromJson(text(row, "group_prices"))) p.groupPrices.insert(group, pence);
  p.memberPrices = MemberPrice::listFromJson(text(row, "member_prices"));

  p.favourite = truth(row, "favourite");
  p.departmentItem = truth(row, "department_item");
  p.active = truth(row, "active");
  p.ownLabel = truth(row, "own_label");
  p.isKit = truth(row, "is_kit");
  if (const std::optional<QString> colour = text(row, "button_colour"))
    p.buttonColour = keyTintFromButtonColour(*colour);

  const std::optional<int> departmentMinAge = smallInteger(row, "department_min_age");
  if (p.departmentItem && departmentMinAge) {
    p.ageRestricted = true;
    p.minAge = departmentMinAge;
  } else {
    p.ageRestricted = truth(row, "age_restricted");
    p.minAge = smallInteger(row, "min_age");
  }
  p.bornBan = truth(row, "id_born_ban");
  p.maxPerSale = smallInteger(row, "max_per_sale");
  p.categoryMaxPerSale = smallInteger(row, "category_max_per_sale");

  if (p.isKit) {
    p.kitComponents = kitComponentsFromJson(text(row, "kit_components"));
    if (const std::optional<std::int64_t> kits = kitsInStock(p.kitComponents)) p.onHandMilli = *kits * 1000;
  } else {
    const std::optional<std::int64_t> level = integer(row, "level");
    const std::optional<std::int64_t> pending = integer(row, "pending");
    if (level || pending) p.onHandMilli = level.value_or(0) + pending.value_or(0);
  }
  if (p.onHandMilli) p.onHand = wholeUnits(*p.onHandMilli);

  p.unitsPerCase = smallInteger(row, "units_per_case").value_or(1);
  p.trackStock = row.isNull(u"track_stock") || truth(row, "track_stock");
  p.ranged = truth(row, "shop_ranged");
  p.inShop = truth(row, "in_shop");
  p.reorderLevel = integer(row, "reorder_level");
  p.reorderQty = integer(row, "reorder_qty");
  p.deleted = !row.isNull(u"deleted_at");
  p.priceChangedAt = instant(row, "price_changed_at");
  p.priceChangedBy = text(row, "price_changed_by");
  return p;
}

Department departmentFromRow(const SqlRow& row, const std::optional<QString>& colour) {
  Department d;
  d.id = columnText(row, "id");
  d.name = columnText(row, "name");
  d.icon = text(row, "icon");
  d.colour = colour;
  d.vatRate = smallInteger(row, "vat_rate").value_or(20);
  d.taxRateId = text(row, "tax_rate_id");
  d.parentId = text(row, "parent_id");
  d.minAge = smallInteger(row, "min_age");
  d.bornBan = truth(row, "born_ban");
  d.isTag = truth(row, "is_tag");
  d.active = truth(row, "active");
  d.sort = smallInteger(row, "sort").value_or(0);
  d.deleted = !row.isNull(u"deleted_at");
  return d;
}

QList<Department> departmentsFromRows(const SqlRows& rows) {
  QHash<QString, std::optional<QString>> colours;
  for (const SqlRow& row : rows) {
    if (const std::optional<QString> id = text(row, "id")) colours.insert(*id, text(row, "colour"));
  }
  QList<Department> departments;
  departments.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) {
    std::optional<QString> colour = text(row, "colour");
    if (!colour) {
      if (const std::optional<QString> parent = text(row, "parent_id")) colour = colours.value(*parent);
    }
    departments << departmentFromRow(row, colour);
  }
  return departments;
}

TaxRate taxRateFromRow(const SqlRow& row) {
  const std::optional<std::int64_t> rateBp = integer(row, "rate_bp");
  if (!rateBp) throw BrokenCatalogueRow("a tax rate without its rate");
  return TaxRate{columnText(row, "id"), columnText(row, "code"), columnText(row, "name"), static_cast<int>(*rateBp)};
}

namespace {

// The category and every category below it; each is visited once, so a
// category that is its own ancestor ends the walk.
QSet<QString> categoryAndBelow(const QString& category, const CategoryChildren& children) {
  QSet<QString> found{category};
  QStringList waiting{category};
  while (!waiting.isEmpty()) {
    const QString next = waiting.takeLast();
    for (const QString& child : children.value(next)) {
      if (!found.contains(child)) {
        found.insert(child);
        waiting << child;
      }
    }
  }
  return found;
}

PromotionItem promotionItemFromRow(const SqlRow& row, const CategoryChildren& children) {
  PromotionItem item;
  item.groupNo = smallInteger(row, "group_no");
  item.groupName = text(row, "group_name");
  if (const std::optional<QString> category = text(row, "department_id")) {
    item.departmentIds = categoryAndBelow(*category, children);
  } else {
    item.productId = text(row, "product_id");
    item.qty = smallInteger(row, "qty");
  }
  return item;
}

}  // namespace

QList<Promotion> promotionsFromRows(const SqlRows& rows, const CategoryChildren& children) {
  QList<Promotion> promotions;
  QHash<QString, qsizetype> position;
  QSet<QString> leftOut;
  for (const SqlRow& row : rows) {
    const QString id = columnText(row, "id");
    const PromotionItem item = promotionItemFromRow(row, children);
    if (leftOut.contains(id)) continue;
    if (const auto known = position.constFind(id); known != position.constEnd()) {
      promotions[*known].items << item;
      continue;
    }
    const std::optional<PromotionType> type = promotionTypeFromString(text(row, "type").value_or(QString()));
    const std::optional<std::int64_t> value = integer(row, "value");
    const std::optional<std::int64_t> buyQty = integer(row, "buy_qty");
    const std::optional<std::int64_t> freeQty = integer(row, "free_qty");
    if (!type) {
      leftOut.insert(id);
      continue;
    }
    Promotion promotion;
    promotion.id = id;
    promotion.type = *type;
    promotion.name = text(row, "name").value_or(QString());
    promotion.value = value.value_or(0);
    promotion.noValue = !value.has_value();
    promotion.buyQty = static_cast<int>(buyQty.value_or(0));
    promotion.freeQty = static_cast<int>(freeQty.value_or(0));
    promotion.startsAt = instant(row, "starts_at");
    promotion.endsAt = instant(row, "ends_at");
    promotion.mixKind = mixKindFromString(text(row, "mix_kind"));
    promotion.groupValues = groupAmountsFromJson(text(row, "group_values"));
    promotion.eachPrices = groupAmountsFromJson(text(row, "each_prices"));
    promotion.tier = false;
    promotion.items << item;
    position.insert(id, promotions.size());
    promotions << promotion;
  }
  return promotions;
}

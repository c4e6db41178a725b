/*
 * Turns rows of the till's database into products, departments, tax rates and promotions. Small
 * readers at the top decide what a null, a missing value or one of the wrong kind means: a
 * required text or a wrongly typed number throws BrokenCatalogueRow, while most gaps become none
 * or a default. Products are read through column positions worked out once per result; the other
 * types look their columns up by name. Departments and promotions need the whole result at once,
 * since a colour may come from another row and a promotion is spread over several. Nothing is kept
 * between calls.
 */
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

// Looks at the stored type and not at what QVariant could convert, so a number in a text column
// does not pass.
bool holdsText(const QVariant& value) { return value.isValid() && value.typeId() == QMetaType::QString; }

// Doubles, booleans and digits held as text are all refused, although QVariant would convert them:
// a price stored as 2.5 fails the row instead of being rounded.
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

QString requiredText(const QVariant& value, const char* column) {
  if (!holdsText(value)) throw BrokenCatalogueRow(std::string("a catalogue row without text in ") + column);
  return value.toString();
}

// More lenient than requiredText: a value of another kind is converted, so a PLU stored as the
// number 4011 reads as "4011". An empty text stays an empty text and does not become none.
std::optional<QString> optionalText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toString();
}

// An integer value; a value of another kind fails the row.
std::optional<std::int64_t> optionalInteger(const QVariant& value, const char* column) {
  // Nulls must be sorted out before the kind is checked, or an empty optional column would throw.
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (!holdsInteger(value)) throw BrokenCatalogueRow(std::string("a catalogue row without a number in ") + column);
  return value.toLongLong();
}

std::optional<int> optionalSmall(const QVariant& value, const char* column) {
  const std::optional<std::int64_t> whole = optionalInteger(value, column);
  if (!whole) return std::nullopt;
  return static_cast<int>(*whole);
}

// True both for a null in the database and for a column the result lacks, which ProductCells hands
// over as an invalid value.
bool isNullValue(const QVariant& value) { return !value.isValid() || value.isNull(); }

QString columnText(const SqlRow& row, const char* column) {
  return requiredText(row.value(QString::fromLatin1(column)), column);
}

std::optional<QString> text(const SqlRow& row, const char* column) { return row.text(QString::fromLatin1(column)); }

// An integer column; a value of another kind fails the row.
std::optional<std::int64_t> integer(const SqlRow& row, const char* column) {
  return optionalInteger(row.value(QString::fromLatin1(column)), column);
}

std::optional<int> smallInteger(const SqlRow& row, const char* column) {
  return optionalSmall(row.value(QString::fromLatin1(column)), column);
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
  // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (value->is_number_float()) return static_cast<std::int64_t>(std::trunc(value->get<double>()));
  // The JSON library keeps unsigned numbers as a kind of their own, and its parser stores whole
  // numbers without a minus sign that way, so this is the usual path for quantities and prices.
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
  return value->get<std::int64_t>();
}

std::optional<QString> stringAt(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

// No text means a kit without parts, but text that is broken, or a part without a product id,
// throws and fails the whole row. Dropping just the bad part would leave a kit that looks complete
// and yields a wrong stock count in productFrom.
QList<KitComponent> kitComponentsFromJson(const std::optional<QString>& raw) {
  QList<KitComponent> parts;
  if (!raw || raw->isEmpty()) return parts;
  // The last argument turns the parser's exceptions off, so bad text comes back as a discarded
  // value and is reported as BrokenCatalogueRow like other faults in a row.
  const OrderedJson decoded = OrderedJson::parse(raw->toStdString(), nullptr, false);
  if (decoded.is_discarded() || !decoded.is_array()) throw BrokenCatalogueRow("kit parts that are no list");
  for (const OrderedJson& element : decoded) {
    if (!element.is_object()) throw BrokenCatalogueRow("a kit part that is no object");
    KitComponent part;
    const std::optional<QString> productId = stringAt(element, "product_id");
    if (!productId) throw BrokenCatalogueRow("a kit part without a product");
    part.productId = *productId;
    part.name = stringAt(element, "name").value_or(QString());
    // A quantity that is missing or no number counts as one; 2.7 is cut to 2.
    part.quantity = truncated(element, "quantity").value_or(1);
    part.pricePence = truncated(element, "price_pence");
    part.vatRate = static_cast<int>(truncated(element, "vat_rate").value_or(20));
    part.taxRateId = stringAt(element, "tax_rate_id");
    part.departmentId = stringAt(element, "department_id");
    const OrderedJson* track = fieldOf(element, "track_stock");
    // A part that does not mention stock is tracked. Both 1 and true are tested because the JSON
    // library never treats a number and a boolean as equal; a 0 or false switches tracking off.
    part.trackStock = !track || *track == 1 || *track == true;
    part.onHandMilli = truncated(element, "on_hand_milli");
    parts << part;
  }
  return parts;
}

// Forgiving where kitComponentsFromJson is strict: text that is no JSON object gives no amounts,
// and an entry that is not whole is skipped on its own. So {"a": 250, "b": "x"} gives just a with
// 250, and the row still reads.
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

namespace {

// Where each column a product is read from sits in the rows of one result,
// looked up once for all its rows rather than by name for every value; -1
// for a column the result lacks.
struct ProductColumns {
  explicit ProductColumns(const QStringList& names) {
    // indexOf finds the first column of that name, so if a join returns a name twice the earlier
    // column counts. The match is case-sensitive.
    auto at = [&names](const char* name) { return static_cast<int>(names.indexOf(QLatin1StringView(name))); };
    id = at("id");
    name = at("name");
    departmentId = at("department_id");
    brandId = at("brand_id");
    brandName = at("brand_name");
    barcode = at("barcode");
    pluCode = at("plu_code");
    size = at("size");
    imageUrl = at("image_url");
    catalogueItemId = at("catalogue_item_id");
    systemKey = at("system_key");
    badge = at("badge");
    categoryName = at("category_name");
    departmentColour = at("department_colour");
    displayName = at("display_name");
    saleUnit = at("sale_unit");
    shopPrice = at("shop_price");
    suggestedPrice = at("suggested_price");
    dayPrice = at("day_price");
    pricePence = at("price_pence");
    costPence = at("cost_pence");
    shopCost = at("shop_cost");
    vatRate = at("vat_rate");
    taxRateId = at("tax_rate_id");
    groupPrices = at("group_prices");
    memberPrices = at("member_prices");
    favourite = at("favourite");
    departmentItem = at("department_item");
    active = at("active");
    ownLabel = at("own_label");
    isKit = at("is_kit");
    buttonColour = at("button_colour");
    departmentMinAge = at("department_min_age");
    ageRestricted = at("age_restricted");
    minAge = at("min_age");
    bornBan = at("id_born_ban");
    maxPerSale = at("max_per_sale");
    categoryMaxPerSale = at("category_max_per_sale");
    kitComponents = at("kit_components");
    level = at("level");
    pending = at("pending");
    unitsPerCase = at("units_per_case");
    trackStock = at("track_stock");
    ranged = at("shop_ranged");
    inShop = at("in_shop");
    reorderLevel = at("reorder_level");
    reorderQty = at("reorder_qty");
    deletedAt = at("deleted_at");
    priceChangedAt = at("price_changed_at");
    priceChangedBy = at("price_changed_by");
  }

  // These have no initial values, so a position added here must also be set in the constructor;
  // otherwise productFrom would read from an arbitrary column.
  int id, name, departmentId, brandId, brandName, barcode, pluCode, size, imageUrl, catalogueItemId, systemKey, badge,
      categoryName, departmentColour, displayName, saleUnit, shopPrice, suggestedPrice, dayPrice, pricePence,
      costPence, shopCost, vatRate, taxRateId, groupPrices, memberPrices, favourite, departmentItem, active, ownLabel,
      isKit, buttonColour, departmentMinAge, ageRestricted, minAge, bornBan, maxPerSale, categoryMaxPerSale,
      kitComponents, level, pending, unitsPerCase, trackStock, ranged, inShop, reorderLevel, reorderQty, deletedAt,
      priceChangedAt, priceChangedBy;
};

// One row's values by the places of its result's columns.
class ProductCells {
 public:
  // Keeps a reference to the row, which must outlive this object.
  explicit ProductCells(const SqlRow& row) : _row(row) {}
  [[nodiscard]] const QVariant& operator()(int column) const {
    // Static because the function returns a reference, which a local value would leave dangling.
    // Since a missing column reads like a null, a query may leave out optional columns without
    // failing.
    static const QVariant none;
    return column < 0 || column >= _row.size() ? none : _row.at(column);
  }

 private:
  const SqlRow& _row;
};


// Of these columns just id and name must hold text; the rest fall back when null. The order
// matters: the sale unit is needed for the price, and the department-item and kit flags choose the
// branches for age and stock further down.
Product productFrom(const SqlRow& row, const ProductColumns& c) {
  const ProductCells v(row);
  Product p;
  p.id = requiredText(v(c.id), "id");
  p.name = requiredText(v(c.name), "name");
  p.departmentId = optionalText(v(c.departmentId)).value_or(QString());
  p.brandId = optionalText(v(c.brandId));
  p.brandName = optionalText(v(c.brandName));
  p.barcode = optionalText(v(c.barcode));
  p.pluCode = optionalText(v(c.pluCode));
  p.size = optionalText(v(c.size));
  p.imageUrl = optionalText(v(c.imageUrl));
  p.catalogueItemId = optionalText(v(c.catalogueItemId));
  p.systemKey = optionalText(v(c.systemKey));
  p.badge = optionalText(v(c.badge));
  p.categoryName = optionalText(v(c.categoryName));
  p.departmentColour = optionalText(v(c.departmentColour));
  p.customName = optionalText(v(c.displayName));
  p.saleUnit = saleUnitOf(optionalText(v(c.saleUnit)));

  const std::optional<std::int64_t> selling =
      sellingPrice(optionalInteger(v(c.shopPrice), "shop_price"), p.saleUnit,
                   optionalInteger(v(c.suggestedPrice), "suggested_price"));
  const std::int64_t dayPrice = optionalInteger(v(c.dayPrice), "day_price").value_or(0);
  // A price keyed for the day steps in only where there is no selling price or it is 0. With a day
  // price of 250, a product without a price sells at 250, while one priced 199 stays at 199. If
  // both are 0 the price stays 0, not none.
  p.dayPriced = (!selling || *selling == 0) && dayPrice > 0;
  p.pricePence = p.dayPriced ? std::optional<std::int64_t>(dayPrice) : selling;
  // The price_pence column lands here, not in pricePence, which holds the price worked out above.
  p.organisationPricePence = optionalInteger(v(c.pricePence), "price_pence");
  p.costPence = optionalInteger(v(c.costPence), "cost_pence");
  p.shopCostPence = optionalInteger(v(c.shopCost), "shop_cost");
  // The default is for a null alone; a stored 0 stays 0.
  p.vatRate = optionalSmall(v(c.vatRate), "vat_rate").value_or(20);
  p.taxRateId = optionalText(v(c.taxRateId));
  for (const auto& [group, pence] : groupAmountsFromJson(optionalText(v(c.groupPrices)))) {
    p.groupPrices.insert(group, pence);
  }
  p.memberPrices = MemberPrice::listFromJson(optionalText(v(c.memberPrices)));

  p.favourite = sqlBool(v(c.favourite));
  p.departmentItem = sqlBool(v(c.departmentItem));
  p.active = sqlBool(v(c.active));
  p.ownLabel = sqlBool(v(c.ownLabel));
  p.isKit = sqlBool(v(c.isKit));
  if (const std::optional<QString> colour = optionalText(v(c.buttonColour))) {
    p.buttonColour = keyTintFromButtonColour(*colour);
  }

  const std::optional<int> departmentMinAge = optionalSmall(v(c.departmentMinAge), "department_min_age");
  // A department's open-price product takes the department's age limit over its own: with 18 on
  // the department and 16 on the product, it is 18. If the department has none, or for any other
  // product, the product's own columns decide.
  if (p.departmentItem && departmentMinAge) {
    p.ageRestricted = true;
    p.minAge = departmentMinAge;
  } else {
    p.ageRestricted = sqlBool(v(c.ageRestricted));
    p.minAge = optionalSmall(v(c.minAge), "min_age");
  }
  p.bornBan = sqlBool(v(c.bornBan));
  p.maxPerSale = optionalSmall(v(c.maxPerSale), "max_per_sale");
  p.categoryMaxPerSale = optionalSmall(v(c.categoryMaxPerSale), "category_max_per_sale");

  // A kit's stock is worked out from its parts, and its own level and pending columns are not
  // read. Stock is held in thousandths, so 3 kits become 3000.
  if (p.isKit) {
    p.kitComponents = kitComponentsFromJson(optionalText(v(c.kitComponents)));
    if (const std::optional<std::int64_t> kits = kitsInStock(p.kitComponents)) p.onHandMilli = *kits * 1000;
  } else {
    const std::optional<std::int64_t> level = optionalInteger(v(c.level), "level");
    const std::optional<std::int64_t> pending = optionalInteger(v(c.pending), "pending");
    // One of the two is enough: a level of 5000 with -2000 pending gives 3000, and -1000 pending
    // without a level gives -1000. With neither, stock stays unknown, which is not the same as 0.
    if (level || pending) p.onHandMilli = level.value_or(0) + pending.value_or(0);
  }
  if (p.onHandMilli) p.onHand = wholeUnits(*p.onHandMilli);

  p.unitsPerCase = optionalSmall(v(c.unitsPerCase), "units_per_case").value_or(1);
  // Unlike the flags around it, a null here means yes, so a product is tracked unless the column
  // says otherwise.
  p.trackStock = isNullValue(v(c.trackStock)) || sqlBool(v(c.trackStock));
  p.ranged = sqlBool(v(c.ranged));
  p.inShop = sqlBool(v(c.inShop));
  p.reorderLevel = optionalInteger(v(c.reorderLevel), "reorder_level");
  p.reorderQty = optionalInteger(v(c.reorderQty), "reorder_qty");
  // Any value marks the product as deleted; the time itself is not parsed, so an unreadable one
  // still counts.
  p.deleted = !isNullValue(v(c.deletedAt));
  if (const std::optional<QString> changed = optionalText(v(c.priceChangedAt))) p.priceChangedAt = parseIso(*changed);
  p.priceChangedBy = optionalText(v(c.priceChangedBy));
  return p;
}

}  // namespace

// Looks up every column position for this one row; for a whole result productsFromRows does that
// work once.
Product productFromRow(const SqlRow& row) { return productFrom(row, ProductColumns(row.columns())); }

// One broken row throws out of the loop, so the caller gets either all the products or none.
std::vector<Product> productsFromRows(const SqlRows& rows) {
  std::vector<Product> products;
  if (rows.empty()) return products;
  products.reserve(rows.size());
  const ProductColumns columns(rows.front().columns());
  for (const SqlRow& row : rows) {
    // Rows of one result share their columns; a row made apart is looked up afresh.
    if (&row.columns() == &rows.front().columns()) {
      products.push_back(productFrom(row, columns));
    } else {
      // The test above compares addresses, not names, so a row with an equal but separate list of
      // columns also comes this way: slower, with the same result.
      products.push_back(productFromRow(row));
    }
  }
  return products;
}

// The colour is passed in rather than read from the row, because it may be the parent's, which a
// single row cannot tell.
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

// Goes through the rows twice, since a parent may come after its children: the first pass gathers
// each department's own colour, the second fills the gaps.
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
      // Just the parent's own colour is inherited, not one the parent itself inherits. If A is red
      // and B under A and C under B have no colour, B becomes red and C stays without. A parent
      // outside these rows gives none.
      if (const std::optional<QString> parent = text(row, "parent_id")) colour = colours.value(*parent);
    }
    departments << departmentFromRow(row, colour);
  }
  return departments;
}

TaxRate taxRateFromRow(const SqlRow& row) {
  const std::optional<std::int64_t> rateBp = integer(row, "rate_bp");
  // There is no default here, unlike the VAT rate of a product or department: reading a null as 0
  // would turn a broken row into a valid zero rate.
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
        // Marked as found before it is queued, so a category reached by two paths is walked once.
        // With A above B and B above A, the walk from A finds both and stops.
        found.insert(child);
        waiting << child;
      }
    }
  }
  return found;
}

// A row naming a category takes in its whole subtree now, so whoever matches the item needs no
// category tree. The category wins: product_id and qty are then not even read.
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

// Each row carries one item along with its promotion's own columns, and rows with the same id are
// folded together. Rows P1 with a, P2 with b, P1 with c give P1 with a and c, then P2 with b. They
// need not be adjacent; promotions keep the order of their first rows, and those first rows alone
// set everything but the items.
QList<Promotion> promotionsFromRows(const SqlRows& rows, const CategoryChildren& children) {
  QList<Promotion> promotions;
  // Holds places in the list rather than pointers, because the list may move its elements as it
  // grows.
  QHash<QString, qsizetype> position;
  // Promotions whose type is not recognised. They are dropped without failing the rest, and
  // remembered so that their later rows are passed over too.
  QSet<QString> leftOut;
  for (const SqlRow& row : rows) {
    const QString id = columnText(row, "id");
    // Read before the left-out check, so a wrongly typed number in an item fails the read even
    // when its promotion is left out.
    const PromotionItem item = promotionItemFromRow(row, children);
    if (leftOut.contains(id)) continue;
    if (const auto known = position.constFind(id); known != position.constEnd()) {
      promotions[*known].items << item;
      continue;
    }
    const std::optional<PromotionType> type = promotionTypeFromString(text(row, "type").value_or(QString()));
    // These numbers are also read ahead of the type check, so one of the wrong kind throws
    // whatever the type.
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
    // Keeps a null apart from a real 0, since both leave value at 0.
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
    // Must run before the append, while the size is still the place the new promotion will take: 0
    // for the first.
    position.insert(id, promotions.size());
    promotions << promotion;
  }
  return promotions;
}

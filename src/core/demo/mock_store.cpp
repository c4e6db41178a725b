// The demo shop's data and the store's live reads and stock moves.
#include "core/demo/mock_store.h"

#include <QMetaObject>

#include "keelson/catalogue/kit_share.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"

namespace {

// Builds an active department. The id, name and icon go through fromLatin1, so they must stay
// plain ASCII; a colour of nullopt is kept as no colour, and withStock then has none to hand on to
// the products.
Department department(const char* id, const char* name, const char* icon, std::optional<QString> colour, int vatRate,
                      int sort) {
  Department d;
  d.id = QString::fromLatin1(id);
  d.name = QString::fromLatin1(name);
  d.icon = QString::fromLatin1(icon);
  d.colour = std::move(colour);
  d.vatRate = vatRate;
  d.sort = sort;
  d.active = true;
  return d;
}

// One row of the catalogue table in the constructor. Rows are brace-initialised by position, so
// the order of the fields is the order of the columns, and a new field belongs at the end. A
// missing price or cost is written as std::nullopt, while the trailing text fields may be left off
// and are then null.
struct DemoItem {
  const char* id;
  const char* name;
  const char* departmentId;
  int vatRate;
  std::optional<std::int64_t> pricePence;
  std::optional<std::int64_t> shopCostPence;
  const char* barcode = nullptr;
  const char* brandId = nullptr;
  const char* size = nullptr;
  const char* pluCode = nullptr;
};

// Turns a table row into a stored product. Name and size are read as UTF-8, ids and codes as
// Latin-1. Stock, brand name and reorder figures are not set here: withStock fills them in on each
// read.
Product product(const DemoItem& item) {
  Product p;
  p.id = QString::fromLatin1(item.id);
  p.name = QString::fromUtf8(item.name);
  p.departmentId = QString::fromLatin1(item.departmentId);
  p.vatRate = item.vatRate;
  p.pricePence = item.pricePence;
  // The table has one price column, so the organisation price starts equal to the selling price;
  // p1 gets 25 for both.
  p.organisationPricePence = item.pricePence;
  p.shopCostPence = item.shopCostPence;
  // A null field leaves the product's own field unset instead of storing an empty text, and
  // withStock relies on that when it looks up a brand only if brandId is set.
  if (item.barcode) p.barcode = QString::fromLatin1(item.barcode);
  if (item.brandId) p.brandId = QString::fromLatin1(item.brandId);
  if (item.size) p.size = QString::fromUtf8(item.size);
  if (item.pluCode) p.pluCode = QString::fromLatin1(item.pluCode);
  p.ranged = true;
  p.inShop = true;
  p.active = true;
  return p;
}

// Builds a reason list in the order given. The same key fills the first and third fields of each
// CashReason, so a reason's id is also what it carries in that third place.
QList<CashReason> reasons(std::initializer_list<std::pair<const char*, const char*>> list) {
  QList<CashReason> out;
  for (const auto& [id, name] : list) {
    const QString key = QString::fromLatin1(id);
    out << CashReason{key, QString::fromUtf8(name), key, std::nullopt, true};
  }
  return out;
}

}  // namespace

// Fills the catalogue first and then adjusts it. The order matters: the later steps reach products
// through operator[], which would quietly insert a blank product for an id that is not in the map
// yet.
MockStore::MockStore() {
  for (const Department& d : {
           department("alcohol", "Alcohol", "wine_bar", QStringLiteral("#7B1FA2"), 20, 0),
           department("bakery", "Bakery", "bakery_dining", QStringLiteral("#E65100"), 0, 1),
           department("confectionery", "Confectionery", "cookie", QStringLiteral("#C2185B"), 20, 2),
           department("dairy", "Dairy", "egg", QStringLiteral("#0288D1"), 0, 3),
           department("food-to-go", "Food to go", "lunch_dining", QStringLiteral("#F9A825"), 20, 4),
           department("fruit-veg", "Fruit & veg", "eco", QStringLiteral("#388E3C"), 0, 5),
           department("grocery", "Grocery", "shopping_basket", std::nullopt, 0, 6),
           department("household", "Household", "cleaning_services", QStringLiteral("#00897B"), 20, 7),
           department("news", "News & magazines", "newspaper", std::nullopt, 0, 8),
           department("tobacco", "Tobacco", "smoke_free", QStringLiteral("#5D4037"), 20, 9),
           department("services", "Services", "receipt_long", std::nullopt, 0, 10),
       }) {
    departments.insert(d.id, d);
  }

  for (const DemoBrand& b : {
           DemoBrand{QStringLiteral("b-orchard"), QStringLiteral("Orchard Lane"), true},
           DemoBrand{QStringLiteral("b-millhouse"), QStringLiteral("Millhouse Bakery"), true},
           DemoBrand{QStringLiteral("b-dale"), QStringLiteral("Dale Farm"), true},
           DemoBrand{QStringLiteral("b-fizz"), QStringLiteral("Fizzco"), true},
           DemoBrand{QStringLiteral("b-harbour"), QStringLiteral("Harbour Brewing"), true},
           DemoBrand{QStringLiteral("b-cocoa"), QStringLiteral("Cocoa & Co"), true},
           DemoBrand{QStringLiteral("b-corner"), QStringLiteral("Corner Kitchen"), true},
           DemoBrand{QStringLiteral("b-crunch"), QStringLiteral("Crunchies"), true},
           DemoBrand{QStringLiteral("b-sparkle"), QStringLiteral("Sparkle"), true},
           DemoBrand{QStringLiteral("b-soft"), QStringLiteral("Softleaf"), true},
           DemoBrand{QStringLiteral("b-vine"), QStringLiteral("Hillside Vineyards"), true},
           DemoBrand{QStringLiteral("b-old"), QStringLiteral("Brightside"), false},
       }) {
    brands.insert(b.id, b);
  }

  const QList<DemoItem> items{
      {"p1", "Bananas", "fruit-veg", 0, 25, 12, "5012345000015", "b-orchard", nullptr, "4011"},
      {"p2", "Butter croissant", "bakery", 0, 95, 40, "5012345000022", "b-millhouse", nullptr, "2001"},
      {"p3", "Miscellaneous 20% VAT", "household", 20, std::nullopt, std::nullopt},
      {"p4", "Semi-skimmed milk", "dairy", 0, 135, 90, "5012345000046", "b-dale", "2 pint"},
      {"p5", "Free range eggs", "dairy", 0, 229, 150, "5012345000053", "b-dale", "6 pack"},
      {"p6", "Cola", "food-to-go", 20, 145, 60, "5012345000060", "b-fizz", "500ml"},
      {"p7", "Harbour lager", "alcohol", 20, 650, 420, "5012345000077", "b-harbour", "4 x 440ml"},
      {"p8", "Milk chocolate bar", "confectionery", 20, 110, 55, "5012345000084", "b-cocoa", "45g"},
      {"p9", "Chicken & bacon sandwich", "food-to-go", 20, 325, 180, "5012345000091", "b-corner"},
      {"p10", "Ready salted crisps", "confectionery", 20, 90, 35, "5012345000107", "b-crunch", "45g"},
      {"p11", "Parcel drop-off", "services", 0, 50, std::nullopt, "5012345000114"},
      {"p12", "Miscellaneous 0% VAT", "grocery", 0, std::nullopt, std::nullopt},
      {"p13", "Carrier bag", "household", 20, 10, 3, "5012345000138"},
      {"p14", "Toilet tissue", "household", 20, 399, 250, "5012345000145", "b-soft", "4 rolls"},
      {"p15", "King size cigarettes", "tobacco", 20, 1650, 1450, "5012345000152", nullptr, "20"},
      {"p16", "Rolling papers", "tobacco", 20, 120, 60, "5012345000169", nullptr, "50 leaves"},
      {"p17", "Daily newspaper", "news", 0, 180, 140, "5012345000176"},
      {"p18", "Red wine", "alcohol", 20, 799, 500, "5012345000183", "b-vine", "75cl"},
      {"p19", "Tea bags", "grocery", 0, 329, 210, "5012345000190", "b-soft", "80 bags"},
      {"p20", "Loose potatoes", "fruit-veg", 0, 110, 60, "5012345000206", "b-orchard", "per kg"},
      {"k1", "Breakfast deal", "food-to-go", 20, 299, std::nullopt, "5012345000213"},
      {"p-poppers", "Party poppers", "household", 20, 199, 90, "5012345000220", "b-sparkle", "20 pack"},
  };
  // The map is keyed by the row's id, so a second row with the same id would replace the first.
  for (const DemoItem& item : items) products.insert(QString::fromLatin1(item.id), product(item));

  products[QStringLiteral("p20")].saleUnit = SaleUnit::kg;
  products[QStringLiteral("k1")].isKit = true;
  for (const char* id : {"p7", "p15", "p16", "p18"}) {
    products[QString::fromLatin1(id)].ageRestricted = true;
    products[QString::fromLatin1(id)].minAge = 18;
  }
  // Neither a service nor a catch-all item is counted on the shelf.
  for (const char* id : {"p3", "p11", "p12", "p17", "k1"}) products[QString::fromLatin1(id)].trackStock = false;

  // A second barcode for p1, beside the one in its table row. It has no entry in
  // extraBarcodePacks, so one scan sells a single unit.
  extraBarcodes.insert(QStringLiteral("5012345000237"), QStringLiteral("p1"));
  // Kit parts are stored with only a product id and a quantity; name, price, VAT and stock are
  // read from the part's product whenever withStock runs, so they follow later changes.
  kits.insert(QStringLiteral("k1"), {KitComponent{.productId = QStringLiteral("p2"), .quantity = 2},
                                     KitComponent{.productId = QStringLiteral("p6"), .quantity = 1}});

  // Opening levels in whole units only. These products get no stockMilli entry until moveStock
  // first touches them; until then withStock works the thousandths out, so 120 units of p1 read as
  // 120000.
  for (const auto& [id, units] : std::initializer_list<std::pair<const char*, std::int64_t>>{
           {"p1", 120},
           {"p2", 60},
           {"p4", 20},
           {"p5", 36},
           {"p6", 96},
           {"p7", 24},
           {"p8", 72},
           {"p9", 12},
           {"p10", 64},
           {"p13", 30},
           {"p14", 48},
           {"p15", 24},
           {"p16", 15},
           {"p18", 40},
           {"p19", 3},
       }) {
    stockUnits.insert(QString::fromLatin1(id), units);
  }
  // p20 sells by the kilogram, so its level is kept in thousandths: 8500 is 8.5 kg. The whole-unit
  // figure is derived with wholeUnits, as moveStock does, so that both maps agree from the start.
  stockMilli.insert(QStringLiteral("p20"), 8500);
  stockUnits.insert(QStringLiteral("p20"), wholeUnits(8500));

  // Drafts with reorder figures but no price, so ownPrice falls through to the catalogue price.
  // The last two numbers are reorder level and reorder quantity: p19 starts with 3 in stock
  // against a level of 10, and p16 has a level of 4 but no quantity.
  for (const ShopProductDraft& draft : {
           ShopProductDraft{QStringLiteral("p5"), std::nullopt, 12, 6},
           ShopProductDraft{QStringLiteral("p6"), std::nullopt, 24, 24},
           ShopProductDraft{QStringLiteral("p8"), std::nullopt, 24, 24},
           ShopProductDraft{QStringLiteral("p16"), std::nullopt, 4, std::nullopt},
           ShopProductDraft{QStringLiteral("p19"), std::nullopt, 10, 20},
       }) {
    drafts.insert(draft.productId, draft);
  }

  // A promotion item for one unit of a product. Group number and name are given only for the meal
  // deal, where each group is one part of the meal; elsewhere they stay unset.
  auto item = [](const char* productId, std::optional<int> group = std::nullopt, const char* groupName = nullptr) {
    PromotionItem i;
    i.qty = 1;
    i.productId = QString::fromLatin1(productId);
    i.groupNo = group;
    if (groupName) i.groupName = QString::fromLatin1(groupName);
    return i;
  };
  // The value is in pence and the name is free text, so a price shown in the name has to be
  // changed in both places: "2 for £1.50" goes with 150. Two packs of p10 cost 180 singly, and the
  // meal's p9, p10 and p6 come to 325 + 90 + 145 = 560 against 399. The name is read as UTF-8
  // because of the pound sign.
  auto promotion = [](const char* id, const char* name, PromotionType type, std::int64_t value, int buyQty, int freeQty,
                      QList<PromotionItem> items) {
    Promotion p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromUtf8(name);
    p.type = type;
    p.value = value;
    p.buyQty = buyQty;
    p.freeQty = freeQty;
    p.items = std::move(items);
    return p;
  };
  // Buy one get one free takes the cheaper unit free: no price of its own.
  promotions << promotion("promo-bogof", "Buy 1 get 1 free", PromotionType::multibuy, 0, 1, 1, {item("p8")})
             << promotion("promo-2-for", "2 for \u00a31.50", PromotionType::multibuy, 150, 2, 0, {item("p10")})
             << promotion("promo-meal", "Meal deal \u00a33.99", PromotionType::mealDeal, 399, 0, 0,
                          {item("p9", 1, "Main"), item("p10", 2, "Snack"), item("p6", 3, "Drink")});

  paidOutReasons =
      reasons({{"po-lottery", "Lottery prize"}, {"po-supplier", "Supplier"}, {"po-scratch", "Scratchcard win"}});
  paidInReasons =
      reasons({{"pi-bank", "From the bank"}, {"pi-office", "From the office"}, {"pi-found", "Money found"}});
  noFloatReasons = reasons(
      {{"nf-not-ready", "Float not ready"}, {"nf-safe", "Float still in the safe"}, {"nf-card", "Card only today"}});
  holdReasons = reasons({{"hr-money", "Customer fetching money"},
                         {"hr-forgot", "Customer forgot an item"},
                         {"hr-price", "Checking a price"}});
  voidReasons = reasons({{"vr-changed", "Customer changed their mind"},
                         {"vr-money", "Not enough money"},
                         {"vr-mistake", "Keyed by mistake"}});
  refundReasons = reasons({{"rr-mind", "Changed their mind"},
                           {"rr-faulty", "Faulty"},
                           {"rr-date", "Out of date"},
                           {"rr-wrong", "Wrong item"},
                           {"rr-twice", "Charged twice"}});
  // Runs after the list is assigned, since the assignment would replace these edits. Faulty and
  // out-of-date goods do not go back on the shelf; the other refund reasons keep what the helper
  // gave them.
  for (CashReason& reason : refundReasons) {
    if (reason.id == QLatin1String("rr-faulty") || reason.id == QLatin1String("rr-date")) reason.returnToStock = false;
  }
  noSaleReasons = reasons(
      {{"ns-change", "Giving change"}, {"ns-check", "Checking the float"}, {"ns-mistake", "Opened by mistake"}});
  wastageReasons = reasons({{"wr-expired", "Out of date"}, {"wr-damaged", "Damaged"}, {"wr-spoiled", "Spoiled"}});

  expenseCategories = {
      ExpenseCategory{QStringLiteral("exp-cleaning"), QStringLiteral("Cleaning"), 1},
      ExpenseCategory{QStringLiteral("exp-staff"), QStringLiteral("Staff"), 2},
      ExpenseCategory{QStringLiteral("exp-postage"), QStringLiteral("Postage"), 3},
  };
  suppliers = {
      TillSupplier{QStringLiteral("sup-wholesale"), QStringLiteral("City Wholesale")},
      TillSupplier{QStringLiteral("sup-dairy"), QStringLiteral("Valley Dairy")},
  };
  // The demo shop takes money in and out of the drawer and asks for a safe
  // drop above £500.
  tillSettings.paidInEnabled = true;
  tillSettings.safeDropLimitPence = 50'000;
}

// The queued call runs only when the event loop of the store's thread gets control, so a caller
// can edit several maps and watchers still read them complete. Each call queues its own signal,
// and two calls make every watcher read twice. With the store as context, a call still pending
// when the store is destroyed is dropped.
void MockStore::changed() {
  QMetaObject::invokeMethod(
      this, [this] { Q_EMIT changes(); }, Qt::QueuedConnection);
}

// Works in thousandths throughout and writes both maps, so they cannot drift apart. Selling 2 of
// p6 from 96 units gives 96000 - 2000 = 94000, stored as 94 units. The result is not held at zero,
// so taking out more than is there leaves a negative level.
void MockStore::moveStock(const QString& productId, std::int64_t units, std::optional<std::int64_t> milli) {
  std::int64_t current = 0;
  // The thousandths win when both maps know the product, because the whole-unit figure may have
  // lost a fraction: p20 has to start from 8500.
  if (const auto kept = stockMilli.constFind(productId); kept != stockMilli.constEnd()) {
    current = *kept;
  } else if (const auto whole = stockUnits.constFind(productId); whole != stockUnits.constEnd()) {
    current = *whole * 1000;
  }
  // When milli is given, units is ignored, not added.
  const std::int64_t moved = current + (milli ? *milli : units * 1000);
  stockMilli.insert(productId, moved);
  stockUnits.insert(productId, wholeUnits(moved));
}

// A draft price of 0 still counts as set and hides the catalogue price; pricedForDay then treats
// that 0 as no price.
std::optional<std::int64_t> MockStore::ownPrice(const Product& product) const {
  if (const auto draft = drafts.constFind(product.id); draft != drafts.constEnd() && draft->pricePence) {
    return draft->pricePence;
  }
  return product.pricePence;
}

// A day price counts only while the product has no own price or one of 0, and only if it is above
// 0. With no own price and a day price of 250 the answer is true; once an own price is keyed it
// turns false, though the day price stays in the map.
bool MockStore::pricedForDay(const Product& product) const {
  const std::optional<std::int64_t> own = ownPrice(product);
  // The end time itself is already too late. An expired entry is not removed here, only passed
  // over.
  if (const auto until = dayPricesUntil.constFind(product.id);
      until != dayPricesUntil.constEnd() && tillNow() >= *until)
    return false;
  return (!own || *own == 0) && dayPrices.value(product.id, 0) > 0;
}

// Works on a copy and leaves the store untouched. Pass the stored product, not an earlier result:
// a day price written into pricePence would be taken for the product's own price, and dayPriced
// would come back false.
Product MockStore::withStock(const Product& product) const {
  Product p = product;

  if (p.brandId) {
    if (const auto brand = brands.constFind(*p.brandId); brand != brands.constEnd()) p.brandName = brand->name;
  }
  // As the till database reads a product: its category is its department,
  // by name (the age check tags a restricted product with it).
  if (const auto d = departments.constFind(p.departmentId); d != departments.constEnd()) {
    // Only gaps are filled, so a category name or colour the product already has is kept.
    if (!p.categoryName) p.categoryName = d->name;
    if (!p.departmentColour) p.departmentColour = d->colour;
  }

  std::optional<std::int64_t> kitCount;
  // Parts are completed before the kit's own stock is set, because the kit's count is worked out
  // from what the parts have on hand.
  if (p.isKit) {
    QList<KitComponent> parts;
    for (const KitComponent& part : kits.value(p.id)) {
      const auto known = products.constFind(part.productId);
      // A part whose product is not in the catalogue stays in the list as stored, without name,
      // price or stock, so the kit still shows every part.
      if (known == products.constEnd()) {
        parts << part;
        continue;
      }
      // Calls itself for the part, so a part that is a kit gets its own parts and count first. A
      // kit must therefore never contain itself, directly or through its parts, or this would not
      // end.
      const Product full = withStock(*known);
      parts << KitComponent{.productId = full.id,
                            .name = full.displayName(),
                            .quantity = part.quantity,
                            .pricePence = full.pricePence,
                            .vatRate = full.vatRate,
                            .taxRateId = full.taxRateId,
                            .departmentId = full.departmentId,
                            .trackStock = full.trackStock,
                            .onHandMilli = full.onHandMilli};
    }
    p.kitComponents = parts;
    kitCount = kitsInStock(parts);
  }

  // Own price first, then the day price over it. Both helpers are given the untouched product, so
  // nothing changed in the copy affects the choice.
  p.pricePence = ownPrice(product);
  p.dayPriced = pricedForDay(product);
  if (p.dayPriced) p.pricePence = dayPrices.value(p.id);

  if (const auto change = priceChanges.constFind(p.id); change != priceChanges.constEnd()) {
    p.priceChangedAt = change->at;
    p.priceChangedBy = change->by;
  }

  // Clears any levels the stored product carried, so that a product that does not track stock,
  // such as p3, comes back with no level and not with an old one.
  p.onHand.reset();
  p.onHandMilli.reset();
  if (p.isKit) {
    // Without a count from the parts, both figures stay empty, which is different from a kit with
    // 0 in stock.
    if (kitCount) {
      p.onHand = *kitCount;
      p.onHandMilli = *kitCount * 1000;
    }
  } else if (p.trackStock) {
    // The two figures are looked up separately, and a product in neither map keeps both empty.
    // Only the thousandths have a fallback, units times 1000.
    const auto units = stockUnits.constFind(p.id);
    const auto milli = stockMilli.constFind(p.id);
    if (units != stockUnits.constEnd()) p.onHand = *units;
    if (milli != stockMilli.constEnd()) {
      p.onHandMilli = *milli;
    } else if (units != stockUnits.constEnd()) {
      p.onHandMilli = *units * 1000;
    }
  }

  // A draft replaces both reorder figures even where its own are empty, so p16 ends up without a
  // reorder quantity. Without a draft the product's own figures stay.
  if (const auto draft = drafts.constFind(p.id); draft != drafts.constEnd()) {
    p.reorderLevel = draft->reorderLevel;
    p.reorderQty = draft->reorderQty;
  }
  p.ranged = true;
  // The cost is taken from the shop's cost and is empty where that is, as for p3.
  p.costPence = p.shopCostPence;
  return p;
}

/*
 * Makes changed copies of a product and holds the rules for its name and price. displayName asks
 * startsWithBrand whether the brand is already in the name, and that compares both texts in the
 * reduced form lettersAndDigits gives. copyWith and copyWithEdits start from a full copy and
 * overwrite fields, while copyForCashbackCharge starts from a blank product and carries over only
 * what it names. The product they are called on is never altered.
 */
#include "keelson/catalogue/product.h"

#include <QRegularExpression>

#include "keelson/copy_with.h"

namespace {
// Lower case, keeping only letters and digits in the Unicode sense.
QString lettersAndDigits(const QString& text) {
  // Goes through UTF-32 so that a letter outside the basic plane is tested as one character; its
  // two surrogate halves would each fail the letter test.
  QString kept;
  for (const char32_t c : text.toLower().toStdU32String())
    if (QChar::isLetterOrNumber(c)) kept += QChar::fromUcs4(c);
  return kept;
}
}  // namespace

// Fields are set one by one and related ones are not kept in step: a change to onHandMilli leaves
// onHand at its old value, and a new minAge does not touch ageRestricted. The caller has to pass
// both.
Product Product::copyWith(const Changes& c) const {
  Product p = *this;
  takeChange(p.id, c.id);
  takeChange(p.name, c.name);
  takeChange(p.customName, c.customName, c.clearCustomName);
  takeChange(p.brandId, c.brandId, c.clearBrandId);
  takeChange(p.brandName, c.brandName, c.clearBrandName);
  takeChange(p.size, c.size, c.clearSize);
  takeChange(p.barcode, c.barcode, c.clearBarcode);
  takeChange(p.pluCode, c.pluCode, c.clearPluCode);
  takeChange(p.catalogueItemId, c.catalogueItemId, c.clearCatalogueItemId);
  takeChange(p.imageUrl, c.imageUrl, c.clearImageUrl);
  takeChange(p.systemKey, c.systemKey, c.clearSystemKey);
  takeChange(p.departmentId, c.departmentId);
  takeChange(p.categoryName, c.categoryName, c.clearCategoryName);
  takeChange(p.departmentColour, c.departmentColour, c.clearDepartmentColour);
  takeChange(p.pricePence, c.pricePence, c.clearPricePence);
  takeChange(p.dayPriced, c.dayPriced);
  takeChange(p.organisationPricePence, c.organisationPricePence, c.clearOrganisationPricePence);
  takeChange(p.shopCostPence, c.shopCostPence, c.clearShopCostPence);
  takeChange(p.costPence, c.costPence, c.clearCostPence);
  takeChange(p.vatRate, c.vatRate);
  takeChange(p.taxRateId, c.taxRateId, c.clearTaxRateId);
  takeChange(p.groupPrices, c.groupPrices);
  takeChange(p.memberPrices, c.memberPrices);
  takeChange(p.priceChangedAt, c.priceChangedAt, c.clearPriceChangedAt);
  takeChange(p.priceChangedBy, c.priceChangedBy, c.clearPriceChangedBy);
  takeChange(p.saleUnit, c.saleUnit);
  takeChange(p.departmentItem, c.departmentItem);
  takeChange(p.favourite, c.favourite);
  takeChange(p.badge, c.badge, c.clearBadge);
  takeChange(p.buttonColour, c.buttonColour, c.clearButtonColour);
  takeChange(p.isKit, c.isKit);
  takeChange(p.kitComponents, c.kitComponents);
  takeChange(p.unitsPerCase, c.unitsPerCase);
  takeChange(p.ageRestricted, c.ageRestricted);
  takeChange(p.minAge, c.minAge, c.clearMinAge);
  takeChange(p.bornBan, c.bornBan);
  takeChange(p.maxPerSale, c.maxPerSale, c.clearMaxPerSale);
  takeChange(p.categoryMaxPerSale, c.categoryMaxPerSale, c.clearCategoryMaxPerSale);
  takeChange(p.trackStock, c.trackStock);
  takeChange(p.onHandMilli, c.onHandMilli, c.clearOnHandMilli);
  takeChange(p.onHand, c.onHand, c.clearOnHand);
  takeChange(p.reorderLevel, c.reorderLevel, c.clearReorderLevel);
  takeChange(p.reorderQty, c.reorderQty, c.clearReorderQty);
  takeChange(p.ranged, c.ranged);
  takeChange(p.inShop, c.inShop);
  takeChange(p.ownLabel, c.ownLabel);
  takeChange(p.active, c.active);
  takeChange(p.deleted, c.deleted);
  return p;
}

QString Product::displayName() const {
  // The shop's own name is used as it stands, with no brand put before it.
  if (customName && !customName->isEmpty()) return *customName;
  // Brand "Abc" with name "Cola" gives "Abc Cola", but "ABC Cola" stays as it is. An empty brand
  // counts as already there, so no stray blank is added.
  if (!brandName || startsWithBrand(name, *brandName)) return name;
  return *brandName + u' ' + name;
}

Product Product::copyForCashbackCharge(const std::optional<QString>& taxRateId,
                                       const std::optional<int>& vatRate) const {
  // Starting blank keeps the source product's barcode, age rule, sale limits, and group and member
  // prices off the charge line.
  Product charge;
  charge.id = id;
  charge.name = QStringLiteral("Cashback charge");
  charge.departmentId = departmentId;
  charge.departmentColour = departmentColour;
  charge.pricePence = pricePence;
  charge.vatRate = vatRate.value_or(this->vatRate);
  // A given tax rate id wins. Otherwise the product's own id is kept only while the percentage
  // stays the same, since it belongs to the old rate: a product at 20 charged at 0 without an id
  // ends up with no tax rate id.
  if (taxRateId)
    charge.taxRateId = taxRateId;
  else if (!vatRate || *vatRate == this->vatRate)
    charge.taxRateId = this->taxRateId;
  charge.saleUnit = SaleUnit::each;
  charge.departmentItem = true;
  charge.unitsPerCase = 1;
  // These defaults do not suit a charge: trackStock starts as true, while inShop and active start
  // as false, and without active forSale() would refuse the product.
  charge.trackStock = false;
  charge.ranged = true;
  charge.inShop = true;
  charge.active = true;
  return charge;
}

bool startsWithBrand(const QString& name, const QString& brand) {
  static const QRegularExpression bracketed(QStringLiteral(R"(\([^)]*\))"));
  // Brand "A.B.C. (Foods)" becomes "abc", which the name "ABC Cola", reduced to "abccola", begins
  // with.
  const QString key = lettersAndDigits(QString(brand).remove(bracketed));
  // A brand such as "(+)" leaves nothing to compare, and an empty key would match every name, so
  // the plain lower-case texts are compared instead.
  if (!key.isEmpty()) return lettersAndDigits(name).startsWith(key);
  return name.toLower().startsWith(brand.toLower());
}

std::optional<std::int64_t> sellingPrice(const std::optional<std::int64_t>& pricePence, SaleUnit saleUnit,
                                         const std::optional<std::int64_t>& suggestedPence) {
  // Only a counted product gets past this line, and only when its price is missing, 0 or negative.
  // If the suggestion is no better, the original comes back unchanged: 0 stays 0 and none stays
  // none.
  if ((pricePence && *pricePence > 0) || saleUnit != SaleUnit::each) return pricePence;
  if (suggestedPence && *suggestedPence > 0) return suggestedPence;
  return pricePence;
}

QString shownProductName(const QString& name) {
  // Counted in characters, not UTF-16 units, so an emoji is never cut in half.
  const std::u32string characters = name.toStdU32String();
  // A 101-character name is the first to be cut, and 49 + 2 + 49 brings it to exactly 100.
  if (characters.size() <= 100) return name;
  return QString::fromStdU32String(characters.substr(0, 49)) + QStringLiteral("..") +
         QString::fromStdU32String(characters.substr(characters.size() - 49));
}

Product Product::copyWithEdits(const ShownEdits& edits) const {
  Product out = *this;
  // An unset edit means no change, so a price or PLU code cannot be removed this way. An empty
  // custom name is a set value and does replace the old one; displayName then passes over it.
  if (edits.customName) out.customName = edits.customName;
  if (edits.departmentId) out.departmentId = *edits.departmentId;
  if (edits.pluCode) out.pluCode = edits.pluCode;
  if (edits.pricePence) out.pricePence = edits.pricePence;
  if (edits.saleUnit) out.saleUnit = *edits.saleUnit;
  if (edits.vat) {
    if (edits.vat->rate) out.vatRate = *edits.vat->rate;
    // Copied even when it is none, so that the old tax rate id does not linger beside a new rate.
    out.taxRateId = edits.vat->taxRateId;
  }
  if (edits.age) {
    out.ageRestricted = edits.age->minAge.has_value();
    out.minAge = edits.age->minAge;
    out.bornBan = edits.age->bornBan;
  }
  return out;
}

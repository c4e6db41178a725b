/*
 * Layers staff's choices over the details found for a barcode and works each answer out afresh, so
 * a field left at none falls back to the found value. Four of the details can also be moved into a
 * set-aside map and back, which lets the found value count without losing staff's own. The same
 * choices feed the product shown on the form, the rows that compare ours with online, and the
 * draft saved on the till. That draft settles the category first, because VAT and the age rule may
 * both be taken from it.
 */
#include "features/product_check/domain/found_online_draft.h"

#include <QRegularExpression>

#include <utility>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/check_rules.h"

namespace {

// A longer name is cut to this length, while a size over its own limit is left out whole.
constexpr qsizetype kNameLimit = 120;
constexpr qsizetype kSizeLimit = 40;

// 8 to 14 digits and nothing else, so text with inner spaces or letters fails. The pattern is
// static so that it is built once.
bool barcodeShaped(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^\\d{8,14}$"));
  return shape.match(text).hasMatch();
}

// The pointer leads into the caller's list, so it holds only while that list lives unchanged. An
// unknown id gives null.
const Department* withId(const QList<Department>& departments, const QString& id) {
  for (const Department& department : departments) {
    if (department.id == id) return &department;
  }
  return nullptr;
}

// The top-level department above a category.
const Department* departmentOf(const QList<Department>& departments, const Department& category) {
  // A department is an entry without a parent. A parent that has a parent itself is no department,
  // so such a category is named alone.
  if (!category.parentId) return nullptr;
  const Department* parent = withId(departments, *category.parentId);
  return parent && !parent->parentId ? parent : nullptr;
}

// "Crisps" in "Snacks" reads "Crisps · Snacks"; without a department, or with an empty name for
// it, just "Crisps".
QString categoryText(const QString& name, const std::optional<QString>& departmentName) {
  if (departmentName && !departmentName->isEmpty()) return name + QStringLiteral(" · ") + *departmentName;
  return name;
}

// A shop category with its department, as the panel names it; empty when the shop lacks it.
QString categoryOf(const QList<Department>& departments, const std::optional<QString>& id) {
  if (!id) return {};
  const Department* category = withId(departments, *id);
  if (!category) return {};
  const Department* department = departmentOf(departments, *category);
  return categoryText(category->name, department ? std::optional(department->name) : std::nullopt);
}

// 18 gives "18+"; no age gives "None".
QString ageWords(const std::optional<int>& minAge) {
  return minAge ? QString::number(*minAge) + QLatin1Char('+') : QStringLiteral("None");
}

std::optional<TaxRate> rateWithId(const QList<TaxRate>& rates, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const TaxRate& rate : rates) {
    if (rate.id == *id) return rate;
  }
  return std::nullopt;
}

}  // namespace

QString foundIn(const FoundOnline& found) { return found.catalogue ? catalogueTitle(*found.catalogue) : QString(); }

FoundOnlineDraft::FoundOnlineDraft(QString barcode, FoundOnline found)
    : _barcode(std::move(barcode)), _found(std::move(found)) {}

Product FoundOnlineDraft::product() const {
  Product product;
  // A fixed id, the same for every draft; the real one arrives as `newId` in offlineDraft.
  product.id = QStringLiteral("found-online");
  product.name = _found.name;
  product.brandId = _found.brandId;
  product.brandName = _found.brandName;
  product.size = _found.size;
  product.barcode = _barcode;
  product.departmentId = category.value_or(_found.categoryId.value_or(QString()));
  // A VAT choice that carries no rate still falls back to the found rate, and then to 20.
  product.vatRate = vat && vat->rate ? *vat->rate : _found.vatRate.value_or(20);
  // Taken whole from staff's choice, even when that has no tax rate id, so a found id is never
  // paired with a rate staff chose.
  product.taxRateId = vat ? vat->taxRateId : _found.taxRateId;
  product.saleUnit = soldByWeight() ? SaleUnit::kg : SaleUnit::each;
  // An ID check choice without an age means no check, and it overrides a found age; only a missing
  // choice falls back.
  product.minAge = idCheck ? idCheck->minAge : _found.minAge;
  product.ageRestricted = product.minAge.has_value();
  product.bornBan = idCheck && idCheck->bornBan;
  product.unitsPerCase = 1;
  product.trackStock = true;
  return product;
}

QString FoundOnlineDraft::startName() const { return onlineName(_found); }

QString FoundOnlineDraft::shownName() const { return typedName ? *typedName : startName(); }

// Typing the found name back counts as no edit, and so does a blank box.
std::optional<QString> FoundOnlineDraft::nameEdited() const {
  if (!typedName || typedName->isEmpty() || *typedName == startName()) return std::nullopt;
  return typedName;
}

// None for a misshapen text as well as for the found code, so callers never receive a barcode that
// fails the shape; fieldsOk is what reports the bad one.
std::optional<QString> FoundOnlineDraft::barcodeEdited() const {
  if (!typedBarcode || *typedBarcode == _barcode || !barcodeShaped(*typedBarcode)) return std::nullopt;
  return typedBarcode;
}

bool FoundOnlineDraft::fieldsOk() const {
  if (typedName && typedName->isEmpty()) return false;
  return !typedBarcode || barcodeShaped(*typedBarcode);
}

// Category, VAT, ID check, price, stock count and PLU count by being set at all, whereas name,
// barcode and sold by weight are compared with what was found.
bool FoundOnlineDraft::changed() const {
  return stockMilli || plu || category || vat || idCheck || pricePence || nameEdited() || barcodeEdited() ||
         (byWeight && *byWeight != _found.soldByWeight);
}

EditableProduct FoundOnlineDraft::editing() const {
  return EditableProduct{.product = product(),
                         .vatFollowsCategory = vat ? vat->followsCategory : _found.vatFollowsCategory,
                         .ageFollowsCategory = idCheck ? idCheck->followsCategory : true};
}

bool FoundOnlineDraft::hasCategory() const {
  return category || _found.categoryId || (_found.categoryName && !_found.categoryName->trimmed().isEmpty());
}

std::optional<QString> FoundOnlineDraft::categoryName(const QList<Department>& departments) const {
  const std::optional<QString> id = category ? category : _found.categoryId;
  if (id) {
    if (const Department* known = withId(departments, *id)) return known->name;
  }
  // The found name is used only while staff have chosen nothing. Beside a chosen id the list
  // lacks, it would name a different category.
  if (!category) return _found.categoryName;
  return std::nullopt;
}

// A part the edit does not carry leaves the earlier choice standing, so this can replace a choice
// but never clear one.
void FoundOnlineDraft::keep(const ProductEdit& edit) {
  if (edit.pricePence) pricePence = edit.pricePence;
  if (edit.departmentId) category = edit.departmentId;
  if (edit.vat) vat = edit.vat;
  if (edit.age) idCheck = edit.age;
}

// None leaves a box's text as it was. A blank text is stored as an empty string, not as none, and
// that is how fieldsOk knows the box was emptied.
void FoundOnlineDraft::typed(const std::optional<QString>& barcode, const std::optional<QString>& name) {
  if (barcode) typedBarcode = barcode->trimmed();
  if (name) typedName = name->trimmed();
}

void FoundOnlineDraft::useOnline(OnlineDetail detail) {
  // A second call must do nothing: it would empty a choice made since the first, and emplace would
  // not store it over the value already set aside.
  if (_setAside.contains(detail)) return;
  SetAside mine;
  switch (detail) {
    case OnlineDetail::name:
      // The exchange leaves the field at none, which is what makes the other methods read the
      // found value.
      mine.text = std::exchange(typedName, std::nullopt);
      break;
    case OnlineDetail::category:
      mine.text = std::exchange(category, std::nullopt);
      break;
    case OnlineDetail::vat:
      mine.vat = std::exchange(vat, std::nullopt);
      break;
    case OnlineDetail::idCheck:
      mine.age = std::exchange(idCheck, std::nullopt);
      break;
  }
  // An entry is made even when staff had no value, since usesOnline goes by the entry alone.
  _setAside.emplace(detail, std::move(mine));
}

void FoundOnlineDraft::keepMine(OnlineDetail detail) {
  const auto found = _setAside.find(detail);
  if (found == _setAside.end()) return;
  // Moved out before the erase, which destroys the entry. The value then replaces whatever the
  // field holds now, even when it is none.
  SetAside mine = std::move(found->second);
  _setAside.erase(found);
  switch (detail) {
    case OnlineDetail::name:
      typedName = mine.text;
      break;
    case OnlineDetail::category:
      category = mine.text;
      break;
    case OnlineDetail::vat:
      vat = mine.vat;
      break;
    case OnlineDetail::idCheck:
      idCheck = mine.age;
      break;
  }
}

// The barcode and found details of this draft stay; only choices come over, replacing the ones
// here.
void FoundOnlineDraft::keepFrom(const FoundOnlineDraft& older) {
  category = older.category;
  vat = older.vat;
  idCheck = older.idCheck;
  byWeight = older.byWeight;
  pricePence = older.pricePence;
  stockMilli = older.stockMilli;
  plu = older.plu;
  movePlu = older.movePlu;
  // A blank name is dropped so that the newly found name shows again; a typed barcode comes over
  // whatever its shape.
  typedName = older.typedName && !older.typedName->isEmpty() ? older.typedName : std::nullopt;
  typedBarcode = older.typedBarcode;
  for (const auto& [detail, mine] : older._setAside) _setAside.insert_or_assign(detail, mine);
}

// Each detail compares staff's value with the found one, reading the set-aside value first.
// Without that, a row would vanish as soon as staff took the online value, and they could not
// switch back.
QList<OnlineDetailLine> FoundOnlineDraft::detailLines(const QList<Department>& departments,
                                                     const QList<TaxRate>& rates) const {
  QList<OnlineDetailLine> rows;
  auto aside = [this](OnlineDetail detail) -> const SetAside* {
    const auto found = _setAside.find(detail);
    return found == _setAside.end() ? nullptr : &found->second;
  };

  const SetAside* nameAside = aside(OnlineDetail::name);
  const std::optional<QString> ourName = nameAside ? nameAside->text : typedName;
  // Names with the same key make no row, unless staff's name is set aside.
  if (ourName && !ourName->isEmpty() && (nameAside || nameKey(*ourName) != nameKey(startName()))) {
    rows << OnlineDetailLine{{OnlineDetail::name, *ourName, startName(), false}, nameAside != nullptr};
  }

  const SetAside* categoryAside = aside(OnlineDetail::category);
  const std::optional<QString> ourCategory = categoryAside ? categoryAside->text : category;
  std::optional<QString> onlineCategory;
  // A found category id wins over a found name. An id the shop lacks gives an empty text, and the
  // test below then leaves the row out.
  if (_found.categoryId) {
    onlineCategory = categoryOf(departments, _found.categoryId);
  } else if (const QString name = _found.categoryName.value_or(QString()).trimmed(); !name.isEmpty()) {
    onlineCategory = categoryText(name, _found.departmentName);
  }
  if (ourCategory && ourCategory != _found.categoryId && onlineCategory && !onlineCategory->isEmpty()) {
    rows << OnlineDetailLine{{OnlineDetail::category, categoryOf(departments, ourCategory), *onlineCategory,
                            !_found.categoryId}, categoryAside != nullptr};
  }

  const SetAside* vatAside = aside(OnlineDetail::vat);
  const std::optional<VatChoice> ourVat = vatAside ? vatAside->vat : vat;
  // Equal rates can still differ by tax rate: 20 against 20 makes a row when the found tax rate id
  // is known and is not ours.
  if (_found.vatRate && ourVat &&
      (ourVat->rate != _found.vatRate || (_found.taxRateId && _found.taxRateId != ourVat->taxRateId) || vatAside)) {
    rows << OnlineDetailLine{{OnlineDetail::vat, vatShort(rateWithId(rates, ourVat->taxRateId), ourVat->rate.value_or(0)),
                            vatShort(onlineTax(_found, rates), *_found.vatRate), false}, vatAside != nullptr};
  }

  const SetAside* ageAside = aside(OnlineDetail::idCheck);
  const std::optional<AgeRule> ourAge = ageAside ? ageAside->age : idCheck;
  // The row needs a found category the shop has, because the online words name it, as in "18+ from
  // Spirits".
  const Department* onlineShopCategory = _found.categoryId ? withId(departments, *_found.categoryId) : nullptr;
  if (onlineShopCategory && ourAge && (ourAge->minAge != _found.minAge || ageAside)) {
    const QString online = _found.minAge ? ageWords(_found.minAge) + QStringLiteral(" from ") + onlineShopCategory->name
                                         : QStringLiteral("None");
    rows << OnlineDetailLine{{OnlineDetail::idCheck, ageWords(ourAge->minAge), online, false}, ageAside != nullptr};
  }
  return rows;
}

std::optional<ProductDraft> FoundOnlineDraft::offlineDraft(const QString& personId,
                                                           const QList<Department>& departments, const QString& newId,
                                                           std::int64_t pricePence, const QList<TaxRate>& rates) const {
  std::optional<Department> shopCategory;
  // A chosen category the list lacks gives no draft at all; it does not fall back to the found
  // one.
  if (category) {
    if (const Department* chosen = withId(departments, *category)) shopCategory = *chosen;
  } else {
    shopCategory = shopCategoryFor(&_found, departments);
  }
  if (!shopCategory) return std::nullopt;
  const bool categoryChanged = category && category != _found.categoryId;

  ProductDraft draft;
  draft.id = newId;
  draft.staffId = personId;
  draft.departmentId = shopCategory->id;
  // The parameter, which hides the member of the same name, so the caller decides the price saved.
  draft.pricePence = pricePence;

  // Whether VAT follows the category is settled before the rate, which depends on it.
  if (vat) {
    draft.vatFollowsCategory = vat->followsCategory;
  } else if (!_found.vatRate) {
    draft.vatFollowsCategory = true;
  } else if (_found.vatFollowsCategory) {
    // With 20 found and a shop category at 0, the draft keeps 20 and stops following. Had staff
    // picked another category, it would follow that one and take its rate.
    draft.vatFollowsCategory = categoryChanged || shopCategory->vatRate == *_found.vatRate;
  } else {
    draft.vatFollowsCategory = false;
  }
  if (vat) {
    draft.vatRate = vat->rate.value_or(shopCategory->vatRate);
    draft.taxRateId = vat->taxRateId;
  } else if (draft.vatFollowsCategory) {
    draft.vatRate = shopCategory->vatRate;
    const std::optional<TaxRate> rate = categoryTax(*shopCategory, rates);
    draft.taxRateId = rate ? std::optional(rate->id) : std::nullopt;
  } else {
    // Reached only with a found rate, since without one the VAT follows the category.
    draft.vatRate = *_found.vatRate;
    if (_found.taxRateId) {
      draft.taxRateId = _found.taxRateId;
    } else if (const std::optional<TaxRate> rate = onlineTax(_found, rates)) {
      draft.taxRateId = rate->id;
    }
  }

  // A found age above the category's wins unless staff chose an ID check:
  // adding a product must never make it easier to sell than it was found.
  const bool ownRule = idCheck && !idCheck->followsCategory;
  // No age counts as 0. Found 18 over a category's 16 gives 18; found 16 under a category's 18
  // leaves the category's rule in force.
  const bool onlineStricter = !idCheck && shopCategory->minAge.value_or(0) < _found.minAge.value_or(0);
  if (ownRule) {
    draft.minAge = idCheck->minAge;
    draft.bornBan = idCheck->bornBan;
  } else if (onlineStricter) {
    draft.minAge = _found.minAge;
    draft.bornBan = shopCategory->bornBan;
  } else {
    draft.minAge = shopCategory->minAge;
  }
  draft.ageFollowsCategory = !ownRule && !onlineStricter;
  draft.ageRestricted = draft.minAge.has_value();

  // The found name stays the product's name and staff's wording becomes its display name. With no
  // found name, the typed one is the name itself.
  if (!_found.name.isEmpty()) {
    draft.name = _found.name;
    draft.displayName = nameEdited();
  } else {
    draft.name = typedName && !typedName->isEmpty() ? *typedName : startName();
  }
  draft.name = draft.name.left(kNameLimit);
  if (_found.size && _found.size->size() <= kSizeLimit) draft.size = _found.size;
  draft.barcode = barcodeEdited() ? barcodeEdited() : std::optional(_barcode);
  draft.pluCode = plu;
  draft.saleUnit = soldByWeight() ? SaleUnit::kg : SaleUnit::each;
  draft.unitsPerCase = 1;
  return draft;
}

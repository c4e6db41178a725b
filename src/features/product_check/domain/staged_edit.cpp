/*
 * Keeps a product's pending changes as optionals beside _base, where an empty optional means the
 * stored value stands. The setters fill or empty them, product() and editing() lay them over _base
 * for display, and editWith() packs them for writing. After a write, written() moves _base forward
 * and empties what was saved. _categoryId and _newCategory exclude each other: staging one clears
 * the other.
 */
#include "features/product_check/domain/staged_edit.h"

#include "features/product_check/domain/check_rules.h"
#include "features/sale/domain/plu_rules.h"

void StagedEdit::typeName(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed == _base.product.displayName()) {
    _name.reset();
  } else {
    _name = trimmed;
  }
}

void StagedEdit::typePrice(const std::optional<std::int64_t>& pence) {
  // Once a unit is staged, the stored price belongs to another unit, so the same number still
  // counts as a change: 250 typed over a stored 250 is kept.
  if (!pence || *pence < 1 || (!_saleUnit && _base.product.pricePence == pence)) {
    _pricePence.reset();
  } else {
    _pricePence = pence;
  }
}

void StagedEdit::typePlu(const QString& text) {
  const std::optional<std::int64_t> typed = PluRules::numberOf(text.trimmed());
  const std::optional<std::int64_t> stored =
      _base.product.pluCode ? PluRules::numberOf(*_base.product.pluCode) : std::nullopt;
  // Both codes are compared as numbers, not as text, and a typed 0 stages nothing.
  if (!typed || *typed == 0 || typed == stored) {
    _pluCode.reset();
  } else {
    _pluCode = QString::number(*typed);
  }
}

void StagedEdit::keepStock(const std::optional<std::int64_t>& countedMilli, std::int64_t onHandMilli) {
  if (!countedMilli || *countedMilli == onHandMilli) {
    _countedMilli.reset();
  } else {
    _countedMilli = countedMilli;
  }
}

void StagedEdit::sold(SaleUnit unit) {
  if (unit == _base.product.saleUnit) {
    _saleUnit.reset();
  } else {
    _saleUnit = unit;
  }
  _pricePence.reset();
  _countedMilli.reset();
}

void StagedEdit::keep(const ProductEdit& edit) {
  if (edit.name) _name = edit.name;
  if (edit.departmentId) {
    _categoryId = edit.departmentId;
    _newCategory.reset();
  }
  if (edit.vat) _vat = edit.vat;
  // A staged rule that came from the old category may be weaker than the
  // product's own once it moves: then the product keeps its own rule.
  const bool fromOldCategory = edit.departmentId && !_base.ageFollowsCategory && _idCheck && _idCheck->followsCategory;
  // When this edit brings no age rule, the category is judged as asking for no age. If that does
  // not hold, emptying _idCheck lets the rule in _base apply again.
  if (fromOldCategory && !categoryCheckHolds(edit.age ? edit.age->minAge : std::nullopt,
                                                     edit.age && edit.age->bornBan, _base.product)) {
    _idCheck.reset();
  } else if (edit.age) {
    _idCheck = edit.age;
  }
  if (edit.pricePence) {
    if (edit.pricePence == _base.product.pricePence) {
      _pricePence.reset();
    } else {
      _pricePence = edit.pricePence;
    }
  }
}

void StagedEdit::keepNewCategory(NewCategory category) {
  _categoryId.reset();
  _newCategory = std::move(category);
}

void StagedEdit::dropCategory() {
  _categoryId.reset();
  _newCategory.reset();
}

void StagedEdit::keepMyCategory() {
  dropCategory();
  if (_vat && _vat->followsCategory) _vat.reset();
  if (_idCheck && _idCheck->followsCategory) _idCheck.reset();
}

void StagedEdit::keepMyVat() {
  // Without a category change, an empty choice already means the stored VAT. With one, the stored
  // rate has to be staged explicitly, marked as not following the category.
  if (!_categoryId && !_newCategory) {
    _vat.reset();
    return;
  }
  _vat = VatChoice{false, _base.product.vatRate, _base.product.taxRateId};
}

void StagedEdit::keepMyIdCheck() {
  if (!_categoryId && !_newCategory) {
    _idCheck.reset();
    return;
  }
  _idCheck = AgeRule{_base.product.bornBan, false, ownAge(_base.product)};
}

void StagedEdit::written(const ProductEdit& edit) {
  ShownEdits edits;
  edits.customName = edit.name;
  edits.departmentId = edit.departmentId;
  edits.pricePence = edit.pricePence;
  edits.saleUnit = edit.saleUnit;
  edits.vat = edit.vat;
  edits.age = edit.age;
  Product now = _base.product.copyWithEdits(edits);
  // The edits handed to copyWithEdits() above carry no PLU, so it is set on the copy separately.
  if (edit.pluCode) now.pluCode = edit.pluCode;
  _base = EditableProduct{now, edit.vat ? edit.vat->followsCategory : _base.vatFollowsCategory,
                          edit.age ? edit.age->followsCategory : _base.ageFollowsCategory};
  // _base holds the written values by now. A staged value is dropped when it equals the written
  // one, so a name changed while the save ran stays staged.
  if (edit.name && _name == edit.name) _name.reset();
  if (edit.saleUnit && _saleUnit == edit.saleUnit) _saleUnit.reset();
  if (edit.departmentId) {
    // A category made for the new category was written under its new id.
    if (_categoryId == edit.departmentId) _categoryId.reset();
    _newCategory.reset();
  }
  if (edit.vat && _vat == edit.vat) _vat.reset();
  if (edit.age && _idCheck == edit.age) _idCheck.reset();
  if (edit.pricePence && _pricePence == edit.pricePence) _pricePence.reset();
  if (edit.pluCode && _pluCode == edit.pluCode) _pluCode.reset();
}

bool StagedEdit::changed() const {
  return _name || _categoryId || _newCategory || _vat || _idCheck || _pricePence || _saleUnit || _pluCode ||
         _countedMilli;
}

Product StagedEdit::product() const {
  ShownEdits edits;
  edits.customName = _name;
  edits.departmentId = _categoryId;
  edits.pricePence = _pricePence;
  edits.saleUnit = _saleUnit;
  edits.vat = _vat;
  edits.age = _idCheck;
  return _base.product.copyWithEdits(edits);
}

EditableProduct StagedEdit::editing() const {
  return EditableProduct{product(), _vat ? _vat->followsCategory : _base.vatFollowsCategory,
                         _idCheck ? _idCheck->followsCategory : _base.ageFollowsCategory};
}

std::optional<ProductEdit> StagedEdit::editWith(const std::optional<QString>& newCategoryId) const {
  if (!_name && !_categoryId && !_newCategory && !_vat && !_idCheck && !_pricePence && !_pluCode && !_saleUnit) {
    return std::nullopt;
  }
  ProductEdit edit;
  edit.productId = _base.product.id;
  edit.name = _name;
  edit.saleUnit = _saleUnit;
  // A new category has no id until it is made; without newCategoryId the edit would leave the
  // product's category as it was.
  edit.departmentId = newCategoryId ? newCategoryId : _categoryId;
  edit.vat = _vat;
  edit.age = _idCheck;
  edit.pricePence = _pricePence;
  edit.pluCode = _pluCode;
  return edit;
}

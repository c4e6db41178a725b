// The changes staff make to one of the shop's own products from the price
// check, held until "Save and close". Nothing is written while they are
// staged: the form shows the product as it would look after the save, and the
// save turns them into one ProductEdit (plus a stock count when one was
// typed). Every setter compares with the product as stored, so a value typed
// back to what it was drops out of the edit however often it changed.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/sale_unit.h"

// A category that does not exist yet and is made when the edit is saved.
struct NewCategory {
  QString categoryName{};
  QString departmentName{};

  bool operator==(const NewCategory&) const = default;
};

class StagedEdit {
 public:
  explicit StagedEdit(EditableProduct base) : _base(std::move(base)) {}

  [[nodiscard]] const EditableProduct& base() const { return _base; }
  [[nodiscard]] const std::optional<QString>& name() const { return _name; }
  [[nodiscard]] const std::optional<QString>& categoryId() const { return _categoryId; }
  [[nodiscard]] const std::optional<NewCategory>& newCategory() const { return _newCategory; }
  [[nodiscard]] const std::optional<VatChoice>& vat() const { return _vat; }
  [[nodiscard]] const std::optional<AgeRule>& idCheck() const { return _idCheck; }
  [[nodiscard]] const std::optional<std::int64_t>& pricePence() const { return _pricePence; }
  [[nodiscard]] const std::optional<SaleUnit>& saleUnit() const { return _saleUnit; }
  [[nodiscard]] const std::optional<QString>& pluCode() const { return _pluCode; }
  [[nodiscard]] const std::optional<std::int64_t>& countedMilli() const { return _countedMilli; }

  // A name typed into the name box; blanks around it do not count.
  void typeName(const QString& text);
  // A price typed into the price box; none or below 1 stages nothing.
  void typePrice(const std::optional<std::int64_t>& pence);
  // A PLU typed into the PLU box, kept as its plain number; an empty box
  // stages nothing, so a PLU is never taken away here.
  void typePlu(const QString& text);
  // A stock count typed into the stock box, against what the till holds.
  void keepStock(const std::optional<std::int64_t>& countedMilli, std::int64_t onHandMilli);
  // "Sold by": price and stock are typed per unit, so both are dropped.
  void sold(SaleUnit unit);
  // A choice from the form or a check result: its name, category, VAT, ID
  // check and price. Its sale unit and PLU are not taken.
  void keep(const ProductEdit& edit);
  // A category that is made on save; drops a chosen existing category.
  void keepNewCategory(NewCategory category);
  void dropName() { _name.reset(); }
  void dropCategory();
  void dropIdCheck() { _idCheck.reset(); }
  // Back to the stored category, dropping what followed the new one.
  void keepMyCategory();
  // Back to the stored VAT; pinned when the category changes, so it does not
  // follow the new one.
  void keepMyVat();
  // Back to the stored ID check, pinned the same way.
  void keepMyIdCheck();

  // Part of the edit was written before the save failed further on: the
  // product as stored now has those values, so every later comparison is
  // with them, and staged values that were written drop out. Typing a
  // value back to what the product held before is then a change again.
  void written(const ProductEdit& edit);

  // Anything staged, a stock count included.
  [[nodiscard]] bool changed() const;
  // The stored product with the staged changes but the PLU in place.
  [[nodiscard]] Product product() const;
  [[nodiscard]] EditableProduct editing() const;
  // The edit to save, with the id of a category just made for the new
  // category; none when only a stock count is staged.
  [[nodiscard]] std::optional<ProductEdit> editWith(const std::optional<QString>& newCategoryId) const;

 private:
  EditableProduct _base;
  std::optional<QString> _name;
  std::optional<QString> _categoryId;
  std::optional<NewCategory> _newCategory;
  std::optional<VatChoice> _vat;
  std::optional<AgeRule> _idCheck;
  std::optional<std::int64_t> _pricePence;
  std::optional<SaleUnit> _saleUnit;
  std::optional<QString> _pluCode;
  std::optional<std::int64_t> _countedMilli;
};

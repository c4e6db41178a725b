// What the owner shows in the product form: one immutable description,
// rebuilt by the owner whenever anything shown changes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/sale_unit.h"

// The tone of the header chip.
enum class FormChip { neutral, good, warn };

// The online price bar: a small line over a main line, and a button. Without
// button words it is the no-price bar.
struct FormOnline {
  QString firstLine{};
  QString secondLine{};
  bool big = false;
  std::optional<QString> buttonLabel{};
  // The button calls the owner's onlineButtonPressed; false greys it.
  bool buttonActs = false;

  bool operator==(const FormOnline&) const = default;
};

struct ProductFormView {
  QString title{};
  QString chip{};
  FormChip chipTone = FormChip::neutral;
  bool notInTill = false;
  QString hint{};
  // The barcode pad's tall key runs the header's check key when it can run.
  bool barcodeRunsCheck = false;

  QString saveLabel{};
  bool canSave = false;
  // False while a save runs: the form closes only once it knows the outcome.
  bool canClose = true;
  QString error{};

  QString name{};
  bool nameReadOnly = false;
  bool nameGuarded = false;

  QString barcode{};
  QString barcodeHint{};
  bool barcodeLocked = false;
  // The owner takes the barcode's Enter (else the name box takes the focus).
  bool barcodeSubmits = false;

  QString plu{};
  QString pluWarning{};

  bool byWeight = false;
  bool soldByChangeable = false;

  EditableProduct product{};
  // No category yet: VAT and the ID check wait for one.
  bool categoryFirst = false;
  bool openCategoryFirst = false;
  std::optional<QString> categoryName{};
  std::optional<QString> departmentName{};

  QString price{};
  QString priceLabel{};
  bool per100g = false;
  bool packPrice = false;
  QString priceNote{};
  QString packNote{};
  // The scale-label code that PLU "Edit" uses when the barcode box holds none.
  std::optional<QString> scaleCode{};

  QString stock{};
  // Default: kilogram when sold by weight, else each.
  std::optional<SaleUnit> unit{};

  std::optional<FormOnline> online{};
  // Fields taken from a check: "name", "department", "category", "id".
  QStringList applied{};

  // The on-screen keyboard is up: the lists are shorter.
  bool compact = false;
  bool editable = true;
  bool showMissing = false;
  bool priceOptional = false;

  // The shop's departments and tax rates as the catalogue watches them.
  QList<Department> departments{};
  QList<TaxRate> taxRates{};
  // The till's country; empty counts as "GB".
  QString country{};

  bool operator==(const ProductFormView&) const = default;
};

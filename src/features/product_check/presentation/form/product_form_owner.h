// The product form's owner: the screen that holds the product being shown,
// stages what staff change and saves it. The form reports every typed change
// and every choice here and keeps no copy of its own.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/product_edit.h"

class ProductFormOwner {
 public:
  virtual ~ProductFormOwner() = default;

  // Asked before any guarded change: yes when the product may be changed
  // now (the owner's approval and loading step). The owner tells staff why not.
  virtual QCoro::Task<bool> ensure() = 0;

  virtual void nameTyped(const QString& text) = 0;
  virtual void barcodeTyped(const QString& text) = 0;
  // The barcode box's Enter, when the view says the owner takes it.
  virtual void barcodeSubmitted(const QString& text) = 0;
  virtual void pluTyped(const QString& text) = 0;
  virtual void priceTyped(const QString& text) = 0;
  virtual void stockTyped(const QString& text) = 0;
  // "By weight" (true) or "By the item", when the view lets it change.
  virtual void soldByPicked(bool byWeight) = 0;
  // A category, VAT rate or ID check chosen in the pickers.
  virtual void productEdited(const ProductEdit& edit) = 0;
  // The online price bar's button, when the view gives it an action.
  virtual void onlineButtonPressed() = 0;
  virtual void closePressed() = 0;
  // Save, when the view allows it.
  virtual void savePressed() = 0;
};

// The department keys: each sells its department's own open-price product,
// at the price keyed for it, once the signed-in person may sell that way.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/presentation/screen/product_adder.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"

class DepartmentKeys : public QObject {
  Q_OBJECT

 public:
  // `basket` may be none (nothing is sold then); the rest outlive the keys.
  DepartmentKeys(BasketNotifier* basket, std::shared_ptr<CatalogueRepository> catalogue, const SaleSeller& seller,
                 DepartmentSaleApproval& approval, ProductAdder& adder, ProductBoxText& box, ScreenFeedback& screen,
                 QObject* parent = nullptr);

  // A department key pressed on the layout.
  void departmentKey(const QString& departmentId);
  // Sells the department's product, at `price` when one was keyed (then
  // `needPrice` asks for one first).
  QCoro::Task<> sellDepartment(QString departmentId, bool needPrice = false,
                               std::optional<std::int64_t> price = std::nullopt);

 private:
  BasketNotifier* _basket;
  std::shared_ptr<CatalogueRepository> _catalogue;
  const SaleSeller& _seller;
  DepartmentSaleApproval& _approval;
  ProductAdder& _adder;
  ProductBoxText& _box;
  ScreenFeedback& _screen;
};

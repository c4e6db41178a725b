// The layout's product keys: a grid's tile or key sells its product as the
// catalogue has it now; a quick product key of the older looks sells an
// open-price product at the price keyed in the product box first.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale_screen/presentation/screen/product_adder.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/till_action.h"

class ProductKeys : public QObject {
  Q_OBJECT

 public:
  // Each given outlives the keys.
  ProductKeys(std::shared_ptr<CatalogueRepository> catalogue, const SaleSeller& seller, PriceEntryApproval& approval,
              ProductAdder& adder, ProductBoxText& box, ScreenFeedback& screen, QObject* parent = nullptr);

  // The till actions the layout already offers as quick keys (its first
  // quick-key page's action keys); none without a quick-keys item.
  [[nodiscard]] static QList<TillAction> quickKeyActionsOnScreen(const PosTemplate& layout);

  // A product key or tile of the layout, by product id.
  void sellProduct(const QString& productId);
  // A quick product key of the older looks, by product id.
  void quickProduct(const QString& productId);
  // An open-price product sells at the price keyed in the product box first;
  // a priced one refuses a keyed price.
  QCoro::Task<> sellQuickProduct(Product product);

 private:
  // Sells the product the catalogue has under `productId` now, by a quick
  // product key's rules when `quick`.
  QCoro::Task<> _sellById(QString productId, bool quick);

  std::shared_ptr<CatalogueRepository> _catalogue;
  const SaleSeller& _seller;
  PriceEntryApproval& _approval;
  ProductAdder& _adder;
  ProductBoxText& _box;
  ScreenFeedback& _screen;
};

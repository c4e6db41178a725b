// The product check over the sale screen: from the Product check tile and
// keys (empty, or on the selected line's product with its sale note and the
// code it was scanned with) and from a line dialog's "check product". It
// journals through the open sale, asks the resolver about codes the shop
// lacks, and adds a product nobody knows through "Add product".
#pragma once

#include <QString>

#include "app/routes/screen_place.h"
#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/presentation/price_check/price_check_dialog.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/session/till_collaborators.h"

// What the product card asks of the running till. It lives as long as the
// screen, so a save still running after the check closed finishes through it.
class ScreenProductEditTill final : public ProductEditTill {
 public:
  explicit ScreenProductEditTill(ScreenPlace place) : _place(place) {}

  [[nodiscard]] std::optional<StaffMember> signedIn() const override;
  QCoro::Task<std::optional<StaffMember>> approveEditProduct() override;
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override;
  void toast(QString message, ToastKind kind) override;
  void productSaved(const Product& product, bool priceChanged) override;
  void editableChanged(const QString& productId) override;

 private:
  ScreenPlace _place;
};

class ScreenPriceCheck final : public ProductCheck, public ProductCheckStep {
 public:
  explicit ScreenPriceCheck(ScreenPlace place) : _place(place), _editTill(place) {}

  QCoro::Task<void> productCheck(ProductCheckWay way, StaffMember approver) override;
  void checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) override;

  // Shows the product check over the screen until it closes.
  QCoro::Task<> open(PriceCheckRequest request);

 private:
  QCoro::Task<> openOnProduct(QString approverId, QString productId, QString scannedCode, QString saleNote);

  ScreenPlace _place;
  ScreenProductEditTill _editTill;
};

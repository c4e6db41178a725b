// The product check of a barcode the shop lacks, over the sale screen: it
// asks approvals through the session's action guard, plays the unknown-barcode
// sound once it tells staff something, and sells what it answers. Codes
// scanned while it is open wait and are looked up once it closes, in order.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/routes/screen_place.h"
#include "features/product_check/presentation/product_check_dialog.h"

class ScreenProductCheck final : public ProductCheckHost {
 public:
  explicit ScreenProductCheck(ScreenPlace place) : _place(place) {}

  // Checks `code` over the screen until the check closes, then sells its
  // answer or gives the scan box its keys back.
  QCoro::Task<> checkUnknown(QString code);

  [[nodiscard]] std::optional<StaffMember> signedIn() const override;
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override;
  [[nodiscard]] bool covered() const override { return _approvals > 0; }
  void scanBehind(QString code) override { _behind << code; }
  void outcomeShown() override;
  void toast(QString message, ToastKind kind) override { _place.toast(message, kind); }

 private:
  QCoro::Task<> sell(ProductCheckSell sell);
  void handBehind();

  ScreenPlace _place;
  // Approval dialogs open over the check just now.
  int _approvals = 0;
  QStringList _behind;
};

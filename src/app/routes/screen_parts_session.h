// What the sale screen's parts ask of the session: for the line edits the
// signed-in person, wastage mode, approvals, the price keyed in the product
// box and keeping it for the day, the toasts over the screen and the paid ins
// and outs below the lines; for the left-open panel the till and its clock.
#pragma once

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <vector>

#include "features/sale_ops/presentation/left_open/left_open_panel.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "keelson/platform/provider_container.h"

class SaleScreenController;

class ScreenPartsSession final : public LineEditorSession, public LeftOpenSession {
 public:
  // `screen` shows the toasts and holds the product box; the keypad's
  // questions open over `item` once it is shown.
  ScreenPartsSession(ProviderContainer& container, SaleScreenController* screen, const QPointer<QQuickItem>& item);

  [[nodiscard]] std::optional<QString> staffId() const override;
  [[nodiscard]] bool wastage() const override;
  QCoro::Task<std::optional<QString>> approve(QString permission) override;
  void toast(QString message, ToastKind kind) override;
  [[nodiscard]] std::optional<std::int64_t> keyedPrice() const override;
  QCoro::Task<bool> mayEnterPrice() override;
  QCoro::Task<> keepPriceForToday(QString productId, std::int64_t pence) override;
  [[nodiscard]] int cashLineCount() const override;
  [[nodiscard]] std::optional<int> selectedCashLine() const override;
  void selectCashLine(std::optional<int> index) override;

  [[nodiscard]] bool use24h() const override;
  [[nodiscard]] std::optional<int> tillNumber() const override;
  [[nodiscard]] std::optional<QString> signedInId() const override { return staffId(); }
  void queued() override;

 private:
  ProviderContainer& _container;
  QPointer<SaleScreenController> _screen;
  const QPointer<QQuickItem>& _item;
};

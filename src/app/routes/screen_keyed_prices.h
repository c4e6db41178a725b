// The keyed-price questions on the sale screen: the session's signed-in
// person and the enter-price approval, the open sale and the catalogue, and
// the screen's warning toast. Each question holds on to these until it ends,
// whatever becomes of the screen meanwhile, so make one with `make`.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_ops/presentation/keyed_price/enter_price.h"

class ProviderContainer;
class QQuickItem;
class SaleScreenController;

class ScreenKeyedPrices final : public PriceKeyers,
                                public PriceWarnings,
                                public std::enable_shared_from_this<ScreenKeyedPrices> {
 public:
  // Warnings show on `screen` while it is there; `container` outlives them.
  [[nodiscard]] static std::shared_ptr<ScreenKeyedPrices> make(ProviderContainer& container,
                                                               SaleScreenController* screen);

  [[nodiscard]] std::optional<StaffMember> signedIn() const override;
  QCoro::Task<bool> approveEnterPrice() override;
  [[nodiscard]] bool mayKeepPriceForToday(const StaffMember& person) const override;
  void warn(const QString& message) override;

  // The questions, over the screen item `over`.
  QCoro::Task<bool> mayEnterPrice();
  QCoro::Task<std::optional<std::int64_t>> askNewPrice(QQuickItem* over, Product product);
  QCoro::Task<> askLinePrice(QQuickItem* over, QString lineId);
  // Before a payment: asks the price of the first line waiting for one; true
  // when one waited (so no payment starts in this turn).
  QCoro::Task<bool> askMissingPrice(QQuickItem* over);
  QCoro::Task<> keepPriceForToday(Product product, std::int64_t pence);

 private:
  ScreenKeyedPrices(ProviderContainer& container, SaleScreenController* screen);

  ProviderContainer& _container;
  QPointer<SaleScreenController> _screen;
};

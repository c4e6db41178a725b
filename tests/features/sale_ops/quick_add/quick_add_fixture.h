// "Add product"'s collaborators as a test drives them, over a SaleOpsTill's
// catalogue: the first stock counts kept (or refused when told to fail) and
// the notices staff were shown.
#pragma once

#include <QStringList>

#include <stdexcept>
#include <tuple>

#include "features/sale_ops/presentation/quick_add/quick_add_dialog.h"
#include "features/sale_ops/sale_ops_fixture.h"

struct FakeQuickAddTill final : FirstStockCount, StaffNotices {
  SaleOpsTill& till;
  // Each count as (product id, thousandths, staff id).
  QList<std::tuple<QString, std::int64_t, QString>> counts;
  bool countFails = false;
  QStringList toasts;

  explicit FakeQuickAddTill(SaleOpsTill& till) : till(till) {}

  QuickAddServices services() {
    return QuickAddServices{.catalogue = *till.world.catalogue, .stock = *this, .notices = *this};
  }

  QCoro::Task<> countFirstStock(Product product, std::int64_t milli, QString staffId) override {
    if (countFails) throw std::runtime_error("stock store refused");
    counts << std::make_tuple(product.id, milli, staffId);
    co_return;
  }
  void toast(QString message, ToastKind) override { toasts << message; }
};

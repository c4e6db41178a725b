// A quick-key page of the till layout as the keys the sale screen draws: the
// page's keys (saved or default, cashback placed) filtered for the till's
// present state, each carrying its product or department. A key whose
// product or department is not there, not for sale or of the wrong kind is
// dropped; a blank key keeps its place on the grid.
#pragma once

#include <QList>

#include <functional>
#include <optional>

#include "keelson/cash/till_settings.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/pos_template/quick_key.h"

struct QuickKeyItem {
  QuickKey key;
  std::optional<Product> product{};        // product keys only
  std::optional<Department> department{};  // department and category keys only

  bool operator==(const QuickKeyItem&) const = default;
};

// What the page's keys depend on, as the session holds it now.
struct QuickKeyState {
  // None while the departments are loading.
  std::optional<QList<Department>> departments{};
  // None while no settings value has arrived.
  std::optional<TillSettings> settings{};
  // Cashback already on the payment in progress.
  std::int64_t paymentCashbackPence = 0;
  bool cashbackChargeApplies = false;
  bool cashbackWithSaleAllowed = false;
  bool cashbackAllowed = false;
  // The active layout's pages; read only while the cashback key is offered.
  std::function<QList<QuickKeyPage>()> layoutPages{};
  // A product by id; none before its first value arrives or when there is none.
  std::function<std::optional<Product>(const QString& id)> product{};
};

// Whether the page offers the cashback key. Cashback already on the payment
// keeps it offered whatever the settings now say.
[[nodiscard]] bool cashbackKeyOffered(const QuickKeyState& state);

// The drawable keys of `page`, in the order of the page's keys.
[[nodiscard]] QList<QuickKeyItem> quickKeyItems(const QuickKeyPage& page, const QuickKeyState& state);

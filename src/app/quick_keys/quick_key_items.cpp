// Filling a quick-key page with its products and departments.
#include "app/quick_keys/quick_key_items.h"

#include <QHash>

#include "keelson/pos_template/quick_key_resolution.h"

// The order matters: with 500 pence already on the payment the key is offered even before settings
// arrive. Otherwise missing settings, the shop's rules or the devices can each refuse it.
bool cashbackKeyOffered(const QuickKeyState& state) {
  if (state.paymentCashbackPence > 0) return true;
  if (!state.settings) return false;
  if (!state.settings->cashbackKeyOffered(state.cashbackChargeApplies, state.cashbackWithSaleAllowed)) return false;
  return state.cashbackAllowed;
}

QList<QuickKeyItem> quickKeyItems(const QuickKeyPage& page, const QuickKeyState& state) {
  const QList<Department> departments = state.departments.value_or(QList<Department>{});
  QHash<QString, const Department*> byId;
  // The map points into the local `departments`, which must stay alive and unchanged while the
  // keys are built. The items take copies.
  for (const Department& department : departments) byId.insert(department.id, &department);

  const bool starterKeys = state.settings ? state.settings->starterKeys : false;
  const bool offered = cashbackKeyOffered(state);
  const TillSettings settings = state.settings.value_or(TillSettings{});
  // The layout is only read when the cashback key may be placed from it.
  const QList<QuickKeyPage> pages = offered && state.layoutPages ? state.layoutPages() : QList<QuickKeyPage>{};

  QList<DepartmentRecord> records;
  for (const Department& department : departments) {
    // Tags are kept from the resolver but stay in `byId`, so a key that refers to one can still be
    // looked up below.
    if (department.isTag) continue;
    records.append({department.id, department.active && !department.deleted, department.name, department.parentId,
                    department.sort});
  }

  QList<QuickKeyItem> items;
  for (const QuickKey& key : resolveQuickKeys(page, pages, records, offered, starterKeys)) {
    // Breaking out of a case without appending drops the key; a blank key is always appended.
    switch (key.kind) {
      case QuickKeyKind::blank:
        items.append({key});
        break;
      case QuickKeyKind::cashback:
        if (offered) items.append({key});
        break;
      case QuickKeyKind::action: {
        const std::optional<TillAction> action = key.action();
        if ((action == TillAction::paidIn && settings.paidInEnabled) ||
            (action == TillAction::paidOut && settings.paidOutEnabled)) {
          items.append({key});
        }
        break;
      }
      case QuickKeyKind::product: {
        // Without a lookup function, or while it returns none, the product key is left out.
        const std::optional<Product> product = state.product ? state.product(key.refId) : std::nullopt;
        if (product && product->active && !product->deleted && product->ranged && product->inShop) {
          items.append({key, product});
        }
        break;
      }
      case QuickKeyKind::department:
      case QuickKeyKind::category: {
        const Department* department = byId.value(key.refId, nullptr);
        if (!department || !department->active || department->deleted) break;
        const bool topLevel = !department->parentId.has_value();
        // A department key needs a department without a parent, and a category key one with a
        // parent. A category key that refers to a top-level department compares false with true
        // and is dropped.
        if ((key.kind == QuickKeyKind::department) != topLevel) break;
        items.append({key, std::nullopt, *department});
        break;
      }
    }
  }
  return items;
}

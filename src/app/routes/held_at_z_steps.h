// The sales on hold at the Z, over the screen the Z runs on: the shop's held
// sales of the Z's tills from the session's live list, the shop's staff names,
// the void approval asked through the till's action guard, and each void
// made through the open sale's basket, which journals it.
#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/shift/presentation/held_at_z_controller.h"

class ProviderContainer;
class QQuickItem;

// Opens "Sales on hold" over `over` for `tills` (this till first, then the
// other tills of the Z in its order) and answers how many held sales were
// voided: 0 when none were, or there is no screen to open over.
QCoro::Task<int> showHeldSalesAtZDialog(ProviderContainer& container, QQuickItem* over, QList<HeldAtZTill> tills);

// The Z close's step for its held sales, over the session of `container`.
class SessionHeldSalesAtZ final : public HeldSalesAtZStep {
 public:
  explicit SessionHeldSalesAtZ(ProviderContainer& container) : _container(container) {}

  QCoro::Task<int> heldSalesAtZ(QQuickItem* over, QList<HeldAtZTill> tills) override;

 private:
  ProviderContainer& _container;
};

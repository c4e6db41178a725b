// Every collaborator of the sale screen's till actions, made once for the
// screen: the session as the screen reads it, the approvals and drawer, the
// dialogs of the open sale, cash, wastage, payment and shift, the till's
// other doors and line moves, the product check, and the steps still planned.
#pragma once

#include <memory>

#include "app/routes/cash_and_wastage_steps.h"
#include "app/routes/payment_steps.h"
#include "app/routes/price_check_steps.h"
#include "app/routes/reconcile_steps.h"
#include "app/routes/sale_dialogs.h"
#include "app/routes/screen_place.h"
#include "app/routes/screen_session_view.h"
#include "app/routes/shift_steps.h"
#include "app/routes/till_approvals.h"
#include "app/routes/till_door_steps.h"
#include "app/routes/x_count_steps.h"
#include "app/training/screens/screen_training_steps.h"
#include "features/sale_screen/session/planned_steps.h"
#include "features/sale_screen/session/till_collaborators.h"

class SaleScreenParts;

class TillActionSteps {
 public:
  explicit TillActionSteps(SaleScreenParts& parts);

  [[nodiscard]] TillCollaborators collaborators();
  // The steps still planned, whose words the screen shows.
  [[nodiscard]] PlannedSteps& planned() { return _planned; }

 private:
  ScreenPlace _place;
  PlannedSteps _planned;
  ScreenSessionView _session;
  GuardApprovals _approvals;
  DeviceDrawer _drawer;
  SaleDialogs _dialogs;
  ScreenCashSteps _cash;
  ScreenWastageSteps _wastage;
  ScreenPaymentRoad _payment;
  ScreenShiftSteps _shift;
  ScreenShiftCounts _counts;
  ScreenDoorSteps _doors;
  ScreenReconcileSteps _backOffice;
  LineEditorMoves _lines;
  ScreenPriceCheck _priceCheck;
  ScreenTrainingSteps _training;
};

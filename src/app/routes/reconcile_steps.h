// The back office from the sale screen's Menu, on every till: its home page
// of areas, Reconcile on the master till, and the areas whose pages are not
// in this build yet saying so.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenReconcileSteps : public BackOffice {
 public:
  explicit ScreenReconcileSteps(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<bool> backOffice(bool masterTill, StaffMember approver) override;

 private:
  const ScreenPlace& _place;
};

// The back office from the sale screen's Menu. Its home page and the
// customer and staff pages are not in this build yet: on the master till the
// back office opens straight on the Reconcile page, for someone who may
// reconcile; on any other till it says it is planned.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenReconcileSteps : public BackOffice {
 public:
  ScreenReconcileSteps(const ScreenPlace& place, UnbuiltSteps& planned) : _place(place), _planned(planned) {}

  QCoro::Task<bool> backOffice(bool masterTill, StaffMember approver) override;

 private:
  const ScreenPlace& _place;
  UnbuiltSteps& _planned;
};

// The cash and wastage steps over the sale screen: the reason for a keyed
// paid in or out, the drawer weighed again after cash moved, the wastage
// stop question and record, and the cash movement dialog; the wastage slip
// is not in this build yet and says so.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class PlannedSteps;

class ScreenCashSteps : public CashMovementSteps {
 public:
  ScreenCashSteps(const ScreenPlace& place, PlannedSteps& planned) : _place(place), _planned(planned) {}

  QCoro::Task<std::optional<RecordedMovement>> movementDialog(StaffMember approver, CashMovementType type,
                                                              std::optional<std::int64_t> startPence,
                                                              bool supplier) override;
  QCoro::Task<std::optional<CashReasonAnswer>> cashReason(std::int64_t amountPence, CashMovementType type) override;
  void cashSlip(CashMovementType type, RecordedMovement movement, bool printNow) override;
  void cashMoved() override;

 private:
  const ScreenPlace& _place;
  PlannedSteps& _planned;
};

class ScreenWastageSteps : public WastageSteps {
 public:
  ScreenWastageSteps(const ScreenPlace& place, PlannedSteps& planned) : _place(place), _planned(planned) {}

  QCoro::Task<bool> confirmStop() override;
  QCoro::Task<QString> record(std::optional<QString> approvedBy, QList<WastageLine> lines, QString staffId) override;
  void slip(QString approvedBy, QList<WastageLine> lines, QString recordId) override;

 private:
  const ScreenPlace& _place;
  PlannedSteps& _planned;
};

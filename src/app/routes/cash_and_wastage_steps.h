// The cash and wastage steps over the sale screen: the reason for a keyed
// paid in or out, the drawer weighed again after cash moved, the wastage
// stop question and record, the cash movement dialog, and the slips that
// follow a cash movement or a recorded wastage.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"
#include "features/stock/domain/wastage_record.h"

class ScreenCashSteps : public CashMovementSteps {
 public:
  explicit ScreenCashSteps(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<std::optional<RecordedMovement>> movementDialog(StaffMember approver, CashMovementType type,
                                                              std::optional<std::int64_t> startPence,
                                                              bool supplier) override;
  QCoro::Task<std::optional<CashReasonAnswer>> cashReason(std::int64_t amountPence, CashMovementType type) override;
  void cashSlip(CashMovementType type, RecordedMovement movement, bool printNow) override;
  void cashMoved() override;

 private:
  const ScreenPlace& _place;
};

class ScreenWastageSteps : public WastageSteps {
 public:
  explicit ScreenWastageSteps(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<bool> confirmStop() override;
  QCoro::Task<QString> record(std::optional<QString> approvedBy, QList<WastageLine> lines, QString staffId) override;
  void slip(QString approvedBy, QList<WastageLine> lines, QString recordId) override;

 private:
  const ScreenPlace& _place;
  // The wastage last recorded and who recorded it: its slip is shown next.
  std::optional<WastageRecord> _recorded{};
  QString _recordedBy{};
};

// The steps whose screens are not in this build yet, in one place: each says
// so in words staff can read ("X report is planned — not in this build yet")
// instead of doing nothing, and a later change finds every one of them here.
#pragma once

#include <QObject>
#include <QString>

#include "features/sale_screen/session/till_collaborators.h"
#include "keelson/widgets/toasts.h"

class PlannedSteps : public QObject,
                     public UnbuiltSteps,
                     public ShiftCounts,
                     public ProductCheck,
                     public BackOffice,
                     public TrainingMode,
                     public ContactSupport {
  Q_OBJECT

 public:
  explicit PlannedSteps(QObject* parent = nullptr) : QObject(parent) {}

  void sayPlanned(const QString& title) override;

  QCoro::Task<bool> xCount(bool resumed) override;
  QCoro::Task<void> xCountShiftOpen() override;
  QCoro::Task<bool> zCount(bool resumed) override;
  QCoro::Task<void> productCheck(ProductCheckWay way, StaffMember approver) override;
  QCoro::Task<bool> backOffice(bool masterTill, StaffMember approver) override;
  QCoro::Task<void> startTraining() override;
  QCoro::Task<void> exitTraining() override;
  QCoro::Task<void> contactSupport() override;

  // The cash movement dialog, the wastage slip and taking cashback.
  void cashMovement(CashMovementType type);
  void wastageSlip();
  void cashback();

 signals:
  void said(const QString& message, ToastKind kind);
};

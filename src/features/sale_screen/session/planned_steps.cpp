#include "features/sale_screen/session/planned_steps.h"

#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "keelson/widgets/planned_step.h"

void PlannedSteps::sayPlanned(const QString& title) { emit said(plannedStepWords(title), kPlannedStepKind); }

QCoro::Task<bool> PlannedSteps::xCount(bool) {
  sayPlanned(QStringLiteral("X report"));
  co_return false;
}

QCoro::Task<void> PlannedSteps::xCountShiftOpen() {
  sayPlanned(QStringLiteral("X report"));
  co_return;
}

QCoro::Task<bool> PlannedSteps::zCount(bool) {
  sayPlanned(QStringLiteral("Z report"));
  co_return false;
}

QCoro::Task<void> PlannedSteps::productCheck(ProductCheckWay, StaffMember) {
  sayPlanned(QStringLiteral("Product check"));
  co_return;
}

QCoro::Task<bool> PlannedSteps::backOffice(bool, StaffMember) {
  sayPlanned(QStringLiteral("Back office"));
  co_return false;
}

QCoro::Task<void> PlannedSteps::startTraining() {
  sayPlanned(QStringLiteral("Training mode"));
  co_return;
}

QCoro::Task<void> PlannedSteps::exitTraining() {
  sayPlanned(QStringLiteral("Training mode"));
  co_return;
}

QCoro::Task<void> PlannedSteps::contactSupport() {
  sayPlanned(QStringLiteral("Contact support"));
  co_return;
}

void PlannedSteps::cashMovement(CashMovementType type) { sayPlanned(labelOf(type)); }


void PlannedSteps::wastageSlip() { sayPlanned(QStringLiteral("Wastage slip")); }

void PlannedSteps::cashback() { sayPlanned(QStringLiteral("Cashback")); }

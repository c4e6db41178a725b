#include "features/sale_screen/session/planned_steps.h"

#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/widgets/planned_step.h"

void PlannedSteps::showOn(SaleScreenController* screen) {
  connect(this, &PlannedSteps::said, screen,
          [screen](const QString& message, ToastKind kind) { screen->toast(message, kind); });
}

void PlannedSteps::sayPlanned(const QString& title) { emit said(plannedStepWords(title), kPlannedStepKind); }

// --- The till actions ---

QCoro::Task<void> PlannedSteps::productCheck(ProductCheckWay, StaffMember) {
  sayPlanned(QStringLiteral("Product check"));
  co_return;
}

QCoro::Task<bool> PlannedSteps::backOffice(bool, StaffMember) {
  sayPlanned(QStringLiteral("Back office"));
  co_return false;
}

QCoro::Task<void> PlannedSteps::contactSupport() {
  sayPlanned(QStringLiteral("Contact support"));
  co_return;
}


// --- The sale screen's keys and scans ---


void PlannedSteps::checkProduct(QString, QString, QString, QString) { sayPlanned(QStringLiteral("Product check")); }

QCoro::Task<std::optional<int>> PlannedSteps::sellAgainCount(BasketLine) {
  sayPlanned(QStringLiteral("Sell again"));
  co_return std::nullopt;
}

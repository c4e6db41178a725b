/*
 * Answers each step with a toast that names it, and with an empty result where one is asked for,
 * so the caller gets no weight or count to go on with.
 */
#include "app/routes/planned_screen_steps.h"

#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/widgets/planned_step.h"

// Until this is called the pointer is null and the steps stay silent. A second call moves the
// words to the new screen.
void PlannedScreenSteps::showOn(SaleScreenController* screen) { _screen = screen; }

void PlannedScreenSteps::_planned(const QString& title) {
  if (_screen) _screen->toast(plannedStepWords(title), kPlannedStepKind);
}

QCoro::Task<std::optional<std::int64_t>> PlannedScreenSteps::askWeight(Product, std::optional<std::int64_t>) {
  _planned(QStringLiteral("Weighed goods"));
  co_return std::nullopt;
}

void PlannedScreenSteps::receiptScanned(QString) { _planned(QStringLiteral("Receipt scan")); }

void PlannedScreenSteps::recordWastage() { _planned(QStringLiteral("Wastage")); }

void PlannedScreenSteps::stopWastage() { _planned(QStringLiteral("Wastage")); }

void PlannedScreenSteps::quickCashback() { _planned(QStringLiteral("Cashback")); }

void PlannedScreenSteps::checkProduct(QString, QString, QString, QString) { _planned(QStringLiteral("Product check")); }

QCoro::Task<std::optional<int>> PlannedScreenSteps::sellAgainCount(BasketLine) {
  _planned(QStringLiteral("Sell again"));
  co_return std::nullopt;
}

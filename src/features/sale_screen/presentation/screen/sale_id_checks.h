// The ID checks of age-restricted products sold on the screen: whether a check
// is needed, the age check's answer, and what the basket and its journal keep
// of a refusal (the refused item, and tobacco refused for the rest of the sale).
#pragma once

#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/age_check.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/scan/id_check.h"
#include "features/sale_screen/presentation/screen/age_check_prompt.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"

class SaleIdChecks : public QObject {
  Q_OBJECT

 public:
  struct Result {
    IdCheckPlan plan;
    // None where no dialog was needed.
    std::optional<AgeCheckAnswer> answer;
    bool refused = false;
  };

  // `basket` and `session` must outlive the checks.
  SaleIdChecks(BasketNotifier& basket, const SaleScreenSession& session, QObject* parent = nullptr);

  // The age check dialog's state while a check asks.
  [[nodiscard]] AgeCheckPrompt* prompt() const { return _prompt; }
  // Checks `product` for the open sale, asking staff when the plan needs it;
  // none when the checks stopped while staff were asked.
  QCoro::Task<std::optional<Result>> check(Product product, bool wastage);
  // The screen went away: a check waiting for staff is dismissed and answers none.
  void stop();

 private:
  QCoro::Task<AgeCheckAnswer> _ask(IdCheckPlan plan);

  BasketNotifier& _basket;
  const SaleScreenSession& _session;
  AgeCheckPrompt* _prompt;
  bool _open = true;
};

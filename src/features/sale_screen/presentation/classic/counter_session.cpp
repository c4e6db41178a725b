/*
 * Passes the counter's steps on to the doors, charging and cash parts of TillActions, each step
 * finishing when the task it started has finished.
 */
#include "features/sale_screen/presentation/classic/counter_session.h"

#include "features/sale_screen/session/till_actions.h"

TillActionsCounterSteps::TillActionsCounterSteps(TillActions* actions) : _actions(actions) {}

QCoro::Task<> TillActionsCounterSteps::runAction(TillAction action, std::optional<QString> keyLabel,
                                                 std::optional<QString> reasonKey) {
  // The guarded pointer turns null once the till actions are destroyed, and the step then
  // completes at once without doing anything.
  if (!_actions) co_return;
  auto run = _actions->doors().runAction(action, std::move(keyLabel), std::move(reasonKey));
  co_await std::move(run);
}

QCoro::Task<> TillActionsCounterSteps::charge(bool keep) {
  if (!_actions) co_return;
  auto run = _actions->charging().charge(keep);
  co_await std::move(run);
}

QCoro::Task<> TillActionsCounterSteps::completeCashLine() {
  if (!_actions) co_return;
  auto run = _actions->cash().completeCashLine();
  co_await std::move(run);
}

QCoro::Task<> TillActionsCounterSteps::quickCashback() {
  if (!_actions) co_return;
  auto run = _actions->charging().quickCashback();
  co_await std::move(run);
}

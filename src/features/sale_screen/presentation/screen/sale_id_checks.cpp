/*
 * Runs one ID check as a coroutine. The plan is made first, and staff are asked through the prompt
 * only when the plan needs a dialog and has not refused already. The prompt's callback and the
 * waiting coroutine meet in a shared state that either may reach first. A refusal is then
 * journalled, and a tobacco ban is remembered or forgotten in the basket.
 */
#include "features/sale_screen/presentation/screen/sale_id_checks.h"

#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

#include "keelson/format/shop_time.h"

namespace {

// Waits for the age check's one answer.
struct AnswerState {
  std::optional<AgeCheckAnswer> answer;
  std::coroutine_handle<> waiter;
};

struct AnswerWait {
  std::shared_ptr<AnswerState> state;
  bool await_ready() const noexcept { return state->answer.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
  AgeCheckAnswer await_resume() const { return *state->answer; }
};

}  // namespace

SaleIdChecks::SaleIdChecks(BasketNotifier& basket, const SaleScreenSession& session, QObject* parent)
    : QObject(parent), _basket(basket), _session(session), _prompt(new AgeCheckPrompt(this)) {}

void SaleIdChecks::stop() {
  // Goes false before the dismissal, since a check resumed by it must already find the checks
  // closed and end with none.
  _open = false;
  _prompt->dismiss();
}

QCoro::Task<AgeCheckAnswer> SaleIdChecks::_ask(IdCheckPlan plan) {
  auto state = std::make_shared<AnswerState>();
  _prompt->open(plan, [state](const AgeCheckAnswer& answer) {
    state->answer = answer;
    // The waiter is taken out before it is resumed, so another answer cannot resume the same
    // coroutine again. An answer given before anyone waits finds no waiter, and await_ready picks
    // it up.
    if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
  });
  AnswerWait wait{state};
  co_return co_await wait;
}

QCoro::Task<std::optional<SaleIdChecks::Result>> SaleIdChecks::check(Product product, bool wastage) {
  QPointer self(this);
  Result result;
  result.plan = planIdCheck(product, *_basket.basket(), wastage, shopTime(tillNow()).date(), _session.ageLookMargin());
  if (result.plan.refusedAtOnce) {
    result.refused = true;
    co_return result;
  }
  if (!result.plan.needsDialog) co_return result;

  auto ask = _ask(result.plan);
  const AgeCheckAnswer answer = co_await std::move(ask);
  // The object may be destroyed while staff are asked, so `self` is tested before `_open` is read.
  if (!self || !_open) co_return std::nullopt;
  result.answer = answer;
  const int age = *result.plan.age;
  if (!answer.passed) {
    const std::optional<QString> saleId = _basket.saleForRefusal(product);
    _basket.logAgeCheck(product, age, answer, false, saleId);
    // Tobacco refused under the born-on-or-after rule alone: the person was
    // old enough, and the journal keeps that too.
    if (answer.tobaccoOnly) {
      const AgeCheckAnswer proved{.passed = true, .idShown = answer.idShown};
      _basket.logAgeCheck(product, age, proved, false, saleId);
    }
    if (result.plan.ban) _basket.rememberTobaccoRefused(answer.tobaccoOnly);
    result.refused = true;
  } else if (result.plan.ban) {
    _basket.forgetTobaccoRefused();
  }
  co_return result;
}

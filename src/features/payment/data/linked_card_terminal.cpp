/*
 * Runs a card payment through the backend by starting it, then asking for its status until a final
 * one comes. charge and recover each get a first answer and hand it to follow, which holds the
 * polling loop. A Following per payment, kept by reference in _followers, is how cancel reaches a
 * running loop: it starts a countdown there, and when that runs out the loop's pause or check ends
 * and the result is unconfirmed. Race is the one-shot meeting point between such a wait and
 * whatever ends it. status stands apart and asks only about the machine.
 */
#include "features/payment/data/linked_card_terminal.h"

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

#include "features/payment/data/card_payments_api.h"
#include "keelson/api/api_exception.h"

namespace {

const QString kDeclined = QStringLiteral("The card was declined. Ask for another way to pay.");
const QString kCancelled = QStringLiteral("The card payment was cancelled.");

// One wait that ends on whichever comes first: its own event or the payment
// being given up. Settled once; later events are dropped.
struct Race {
  // Empty until the waiting coroutine suspends. If the race is settled before that, nobody needs
  // resuming and the waiter finds settled already true.
  std::coroutine_handle<> waiter{};
  bool settled = false;
  bool gaveUp = false;
  std::optional<OrderedJson> answer{};
  std::exception_ptr error{};

  // Whoever settles must fill in answer, error or gaveUp first, because resume runs the waiting
  // coroutine straight away, inside this call. The handle is taken out before resuming so that it
  // can't be resumed twice.
  void settle() {
    if (settled) return;
    settled = true;
    if (waiter) std::exchange(waiter, {}).resume();
  }
};

struct RaceAwaiter {
  std::shared_ptr<Race> race;
  // A request that finished at once has already settled the race, so the coroutine carries on
  // without suspending; otherwise it would wait for a wake-up that has already passed.
  bool await_ready() const noexcept { return race->settled; }
  void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
  void await_resume() const noexcept {}
};

// Runs on its own with nobody awaiting it, so it catches every failure and passes it on through
// the race. It shares ownership of the race because the request may end long after the waiter gave
// up; its late answer is then dropped.
QCoro::Task<> feed(std::shared_ptr<Race> race, QCoro::Task<OrderedJson> request) {
  try {
    OrderedJson answer = co_await request;
    if (!race->settled) {
      race->answer = std::move(answer);
      race->settle();
    }
  } catch (...) {
    if (!race->settled) {
      race->error = std::current_exception();
      race->settle();
    }
  }
}

// The backend's answers are read tolerantly: a field of another type is none.
std::optional<QString> textIn(const OrderedJson& answer, const char* key) {
  const OrderedJson* value = fieldOf(answer, key);
  if (!value || !value->is_string()) return std::nullopt;
  return textOf(*value);
}

// A missing or non-text status becomes an empty string, which matches none of the statuses follow
// looks for and so counts as still waiting.
QString statusOf(const OrderedJson& answer) { return textIn(answer, "status").value_or(QString()); }

// The answer's fields as the till may keep them (see card_answer).
CardResult resultOf(const QString& reference, CardOutcome outcome, const OrderedJson& answer,
                    std::optional<QString> message = std::nullopt) {
  using namespace card_answer;
  // The reference is the till's own, not one read from the answer, so a result built from an empty
  // answer still names its payment. The provider is the one answer field with a fallback.
  return CardResult{.outcome = outcome,
                    .reference = reference,
                    .message = words(message, kMostMessage),
                    .provider = identifier(textIn(answer, "provider"), kMostCode).value_or(QStringLiteral("dojo")),
                    .providerRef = identifier(textIn(answer, "providerRef"), kMostReference),
                    .cardType = words(textIn(answer, "cardType"), kMostCardType),
                    .cardLast4 = last4(textIn(answer, "cardLast4")),
                    .authCode = identifier(textIn(answer, "authCode"), kMostCode)};
}

// Any failure as the card machine's own problem.
HardwareException problem(const std::exception_ptr& error, const QString& where) {
  // Rethrowing lets the catch clauses sort the failure by type, so the specific types must stay
  // above std::exception. A HardwareException passes through unchanged. A backend refusal gets a
  // code made of the step and the backend's own code: "start" and "not_found" give
  // "start-not_found".
  try {
    std::rethrow_exception(error);
  } catch (const HardwareException& hardware) {
    return hardware;
  } catch (const ApiException& api) {
    if (api.isNetwork()) {
      return deviceProblem(DeviceKind::terminal, DeviceProblem::cardService, QStringLiteral("offline"),
                           {.detail = api.toString(), .state = DeviceState::offline});
    }
    return HardwareException(api.message(), where + QLatin1Char('-') + api.code(), api.toString());
  } catch (const std::exception& other) {
    return deviceProblem(DeviceKind::terminal, DeviceProblem::notAnswering, where,
                         {.detail = QString::fromUtf8(other.what()), .state = std::nullopt});
  } catch (...) {
    return deviceProblem(DeviceKind::terminal, DeviceProblem::notAnswering, where, {});
  }
}

void report(const std::function<void(CardStage)>& onProgress, CardStage stage) {
  if (onProgress) onProgress(stage);
}

}  // namespace

// The payment being followed now: cancelling starts its give-up count, and
// everything it waits on ends at once when the count runs out.
class LinkedCardTerminal::Following {
 public:
  // The timer's callback holds a plain pointer to this object, so a count still running has to be
  // cancelled before the object goes.
  ~Following() { keepWaiting(); }

  // The first count stands: asking to cancel again while it runs doesn't lengthen it. After
  // keepWaiting a new count can start.
  void giveUpIn(Millis span) {
    if (_timer != 0 || _gaveUp) return;
    _timer = clockSeam().schedule(span, [this] {
      // Cleared before giving up, since this timer has already fired and keepWaiting must not
      // cancel it afterwards.
      _timer = 0;
      giveUp();
    });
  }
  void keepWaiting() {
    if (_timer != 0) clockSeam().cancel(std::exchange(_timer, 0));
  }
  [[nodiscard]] bool gaveUp() const { return _gaveUp; }

  // The request's answer, or none when the payment was given up first. A
  // failure of the request is thrown.
  QCoro::Task<std::optional<OrderedJson>> unlessGivenUp(QCoro::Task<OrderedJson> request) {
    auto race = enter();
    // The feed's task is dropped on purpose: the coroutine runs on by itself and reports through
    // the race. When the payment is already given up the answer isn't collected at all.
    if (!race->settled) (void)feed(race, std::move(request));
    // Built in its own statement: GCC 12 destroys an aggregate made inside
    // a co_await expression twice.
    RaceAwaiter awaiter{race};
    co_await awaiter;
    // Giving up is looked at first, as such a race has neither an answer nor an error to hand on.
    if (race->gaveUp) co_return std::nullopt;
    if (race->error) std::rethrow_exception(race->error);
    co_return race->answer;
  }

  // False when the payment was given up before the span passed.
  QCoro::Task<bool> wait(Millis span) {
    auto race = enter();
    Clock::TimerId timer = 0;
    // The callback holds the race and not this object, so it can fire safely whatever has become
    // of the Following.
    if (!race->settled) timer = clockSeam().schedule(span, [race] { race->settle(); });
    // Built in its own statement: GCC 12 destroys an aggregate made inside
    // a co_await expression twice.
    RaceAwaiter awaiter{race};
    co_await awaiter;
    // When the pause was cut short its timer is still pending and is cancelled here. When it ran
    // its full span the timer has already fired.
    if (race->gaveUp && timer != 0) clockSeam().cancel(timer);
    co_return !race->gaveUp;
  }

 private:
  // Gives each wait a race of its own. After a give-up the race comes back already settled, so
  // later waits end at once without suspending.
  std::shared_ptr<Race> enter() {
    auto race = std::make_shared<Race>();
    if (_gaveUp) {
      race->gaveUp = true;
      race->settled = true;
    } else {
      _races.push_back(race);
    }
    return race;
  }
  void giveUp() {
    _gaveUp = true;
    // The list is moved to a local first because settling resumes waiting coroutines inside the
    // loop, and these may let go of the last hold on this object. Nothing below touches a member.
    auto races = std::exchange(_races, {});
    for (const std::weak_ptr<Race>& weak : races) {
      // A wait that ended normally has freed its race or left it settled; both are passed over.
      if (auto race = weak.lock(); race && !race->settled) {
        race->gaveUp = true;
        race->settle();
      }
    }
  }

  Clock::TimerId _timer = 0;
  bool _gaveUp = false;
  // Weak, so that the list doesn't keep finished waits alive.
  std::vector<std::weak_ptr<Race>> _races;
};

CardTooLateToCancel::CardTooLateToCancel(QString detail)
    : HardwareException(QStringLiteral("It’s too late to cancel. Finish on the card machine."),
                        QStringLiteral("too-late"), std::move(detail)) {}

LinkedCardTerminal::LinkedCardTerminal(std::shared_ptr<CardPaymentsApi> api, QString description)
    : _api(std::move(api)), _description(std::move(description)) {}

LinkedCardTerminal::~LinkedCardTerminal() = default;

// Codes match exactly, capitals included. An unknown code gives none, and follow then shows staff
// nothing new.
std::optional<QString> LinkedCardTerminal::noticeWords(const QString& code) {
  static const QHash<QString, QString> words{
      {QStringLiteral("PresentCard"), QStringLiteral("Ask the customer to tap, insert or swipe their card.")},
      {QStringLiteral("InsertCard"), QStringLiteral("Ask the customer to put their card in the machine.")},
      {QStringLiteral("ReEnterCard"), QStringLiteral("Ask the customer to put their card in again.")},
      {QStringLiteral("EnterPin"), QStringLiteral("The customer is typing their PIN.")},
      {QStringLiteral("PleaseWait"), QStringLiteral("The machine is working. One moment.")},
      {QStringLiteral("RemoveCard"), QStringLiteral("Ask the customer to take their card.")},
      {QStringLiteral("PresentOnlyOneCard"), QStringLiteral("Only one card at a time, please.")},
      {QStringLiteral("CardUnsupported"), QStringLiteral("The machine can’t use that card. Ask for another card.")},
      {QStringLiteral("CardError"), QStringLiteral("The machine couldn’t read the card. Try again.")},
      {QStringLiteral("CheckMachine"), QStringLiteral("Check the card machine is on and connected.")},
  };
  const auto found = words.constFind(code);
  if (found == words.constEnd()) return std::nullopt;
  return *found;
}

// A second payment with the same reference takes over the entry, so cancel reaches the newest one.
// The earlier coroutine still holds its own Following.
std::shared_ptr<LinkedCardTerminal::Following> LinkedCardTerminal::track(const QString& reference) {
  auto following = std::make_shared<Following>();
  _followers.insert(reference, following);
  return following;
}

void LinkedCardTerminal::untrack(const QString& reference, const std::shared_ptr<Following>& following) {
  following->keepWaiting();
  // A newer charge of the same reference keeps its own entry.
  if (_followers.value(reference) == following) _followers.remove(reference);
}

// Starts the payment and follows it to its end. A failed start is thrown only when it's clear that
// no payment is running; in doubt the payment is followed, as the customer may still be paying.
// Each way out goes through untrack, so that no entry or count outlives the charge.
QCoro::Task<CardResult> LinkedCardTerminal::charge(qint64 amountPence, QString reference, CardChargeOptions options) {
  report(options.onProgress, CardStage::waiting);
  auto following = track(reference);
  Callbacks callbacks{options.confirmSignature, options.onNotice, options.onProgress};
  std::exception_ptr failure;
  try {
    CardStartRequest request{.reference = reference,
                             .amountPence = amountPence - options.cashbackPence,
                             .cashbackPence = options.cashbackPence,
                             .kind = options.kind,
                             .refundOf = options.refundOf,
                             .retryOf = options.retryOf,
                             .lines = options.lines};
    std::optional<OrderedJson> first;
    std::exception_ptr startError;
    try {
      auto starting = following->unlessGivenUp(_api->start(std::move(request)));
      first = co_await std::move(starting);
      // Staff cancelled and the count ran out before the start was answered. Whether money moved
      // isn't known, so the result is unconfirmed and not cancelled.
      if (!first) {
        untrack(reference, following);
        co_return resultOf(reference, CardOutcome::unconfirmed, OrderedJson::object());
      }
    } catch (...) {
      // Kept for later because C++ allows no co_await inside a catch block, and the check below
      // needs one.
      startError = std::current_exception();
    }
    if (startError) {
      bool surelyNotStarted = false;
      try {
        std::rethrow_exception(startError);
      } catch (const HardwareException&) {
        throw;
      } catch (const ApiException& api) {
        // No connection, or a refusal below 500, means that nothing was started. A 400 therefore
        // fails at once, while a 503, a timeout after connecting or a missing status (counted as
        // 500) leaves it open and leads to the check.
        surelyNotStarted = api.connectFailed() || (!api.isNetwork() && api.status().value_or(500) < 500);
      } catch (...) {
      }
      if (surelyNotStarted) throw problem(startError, QStringLiteral("start"));
      // The start may have reached the backend: ask before giving anything up.
      try {
        auto checking = _api->check(reference);
        first = co_await std::move(checking);
        // The backend knows the payment but it failed, so staff get the start's own error. The
        // handler just below passes it on unchanged.
        if (statusOf(*first) == QLatin1String("failed")) throw problem(startError, QStringLiteral("start"));
      } catch (const HardwareException&) {
        throw;
      } catch (const ApiException& api) {
        if (api.code() == QLatin1String("not_found")) throw problem(startError, QStringLiteral("start"));
        // The check failed as well, so nothing is known yet. An empty first makes follow report
        // the service as unreachable and go on asking.
        first.reset();
      } catch (...) {
        first.reset();
      }
    }
    auto tracking = follow(reference, following, std::move(first), std::move(callbacks));
    CardResult result = co_await std::move(tracking);
    untrack(reference, following);
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  untrack(reference, following);
  std::rethrow_exception(failure);
}

// Picks up a payment from earlier by asking about it, never by starting it again. None means that
// the backend has no such payment; any other failure of the check still leads into follow, since
// the payment may exist.
QCoro::Task<std::optional<CardResult>> LinkedCardTerminal::recover(QString reference, CardRecoverOptions options) {
  std::optional<OrderedJson> first;
  try {
    auto checking = _api->check(reference);
    first = co_await std::move(checking);
  } catch (const ApiException& api) {
    if (api.code() == QLatin1String("not_found")) co_return std::nullopt;
  } catch (...) {
  }
  auto following = track(reference);
  std::exception_ptr failure;
  try {
    auto tracking = follow(reference, following, std::move(first),
                           Callbacks{options.confirmSignature, options.onNotice, options.onProgress});
    CardResult result = co_await std::move(tracking);
    untrack(reference, following);
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  untrack(reference, following);
  std::rethrow_exception(failure);
}

// The outer loop pauses and asks again; the inner one works through answers already in hand. A
// failed check doesn't end it: without a cancel it keeps asking until a final status arrives. last
// holds the latest unfinished answer, so that an unconfirmed result can still carry its provider
// and card details.
QCoro::Task<CardResult> LinkedCardTerminal::follow(QString reference, std::shared_ptr<Following> following,
                                                   std::optional<OrderedJson> first, Callbacks callbacks) {
  if (!first) report(callbacks.onProgress, CardStage::unreachable);
  OrderedJson last = first.value_or(OrderedJson::object());
  std::optional<OrderedJson> current = std::move(first);
  while (true) {
    while (current) {
      const OrderedJson answer = std::move(*current);
      // Emptied so that the inner loop ends after this answer, unless the signature step puts a
      // new one in its place.
      current.reset();
      const QString status = statusOf(answer);
      if (status == QLatin1String("approved")) co_return resultOf(reference, CardOutcome::approved, answer);
      if (status == QLatin1String("declined")) {
        co_return resultOf(reference, CardOutcome::declined, answer, textIn(answer, "message").value_or(kDeclined));
      }
      if (status == QLatin1String("cancelled")) {
        co_return resultOf(reference, CardOutcome::cancelled, answer, kCancelled);
      }
      if (status == QLatin1String("unknown")) {
        const OrderedJson* again = fieldOf(answer, "canTryAgain");
        // Only a real true allows another try. A missing field or one of another type gives
        // unconfirmed, the more careful outcome.
        const bool canTryAgain = again && again->is_boolean() && again->get<bool>();
        co_return resultOf(reference, canTryAgain ? CardOutcome::unknown : CardOutcome::unconfirmed, answer);
      }
      if (status == QLatin1String("failed")) {
        throw deviceProblem(DeviceKind::terminal, DeviceProblem::notAnswering, QStringLiteral("failed"));
      }
      if (status == QLatin1String("signature")) {
        report(callbacks.onProgress, CardStage::signature);
        // Without anyone to ask, the signature is refused. Neither the question nor the sending is
        // raced against the give-up count; a count that runs out meanwhile is noticed at the next
        // pause.
        bool accepted = false;
        if (callbacks.confirmSignature) accepted = co_await callbacks.confirmSignature();
        try {
          auto signing = _api->signature(reference, accepted);
          current = co_await std::move(signing);
        } catch (...) {
          // The decision may not have arrived. current stays empty, so the loop pauses and checks,
          // and staff are asked again if the status is still "signature".
          report(callbacks.onProgress, CardStage::unreachable);
          last = answer;
        }
        continue;
      }
      // Any status not handled above, an empty one included, counts as still in progress.
      report(callbacks.onProgress, CardStage::waiting);
      if (const auto code = textIn(answer, "notice"); code && callbacks.onNotice) {
        if (const auto words = noticeWords(*code)) callbacks.onNotice(*words);
      }
      last = answer;
    }
    // The pause comes before the check, so the first answer is never followed by an immediate
    // second request.
    auto pausing = following->wait(kPollEvery);
    if (!co_await pausing) co_return resultOf(reference, CardOutcome::unconfirmed, last);
    try {
      auto checking = following->unlessGivenUp(_api->check(reference));
      std::optional<OrderedJson> answer = co_await std::move(checking);
      if (!answer) co_return resultOf(reference, CardOutcome::unconfirmed, last);
      current = std::move(answer);
    } catch (...) {
      report(callbacks.onProgress, CardStage::unreachable);
    }
  }
}

// Only asks for the cancel; the outcome comes back through the running charge or recover. With no
// such payment running here the request is still sent, but no count starts.
QCoro::Task<> LinkedCardTerminal::cancel(QString reference, bool force) {
  const std::shared_ptr<Following> following = _followers.value(reference);
  // The count starts when staff ask, not when the backend answers.
  if (following) following->giveUpIn(kGiveUpAfterCancel);
  try {
    auto cancelling = _api->cancel(reference);
    co_await std::move(cancelling);
  } catch (const ApiException& api) {
    // A 409 stops the count, since the payment is about to finish by itself and must not be given
    // up. With force, the 409 is ignored and the count runs on, as it does after other API
    // failures, which are swallowed here.
    if (api.status() == 409 && !force) {
      if (following) following->keepWaiting();
      throw CardTooLateToCancel(api.toString());
    }
  }
}

// Doesn't throw for a failed request: the failure becomes an offline status with the problem's
// message. blocksSend is set first and so holds for each outcome.
QCoro::Task<DeviceStatus> LinkedCardTerminal::status() {
  DeviceStatus status;
  status.blocksSend = true;
  try {
    const OrderedJson answer = co_await _api->terminal();
    const OrderedJson* linked = fieldOf(answer, "linked");
    if (!linked || !linked->is_boolean() || !linked->get<bool>()) {
      status.state = DeviceState::notSetUp;
      status.message = QStringLiteral("No card machine linked in the back office");
      co_return status;
    }
    QString suffix;
    if (const OrderedJson* tid = fieldOf(answer, "tid")) {
      // The tid may come as text or as another JSON value, which is written out as JSON: the
      // number 1234 gives "Ready · 1234".
      suffix = QStringLiteral(" · ") + (tid->is_string() ? textOf(*tid) : QString::fromStdString(tid->dump()));
    }
    const QString machine = statusOf(answer);
    if (machine == QLatin1String("Available")) {
      status.state = DeviceState::ready;
      status.message = QStringLiteral("Ready") + suffix;
    } else if (machine == QLatin1String("InUse")) {
      status.state = DeviceState::busy;
      status.message = QStringLiteral("Busy with a payment") + suffix;
    } else if (machine == QLatin1String("Offline")) {
      status.state = DeviceState::offline;
      status.message = QStringLiteral("The card machine is off or not connected") + suffix +
                       QStringLiteral(". Check it’s on and online.");
    } else {
      status.state = DeviceState::unknown;
      status.message = QStringLiteral("Linked") + suffix;
    }
  } catch (...) {
    status.state = DeviceState::offline;
    status.message = problem(std::current_exception(), QStringLiteral("status")).message();
  }
  co_return status;
}

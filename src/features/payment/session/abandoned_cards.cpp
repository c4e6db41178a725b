/*
 * Follows up card payments that ended without a clear answer until the backend settles them or
 * staff must be told. An entry is stored by add(), which starts a sweep; the sweep asks about
 * entries without news, and each answer drops the entry, turns it into news or leaves it for the
 * next round. While such entries remain, a timer starts the next sweep. Edits of the stored list
 * go through change(), one at a time, and the news shown is taken from the list as stored.
 */
#include "features/payment/session/abandoned_cards.h"

#include <QPointer>

#include <utility>

#include "core/hardware/card_terminal.h"
#include "core/hardware/device_log.h"
#include "features/payment/data/card_payments_api.h"
#include "features/sale/data/sale_repository.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

// Awaiting a Turn takes the right to change the stored list. If it is free the coroutine goes
// straight on; otherwise it queues until release() resumes it, first come first served.
class AbandonedCards::Turn {
 public:
  explicit Turn(AbandonedCards& owner) : _owner(owner) {}
  bool await_ready() {
    if (_owner._changing) return false;
    _owner._changing = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> handle) { _owner._waiting.push_back(handle); }
  void await_resume() const noexcept {}

 private:
  AbandonedCards& _owner;
};

namespace {

std::optional<QString> textIn(const OrderedJson& answer, const char* key) {
  const OrderedJson* value = fieldOf(answer, key);
  if (!value || !value->is_string()) return std::nullopt;
  return textOf(*value);
}

}  // namespace

AbandonedCards::AbandonedCards(Services services, QObject* parent) : QObject(parent), _services(std::move(services)) {}

AbandonedCards::~AbandonedCards() {
  if (_timer != 0) clockSeam().cancel(_timer);
}

void AbandonedCards::release() {
  if (_waiting.empty()) {
    _changing = false;
    return;
  }
  // _changing stays true while the turn passes on, so a change that arrives now queues behind the
  // others. The handle leaves the queue before it is resumed, because the resumed change may run
  // right through to its own release().
  auto next = _waiting.front();
  _waiting.pop_front();
  next.resume();
}

// Reads, edits and writes the whole list within one turn. Without the turn, two overlapping edits
// could both start from the same list and the later write would undo the earlier one. Returns the
// list as written.
QCoro::Task<QList<AbandonedCard>> AbandonedCards::change(
    std::function<QList<AbandonedCard>(QList<AbandonedCard>)> edit) {
  co_await Turn(*this);
  QList<AbandonedCard> next;
  try {
    auto reading = _services.store->readAbandoned();
    next = edit(co_await std::move(reading));
    auto writing = _services.store->writeAbandoned(next);
    co_await std::move(writing);
  } catch (...) {
    // The turn is given back on failure too, or later changes would wait for ever.
    release();
    throw;
  }
  release();
  co_return next;
}

void AbandonedCards::show(const QList<AbandonedCard>& stored) {
  QList<AbandonedCard> withNews;
  for (const AbandonedCard& entry : stored) {
    if (entry.news) withNews.append(entry);
  }
  // An unchanged list emits nothing, so repeated sweeps do not disturb listeners.
  if (withNews == _news) return;
  _news = std::move(withNews);
  emit changed();
}

void AbandonedCards::log(const AbandonedCard& entry, const QString& outcome) {
  if (!_services.log) return;
  static const QStringList fine{QStringLiteral("not_taken"), QStringLiteral("on_sale"), kSentBack,
                                QStringLiteral("not_found")};
  DeviceLogEntry line;
  line.id = newId();
  line.at = tillNow();
  line.source = LogSource::terminal;
  line.op = QStringLiteral("cancelled card %1 %2").arg(cardKindName(entry.kind)).arg(entry.amountPence);
  // Outcomes outside the list, such as charged, refunded_off_till or no final answer, are logged
  // as not ok.
  line.ok = fine.contains(outcome);
  line.code = outcome;
  line.detail = QStringLiteral("reference ") + entry.reference;
  _services.log->add(std::move(line));
}

QCoro::Task<> AbandonedCards::add(PendingCard card, Instant at, bool maybeOnSale) {
  QPointer<AbandonedCards> self(this);
  const AbandonedCard entry{.reference = card.reference,
                            .amountPence = card.amountPence,
                            .kind = card.kind,
                            .abandonedAt = at,
                            .maybeOnSale = maybeOnSale};
  // Replacing an entry also drops its old news and restarts its 24 hours from the new time.
  auto adding = change([entry](QList<AbandonedCard> list) {
    list.removeIf([&](const AbandonedCard& other) { return other.reference == entry.reference; });
    list.append(entry);
    return list;
  });
  co_await adding;
  if (self) (void)sweep();
}

QCoro::Task<> AbandonedCards::sweep() {
  QPointer<AbandonedCards> self(this);
  // One sweep runs at a time. It works from the list it read at the start and could miss an entry
  // added since, so a request made meanwhile is remembered and leads to a fresh sweep afterwards.
  if (_running) {
    _again = true;
    co_return;
  }
  _running = true;
  try {
    const QList<AbandonedCard> stored = co_await _services.store->readAbandoned();
    if (!self) co_return;
    show(stored);
    if (_services.api) {
      for (const AbandonedCard& entry : stored) {
        if (!self) co_return;
        // An entry with news has its outcome already and is only waiting for told().
        if (entry.news) continue;
        auto asking = ask(entry);
        co_await asking;
      }
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("check cancelled card payments"));
  }
  if (!self) co_return;
  // Reached after a reported failure as well, so one bad round does not end the checking.
  _running = false;
  if (std::exchange(_again, false)) {
    (void)sweep();
  } else {
    co_await schedule();
  }
}

QCoro::Task<> AbandonedCards::schedule() {
  QPointer<AbandonedCards> self(this);
  if (_timer != 0) clockSeam().cancel(std::exchange(_timer, 0));
  if (!_services.api) co_return;
  try {
    const QList<AbandonedCard> stored = co_await _services.store->readAbandoned();
    if (!self) co_return;
    const bool open = std::any_of(stored.begin(), stored.end(), [](const AbandonedCard& e) { return !e.news; });
    // Another schedule() may have set a timer during the read, so _timer is looked at again. With
    // no open entry no timer is set, and checking rests until the next sweep.
    if (open && _timer == 0) {
      _timer = clockSeam().schedule(kEvery, [self] {
        if (!self) return;
        // The id is spent once the timer fires; clearing it keeps schedule() from cancelling it
        // again.
        self->_timer = 0;
        (void)self->sweep();
      });
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("check cancelled card payments"));
  }
}

QCoro::Task<> AbandonedCards::ask(AbandonedCard entry) {
  // Stays true unless the backend says it does not know the reference. It decides below whether
  // the entry is dropped or kept.
  bool unknown = true;
  try {
    // A payment from before a restart may have been saved with its sale. That is looked up first,
    // since abandoning it could send back money that belongs to a saved sale.
    if (entry.maybeOnSale && entry.kind == CardKind::sale && _services.sales) {
      auto checking = _services.api->check(entry.reference);
      const OrderedJson payment = co_await std::move(checking);
      if (const auto providerRef = textIn(payment, "providerRef")) {
        auto looking = _services.sales->hasCardPayment(*providerRef);
        if (co_await looking) {
          log(entry, QStringLiteral("on_sale"));
          auto dropping = drop(entry.reference);
          co_await std::move(dropping);
          co_return;
        }
      }
    }
    auto abandoning = _services.api->abandon(entry.reference);
    const OrderedJson answer = co_await std::move(abandoning);
    const QString outcome = textIn(answer, "abandon").value_or(QString());
    if (outcome == kSentBack || outcome == kCharged) {
      log(entry, outcome);
      auto noting = setNews(entry.reference, outcome, card_answer::last4(textIn(answer, "cardLast4")));
      co_await std::move(noting);
    } else if (outcome == QLatin1String("not_taken") || outcome == QLatin1String("on_sale") ||
               outcome == QLatin1String("refunded_off_till")) {
      log(entry, outcome);
      auto dropping = drop(entry.reference);
      co_await std::move(dropping);
    } else {
      // An answer without a known outcome keeps the entry, up to the age limit.
      auto droppingIfOld = dropIfOld(entry);
      co_await std::move(droppingIfOld);
    }
    co_return;
  } catch (const ApiException& api) {
    unknown = api.code() != QLatin1String("not_found");
    if (!unknown) {
      log(entry, QStringLiteral("not_found"));
    } else if (!api.isNetwork()) {
      // Network failures go unreported, as the question is put again about 30 seconds later.
      reportError(std::current_exception(), std::nullopt, QStringLiteral("check a cancelled card payment"));
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("check a cancelled card payment"));
  }
  // The question failed; a wait cannot sit in a handler, so it is settled here.
  if (unknown) {
    auto droppingIfOld = dropIfOld(entry);
    co_await std::move(droppingIfOld);
  } else {
    auto dropping = drop(entry.reference);
    co_await std::move(dropping);
  }
}

QCoro::Task<> AbandonedCards::dropIfOld(AbandonedCard entry) {
  // An entry abandoned at 10:00 is still kept at 09:59 the next day; from 10:00, when the
  // difference reaches 24 hours, it becomes news.
  if (tillNow() - entry.abandonedAt < kNoAnswerAfter) co_return;
  // Money may have moved and nobody can say: keep it in front of a manager.
  log(entry, QStringLiteral("no final answer"));
  auto noting = setNews(entry.reference, kNoAnswer, entry.last4);
  co_await std::move(noting);
}

QCoro::Task<> AbandonedCards::drop(QString reference) {
  QPointer<AbandonedCards> self(this);
  auto dropping = change([reference](QList<AbandonedCard> list) {
    list.removeIf([&](const AbandonedCard& e) { return e.reference == reference; });
    return list;
  });
  const QList<AbandonedCard> stored = co_await dropping;
  if (self) show(stored);
}

QCoro::Task<> AbandonedCards::setNews(QString reference, QString news, std::optional<QString> last4) {
  QPointer<AbandonedCards> self(this);
  auto noting = change([=](QList<AbandonedCard> list) {
    // If the entry has been removed meanwhile nothing matches, and the news does not bring it
    // back.
    for (AbandonedCard& e : list) {
      if (e.reference != reference) continue;
      e.news = news;
      e.last4 = last4;
    }
    return list;
  });
  const QList<AbandonedCard> stored = co_await noting;
  if (self) show(stored);
}

QCoro::Task<> AbandonedCards::told(QString reference) {
  QPointer<AbandonedCards> self(this);
  // The message goes from the screen before the store is written. If the write fails the entry is
  // still stored, and the next show() brings it back.
  if (_news.removeIf([&](const AbandonedCard& e) { return e.reference == reference; }) > 0) emit changed();
  try {
    auto dropping = drop(reference);
    co_await std::move(dropping);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("close a cancelled card message"));
  }
}

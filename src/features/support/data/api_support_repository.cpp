/*
 * Sends support tickets and keeps a local copy of the open request. send() writes its ticket to
 * the outbox, posts it and takes it out again; flush() does the same for tickets left waiting,
 * oldest first; refresh() flushes before it asks the backend. Outbox changes go through
 * changeOutbox(), whose lock makes each read, change and write one step. _sending keeps a flush
 * away from a ticket that send() is posting, and _sends tells refresh() that its answer may be
 * stale. Coroutines hold a copy of the _alive pointer, so after a suspension they can see that the
 * repository is gone without touching it.
 */
#include "features/support/data/api_support_repository.h"

#include <qcoro/qcorosignal.h>

#include "core/hardware/not_a_till_yet.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kTicketsPath = QStringLiteral("/tills/support-tickets");
const QString kOpenPath = QStringLiteral("/tills/support-tickets/open");
const QString kSendPhrase = QStringLiteral("send support ticket");

// An entry without a text id gives an empty string instead of throwing, so a search can run over
// whatever the store held.
QString idOf(const Json& entry) {
  const auto it = entry.find("id");
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Refusals the backend will repeat however often the ticket is sent.
bool refusedForGood(const ApiException& error) {
  // Any other code makes flushOnce() end its run and leave the ticket waiting.
  return error.code() == QLatin1String("validation_failed") || error.code() == QLatin1String("conflict");
}

}  // namespace

ApiSupportRepository::ApiSupportRepository(ApiClient& api, SupportAuthorization authorization, LocalStore& store)
    : _api(api), _authorization(std::move(authorization)), _store(store) {}

ApiSupportRepository::~ApiSupportRepository() {
  *_alive = false;
  stop();
}

void ApiSupportRepository::start() {
  if (!_timer) {
    _timer = std::make_unique<SeamTimer>();
    _timer->setInterval(kFlushInterval);
    // The timer is also the context of the connection, so resetting it in stop() ends the periodic
    // calls.
    QObject::connect(_timer.get(), &SeamTimer::timeout, _timer.get(),
                     [this] { QCoro::connect(flush(), _timer.get(), [] {}); });
    _timer->start();
  }
  // The timer first fires after a full interval, so tickets left from an earlier run are tried at
  // once. A repeated start() flushes again too.
  QCoro::connect(flush(), &_outboxFree, [] {});
}

// Only the timer goes; nothing here cancels a flush already under way.
void ApiSupportRepository::stop() { _timer.reset(); }

QCoro::Task<QString> ApiSupportRepository::authorizationOrFail() {
  const std::optional<QString> authorization = co_await _authorization();
  if (!authorization) throw NotATillYet();
  co_return *authorization;
}

// Posts one ticket and brings the stored open request into line with the answer. send() and
// flushOnce() share it, and both leave the outbox entry to be removed afterwards.
QCoro::Task<Json> ApiSupportRepository::post(const SupportTicket& ticket, const QString& authorization) {
  auto alive = _alive;
  ApiPostOptions options;
  options.body = ticket.toJson();
  Json answer = co_await _api.post(kTicketsPath, authorization, std::move(options));
  // An answer of another form counts as an empty object. This also keeps null out of the result,
  // which send() reads as "offline".
  if (!answer.is_object()) answer = Json::object();
  if (!*alive) co_return answer;
  SupportRequest request = SupportRequest::fromJson(answer);
  // Without a time from the backend, the request shows when the ticket was made.
  if (!request.sentAt) request.sentAt = ticket.createdAt;
  const auto status = answer.find("status");
  // A request that is already resolved is no longer open, so saved() must not find it.
  if (status != answer.end() && status->is_string() && status->get<std::string>() == "resolved") {
    co_await _store.deleteJson(kOpen);
  } else {
    LocalDocument open = request.toJson();
    co_await _store.writeJson(kOpen, std::move(open));
  }
  co_return request.toJson();
}

QCoro::Task<SupportRequest> ApiSupportRepository::send(SupportTicket ticket) {
  auto alive = _alive;
  const SupportRequest queued;
  // Counted before the first suspension, so a refresh() already waiting for its answer sees the
  // change.
  ++_sends;
  // Without a credential nothing is sent and nothing is kept.
  const QString authorization = co_await authorizationOrFail();
  if (!*alive) co_return queued;
  // Kept before it is sent: whatever happens to the process from here on,
  // the ticket is either with the backend or still in the outbox.
  bool wasWaiting = false;
  const Json entry = ticket.toJson();
  const OutboxChange keep = [&](QList<Json>& tickets) {
    for (const Json& kept : tickets) {
      if (idOf(kept) == ticket.id) wasWaiting = true;
    }
    // A retry finds its own id and adds nothing: with A waiting, sending A again leaves one A, and
    // wasWaiting records that it was there before.
    if (!wasWaiting) tickets.append(entry);
  };
  co_await changeOutbox(keep);
  if (!*alive) co_return queued;
  _sending.insert(ticket.id);
  // C++ allows no co_await in a catch block, so the error is carried out of it and the outbox is
  // put right before the caller sees the failure.
  std::exception_ptr failure;
  Json sent;
  try {
    sent = co_await post(ticket, authorization);
  } catch (const ApiException& error) {
    // A network error sets neither failure nor sent; that pair is how the offline case is
    // recognised below.
    if (!error.isNetwork()) failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return queued;
  _sending.remove(ticket.id);
  if (!failure && sent.is_null()) co_return queued;  // offline: it waits in the outbox
  // Sent, or refused with an error the caller shows: the entry this send
  // added goes again. One kept by an earlier offline send of the same ticket
  // stays for the next flush unless the backend took the ticket.
  if (!failure || !wasWaiting) co_await removeFromOutbox(ticket.id);
  if (failure) std::rethrow_exception(failure);
  co_return SupportRequest::fromJson(sent);
}

QCoro::Task<std::optional<SupportRequest>> ApiSupportRepository::saved() {
  // A stored open request wins over waiting tickets. With only the outbox filled, a default
  // request without a number stands for the queued one.
  const std::optional<LocalDocument> open = co_await _store.readJson(kOpen);
  if (open) co_return SupportRequest::fromJson(*open);
  const QList<Json> waiting = co_await readOutbox();
  if (waiting.isEmpty()) co_return std::nullopt;
  const SupportRequest queued;
  co_return queued;
}

QCoro::Task<std::optional<SupportRequest>> ApiSupportRepository::refresh() {
  auto alive = _alive;
  const int sends = _sends;
  co_await flush();
  if (!*alive) co_return std::nullopt;
  // Tickets still waiting mean the flush did not get through, so the backend's view would lack
  // them and the stored state is given instead.
  if (!(co_await readOutbox()).isEmpty()) co_return co_await saved();
  try {
    const QString authorization = co_await authorizationOrFail();
    const Json answer = co_await _api.get(kOpenPath, authorization);
    if (!*alive) co_return std::nullopt;
    // A ticket sent meanwhile stored the newer request: keep it.
    if (_sends != sends) co_return co_await saved();
    // An answer that is not an object takes the same path as one without "open": no request is
    // open, and the stored one is deleted.
    const auto open = answer.is_object() ? answer.find("open") : answer.end();
    if (open == answer.end() || open->is_null()) {
      co_await _store.deleteJson(kOpen);
      co_return std::nullopt;
    }
    // Caught below like a failed call: reported unless quiet, then answered from saved().
    if (!open->is_object()) throw StateError("the open support request is not an object");
    const SupportRequest request = SupportRequest::fromJson(*open);
    LocalDocument stored = request.toJson();
    co_await _store.writeJson(kOpen, std::move(stored));
    co_return request;
  } catch (...) {
    if (!isQuietFailure(std::current_exception())) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("check the support request"));
    }
  }
  if (!*alive) co_return std::nullopt;
  co_return co_await saved();
}

QCoro::Task<> ApiSupportRepository::flush() {
  // The local pointer keeps the run alive for this waiter even after _flushing has been reset.
  if (auto running = _flushing) {
    while (!running->done) co_await qCoro(&running->finished, &ValueNotifier::changed);
    co_return;
  }
  auto alive = _alive;
  auto run = std::make_shared<FlushRun>();
  _flushing = run;
  co_await flushOnce();
  // Set before the signal, or a woken waiter would find the run unfinished and wait again.
  // _flushing is cleared first as well, so a caller that flushes on waking starts a new run.
  run->done = true;
  if (*alive && _flushing == run) _flushing.reset();
  emit run->finished.changed();
}

QCoro::Task<> ApiSupportRepository::flushOnce() {
  auto alive = _alive;
  try {
    QSet<QString> refused;
    while (true) {
      // Read afresh each round, since sends may have added or removed tickets during the last
      // post. With A, B and C waiting, A taken, B refused as a conflict and C failing on the
      // network, the outbox ends with C alone.
      const QList<Json> waiting = co_await readOutbox();
      if (!*alive) co_return;
      // The oldest ticket no send of its own is posting right now.
      const Json* next = nullptr;
      for (const Json& entry : waiting) {
        if (!_sending.contains(idOf(entry))) {
          next = &entry;
          break;
        }
      }
      if (!next) co_return;
      const Json entry = *next;
      const std::optional<SupportTicket> ticket = SupportTicket::tryParse(entry);
      if (!ticket) {
        // A stored form that no longer reads is dropped unsent.
        const OutboxChange drop = [&entry](QList<Json>& tickets) { tickets.removeOne(entry); };
        // Matched by its whole value, because an entry that does not parse may have no id to go
        // by.
        co_await changeOutbox(drop);
        continue;
      }
      // Asked for only when a ticket waits, so an empty outbox needs no credential.
      const QString authorization = co_await authorizationOrFail();
      try {
        co_await post(*ticket, authorization);
      } catch (const ApiException& error) {
        // A final refusal is reported and falls through to the removal, so it cannot block the
        // tickets behind it. Other errors end the run.
        if (!refusedForGood(error)) throw;
        reportError(std::current_exception(), std::nullopt, kSendPhrase);
      }
      if (!*alive) co_return;
      co_await removeFromOutbox(ticket->id);
      if (!*alive) co_return;
    }
  } catch (...) {
    // The ticket that failed stays first, for the next flush.
    if (!isQuietFailure(std::current_exception())) {
      reportError(std::current_exception(), std::nullopt, kSendPhrase);
    }
  }
}

// A missing document or list is an empty outbox, but a "tickets" of another type throws. Entries
// that are not objects are skipped, and so are gone after the next changeOutbox() writes the list
// back.
QCoro::Task<QList<Json>> ApiSupportRepository::readOutbox() {
  const std::optional<LocalDocument> outbox = co_await _store.readJson(kOutbox);
  QList<Json> tickets;
  if (!outbox) co_return tickets;
  const auto list = outbox->find("tickets");
  if (list == outbox->end()) co_return tickets;
  if (!list->is_array()) throw StateError("the support outbox's tickets are not a list");
  for (const Json& entry : *list) {
    if (entry.is_object()) tickets.append(entry);
  }
  co_return tickets;
}

QCoro::Task<> ApiSupportRepository::lockOutbox() {
  auto alive = _alive;
  // A loop, because the signal wakes all waiters: the first to resume takes the lock and the
  // others must wait again. If the repository dies meanwhile, this returns without the lock, so
  // the caller has to check _alive.
  while (_outboxBusy) {
    co_await qCoro(&_outboxFree, &ValueNotifier::changed);
    if (!*alive) co_return;
  }
  _outboxBusy = true;
}

void ApiSupportRepository::unlockOutbox() {
  // Cleared before the signal, since a waiter may resume while it is being emitted.
  _outboxBusy = false;
  emit _outboxFree.changed();
}

// `change` is held by reference across suspensions, so the caller must keep it and its captures
// until the task is done.
QCoro::Task<> ApiSupportRepository::changeOutbox(const OutboxChange& change) {
  auto alive = _alive;
  co_await lockOutbox();
  if (!*alive) co_return;
  std::exception_ptr failure;
  try {
    QList<Json> tickets = co_await readOutbox();
    change(tickets);
    Json list = Json::array();
    for (Json& entry : tickets) list.push_back(std::move(entry));
    Json document;
    document["tickets"] = std::move(list);
    co_await _store.writeJson(kOutbox, std::move(document));
  } catch (...) {
    // Held until the lock is released; otherwise one failed read or write would block later
    // changes for good.
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  unlockOutbox();
  if (failure) std::rethrow_exception(failure);
}

// The id is taken by value so that the coroutine owns what the lambda refers to. All entries with
// that id go.
QCoro::Task<> ApiSupportRepository::removeFromOutbox(QString id) {
  const OutboxChange remove = [&id](QList<Json>& tickets) {
    tickets.removeIf([&id](const Json& entry) { return idOf(entry) == id; });
  };
  co_await changeOutbox(remove);
}

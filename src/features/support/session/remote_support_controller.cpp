/*
 * Keeps the till's remote-support state in step with the backend and the agent on the PC. Answers
 * from the poll loop and from heartbeats meet in apply(), which shows a request, accepts one by
 * itself, or ends a session that only one side still has. Both ways of accepting go through
 * startSession(), which starts the agent before telling the backend. The busy flag holds answers
 * off while an accept runs. Coroutines copy the shared pointers they need and check the alive flag
 * after waiting, before they touch members again.
 */
#include "features/support/session/remote_support_controller.h"

#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Lets a task run with nobody awaiting it. The context is qApp and not the controller, because a
// task may outlast the controller.
void detach(QCoro::Task<> task) {
  QCoro::connect(std::move(task), qApp, [] {});
}

// Network loss and a PC that is not a till yet are expected while polling.
bool quietPollFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.isNetwork() || e.status() == 401;
  } catch (...) {
    return false;
  }
}

// What an ApiException says, or nothing for any other error.
std::optional<std::pair<QString, std::optional<int>>> apiFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return std::make_pair(e.code(), e.status());
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

RemoteSupportController::RemoteSupportController(std::shared_ptr<RemoteSupportRepository> repository,
                                                 std::shared_ptr<RemoteHost> host,
                                                 std::shared_ptr<RemoteSupportEnded> ended, QObject* parent)
    : QObject(parent), _repository(std::move(repository)), _host(std::move(host)), _ended(std::move(ended)) {
  // An agent still running from before this start has no session behind it.
  detach(_host->stop());
  if (_repository->polled()) detach(poll());
}

// Coroutines still waiting hold their own copy of the alive flag; clearing it tells them to leave
// the members alone when they resume.
RemoteSupportController::~RemoteSupportController() {
  *_alive = false;
  _endTimer.reset();
}

// The wait grows by one pause per failure up to the cap: a third failure in a row waits three
// pauses, or kMaxBackOff if that is shorter.
Millis RemoteSupportController::backOff(int failures) { return std::min(kPause * failures, kMaxBackOff); }

// Asks the backend again and again until the controller is gone, handing back the token of the
// last answer each time.
QCoro::Task<> RemoteSupportController::poll() {
  auto alive = _alive;
  auto repository = _repository;
  std::optional<QString> seen;
  int failures = 0;
  while (*alive) {
    const auto asked = clockSeam().steadyNow();
    std::optional<QString> token;
    std::exception_ptr failure;
    bool answered = false;
    try {
      RemoteSupportAnswer answer = co_await repository->state(seen);
      if (!*alive) co_return;
      answered = true;
      token = answer.token;
      co_await apply(std::move(answer));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (answered) {
      // An answer that could not be applied still moves the poll on.
      const bool quick = clockSeam().steadyNow() - asked < kQuick;
      const bool same = token && token == seen;
      // Asks again at once when the token is new or the answer took its time. With "a" seen, a
      // quick "a" waits a pause, while "b" or a slow "a" does not; an answer with no token waits
      // too.
      const bool next = token && (!quick || !same);
      seen = token;
      failures = 0;
      if (!failure) {
        if (!next) co_await sleepFor(kPause);
        continue;
      }
    }
    if (!quietPollFailure(failure)) reportError(failure, std::nullopt, QStringLiteral("ask about remote support"));
    // When an answer came but could not be applied, the count was just reset, so this makes it 1.
    // Only asks without an answer build up longer waits.
    ++failures;
    co_await sleepFor(backOff(failures));
  }
}

QCoro::Task<> RemoteSupportController::onHeartbeat(std::optional<Json> answer) {
  if (!answer || !answer->is_object()) co_return;
  const auto part = answer->find("remoteSupport");
  // An answer without this part says nothing about remote support, so a running session is left
  // alone.
  if (part == answer->end() || !part->is_object()) co_return;
  try {
    RemoteSupportAnswer read = RemoteSupportAnswer::fromJson(*part);
    co_await apply(std::move(read));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("remote support from the heartbeat"));
  }
}

// Compares what the backend allows with what this till runs. The mismatches are settled first, so
// the lines after them deal only with a till and a backend that agree.
QCoro::Task<> RemoteSupportController::apply(RemoteSupportAnswer answer) {
  if (_busy) co_return;
  if (answer.allowed && !_state.active) {
    // The cloud keeps a session this till does not run: end it there too.
    co_await stop();
    co_return;
  }
  if (!answer.allowed && _state.active) {
    // The backend has already ended the session, so it is not told again; the till stops the agent
    // and leaves a notice.
    co_await endBySelf();
    co_return;
  }
  // Both sides have the session, so nothing changes, and a request in the answer is not shown.
  if (_state.active) co_return;
  // Each request id is tried once by itself. If the same id comes back after a refusal, it falls
  // through and is shown for staff to answer.
  if (answer.request && answer.request->autoAccept && answer.request->id != _lastAutoId) {
    co_await acceptByItself(*answer.request);
    co_return;
  }
  const auto idOf = [](const std::optional<RemoteRequest>& request) {
    return request ? std::optional<QString>(request->id) : std::nullopt;
  };
  // A request that disappears from the answers disappears from the till.
  if (idOf(answer.request) != idOf(_state.request)) setState(_state.withRequest(answer.request));
}

QString RemoteSupportController::stripText() const {
  // acceptByItself() passes kAutomatic as the staff name, and startSession() keeps it as
  // allowedBy.
  if (_state.active && _state.allowedBy == kAutomatic) return QStringLiteral("Support is connected (accepted automatically)");
  return QStringLiteral("Support is connected");
}

QCoro::Task<> RemoteSupportController::acceptByItself(RemoteRequest request) {
  auto alive = _alive;
  // Noted before the start, so a failure other than a lost network does not lead to another
  // automatic try for this id.
  _lastAutoId = request.id;
  _busy = true;
  std::exception_ptr failure;
  try {
    auto starting = startSession(kAutomatic, request, std::nullopt);
    co_await starting;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  _busy = false;
  if (!failure) co_return;
  const auto api = apiFailure(failure);
  if (api && api->first == QLatin1String("network")) {
    // Tried again with the next answer.
    _lastAutoId.reset();
  } else if (api && api->second == 409) {
    // The request ended in the cloud first.
  } else {
    reportError(failure, std::nullopt, QStringLiteral("start remote support by itself"));
    // Staff get the request on screen and can still accept it by hand.
    if (!_state.active) setState(_state.withRequest(request));
  }
}

QCoro::Task<> RemoteSupportController::accept(QString staffName, std::optional<RemoteRequest> request,
                                              std::optional<QString> staffId) {
  // While an accept runs, answers are not applied: one that finds the cloud
  // allowing a session this till has not set yet would stop it.
  if (_busy) co_return;
  auto alive = _alive;
  _busy = true;
  std::exception_ptr failure;
  try {
    auto starting = startSession(std::move(staffName), std::move(request), std::move(staffId));
    co_await starting;
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) _busy = false;
  // Passed on to the caller, which shows it to staff; the busy flag is released first so that
  // another try is possible.
  if (failure) std::rethrow_exception(failure);
}

// Starts the agent, tells the backend, and sets the session only once the backend allows it. The
// agent comes first because the answer has to carry its node id. If host->start() fails, the error
// leaves from there and the backend hears nothing.
QCoro::Task<> RemoteSupportController::startSession(QString staffName, std::optional<RemoteRequest> request,
                                                    std::optional<QString> staffId) {
  auto alive = _alive;
  auto host = _host;
  auto repository = _repository;
  // A request passed in wins over the one on screen; with neither, the agent is not started.
  const std::optional<RemoteRequest> chosen = request ? request : _state.request;
  if (!chosen) co_return;
  const QString nodeId = co_await host->start();
  std::exception_ptr failure;
  try {
    RemoteAnswerDetails details;
    details.meshNodeId = nodeId;
    details.staffId = staffId;
    details.staffName = staffName;
    const RemoteSupportAnswer answer = co_await repository->answer(true, chosen->id, std::move(details));
    // A reply that does not allow the session is turned into a 409, so it takes the same path as a
    // refusal: the agent is stopped and callers see a conflict.
    if (!answer.allowed) throw ApiException(QStringLiteral("conflict"), kRequestEnded, 409);
    if (!*alive) co_return;
    RemoteSupportState session;
    session.active = true;
    // Without an end time from the backend the session gets one hour: accepted at 14:00, it ends
    // at 15:00.
    session.until = answer.until ? *answer.until : tillNow() + 1h;
    session.allowedBy = staffName;
    session.by = chosen->by;
    setSession(std::move(session));
  } catch (...) {
    // Kept for later because C++ does not permit co_await inside a catch block, and the agent must
    // be stopped before the error goes on.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The backend was not told of a session, or refused it: no agent runs.
  co_await host->stop();
  std::rethrow_exception(failure);
}

QCoro::Task<> RemoteSupportController::decline() {
  if (!_state.request) co_return;
  const QString id = _state.request->id;
  auto repository = _repository;
  // The request leaves the screen before the backend is told, so staff do not wait on the network.
  // The id was copied above because this clears it.
  setState(_state.withRequest(std::nullopt));
  try {
    const RemoteAnswerDetails none;
    co_await repository->answer(false, id, none);
  } catch (...) {
    const auto api = apiFailure(std::current_exception());
    // A lost network or a request already over in the cloud passes quietly. Other failures are
    // reported but not thrown, so to the caller the decline has succeeded.
    if (!(api && (api->first == QLatin1String("network") || api->second == 409))) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("decline remote support"));
    }
  }
}

// Cuts off the agent first, then clears the state, then tells the backend, so control of the till
// ends even when the backend cannot be reached.
QCoro::Task<> RemoteSupportController::stop() {
  auto alive = _alive;
  auto host = _host;
  auto repository = _repository;
  co_await host->stop();
  if (*alive) {
    _endTimer.reset();
    setState(RemoteSupportState{});
  }
  try {
    co_await repository->stop();
  } catch (...) {
    const auto api = apiFailure(std::current_exception());
    // A lost network needs no report: if the backend still allows the session in a later answer,
    // apply() finds none running here and calls stop() again.
    if (!(api && api->first == QLatin1String("network"))) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("turn off remote support"));
    }
  }
}

// Ends a session without a tap from staff, either when its time runs out or when the backend no
// longer allows it.
QCoro::Task<> RemoteSupportController::endBySelf() {
  auto alive = _alive;
  auto host = _host;
  co_await host->stop();
  if (!*alive) co_return;
  _endTimer.reset();
  RemoteSupportState ended;
  ended.ended = true;
  setState(std::move(ended));
  _ended->set(kEndedNotice);
}

// The state is replaced as a whole before the signal goes out, so listeners read the new one.
void RemoteSupportController::setState(RemoteSupportState state) {
  _state = std::move(state);
  emit stateChanged();
}

// Sets the state and arms a one-shot timer for its end. An earlier timer is dropped first, so it
// cannot end the new session.
void RemoteSupportController::setSession(RemoteSupportState state) {
  setState(std::move(state));
  _endTimer.reset();
  if (!_state.until) return;
  const auto left = duration_cast<Millis>(*_state.until - tillNow());
  _endTimer = std::make_unique<SeamTimer>();
  _endTimer->setSingleShot(true);
  connect(_endTimer.get(), &SeamTimer::timeout, this, [this] { detach(endBySelf()); });
  // An end time already past gives a negative remainder, which is raised to zero so that the
  // session ends right away. With an end at 15:00 and the clock at 14:15, the timer runs 45
  // minutes.
  _endTimer->start(std::max(left, Millis(0)));
}

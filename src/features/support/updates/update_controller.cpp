/*
 * Takes a till update from feed read to installer start, leaving the fetching and proving to an
 * UpdateEngine. Control enters through the opening check, a repeating tick, sign-ins and the
 * staff's own calls; the work then runs in detached coroutines that show their progress by
 * replacing _state through setState. _busy keeps the opening check and later checks from
 * overlapping, and _flight lets several steps wait on one download. Coroutines that touch members
 * after a suspension copy _alive first and test it on waking, because the controller may be gone
 * by then. Before an install by itself, blocked must have found nothing that holds it back.
 */
#include "features/support/updates/update_controller.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <vector>

#include "core/net/app_version.h"
#include "features/support/updates/update_feed.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

using namespace std::chrono_literals;

namespace {

// The empty callback hangs on qApp and not on the controller, so a detached task can still be
// running after the controller is destroyed. That is why tasks carry their own copies of _alive,
// _engine, _store and _till.
void detach(QCoro::Task<> task) {
  QCoro::connect(std::move(task), qApp, [] {});
}

void report(const std::exception_ptr& error, const QString& phrase) { reportError(error, std::nullopt, phrase); }

}  // namespace

// One outcome that several steps wait for: a download in flight, or a feed
// read racing its time limit.
struct UpdateController::Flight {
  // Set once by finish and not cleared. A step that starts to wait after that passes straight
  // through, because await_ready reads it.
  bool done = false;
  std::optional<DownloadedUpdate> result;
  // Set by flyFeed. Empty together with an empty error means the feed was read but named no item,
  // which is not a failure.
  std::optional<FeedItem> feed;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;

  // Only the first call counts, so the outcome must be stored before it. The waiters run inside
  // this call, in the order they came; they are moved to a local list first, because a resumed
  // step may touch the flight again while the loop is still going.
  void finish() {
    if (done) return;
    done = true;
    auto waiting = std::move(waiters);
    waiters.clear();
    for (auto handle : waiting) handle.resume();
  }

  // Held by pointer: the waiting step keeps the flight itself.
  struct Wait {
    Flight* flight;
    [[nodiscard]] bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> handle) { flight->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };
};

namespace {

QCoro::Task<> flyDownload(std::shared_ptr<UpdateController::Flight> flight, std::shared_ptr<UpdateEngine> engine,
                          FeedItem item, UpdateEngine::Progress progress, std::function<void()> landed);
QCoro::Task<> flyFeed(std::shared_ptr<UpdateController::Flight> flight, std::shared_ptr<UpdateEngine> engine,
                      Millis limit);

}  // namespace

// Only sets the timers up. _tick is started by startTask, _upToDate by a check that staff asked
// for and that found nothing newer, and _skipOffer when updateNow begins to show the download.
UpdateController::UpdateController(std::shared_ptr<UpdateEngine> engine, std::shared_ptr<LocalStore> store,
                                   std::shared_ptr<UpdateSurroundings> till, QObject* parent)
    : QObject(parent),
      _engine(std::move(engine)),
      _store(std::move(store)),
      _till(std::move(till)),
      _tick(std::make_unique<SeamTimer>()),
      _upToDate(std::make_unique<SeamTimer>()),
      _skipOffer(std::make_unique<SeamTimer>()) {
  _tick->setInterval(kTick);
  connect(_tick.get(), &SeamTimer::timeout, this, [this] { tick(false); });
  _upToDate->setInterval(kUpToDateShown);
  _upToDate->setSingleShot(true);
  connect(_upToDate.get(), &SeamTimer::timeout, this, [this] {
    // Another phase may have replaced the message before the timer fires; that one is left alone.
    if (_state.phase == UpdatePhase::upToDate) setState(UpdateState{});
  });
  _skipOffer->setInterval(kSkipOffered);
  _skipOffer->setSingleShot(true);
  connect(_skipOffer.get(), &SeamTimer::timeout, this, [this] {
    // The offer is for a download that is still covering the till; one that ended sooner needs
    // none.
    if (_state.opening != OpeningStep::downloading) return;
    UpdateState next = _state;
    next.canSkip = true;
    setState(next);
  });
}

UpdateController::~UpdateController() {
  *_alive = false;
  if (_gates > 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  _tick.reset();
  _upToDate.reset();
  _skipOffer.reset();
}

// The one place that replaces _state. A real change also clears _heldBack, so that text lasts
// until the next change; code that wants to show it must set it after setState and emit
// stateChanged itself. An equal state is dropped without a signal.
void UpdateController::setState(UpdateState state) {
  if (state == _state) return;
  _state = std::move(state);
  _heldBack.clear();
  emit stateChanged();
}

// --- Texts ---

QString UpdateController::title() const {
  if (_state.phase == UpdatePhase::installing) return QStringLiteral("Installing");
  if (_state.opening == OpeningStep::downloading) return QStringLiteral("Updating Vantrel");
  return QStringLiteral("Checking for updates…");
}

QString UpdateController::line() const {
  if (_state.phase == UpdatePhase::installing) return QStringLiteral("The till opens again by itself.");
  if (_state.opening == OpeningStep::downloading && _state.item) {
    return QStringLiteral("Version ") + versionLabel(_state.item->version);
  }
  return {};
}

QString UpdateController::figure() const {
  return downloading() ? QString::number(_state.percent) + QLatin1Char('%') : QString();
}

QString UpdateController::phaseName() const {
  switch (_state.phase) {
    case UpdatePhase::idle:
      return QStringLiteral("idle");
    case UpdatePhase::checking:
      return QStringLiteral("checking");
    case UpdatePhase::upToDate:
      return QStringLiteral("upToDate");
    case UpdatePhase::ready:
      return QStringLiteral("ready");
    case UpdatePhase::installing:
      return QStringLiteral("installing");
    case UpdatePhase::failed:
      return QStringLiteral("failed");
  }
  return QStringLiteral("idle");
}

QString UpdateController::versionLine() const { return QStringLiteral("Version ") + versionName(appVersionText()); }

QString UpdateController::readyLine() const {
  if (_state.phase != UpdatePhase::ready || !_state.item) return {};
  return QStringLiteral("Update ") + versionLabel(_state.item->version) + QStringLiteral(" is ready");
}

// --- Steps ---

void UpdateController::start() { detach(startTask()); }

QCoro::Task<> UpdateController::startTask() {
  if (started() || !enabled()) co_return;
  _startedAt = now();
  // Somebody signed in already counts as seen: staffChanged will not take them for an arrival, and
  // stillOpening is false from the start.
  _someoneSignedIn = _till->signedInStaffId().has_value();
  _staffSeen = _someoneSignedIn;
  // A tick may fire while the opening check still runs; tickTask returns at once as long as an
  // opening step is set.
  _tick->start();
  co_await openingCheck();
}

// Holds _busy through the read and through all of updateNow, so a check asked for meanwhile does
// nothing. A failed read and a failed update are caught apart, because only the read counts in
// _failedReads and so shortens the wait in due.
QCoro::Task<> UpdateController::openingCheck() {
  if (_busy) co_return;
  auto alive = _alive;
  auto engine = _engine;
  _busy = true;
  UpdateState checking = _state;
  checking.opening = OpeningStep::checking;
  setState(checking);
  // Taken before the read, so a read that fails also counts as the last check and due spaces the
  // retries from its start.
  _lastCheck = now();

  std::optional<FeedItem> item;
  bool read = false;
  try {
    item = co_await readFeedWithin(kOpeningFeedLimit);
    read = true;
  } catch (...) {
    if (*alive) {
      ++_failedReads;
      report(std::current_exception(), QStringLiteral("app update check at opening"));
    }
  }
  if (!*alive) co_return;

  if (read) {
    _failedReads = 0;
    try {
      if (item && isNewerVersion(item->version)) {
        co_await updateNow(*item);
      } else if (item) {
        // The running till is as new as the feed, so what lies in the updates folder is of no more
        // use. A feed without an item proves nothing of the kind and clears nothing.
        detach(engine->tidy());
      }
    } catch (...) {
      report(std::current_exception(), QStringLiteral("app update at opening"));
    }
    if (!*alive) co_return;
  }

  _busy = false;
  if (_state.opening != OpeningStep::none) {
    UpdateState next = _state;
    next.opening = OpeningStep::none;
    next.canSkip = false;
    setState(next);
  }
}

// Both callers, openingCheck and check, hold _busy. It looks for an installer already proven, asks
// blocked, covers the till while it downloads, then asks blocked again and installs. If the update
// is held back, the till opens at once and the installer is fetched without the cover, ready for a
// later tick.
QCoro::Task<> UpdateController::updateNow(FeedItem item) {
  auto alive = _alive;
  auto engine = _engine;
  const std::optional<DownloadedUpdate> found = co_await engine->downloaded(item);
  if (!*alive) co_return;
  UpdateState ready;
  ready.phase = UpdatePhase::ready;
  ready.item = item;
  ready.downloaded = found.has_value();
  // A fresh UpdateState would reset the opening step, so the current one is carried over until
  // blocked has answered.
  ready.opening = _state.opening;
  setState(ready);

  const bool heldBack = co_await blocked(item);
  if (!*alive) co_return;
  if (heldBack) {
    UpdateState next = _state;
    next.opening = OpeningStep::none;
    setState(next);
    if (!found) co_await fetchQuietly(item);
    co_return;
  }

  _skipped = false;
  // Remembered to compare after the download. If nobody was signed in here and someone is by then,
  // the two differ and the install is left for later.
  const std::optional<QString> signedIn = _till->signedInStaffId();
  UpdateState downloading = _state;
  downloading.opening = OpeningStep::downloading;
  // An installer already there brings no progress calls, so its figure starts at 100.
  downloading.percent = found ? 100 : 0;
  downloading.canSkip = false;
  setState(downloading);
  _skipOffer->start();

  if (!found) {
    bool fetched = true;
    try {
      co_await download(item);
    } catch (...) {
      fetched = false;
      if (*alive) report(std::current_exception(), QStringLiteral("app update download at opening"));
    }
    if (!*alive) co_return;
    if (!fetched) {
      // The next openings within a day leave the till uncovered for this version.
      co_await recordAttempt(item);
      if (!*alive) co_return;
      _skipOffer->stop();
      UpdateState next = _state;
      next.opening = OpeningStep::none;
      next.canSkip = false;
      setState(next);
      co_return;
    }
  }

  _skipOffer->stop();
  UpdateState proven = _state;
  proven.downloaded = true;
  setState(proven);

  // skip does not stop the download: the installer still ends up marked as downloaded, and only
  // the install is left out.
  if (!_skipped) {
    // Asked a second time because remote support or a card payment may have begun during the
    // download.
    const bool heldNow = co_await blocked(item);
    if (!*alive) co_return;
    if (!heldNow && _till->signedInStaffId() == signedIn) co_await install(true);
    if (!*alive) co_return;
  }

  // install returns without touching the state when the till is busy, and it is not called at all
  // after a skip, a hold or a sign-in change. The cover must still come off in those cases.
  if (_state.phase != UpdatePhase::installing && _state.opening != OpeningStep::none) {
    UpdateState next = _state;
    next.opening = OpeningStep::none;
    next.canSkip = false;
    setState(next);
  }
}

void UpdateController::tick(bool entering) {
  if (!started()) return;
  detach(tickTask(entering));
}

// The install is tried even when no check is due, so an update whose hold has ended goes in at the
// next tick without another feed read.
QCoro::Task<> UpdateController::tickTask(bool entering) {
  if (!started() || _state.opening != OpeningStep::none || _state.phase == UpdatePhase::installing) co_return;
  auto alive = _alive;
  if (due(entering)) co_await check(false);
  if (!*alive) co_return;
  co_await maybeInstallByItself();
}

// Normally 10 minutes on entering and an hour otherwise: 15 minutes after the last check, a
// sign-in is due and a plain tick is not. Failed reads override both, with 30 seconds after one to
// three in a row and 5 minutes from the fourth. At 40 seconds, two failures make a check due, four
// do not.
bool UpdateController::due(bool entering) const {
  if (!_lastCheck) return true;
  const auto since = now() - *_lastCheck;
  std::chrono::seconds wait = entering ? 600s : 3600s;
  if (_failedReads > 3) {
    wait = 300s;
  } else if (_failedReads > 0) {
    wait = 30s;
  }
  return since >= wait;
}

void UpdateController::checkNow() { detach(check(true)); }

// A loud check shows checking and then how it ended. A quiet one shows no checking or failed
// phase; its failures are only reported. Both are refused while another check, an opening step or
// an install runs.
QCoro::Task<> UpdateController::check(bool loud) {
  if (_busy || _state.opening != OpeningStep::none || _state.phase == UpdatePhase::installing || !enabled()) {
    co_return;
  }
  auto alive = _alive;
  auto engine = _engine;
  _busy = true;
  _upToDate->stop();
  if (loud) {
    UpdateState checking = _state;
    checking.phase = UpdatePhase::checking;
    setState(checking);
  }
  _lastCheck = now();

  std::exception_ptr failure;
  bool read = false;
  std::optional<FeedItem> item;
  try {
    item = co_await engine->readFeed(std::nullopt);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;

  if (!failure) {
    read = true;
    _failedReads = 0;
    if (!item || !isNewerVersion(item->version)) {
      if (item) detach(engine->tidy());
      if (loud) {
        UpdateState upToDate;
        upToDate.phase = UpdatePhase::upToDate;
        setState(upToDate);
        _upToDate->start();
      } else if (_state.phase != UpdatePhase::ready) {
        setState(UpdateState{});
      }
    } else if (!loud && stillOpening()) {
      try {
        co_await updateNow(*item);
      } catch (...) {
        failure = std::current_exception();
      }
    } else {
      try {
        const std::optional<DownloadedUpdate> found = co_await engine->downloaded(*item);
        if (*alive) {
          UpdateState ready;
          ready.phase = UpdatePhase::ready;
          ready.item = *item;
          ready.downloaded = found.has_value();
          setState(ready);
          // The update shows as ready before its file is here. _busy stays set until the download
          // ends, so no other check starts meanwhile.
          if (!found) co_await fetchQuietly(*item);
        }
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (!*alive) co_return;
  }

  if (failure) {
    // Counts only failures of the read itself; an error after it leaves the normal wait in due.
    if (!read) ++_failedReads;
    report(failure, QStringLiteral("app update check"));
    if (loud) {
      UpdateState failed;
      failed.phase = UpdatePhase::failed;
      setState(failed);
    }
  }
  _busy = false;
}

// True for kStillOpening after the start, and only while nobody has touched the till or signed in.
// Once _used is set nothing here resets it, so a till in use is not covered by a late update.
bool UpdateController::stillOpening() const {
  if (!_startedAt || _used || _staffSeen || _till->signedInStaffId()) return false;
  return now() - *_startedAt <= kStillOpening;
}

QCoro::Task<> UpdateController::fetchQuietly(FeedItem item) {
  auto alive = _alive;
  try {
    co_await download(item);
    // The state may have moved on to another version during the download; the flag must not be set
    // on that one.
    if (*alive && _state.item && _state.item->version == item.version) {
      UpdateState next = _state;
      next.downloaded = true;
      setState(next);
    }
  } catch (...) {
    report(std::current_exception(), QStringLiteral("app update download"));
  }
}

// Joins the download in flight, or starts one and joins that, so an install asked for during a
// quiet fetch waits for the same file. The local pointer keeps the flight alive for Wait, which
// holds only a raw one.
QCoro::Task<DownloadedUpdate> UpdateController::download(FeedItem item) {
  std::shared_ptr<Flight> flight = _flight;
  if (!flight) {
    flight = std::make_shared<Flight>();
    _flight = flight;
    auto alive = _alive;
    UpdateEngine::Progress onProgress = [alive, this](double fraction) {
      if (*alive) progress(fraction);
    };
    std::function<void()> landed = [alive, this, flight] {
      if (*alive && _flight == flight) _flight.reset();
    };
    detach(flyDownload(flight, _engine, std::move(item), std::move(onProgress), std::move(landed)));
  }
  Flight::Wait landing{flight.get()};
  co_await landing;
  if (flight->error) std::rethrow_exception(flight->error);
  // Every caller gets its own copy of the shared outcome.
  DownloadedUpdate update = *flight->result;
  co_return update;
}

// A race between the feed and the timer: whichever finishes the flight first gives the outcome,
// and the other sees done and does nothing.
QCoro::Task<std::optional<FeedItem>> UpdateController::readFeedWithin(Millis limit) {
  auto flight = std::make_shared<Flight>();
  Clock& clock = clockSeam();
  const Clock::TimerId timer = clock.schedule(limit, [flight] {
    if (flight->done) return;
    flight->error = std::make_exception_ptr(UpdateException(QStringLiteral("The update feed did not answer in time.")));
    flight->finish();
  });
  // The engine gives its request up at the same limit, so none goes on behind the wait.
  detach(flyFeed(flight, _engine, limit));
  Flight::Wait answer{flight.get()};
  co_await answer;
  // The clock may have gone during the wait, so it is asked for before the timer is cancelled on
  // it.
  if (Clock::isAlive(&clock)) clock.cancel(timer);
  if (flight->error) std::rethrow_exception(flight->error);
  std::optional<FeedItem> feed = flight->feed;
  co_return feed;
}

// Rounds down, so 0.999 shows 99 and 100 means all of it; 1.2 is held at 100. A fraction that is
// not finite becomes 0, since converting it to int would be undefined. Steps within the same
// percent send no signal, and a quiet fetch shows no figure.
void UpdateController::progress(double fraction) {
  if (_state.opening != OpeningStep::downloading) return;
  const double scaled = std::isfinite(fraction) ? std::floor(fraction * 100.0) : 0.0;
  const int percent = static_cast<int>(std::clamp(scaled, 0.0, 100.0));
  if (percent == _state.percent) return;
  UpdateState next = _state;
  next.percent = percent;
  setState(next);
}

bool UpdateController::waitingToInstall() const {
  return _state.phase == UpdatePhase::ready && _state.downloaded && !_skipped && !_till->signedInStaffId() &&
         _till->enrolled();
}

QCoro::Task<> UpdateController::maybeInstallByItself() {
  if (!waitingToInstall() || !_state.item) co_return;
  auto alive = _alive;
  // Starts as true so that a check that fails holds the install back.
  bool heldBack = true;
  try {
    heldBack = co_await blocked(*_state.item);
  } catch (...) {
    if (*alive) report(std::current_exception(), QStringLiteral("app update install check"));
  }
  // Somebody may have signed in while blocked was waiting, so the conditions are tested again.
  if (!*alive || heldBack || !waitingToInstall()) co_return;
  co_await install(true);
}

// Reasons not to install unasked: this version was tried a short while ago, remote support is
// running, or a card payment is pending. The cheaper answers come first, and the till is copied
// because the controller may go between the waits.
QCoro::Task<bool> UpdateController::blocked(FeedItem item) {
  auto till = _till;
  const bool recent = co_await triedRecently(item);
  if (recent) co_return true;
  if (till->remoteSupportActive()) co_return true;
  const bool pending = co_await till->cardPending();
  co_return pending;
}

// A document that is missing or cannot be understood counts as no attempt. Only the same version
// is held: after a try at 1.2.0, version 1.3.0 may go in at once.
QCoro::Task<bool> UpdateController::triedRecently(FeedItem item) {
  auto store = _store;
  const std::optional<LocalDocument> attempt = co_await store->readJson(kAttemptDocument);
  if (!attempt || !attempt->is_object()) co_return false;
  const auto version = attempt->find("version");
  const auto at = attempt->find("at");
  if (version == attempt->end() || !version->is_string() || at == attempt->end() || !at->is_string()) co_return false;
  if (QString::fromStdString(version->get<std::string>()) != item.version) co_return false;
  const std::optional<Instant> when = parseIso(QString::fromStdString(at->get<std::string>()));
  if (!when) co_return false;
  co_return now() - *when < kAttemptHeld;
}

// There is one document, so an attempt at a newer version replaces the earlier one. A failed write
// is only reported and does not stop the install.
QCoro::Task<> UpdateController::recordAttempt(FeedItem item) {
  auto store = _store;
  LocalDocument attempt = LocalDocument::object();
  attempt["version"] = item.version.toStdString();
  attempt["at"] = isoNow(now()).toStdString();
  try {
    co_await store->writeJson(kAttemptDocument, std::move(attempt));
  } catch (...) {
    report(std::current_exception(), QStringLiteral("app update"));
  }
}

void UpdateController::detachInstall(bool byItself) { detach(install(byItself)); }

// Does not ask blocked itself: updateNow and maybeInstallByItself do so first, while an install
// that staff ask for may repeat a recent attempt. Any failure leads back to ready.
QCoro::Task<> UpdateController::install(bool byItself) {
  if (!_state.item || _state.phase == UpdatePhase::installing) co_return;
  // An installer ends the app: never over a sale, a card payment or a Z.
  if (_till->tillBusy()) {
    if (!byItself) {
      _heldBack = QStringLiteral("Finish the sale, card payment or Z first.");
      emit stateChanged();
    }
    co_return;
  }
  auto alive = _alive;
  auto engine = _engine;
  auto till = _till;
  // Copied because _state may be replaced during the waits below.
  const FeedItem item = *_state.item;
  UpdateState installing = _state;
  installing.phase = UpdatePhase::installing;
  installing.opening = OpeningStep::none;
  installing.canSkip = false;
  setState(installing);

  std::exception_ptr failure;
  bool busyNow = false;
  try {
    std::optional<DownloadedUpdate> update = co_await engine->downloaded(item);
    if (!*alive) co_return;
    if (!update) update = co_await download(item);
    if (!*alive) co_return;
    UpdateState proven = _state;
    proven.downloaded = true;
    setState(proven);
    // Written before the launch because the installer ends the app. If it fails and the old
    // version opens again, triedRecently stops the till from running the same installer at every
    // opening.
    co_await recordAttempt(item);
    if (!*alive) co_return;
    // A sale may have begun while the installer came down.
    if (till->tillBusy()) {
      busyNow = true;
      // Thrown so that a busy till takes the same way back to ready as any other failure.
      throw UpdateException(QStringLiteral("The till is busy; the installer was not started."));
    }
    const bool launched = co_await engine->launch(*update);
    if (!launched) throw UpdateException(QStringLiteral("Windows did not start the installer."));
    if (!*alive) co_return;
    till->quit();
  } catch (...) {
    failure = std::current_exception();
  }
  // Without a failure the phase stays installing until the app has quit.
  if (!*alive || !failure) co_return;
  report(failure, byItself ? QStringLiteral("app update install by itself") : QStringLiteral("app update install"));
  UpdateState ready = _state;
  ready.phase = UpdatePhase::ready;
  setState(ready);
  // Comes after setState, which would have cleared the text.
  if (busyNow && !byItself) {
    _heldBack = QStringLiteral("Finish the sale, card payment or Z first.");
    emit stateChanged();
  }
}

// Lets the till open while the download goes on. _skipped bars an install by itself until the next
// arrival in staffChanged, and _used keeps later checks from covering the till again.
void UpdateController::skip() {
  if (_state.opening != OpeningStep::downloading) return;
  _skipped = true;
  _used = true;
  _skipOffer->stop();
  UpdateState next = _state;
  next.opening = OpeningStep::none;
  next.canSkip = false;
  setState(next);
}

void UpdateController::used() {
  // Input during an opening step or an install is not use of the till and must not end
  // stillOpening.
  if (_state.opening == OpeningStep::none && _state.phase != UpdatePhase::installing) _used = true;
}

void UpdateController::signInShown() {
  if (started()) tick(true);
}

// Only the step from nobody to somebody is an arrival; one member of staff taking over from
// another is not. An arrival lifts an earlier skip, so the update may install once they sign out.
void UpdateController::staffChanged() {
  const bool signedIn = _till->signedInStaffId().has_value();
  const bool arrived = signedIn && !_someoneSignedIn;
  _someoneSignedIn = signedIn;
  if (!arrived) return;
  _staffSeen = true;
  _skipped = false;
  if (started()) tick(true);
}

// Gates are counted, so the filter goes on with the first and comes off with the last. It sits on
// the application to see input in every window.
void UpdateController::attachGate() {
  if (_gates++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void UpdateController::detachGate() {
  if (_gates == 0) return;
  if (--_gates == 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Only watches: the event is passed on and not swallowed. Plain mouse movement does not count as
// use.
bool UpdateController::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      used();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

namespace {

// Catches whatever the engine throws, because a flight that never finished would leave its waiters
// suspended for good.
QCoro::Task<> flyDownload(std::shared_ptr<UpdateController::Flight> flight, std::shared_ptr<UpdateEngine> engine,
                          FeedItem item, UpdateEngine::Progress progress, std::function<void()> landed) {
  try {
    flight->result = co_await engine->download(std::move(item), std::move(progress));
  } catch (...) {
    flight->error = std::current_exception();
  }
  // A later caller starts a fresh download rather than reusing this outcome.
  landed();
  flight->finish();
}

QCoro::Task<> flyFeed(std::shared_ptr<UpdateController::Flight> flight, std::shared_ptr<UpdateEngine> engine,
                      Millis limit) {
  std::optional<FeedItem> feed;
  std::exception_ptr error;
  try {
    feed = co_await engine->readFeed(limit);
  } catch (...) {
    error = std::current_exception();
  }
  // Too late: the limit has already answered for it.
  if (flight->done) co_return;
  flight->feed = std::move(feed);
  flight->error = error;
  flight->finish();
}

}  // namespace

// The idle sign-out, the removed-staff sign-out and the watch that runs them.
#include "app/idle/idle_lock.h"

#include <QCoreApplication>
#include <QEvent>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

QCoro::Task<bool> safeToLock(LockSafety safety, bool shiftRequired) {
  if (!safety.session.signedInId()) co_return false;
  if (shiftRequired && !safety.session.openShiftId()) co_return false;
  if (safety.work.paymentBusy()) co_return false;
  if (safety.work.wastageOn()) co_return false;
  if (safety.dialogs.count() >= 1) co_return false;
  bool cardPending = true;
  try {
    WorkInProgress& work = safety.work;
    cardPending = co_await work.cardPaymentPending();
  } catch (...) {
    reportError(std::current_exception(), currentStack(),
                QStringLiteral("check for a card payment before locking the till"));
  }
  co_return !cardPending;
}

void signOutIdle(const SignOutSteps& steps) {
  if (const std::optional<QString> staffId = steps.session.signedInId()) {
    // The write starts here and is not waited for; the session outlives it.
    LockSession& session = steps.session;
    JournalWriter write = [&session](TillJournalEntry entry) { return session.journal(std::move(entry)); };
    [[maybe_unused]] auto writing =
        logJournalReported(std::move(write), TillJournalEntry::signOut(tillNow(), session.openShiftId(), *staffId),
                           QStringLiteral("till journal sign_out"));
  }
  steps.sale.noteIdle();
  steps.session.clearStaff();
}

IdleLock::IdleLock(std::function<Instant()> clock, std::function<QCoro::Task<bool>()> canLock,
                   std::function<void()> lock, std::function<Timeout()> timeout)
    : _clock(std::move(clock)),
      _canLock(std::move(canLock)),
      _lock(std::move(lock)),
      _timeout(std::move(timeout)),
      _lastUsed(_clock()) {}

bool IdleLock::idle() const {
  const Timeout limit = _timeout();
  if (!limit) return false;
  return _clock() - _lastUsed >= *limit;
}

QCoro::Task<void> IdleLock::check() {
  if (!idle()) co_return;
  const bool safe = co_await _canLock();
  if (!safe) co_return;
  // Someone may have touched the till while the test ran.
  if (idle()) _lock();
}

RemovedStaffLock::RemovedStaffLock(std::function<QCoro::Task<bool>()> safeToLock, SignOutSteps steps)
    : _safeToLock(std::move(safeToLock)), _steps(steps) {}

QCoro::Task<void> RemovedStaffLock::run() {
  try {
    const std::optional<QString> removed = _removed;
    if (!removed) co_return;
    if (_steps.session.signedInId() == removed) {
      const bool safe = co_await _safeToLock();
      if (!safe) co_return;
      // Somebody else may have signed in while the test ran; the next run clears the id.
      if (_steps.session.signedInId() != removed) co_return;
      signOutIdle(_steps);
      _removed.reset();
      co_return;
    }
    _removed.reset();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("sign out a person who is no longer allowed"));
  }
}

IdleWatch::IdleWatch(IdleLock& lock, RemovedStaffLock& removed, std::function<void()> activity, QObject* parent)
    : QObject(parent), _lock(lock), _removed(removed), _activity(std::move(activity)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  _timer.setInterval(kTick);
  connect(&_timer, &SeamTimer::timeout, this, &IdleWatch::tick);
  _timer.start();
}

IdleWatch::~IdleWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event) {
  // Press, release and repeat all count; the event always goes on.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    _lock.used();
    _activity();
  }
  return QObject::eventFilter(watched, event);
}

void IdleWatch::tick() {
  // Neither is waited for: a slow safety test must not hold up the next tick.
  [[maybe_unused]] auto checking = _lock.check();
  [[maybe_unused]] auto removing = _removed.run();
}

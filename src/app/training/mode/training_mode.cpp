/*
 * Runs a training from start to end beside the till's own session. prepare opens the data, builds
 * the container, saves a note of the training and journals its start; enter takes the finished
 * session over; end journals the end, clears the note and lets the session go. A note still there
 * when no training runs means one was cut short, and closeLeftOver writes its missing end. prepare
 * and end check after a wait that this object still exists before touching the till again.
 */
#include "app/training/mode/training_mode.h"

#include <QPointer>

#include <exception>

#include <qcoro/qcorosignal.h>

#include "app/session/idle_providers.h"
#include "app/session/session_providers.h"
#include "app/training/container/training_container.h"
#include "app/training/mode/training_mode_providers.h"
#include "features/sale/session/session_operations.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/till_journal_entry.h"

namespace {

// Completes when `closed` becomes true or after `longest`, whichever comes first.
QCoro::Task<> closedOrLater(std::shared_ptr<TrainingClosed> closed, Millis longest) {
  if (closed->value()) co_return;
  // Deleted later: it may still be inside the emission that woke this task.
  std::unique_ptr<ValueNotifier, void (*)(ValueNotifier*)> relay(new ValueNotifier,
                                                                 [](ValueNotifier* gone) { gone->deleteLater(); });
  ValueNotifier* wake = relay.get();
  // Both sources feed one signal, so a single wait covers them. Queued delivery means neither can
  // fire before the co_await below is listening, and with wake as the context object both
  // connections go when it is deleted.
  QObject::connect(
      closed.get(), &ValueNotifier::changed, wake, [wake] { emit wake->changed(); }, Qt::QueuedConnection);
  SeamTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &SeamTimer::timeout, wake, [wake] { emit wake->changed(); }, Qt::QueuedConnection);
  timer.start(longest);
  co_await qCoro(wake, &ValueNotifier::changed);
}

// The exit of a training container: ends the training it runs, on the till's
// notifier. A second exit while one runs waits for the first: the end it
// would ask for is already under way.
class ModeExit final : public TrainingExit {
 public:
  explicit ModeExit(TrainingMode* mode) : _mode(mode) {}

  QCoro::Task<> exitTraining() override {
    const std::shared_ptr<ValueNotifierOf<bool>> running = _running;
    if (running->value()) {
      co_await qCoro(running.get(), &ValueNotifier::changed);
      co_return;
    }
    if (!_mode) co_return;
    running->set(true);
    auto ending = reportingFailures(_mode->end(training_end::exitTraining), QStringLiteral("end training mode"));
    co_await std::move(ending);
    // Wakes the exits waiting on the flag. It goes through the local share because this object may
    // be gone by now.
    running->set(false);
  }

 private:
  QPointer<TrainingMode> _mode;
  // Held by each exit while it runs: the training container, and this exit
  // with it, may go before the end is done.
  std::shared_ptr<ValueNotifierOf<bool>> _running = std::make_shared<ValueNotifierOf<bool>>(false);
};

}  // namespace

TrainingMode::TrainingMode(ProviderContainer& till, QObject* parent) : QObject(parent), _till(till) {
  auto staff = _till.read(currentStaffProvider);
  auto identity = _till.read(tillIdentityProvider);
  // Losing the staff member or the identity at the till ends a running training; a change straight
  // from one staff member to another leaves a value and does not.
  QObject::connect(staff.get(), &ValueNotifier::changed, this, [this, holder = staff.get()] {
    if (running() && !holder->value()) _scheduleSignedOut();
  });
  QObject::connect(identity.get(), &ValueNotifier::changed, this, [this, holder = identity.get()] {
    if (running() && !holder->value()) _scheduleSignedOut();
  });
}

TrainingMode::~TrainingMode() = default;

// The end is queued, not run inside the change signal that asked for it, so the other listeners
// are served first. If this object goes before its turn, the call is dropped.
void TrainingMode::_scheduleSignedOut() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        QCoro::connect(reportingFailures(end(training_end::signedOut, true), QStringLiteral("end training mode")),
                       this, [] {});
      },
      Qt::QueuedConnection);
}

std::optional<QString> TrainingMode::_openShiftId() const { return shiftIdOf(*_till.read(currentShiftProvider)); }

std::shared_ptr<TrainingExit> TrainingMode::exitFunction() { return std::make_shared<ModeExit>(this); }

std::unique_ptr<ProviderContainer> TrainingMode::_buildContainer(const StaffMember& staff, const TillIdentity& identity,
                                                                 const std::vector<ProviderOverride>& dataOverrides) {
  return makeTrainingContainer(trainingOverrides(_till, exitFunction(), staff, identity), dataOverrides);
}

// Needs a signed-in staff member, a till identity and no running training, or it throws
// TrainingException. The session it returns is not running yet: that takes a call to enter.
QCoro::Task<std::shared_ptr<TrainingSession>> TrainingMode::prepare(StaffMember approver) {
  const std::optional<TillIdentity> identity = _till.read(tillIdentityProvider)->value();
  const std::optional<StaffMember> staff = _till.read(currentStaffProvider)->value();
  if (!identity || !staff || running()) throw TrainingException();
  QPointer<TrainingMode> alive(this);

  // Two training databases are never open at once in the normal case; a
  // close that hangs does not keep training shut for good.
  if (_lastClosed) {
    const std::shared_ptr<TrainingClosed> last = _lastClosed;
    co_await closedOrLater(last, kLastCloseWait);
    if (!alive) throw TrainingException();
  }
  // A note from an unfinished training is settled before a new one is saved, or that training
  // would have no end in the journal.
  co_await closeLeftOver();
  if (!alive) throw TrainingException();

  const std::shared_ptr<TrainingDataSource> source = _till.read(trainingDataProvider);
  const std::shared_ptr<TrainingStore> store = _till.read(trainingStoreProvider);
  const std::shared_ptr<SaleRepository> sales = _till.read(saleRepositoryProvider);
  TrainingData data = co_await source->open(*identity);

  std::unique_ptr<ProviderContainer> container;
  std::exception_ptr failure;
  try {
    // The till went while the data was made: nothing to train on.
    if (!alive) throw TrainingException();
    container = _buildContainer(*staff, *identity, data.overrides);
    const std::optional<QString> shiftId = _openShiftId();
    // The note comes before the journal entry: if the till stops between the two, closeLeftOver
    // still finds the training and records an end.
    co_await store->save(shiftId, staff->id);
    co_await sales->logJournal(TillJournalEntry::trainingStart(approver.id, tillNow(), shiftId, staff->id));
    std::shared_ptr<TrainingDataClose> closer = data.close;
    TrainingClose close = [closer]() -> QCoro::Task<> {
      if (closer) co_await closer->close();
    };
    co_return std::make_shared<TrainingSession>(std::move(container), staff->id, shiftId, std::move(close));
  } catch (...) {
    // Kept for later because co_await is not allowed inside a catch handler, and the undo steps
    // below have to wait.
    failure = std::current_exception();
  }

  // Undone in reverse; a start already journalled stays in the journal.
  try {
    co_await store->clear();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("clear the training note"));
  }
  // The container goes first, since its repositories work over the data that is closed next.
  container.reset();
  try {
    if (data.close) co_await data.close->close();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("close training mode"));
  }
  std::rethrow_exception(failure);
}

// Returns true when the session was taken over. Otherwise the start that prepare journalled gets a
// matching end here and the session is disposed of, so the caller has nothing to clean up.
QCoro::Task<bool> TrainingMode::enter(std::shared_ptr<TrainingSession> session) {
  const std::optional<StaffMember> staff = _till.read(currentStaffProvider)->value();
  // Prepared for staff member A, the session is refused once B has signed in. For the identity it
  // is enough that there is one.
  const bool tillSame = staff && staff->id == session->staffId() && _till.read(tillIdentityProvider)->value();
  if (tillSame && !running()) {
    auto trainee = session->container().read(currentStaffProvider);
    _trainingStaff = QObject::connect(trainee.get(), &ValueNotifier::changed, this, [this, holder = trainee.get()] {
      if (running() && !holder->value()) _scheduleSignedOut();
    });
    _session = std::move(session);
    emit changed();
    co_return true;
  }
  co_await _recordEnd(session->staffId(), session->shiftId(), training_end::signedOut);
  co_await session->dispose();
  co_return false;
}

QCoro::Task<> TrainingMode::end(QString reason, bool signOut) {
  if (!_session) co_return;
  // A second call while the first is waiting journals no other end, and its reason is dropped; it
  // can still add the sign-out.
  if (_ending) {
    // A yes is never turned back to no.
    if (signOut) _signOutAfter = true;
    co_return;
  }
  _ending = true;
  _signOutAfter = signOut;
  QPointer<TrainingMode> alive(this);
  const std::shared_ptr<TrainingSession> session = _session;
  try {
    co_await _recordEnd(session->staffId(), session->shiftId(), reason);
    if (!alive) co_return;
    // Read after the wait, so a sign-out asked for while the end was being recorded counts too.
    if (_signOutAfter) {
      _signOutOfTill();
    } else {
      // So the idle sign-out does not strike the moment training ends.
      _till.read(idleLockProvider)->used();
    }
    _lastClosed = session->closed();
    QObject::disconnect(_trainingStaff);
    _session.reset();
    emit changed();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("end training mode"));
  }
  // Cleared after a failure as well, so a later call can try again.
  if (alive) _ending = false;
}

QCoro::Task<> TrainingMode::_recordEnd(QString staffId, std::optional<QString> shiftId, QString reason) {
  try {
    const std::shared_ptr<SaleRepository> sales = _till.read(saleRepositoryProvider);
    const std::shared_ptr<TrainingStore> store = _till.read(trainingStoreProvider);
    // Journal first, note second: if the entry fails, the clear is skipped and closeLeftOver can
    // still record the end later. The failure is reported here and not passed on, so end carries
    // on regardless.
    co_await sales->logJournal(TillJournalEntry::trainingEnd(tillNow(), reason, shiftId, staffId));
    co_await store->clear();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("record the end of training mode"));
  }
}

void TrainingMode::_signOutOfTill() {
  const std::shared_ptr<StaffHolder> staff = _till.read(currentStaffProvider);
  if (!staff->value()) return;
  logTillJournal(_till.read(saleRepositoryProvider),
                 TillJournalEntry::signOut(tillNow(), _openShiftId(), staff->value()->id));
  // Cleared after the journal entry, which needs the id. The change also reaches the constructor's
  // staff listener, but an end queued from there runs after the current one and returns at once
  // when it finds no session.
  staff->set(std::nullopt);
}

QCoro::Task<> TrainingMode::closeLeftOver() {
  if (running()) co_return;
  try {
    const std::shared_ptr<TrainingStore> store = _till.read(trainingStoreProvider);
    const std::optional<RunningTraining> left = co_await store->read();
    // The ids come from the note, not from the till: a note for S1 on shift 4 is journalled as
    // ended for S1 and 4, whoever is signed in now.
    if (left) co_await _recordEnd(left->staffId, left->shiftId, training_end::tillClosed);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("close a training left open"));
  }
}

// Signing the signed-in person out by themselves: when nobody has touched the
// screen or a key for the shop's auto sign-out time, and when the person has
// been taken off the till's staff list. Both wait until signing out cannot
// break anything in progress (a payment, wastage, an open dialog); an open
// sale is no obstacle, it stays open for the next person.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/journal_writer.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/till_journal_entry.h"

// The dialogs open over the till: up for each dialog pushed, down for each
// popped (a dialog removed without a pop does not count down).
class OpenDialogs {
 public:
  void dialogPushed() { ++_count; }
  void dialogPopped() { --_count; }
  [[nodiscard]] int count() const { return _count; }

 private:
  int _count = 0;
};

// The person signed in and the shift they work in, as the lock reads them
// and ends the session.
class LockSession {
 public:
  virtual ~LockSession() = default;
  // None when nobody is signed in.
  [[nodiscard]] virtual std::optional<QString> signedInId() const = 0;
  // None when no shift is open.
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  // Stores the sign-out entry in the till journal.
  virtual QCoro::Task<void> journal(TillJournalEntry entry) = 0;
  // Nobody signed in from now on.
  virtual void clearStaff() = 0;
};

// The work a sign-out would break, each read at the moment it is asked.
class WorkInProgress {
 public:
  virtual ~WorkInProgress() = default;
  // The payment in progress is saving, has a card in progress or a failed
  // save, shows a card flow, or holds a tender.
  [[nodiscard]] virtual bool paymentBusy() const = 0;
  [[nodiscard]] virtual bool wastageOn() const = 0;
  // Whether a card payment is stored on the device; may throw.
  virtual QCoro::Task<bool> cardPaymentPending() = 0;
};

// The open sale, told when its cashier is signed out: it stays open for the
// next person.
class IdleSale {
 public:
  virtual ~IdleSale() = default;
  virtual void noteIdle() = 0;
};

// What the safe-to-lock test reads. Each must outlive the test.
struct LockSafety {
  const LockSession& session;
  WorkInProgress& work;
  const OpenDialogs& dialogs;
};

// Yes when signing out now breaks nothing. A failed card-payment read counts
// as no (and is reported).
QCoro::Task<bool> safeToLock(LockSafety safety, bool shiftRequired);

// The steps of a sign-out that the lock runs. Each must outlive the lock.
struct SignOutSteps {
  LockSession& session;
  IdleSale& sale;
};

// A sign-out journal entry for whoever is signed in, the open sale kept as
// left idle, then nobody signed in. A failed journal write does not stop it.
void signOutIdle(const SignOutSteps& steps);

class IdleLock {
 public:
  using Timeout = std::optional<std::chrono::minutes>;

  // `clock` is the PC's own clock; `timeout` reads the auto sign-out time
  // from the current settings at each test.
  IdleLock(std::function<Instant()> clock, std::function<QCoro::Task<bool>()> canLock, std::function<void()> lock,
           std::function<Timeout()> timeout);

  // Notes activity now.
  void used() { _lastUsed = _clock(); }
  // Signs out when idle long enough and safe; activity that comes in while
  // the safety test runs cancels the sign-out.
  QCoro::Task<void> check();

  [[nodiscard]] Instant lastUsed() const { return _lastUsed; }

 private:
  [[nodiscard]] bool idle() const;

  std::function<Instant()> _clock;
  std::function<QCoro::Task<bool>()> _canLock;
  std::function<void()> _lock;
  std::function<Timeout()> _timeout;
  Instant _lastUsed;
};

// The id of a person to be signed out because they are no longer allowed on
// this till, and the sign-out that waits until it is safe.
class RemovedStaffLock {
 public:
  // `safeToLock` is the safe-to-lock test with no open shift required.
  RemovedStaffLock(std::function<QCoro::Task<bool>()> safeToLock, SignOutSteps steps);

  [[nodiscard]] std::optional<QString> removed() const { return _removed; }
  // The staff-list watcher: the person is off the list (their id) or on it (none).
  void setRemoved(std::optional<QString> staffId) { _removed = std::move(staffId); }

  // Signs the removed person out when they are signed in and it is safe;
  // clears the id when someone else (or nobody) is signed in.
  QCoro::Task<void> run();

 private:
  std::function<QCoro::Task<bool>()> _safeToLock;
  SignOutSteps _steps;
  std::optional<QString> _removed;
};

// The watch around the whole app: every key event anywhere notes activity,
// and every 30 seconds the idle check and the removed-staff sign-out run.
class IdleWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kTick{30'000};

  // `activity` is called with every key event besides the lock's own `used`.
  IdleWatch(IdleLock& lock, RemovedStaffLock& removed, std::function<void()> activity, QObject* parent = nullptr);
  ~IdleWatch() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tick();

  IdleLock& _lock;
  RemovedStaffLock& _removed;
  std::function<void()> _activity;
  SeamTimer _timer;
};

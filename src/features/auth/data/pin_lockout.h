// Wrong PINs counted per person on this PC, and the lock that follows the
// third in a row: 30 seconds, then 60, then 300 for every further wrong PIN
// until the right one is given or 15 minutes pass without a wrong one. It
// also rations the quiet checks the sign-in form makes while a PIN is typed.
// With a device store the counts and locks are kept in the document
// "pin_lockout", so a restart neither ends a lock nor resets a count.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/pin_result.h"
#include "keelson/platform/clock.h"

class LocalStore;

class PinLockout : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTries = 3;
  static constexpr int kQuietChecks = 10;

  // Starts loading the document at once when a store is given; the store
  // must outlive the lockout and the saves it starts.
  explicit PinLockout(LocalStore* store = nullptr);
  ~PinLockout() override;

  // Completes once loading has finished (at once without a store). Wait for
  // it before asking anything after start-up.
  QCoro::Task<> ready();
  [[nodiscard]] bool isReady() const { return _ready; }

  // The person's lock, when it ends after now.
  [[nodiscard]] std::optional<PinLocked> check(const QString& personId) const;
  // Counts one wrong PIN: the tries left, or the new lock.
  PinResult failed(const QString& personId);
  // The right PIN: forgets the person's count, lock and quiet checks.
  void succeeded(const QString& personId);
  // Whether one uncounted check may run now (at most 10 per person in any 30
  // seconds, none while locked); a yes uses one up.
  bool takeQuietCheck(const QString& personId);

 signals:
  void loaded();

 private:
  QCoro::Task<> _load();
  void _save();
  void _finishLoading();

  LocalStore* _store;
  QHash<QString, int> _failures;
  QHash<QString, Instant> _last;
  QHash<QString, Instant> _until;
  QHash<QString, QList<Instant>> _quiet;
  bool _ready = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

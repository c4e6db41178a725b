// The life of a training on this till. `TrainingMode` lives in the till's own
// provider container and holds the running `TrainingSession`, or none: it
// prepares a session (the training container built, the "training_mode"
// document written, the start journalled), makes it the running one, and ends
// it (the end journalled, the document deleted, the till signed out when
// asked). Ends asked for by a sign-out or a lost identity run after the
// notification that caused them, and only one end runs at a time.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/start/composition_root.h"
#include "app/training/container/training_providers.h"
#include "app/training/mode/training_session.h"
#include "core/till/till_identity.h"
#include "features/auth/domain/staff_member.h"
#include "keelson/errors.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"

// Why a training could not start, in the one sentence staff see for all of them.
class TrainingException : public std::runtime_error, public UserFacingException {
 public:
  static inline const QString kMessage = QStringLiteral("Training mode couldn\u2019t start. Try again.");

  TrainingException() : std::runtime_error(kMessage.toStdString()) {}
  [[nodiscard]] QString message() const override { return kMessage; }
};

// The reasons written into the journal's training end.
namespace training_end {
inline const QString exitTraining = QStringLiteral("Exit training");
inline const QString signedOut = QStringLiteral("Signed out");
inline const QString tillClosed = QStringLiteral("Till closed");
}  // namespace training_end

class TrainingMode : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool running READ running NOTIFY changed)

 public:
  // How long a new training waits for the last one's data to close.
  static constexpr Millis kLastCloseWait{10'000};

  // `till` is the till's own container, which holds this notifier.
  explicit TrainingMode(ProviderContainer& till, QObject* parent = nullptr);
  ~TrainingMode() override;

  // The running session, or none.
  [[nodiscard]] const std::shared_ptr<TrainingSession>& session() const { return _session; }
  [[nodiscard]] bool running() const { return _session != nullptr; }

  // Builds a training for the signed-in person, approved by `approver`, and
  // journals its start; it does not run until `enter`. Throws
  // TrainingException without an identity or a signed-in person, or while a
  // training runs; on a later failure everything made is undone first.
  QCoro::Task<std::shared_ptr<TrainingSession>> prepare(StaffMember approver);
  // Runs the prepared session; no (after ending and disposing it) when the
  // till's person or identity changed since it was prepared.
  QCoro::Task<bool> enter(std::shared_ptr<TrainingSession> session);
  // Ends the running training; with `signOut` the till's person is signed
  // out too. Nothing when no training runs; during another end it can only
  // add the sign-out.
  QCoro::Task<> end(QString reason, bool signOut = false);
  // Journals the end of a training the device document still marks as running.
  QCoro::Task<> closeLeftOver();
  // The exit the training container holds: `end` with "Exit training".
  [[nodiscard]] std::shared_ptr<TrainingExit> exitFunction();

 signals:
  void changed();

 private:
  // Each listener of a sign-out or a lost identity ends training after the notification.
  void _scheduleSignedOut();
  QCoro::Task<> _recordEnd(QString staffId, std::optional<QString> shiftId, QString reason);
  void _signOutOfTill();
  [[nodiscard]] std::optional<QString> _openShiftId() const;
  // The training container: the training's own overrides, then the data's.
  std::unique_ptr<ProviderContainer> _buildContainer(const StaffMember& staff, const TillIdentity& identity,
                                                     const std::vector<ProviderOverride>& dataOverrides);

  ProviderContainer& _till;
  std::shared_ptr<TrainingSession> _session;
  bool _ending = false;
  bool _signOutAfter = false;
  std::shared_ptr<TrainingClosed> _lastClosed;
  QMetaObject::Connection _trainingStaff;
};

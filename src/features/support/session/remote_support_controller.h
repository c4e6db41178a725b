// Remote support at the till: follows the backend's requests (by long poll
// and from the heartbeat's answer), starts the agent only when staff accept
// a request (or the cloud marks it automatic), keeps the session until its
// end time, and stops the agent at every end.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "features/support/data/remote_support_repository.h"
#include "features/support/domain/remote_support_state.h"
#include "features/support/platform/remote_host.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

// The notice the sale screen shows once when a session ended by itself.
using RemoteSupportEnded = ValueNotifierOf<std::optional<QString>>;

class RemoteSupportController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the session")
  Q_PROPERTY(bool active READ active NOTIFY stateChanged)
  Q_PROPERTY(bool requestWaiting READ requestWaiting NOTIFY stateChanged)
  Q_PROPERTY(QString stripText READ stripText NOTIFY stateChanged)

 public:
  static inline const QString kAutomatic = QStringLiteral("automatic approval");
  static inline const QString kEndedNotice = QStringLiteral("Remote support has ended");
  static inline const QString kRequestEnded = QStringLiteral("This request has ended.");
  static constexpr Millis kPause{3000};
  static constexpr Millis kMaxBackOff{30000};
  static constexpr Millis kQuick{1000};

  // Stops an agent left running by an earlier process, then polls the
  // repository when it is one to poll. All three must outlive the controller.
  RemoteSupportController(std::shared_ptr<RemoteSupportRepository> repository, std::shared_ptr<RemoteHost> host,
                          std::shared_ptr<RemoteSupportEnded> ended, QObject* parent = nullptr);
  ~RemoteSupportController() override;

  [[nodiscard]] const RemoteSupportState& state() const { return _state; }
  [[nodiscard]] bool active() const { return _state.active; }
  // The band across every screen while a session runs. A session the till
  // accepted by itself says so for as long as it runs: nobody at the till
  // was asked.
  [[nodiscard]] QString stripText() const;
  [[nodiscard]] bool requestWaiting() const { return _state.request.has_value(); }

  // Starts a session for `request`, or for the one waiting; fails with the
  // agent's RemoteHostException or the backend's ApiException. The caller
  // has checked that `staffName` may allow it. Does nothing while another
  // accept runs (staff's or the till's own), whose session it would race.
  QCoro::Task<> accept(QString staffName, std::optional<RemoteRequest> request = std::nullopt,
                       std::optional<QString> staffId = std::nullopt);
  // Declines the waiting request. Never fails.
  QCoro::Task<> decline();
  // Ends the session at the till. Never fails.
  QCoro::Task<> stop();
  // The heartbeat's answer: its "remoteSupport" object, when it has one, is
  // taken like a poll's answer. Never fails.
  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer);

  // The back-off after `failures` failed polls in a row.
  [[nodiscard]] static Millis backOff(int failures);

 signals:
  void stateChanged();

 private:
  QCoro::Task<> poll();
  QCoro::Task<> apply(RemoteSupportAnswer answer);
  QCoro::Task<> acceptByItself(RemoteRequest request);
  // The accept itself, with the busy flag already set by the caller.
  QCoro::Task<> startSession(QString staffName, std::optional<RemoteRequest> request, std::optional<QString> staffId);
  QCoro::Task<> endBySelf();
  void setState(RemoteSupportState state);
  // Sets a running session and its end timer.
  void setSession(RemoteSupportState state);

  std::shared_ptr<RemoteSupportRepository> _repository;
  std::shared_ptr<RemoteHost> _host;
  std::shared_ptr<RemoteSupportEnded> _ended;
  RemoteSupportState _state;
  std::unique_ptr<SeamTimer> _endTimer;
  std::optional<QString> _lastAutoId;
  bool _busy = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

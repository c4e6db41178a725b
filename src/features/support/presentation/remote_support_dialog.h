// The remote support dialog: a waiting request with Accept and Decline, a
// running session with its time left and End session, or what is left after
// one. It follows the remote-support controller while it is open and counts
// the time left down once a second.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/support/domain/remote_support_state.h"
#include "keelson/platform/clock.h"

class QQuickItem;
class RemoteSupportController;

// Who lets support in.
struct RemoteSupportAllower {
  QString id;
  QString name;
};

// Asks who allows remote support: the signed-in member of staff when they
// may, else another member who approves; none when it was cancelled.
class RemoteSupportApproval {
 public:
  virtual ~RemoteSupportApproval() = default;
  virtual QCoro::Task<std::optional<RemoteSupportAllower>> approve() = 0;
};

enum class RemoteSupportLook { request, active, after };

// What the dialog shows for a state at an instant.
struct RemoteSupportView {
  RemoteSupportLook look = RemoteSupportLook::after;
  QString message;
  // "12 min left" while a session runs, else empty.
  QString left;
  bool endingSoon = false;

  bool operator==(const RemoteSupportView&) const = default;
};

// `requestSeen`: the dialog has shown a request since it opened, so one that
// went away has ended rather than never come.
[[nodiscard]] RemoteSupportView remoteSupportView(const RemoteSupportState& state, Instant now, bool requestSeen);

class RemoteSupportDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showRemoteSupportDialog")
  Q_PROPERTY(QString look READ look NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString left READ left NOTIFY changed)
  Q_PROPERTY(bool endingSoon READ endingSoon NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  RemoteSupportDialogController(std::shared_ptr<RemoteSupportController> remote, RemoteSupportApproval& approval,
                                QObject* parent = nullptr);

  [[nodiscard]] RemoteSupportView view() const;
  [[nodiscard]] QString look() const;
  [[nodiscard]] QString message() const { return view().message; }
  [[nodiscard]] QString left() const { return view().left; }
  [[nodiscard]] bool endingSoon() const { return view().endingSoon; }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void accept();
  Q_INVOKABLE void decline();
  Q_INVOKABLE void end();
  // Close is offered only when no session runs.
  Q_INVOKABLE void close();

 signals:
  void changed();
  void closed();

 private:
  void stateChanged();
  QCoro::Task<> acceptFlow();
  QCoro::Task<> run(QCoro::Task<> action, QString phrase);
  void finish();

  std::shared_ptr<RemoteSupportController> _remote;
  RemoteSupportApproval& _approval;
  SeamTimer _tick;
  bool _busy = false;
  bool _requestSeen = false;
  bool _closed = false;
  std::optional<QString> _error;
};

// Opens the dialog over the screen; a tap outside does not close it. Ends
// when it closes.
QCoro::Task<> showRemoteSupportDialog(QQuickItem* over, std::shared_ptr<RemoteSupportController> remote,
                                      RemoteSupportApproval& approval);

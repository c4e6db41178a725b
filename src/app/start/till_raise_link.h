// The running till's ear for a second start: a local socket, reachable only
// by the same user, on which a second start of the program asks the till to
// bring its window to the front. One line each way: "raise", then "raised".
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "app/start/single_till.h"

// The socket's name for the till whose app folder is `appFolder`: the same
// for every start of that till, different for another user or folder.
QString tillRaiseServerName(const QString& appFolder);

class TillRaiseServer : public QObject {
  Q_OBJECT
 public:
  explicit TillRaiseServer(QObject* parent = nullptr);
  // Only the lock's holder listens, so a name left behind by a till that
  // crashed is cleared first.
  bool listen(const QString& name);

 signals:
  void raiseRequested();

 private:
  void answer();

  QLocalServer _server;
};

// A second start's view of the running till, through its socket.
class RunningTillLink final : public RunningTill {
 public:
  explicit RunningTillLink(QString name, int timeoutMs = 2000);
  bool bringToFront() override;

 private:
  QString _name;
  int _timeoutMs;
};

// A network receipt printer on 127.0.0.1 for tests: it records every byte it
// is sent and answers each DLE EOT status question (10 04 n) as scripted. It
// can be out of paper, have its cover open, be offline, answer late (on the
// clock seam), never answer, stop answering part way, hang up after so many
// bytes, or stop taking data altogether.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <optional>

#include "keelson/platform/clock.h"

class FakePrinter : public QObject {
  Q_OBJECT
 public:
  enum class Condition { ready, paperLow, paperOut, coverOpen, offline };

  explicit FakePrinter(QObject* parent = nullptr);
  ~FakePrinter() override;

  [[nodiscard]] quint16 port() const { return _server.serverPort(); }
  // A loopback port nothing listens on: connecting to it is refused.
  [[nodiscard]] static quint16 unusedPort();

  // Every byte received, connection after connection, in order of arrival.
  [[nodiscard]] const QByteArray& received() const { return _received; }
  // The status questions asked so far (1, 2, 4 …) over all connections.
  [[nodiscard]] const QList<int>& questions() const { return _questions; }
  [[nodiscard]] int connectionsAccepted() const { return _accepted; }
  [[nodiscard]] int connectionsOpen() const;

  void setCondition(Condition condition) { _condition = condition; }
  // The answer this printer gives in its current condition (1, 2 or 4).
  [[nodiscard]] quint8 answerTo(int question) const;
  // Never answers a status question.
  void setSilent(bool silent) { _silent = silent; }
  // Answers `question` only `delay` later on the clock seam.
  void setSlowAnswer(int question, Millis delay) { _slow[question] = delay; }
  // Answers this many questions in all, then no more.
  void stopAnsweringAfter(int answers) { _answersLeft = answers; }
  // Hangs up on each connection once it has received this many bytes.
  void hangUpAfter(qsizetype bytes) { _hangUpAfter = bytes; }
  // Takes no data from new connections, so a sender's writes back up.
  void setStalled(bool stalled) { _stalled = stalled; }

 private:
  struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray bytes;
    qsizetype parsed = 0;
  };

  void accept();
  void read(QTcpSocket* socket);
  void answer(QTcpSocket* socket, int question);

  QTcpServer _server;
  std::map<QTcpSocket*, Connection> _connections;
  QByteArray _received;
  QList<int> _questions;
  int _accepted = 0;
  Condition _condition = Condition::ready;
  bool _silent = false;
  std::map<int, Millis> _slow;
  std::optional<int> _answersLeft;
  std::optional<qsizetype> _hangUpAfter;
  bool _stalled = false;
  QList<Clock::TimerId> _timers;
  Clock* _timerClock = nullptr;
};

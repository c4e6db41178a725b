// Stand-ins for remote support's backend and agent: answers a test sets, and
// an agent that records being started and stopped.
#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <optional>

#include "features/support/data/remote_support_repository.h"
#include "features/support/platform/remote_host.h"
#include "keelson/platform/clock.h"

class FakeRemoteRepository final : public RemoteSupportRepository {
 public:
  struct Answered {
    bool accept = false;
    QString requestId;
    RemoteAnswerDetails details;
  };

  bool poll = false;
  // What `state` gives next, in turn; the last one again when one is left. A
  // function may throw.
  std::deque<std::function<RemoteSupportAnswer()>> states;
  std::function<RemoteSupportAnswer()> answerWith = [] {
    RemoteSupportAnswer allowed;
    allowed.allowed = true;
    return allowed;
  };
  QList<std::optional<QString>> seen;
  QList<Answered> answered;
  int stops = 0;

  QCoro::Task<RemoteSupportAnswer> state(std::optional<QString> token) override {
    seen << token;
    auto next = states.front();
    if (states.size() > 1) states.pop_front();
    co_return next();
  }
  QCoro::Task<RemoteSupportAnswer> answer(bool accept, QString requestId, RemoteAnswerDetails details) override {
    Answered entry;
    entry.accept = accept;
    entry.requestId = requestId;
    entry.details = details;
    answered << entry;
    co_return answerWith();
  }
  QCoro::Task<> stop() override {
    ++stops;
    co_return;
  }
  [[nodiscard]] bool polled() const override { return poll; }
};

class FakeRemoteHost final : public RemoteHost {
 public:
  QString nodeId = QStringLiteral("node-ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  std::optional<QString> failWith;
  // How long the agent takes to start, on the clock seam.
  Millis startTakes{0};
  int starts = 0;
  int stops = 0;
  bool running = false;

  QCoro::Task<QString> start() override {
    ++starts;
    if (startTakes.count() > 0) co_await sleepFor(startTakes);
    if (failWith) throw RemoteHostException(*failWith);
    running = true;
    const QString id = nodeId;
    co_return id;
  }
  QCoro::Task<> stop() override {
    ++stops;
    running = false;
    co_return;
  }
  [[nodiscard]] bool installed() const override { return true; }
};

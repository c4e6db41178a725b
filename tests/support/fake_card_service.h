// The backend's card payments service, scripted for one payment at a time:
// the start's answer, then one answer per check (the last one repeats), with
// cancel, signature and abandon answers of the test's choosing. Time moves
// only when the test's clock is moved.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "support/fake_backend.h"
#include "support/fake_clock.h"

inline FakeReply jsonReply(int status, const nlohmann::ordered_json& body) {
  return FakeReply{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
}

inline nlohmann::ordered_json payment(const char* status) { return {{"status", status}}; }

struct FakeCardService {
  FakeBackend& backend;
  QString reference;
  FakeReply startReply = jsonReply(200, envelopeOk(payment("pending")));
  // Answers to the payment's checks, in turn; the last one repeats.
  QList<FakeReply> checks{jsonReply(200, envelopeOk(payment("pending")))};
  FakeReply cancelReply = jsonReply(200, envelopeOk(payment("pending")));
  // Set when the test wants the checks to change once a cancel arrives.
  std::optional<QList<FakeReply>> checksAfterCancel{};
  FakeReply signatureReply = jsonReply(200, envelopeOk(payment("approved")));
  int checked = 0;
  // Told after each check is answered, with the answer given.
  std::function<void(const FakeReply&)> onChecked{};

  // Without a reference the service follows whichever payment the till
  // starts: the till names its payments itself.
  FakeCardService(FakeBackend& b, QString ref = {}) : backend(b) {
    backend.on("POST", QStringLiteral("/card-payments")).handle([this](const FakeRequest& request) {
      const QString started = QString::fromStdString(request.json().value("reference", std::string()));
      if (follows && !started.isEmpty() && started != reference) bind(started);
      return startReply;
    });
    follows = ref.isEmpty();
    if (!ref.isEmpty()) bind(std::move(ref));
  }
  bool follows = false;

  void bind(QString ref) {
    reference = std::move(ref);
    backend.on("GET", QStringLiteral("/card-payments/") + reference).handle([this](const FakeRequest&) {
      ++checked;
      FakeReply answer = checks.size() > 1 ? checks.takeFirst() : checks.first();
      if (onChecked) onChecked(answer);
      return answer;
    });
    backend.on("POST", QStringLiteral("/card-payments/") + reference + QStringLiteral("/cancel"))
        .handle([this](const FakeRequest&) {
          if (checksAfterCancel) checks = *std::exchange(checksAfterCancel, std::nullopt);
          return cancelReply;
        });
    backend.on("POST", QStringLiteral("/card-payments/") + reference + QStringLiteral("/signature"))
        .handle([this](const FakeRequest&) { return signatureReply; });
  }
  [[nodiscard]] QString path(const char* tail = "") const {
    return QStringLiteral("/card-payments/") + reference + QString::fromLatin1(tail);
  }
  FakeRoute& startRoute() { return backend.on("POST", QStringLiteral("/card-payments")); }
  FakeRoute& checkRoute() { return backend.on("GET", QStringLiteral("/card-payments/") + reference); }
};

// The backend's card refunds without the card, answering each refund with
// the next answer of the test's choosing (the last one repeats), in the
// forms the service gives: approved (with the card's details or without),
// failed (with the provider's words or without), an error envelope of an
// HTTP status, the connection lost, or no answer at all.
struct FakeCardRefundService {
  QList<FakeReply> answers{approved()};

  explicit FakeCardRefundService(FakeBackend& backend) {
    backend.on("POST", QStringLiteral("/card-payments/refunds")).handle([this](const FakeRequest&) {
      return answers.size() > 1 ? answers.takeFirst() : answers.first();
    });
  }

  static FakeReply approved(const char* cardType = nullptr, const char* last4 = nullptr) {
    nlohmann::ordered_json data{{"status", "approved"}, {"providerRef", "R1"}};
    if (cardType) data["cardType"] = cardType;
    if (last4) data["cardLast4"] = last4;
    return jsonReply(200, envelopeOk(data));
  }
  static FakeReply failed(const char* message = nullptr) {
    nlohmann::ordered_json data{{"status", "failed"}};
    if (message) data["message"] = message;
    return jsonReply(200, envelopeOk(data));
  }
  static FakeReply error(int status, const char* code, const char* message) {
    return jsonReply(status, envelopeError(QString::fromLatin1(code), QString::fromUtf8(message)));
  }
  static FakeReply connectionLost() { return droppedReply(); }
  static FakeReply noAnswer() { return heldReply(); }
};

// Runs the task to its end, moving the fake clock to the next timer whenever
// the event loop has gone quiet (nothing but the loopback backend's answers
// can arrive meanwhile, and those come within milliseconds), at most one poll
// period at a time. Time itself only moves on the fake clock.
template <typename T>
T driveClock(FakeClock& clock, QCoro::Task<T> task, Millis step = Millis(1000)) {
  bool done = false;
  std::optional<T> result;
  std::exception_ptr failure;
  auto runner = [&]() -> QCoro::Task<> {
    try {
      result.emplace(co_await task);
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  };
  auto running = runner();
  while (!done) {
    // Wakes the loop when no socket has anything more to say.
    bool quiet = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&quiet] { quiet = true; });
    probe.start(100);
    while (!quiet && !done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (done) break;
    const Micros next = clock.nextDueIn();
    if (next >= Micros(0)) clock.advance(std::min<Micros>(next, step));
  }
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

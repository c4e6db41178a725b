// The backend's side of remote support: the long poll for requests, the
// till's answer to one, and the end of a session at the till.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/support/data/remote_support_answer.h"
#include "features/support/data/support_repository.h"
#include "keelson/api/api_client.h"

// Who allowed a session, sent with an acceptance.
struct RemoteAnswerDetails {
  std::optional<QString> meshNodeId{};
  std::optional<QString> staffId{};
  std::optional<QString> staffName{};
};

class RemoteSupportRepository {
 public:
  virtual ~RemoteSupportRepository() = default;
  // The present answer; `seen` is the token of the last answer, when there was one.
  virtual QCoro::Task<RemoteSupportAnswer> state(std::optional<QString> seen) = 0;
  virtual QCoro::Task<RemoteSupportAnswer> answer(bool accept, QString requestId, RemoteAnswerDetails details) = 0;
  virtual QCoro::Task<> stop() = 0;
  // Whether the controller long-polls this repository.
  [[nodiscard]] virtual bool polled() const = 0;
};

class ApiRemoteSupportRepository final : public RemoteSupportRepository {
 public:
  static constexpr int kWaitSeconds = 20;
  static constexpr Millis kReceiveTimeout{30000};

  // The client must outlive the repository.
  ApiRemoteSupportRepository(ApiClient& api, SupportAuthorization authorization);

  QCoro::Task<RemoteSupportAnswer> state(std::optional<QString> seen) override;
  QCoro::Task<RemoteSupportAnswer> answer(bool accept, QString requestId, RemoteAnswerDetails details) override;
  QCoro::Task<> stop() override;
  [[nodiscard]] bool polled() const override { return true; }

 private:
  // The till's Authorization value; without one an "unauthorized" ApiException (401).
  QCoro::Task<QString> authorization();

  ApiClient& _api;
  SupportAuthorization _authorization;
};

// The demo's: nothing is ever asked; an acceptance is allowed for an hour.
class MockRemoteSupportRepository final : public RemoteSupportRepository {
 public:
  QCoro::Task<RemoteSupportAnswer> state(std::optional<QString> seen) override;
  QCoro::Task<RemoteSupportAnswer> answer(bool accept, QString requestId, RemoteAnswerDetails details) override;
  QCoro::Task<> stop() override { co_return; }
  [[nodiscard]] bool polled() const override { return false; }
};

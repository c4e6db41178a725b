// Approving this PC as a till through the backend: the owner signs in with
// e-mail and password, passes two-step sign-in, and the cloud enrols the PC
// in the chosen shop and till, answering with the till's identity and its
// own credential, which the till store keeps. The owner's token lives only in
// memory, and the owner is signed out once the till has its credential.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "features/auth/data/auth_repository.h"

class ApiClient;
class TillStore;

// What set-up asks of the rest of the till, given at construction.
class TillSetUpSteps {
 public:
  virtual ~TillSetUpSteps() = default;
  // Before sign-in: sends a previous till's unsent changes, or fails when it
  // cannot.
  virtual QCoro::Task<> beforeSetUp() = 0;
  // After enrolment (new till id, organisation id): clears another till's
  // data, ends a drain and records the database as this till's.
  virtual QCoro::Task<> afterSetUp(QString tillId, QString organisationId) = 0;
  // The till of a local database that was set aside because this PC could
  // not open it.
  virtual QCoro::Task<std::optional<QString>> lockedDatabaseTill() = 0;
  // Puts that database back with the key the cloud gave back.
  virtual QCoro::Task<> recoverDatabase(QString tillId, QString organisationId, QString databaseKey) = 0;
};

class ApiAuthRepository final : public AuthRepository {
 public:
  // The client, the till store and the steps must outlive the repository and its calls.
  ApiAuthRepository(ApiClient& client, TillStore& tillStore, TillSetUpSteps& steps);
  ~ApiAuthRepository() override;

  QCoro::Task<TillSetup> setUpTill(QString email, QString password, TillSetUpAnswers answers) override;
  // Signs the held sign-in out at the backend; a network failure is ignored.
  QCoro::Task<> cancelSetUp() override;

 private:
  struct Held {
    QString email;
    QString bearer;
    nlohmann::ordered_json user;
  };

  QCoro::Task<> _signIn(QString email, QString password);
  QCoro::Task<TillSetup> _approve(TillSetUpAnswers answers);

  ApiClient& _client;
  TillStore& _tillStore;
  TillSetUpSteps& _steps;
  std::optional<Held> _held;
};

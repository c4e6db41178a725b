// Approving this PC as a till of a shop: the owner's sign-in, two-step code,
// shop and till, asked one question at a time. `setUpTill` walks the whole
// approval on every call and stops with an exception at the first question
// still open; the sign-in screen asks it and calls again with the answer.
// Between calls the owner's sign-in is held, so the password goes only once.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/auth/domain/till_choice.h"
#include "keelson/errors.h"

// The owner's answers so far, each given only on the call that answers it.
struct TillSetUpAnswers {
  std::optional<TillPick> pick{};
  std::optional<QString> siteId{};
  std::optional<QString> twoStepCode{};
};

// Set-up cannot go on; the message is for the owner.
class AuthException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

// Two-step sign-in needs a code, or has not been set up.
class TwoStepException : public StaffMessageException {
 public:
  explicit TwoStepException(TwoStepNeed need, bool wrongCode = false, std::optional<QString> serverMessage = {});

  [[nodiscard]] TwoStepNeed need() const { return _need; }
  // The code given was refused.
  [[nodiscard]] bool wrongCode() const { return _wrongCode; }
  [[nodiscard]] const std::optional<QString>& serverMessage() const { return _serverMessage; }

 private:
  TwoStepNeed _need;
  bool _wrongCode;
  std::optional<QString> _serverMessage;
};

// The owner may set up tills in more than one shop: which one is this PC in?
class ChooseShopException : public StaffMessageException {
 public:
  explicit ChooseShopException(QList<SiteSummary> shops);
  // Each with the workspace that offers it, where that is known.
  [[nodiscard]] const QList<SiteSummary>& shops() const { return _shops; }

 private:
  QList<SiteSummary> _shops;
};

// Which of the shop's tills is this PC, or is it a new one?
class ChooseTillException : public StaffMessageException {
 public:
  ChooseTillException(QString siteId, QList<TillChoice> tills, std::optional<QString> timezone = {},
                      std::optional<Instant> serverTime = {});
  [[nodiscard]] const QString& siteId() const { return _siteId; }
  // In the backend's order.
  [[nodiscard]] const QList<TillChoice>& tills() const { return _tills; }
  // The shop's IANA zone name.
  [[nodiscard]] const std::optional<QString>& timezone() const { return _timezone; }
  // The backend's clock when it answered.
  [[nodiscard]] const std::optional<Instant>& serverTime() const { return _serverTime; }

 private:
  QString _siteId;
  QList<TillChoice> _tills;
  std::optional<QString> _timezone;
  std::optional<Instant> _serverTime;
};

class AuthRepository {
 public:
  virtual ~AuthRepository() = default;

  // The whole approval, up to the first open question: gives the finished
  // set-up, or fails with TwoStepException, ChooseShopException,
  // ChooseTillException, AuthException or an unexpected error.
  virtual QCoro::Task<TillSetup> setUpTill(QString email, QString password, TillSetUpAnswers answers) = 0;
  // Forgets the owner's held sign-in.
  virtual QCoro::Task<> cancelSetUp() = 0;
};

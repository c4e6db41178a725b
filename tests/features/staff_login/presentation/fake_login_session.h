// The till's session as the sign-in screen sees it, in memory: an identity
// that can be set or cleared, an open shift to find, and a record of the
// finished set-ups, sign-ins and journal entries; plus an enrolment service
// whose answers the test writes in advance.
#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <stdexcept>

#include "features/auth/data/auth_repository.h"
#include "features/staff_login/presentation/login_session.h"
#include "keelson/platform/clock.h"

inline TillIdentity highStreetTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-2");
  identity.tillNumber = 2;
  identity.tillName = QStringLiteral("Back till");
  identity.organisationId = QStringLiteral("ws-1");
  identity.organisationName = QStringLiteral("Corner Shop Ltd");
  identity.site = SiteSummary{
      QStringLiteral("site-high-street"), QStringLiteral("High Street"), QStringLiteral("1 High Street"), {}, {}};
  return identity;
}

class FakeLoginSession final : public LoginSession {
 public:
  std::optional<TillIdentity> till;
  std::optional<QString> shiftId;
  // What a read of the current shift finds, or a failure.
  std::optional<QString> shiftOnRead;
  bool failShiftRead = false;
  int shiftReads = 0;
  int shiftEndedByClears = 0;
  int shown = 0;
  QList<TillSetup> finished;
  QList<StaffMember> signedIn;
  QList<TillJournalEntry> journal;

  [[nodiscard]] std::optional<TillIdentity> identity() const override { return till; }
  void setIdentity(std::optional<TillIdentity> identity) {
    till = std::move(identity);
    emit identityChanged();
  }
  void finishTillSetup(const TillSetup& setup) override {
    finished << setup;
    setIdentity(setup.identity);
  }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftId; }
  QCoro::Task<> loadOpenShift() override {
    ++shiftReads;
    if (failShiftRead) throw std::runtime_error("the shift table is locked");
    shiftId = shiftOnRead;
    co_return;
  }
  void clearShiftEndedBy() override { ++shiftEndedByClears; }
  QCoro::Task<> signIn(StaffMember member) override {
    signedIn << member;
    co_return;
  }
  void logTillJournal(TillJournalEntry entry) override { journal << entry; }
  void signInShown() override { ++shown; }
};

// An enrolment service that answers each call with the next scripted answer
// (the finished set-up, or a thrown question or failure), after `delay` on
// the clock, and keeps what it was asked.
class ScriptedAuth final : public AuthRepository {
 public:
  struct Call {
    QString email;
    QString password;
    TillSetUpAnswers answers;
  };
  using Answer = std::function<TillSetup()>;

  std::deque<Answer> answers;
  QList<Call> calls;
  int cancels = 0;
  Millis delay{0};

  QCoro::Task<TillSetup> setUpTill(QString email, QString password, TillSetUpAnswers given) override {
    calls << Call{email, password, given};
    co_await sleepFor(delay);
    if (answers.empty()) throw std::runtime_error("no answer scripted");
    const Answer next = answers.front();
    answers.pop_front();
    co_return next();
  }
  QCoro::Task<> cancelSetUp() override {
    ++cancels;
    co_return;
  }

  void then(Answer answer) { answers.push_back(std::move(answer)); }
  template <typename E>
  void thenThrow(E error) {
    answers.push_back([error]() -> TillSetup { throw error; });
  }
  void thenFinish(TillIdentity identity) {
    answers.push_back([identity] { return TillSetup{identity}; });
  }
};

// The sign-in screen's view of the session: the till identity, the open
// shift, the signed-in member and the journal, read from and written to the
// session's own values.
#pragma once

#include <vector>

#include "features/staff_login/presentation/login_session.h"
#include "keelson/platform/provider_container.h"

class TillLoginSession final : public LoginSession {
  Q_OBJECT

 public:
  // The container must outlive the session.
  explicit TillLoginSession(ProviderContainer& container, QObject* parent = nullptr);

  [[nodiscard]] std::optional<TillIdentity> identity() const override;
  void finishTillSetup(const TillSetup& setup) override;
  [[nodiscard]] std::optional<QString> openShiftId() const override;
  QCoro::Task<> loadOpenShift() override;
  void clearShiftEndedBy() override;
  QCoro::Task<> signIn(StaffMember member) override;
  void logTillJournal(TillJournalEntry entry) override;
  void signInShown() override;

 private:
  ProviderContainer& _container;
};

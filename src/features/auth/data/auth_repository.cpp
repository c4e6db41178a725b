// The owner-facing sentences of the set-up questions.
#include "features/auth/data/auth_repository.h"

#include <utility>

namespace {

// The first match decides: a server message wins even when it is empty, then a missing set-up,
// then a refused code. With `setup` and `wrongCode` both given, the owner therefore reads the
// set-up sentence.
QString twoStepMessage(TwoStepNeed need, bool wrongCode, const std::optional<QString>& serverMessage) {
  if (serverMessage) return *serverMessage;
  if (need == TwoStepNeed::setup)
    return QStringLiteral("Set up two-step sign-in in the back office first, then try again.");
  if (wrongCode) return QStringLiteral("That code isn’t right. Type the one on screen now.");
  return QStringLiteral("Type the code from your authenticator app.");
}

}  // namespace

// The base class is built before the members, so the text is chosen while `serverMessage` still
// holds its value. Only the last initialiser moves it away.
TwoStepException::TwoStepException(TwoStepNeed need, bool wrongCode, std::optional<QString> serverMessage)
    : StaffMessageException(twoStepMessage(need, wrongCode, serverMessage)),
      _need(need),
      _wrongCode(wrongCode),
      _serverMessage(std::move(serverMessage)) {}

ChooseShopException::ChooseShopException(QList<SiteSummary> shops)
    : StaffMessageException(QStringLiteral("Which shop is this PC in?")), _shops(std::move(shops)) {}

ChooseTillException::ChooseTillException(QString siteId, QList<TillChoice> tills, std::optional<QString> timezone,
                                         std::optional<Instant> serverTime)
    : StaffMessageException(QStringLiteral("Which till is this PC?")),
      _siteId(std::move(siteId)),
      _tills(std::move(tills)),
      _timezone(std::move(timezone)),
      _serverTime(serverTime) {}

/*
 * Answers the loyalty calls from fixed members chosen by user id, with no state between calls.
 * identify() and held() both look members up through demoMember, but treat an unknown id
 * differently: the first makes up a newcomer, the second answers none.
 */
#include "features/customers/data/mock_prk_repository.h"

#include "features/customers/domain/customer_exception.h"

namespace {
// Tier and groups are set in separate branches, so each demo member shows one kind of pricing at a
// time.
std::optional<PrkMember> demoMember(const QString& userId) {
  PrkMember member;
  if (userId == u"gold") {
    member.nickname = QStringLiteral("Priya");
    member.tier = PrkTier::gold;
    member.balance = 1840;
    member.memberRef = QStringLiteral("NP-100201");
  } else if (userId == u"silver") {
    member.nickname = QStringLiteral("Tom");
    member.tier = PrkTier::silver;
    member.balance = 620;
    member.memberRef = QStringLiteral("NP-100202");
  } else if (userId == u"vip") {
    member.nickname = QStringLiteral("Maureen");
    member.groups = {QStringLiteral("vip")};
    member.balance = 310;
    member.memberRef = QStringLiteral("NP-100203");
  } else if (userId == u"colleague") {
    member.nickname = QStringLiteral("Dev");
    member.groups = {QStringLiteral("colleague")};
    member.balance = 75;
    member.memberRef = QStringLiteral("NP-100204");
  } else {
    return std::nullopt;
  }
  return member;
}
}  // namespace

std::shared_ptr<PrkRepository> demoPrkRepository(ProviderContainer&) { return std::make_shared<MockPrkRepository>(); }

QCoro::Task<bool> MockPrkRepository::connected() { co_return true; }

QCoro::Task<PrkMember> MockPrkRepository::identify(QString code) {
  // A code that yields no user id is not refused: it falls through to the newcomer below.
  const QString userId = prkUserIdOfCode(code).value_or(QString());
  if (userId == u"old") throw PrkCodeRefused();
  if (auto member = demoMember(userId)) co_return *member;
  PrkMember newcomer;
  newcomer.nickname = QStringLiteral("New customer");
  newcomer.memberRef = QStringLiteral("NP-100299");
  co_return newcomer;
}

QCoro::Task<QList<PrkMember>> MockPrkRepository::search(QString text) {
  QList<PrkMember> found;
  // Dereferenced without a check, which relies on demoMember keeping its "gold" branch.
  const PrkMember gold = *demoMember(QStringLiteral("gold"));
  // QString::contains finds an empty text in any string, so an empty search also gives this
  // member.
  if (gold.nickname.contains(text, Qt::CaseInsensitive)) found << gold;
  co_return found;
}

QCoro::Task<std::optional<PrkMember>> MockPrkRepository::held(QString userId) { co_return demoMember(userId); }

// The demo owners: one with a single shop, one with two shops behind a
// two-step code, managers who may not set up tills, and everyone else.
#include "features/auth/data/mock_auth_repository.h"

#include <utility>

namespace {

struct DemoBusiness {
  QString id;
  QString name;
  QString slug;
  QList<SiteSummary> shops;
};

DemoBusiness oneShopBusiness() {
  return {
      QStringLiteral("demo-org-maple"),
      QStringLiteral("Maple Corner Ltd"),
      QStringLiteral("maple-corner"),
      {{QStringLiteral("demo-site-maple"), MockAuthRepository::kOneShopName, QStringLiteral("4 Station Road, Leeds"),
        QStringLiteral("demo-org-maple"), QStringLiteral("Maple Corner Ltd")}}};
}

DemoBusiness twoShopBusiness() {
  return {
      QStringLiteral("demo-org-harbour"),
      QStringLiteral("Harbour Stores"),
      QStringLiteral("harbour-stores"),
      {{QStringLiteral("demo-site-quay"), QStringLiteral("Harbour Stores Quayside"),
        QStringLiteral("12 Quay Street, Whitby"), QStringLiteral("demo-org-harbour"), QStringLiteral("Harbour Stores")},
       {QStringLiteral("demo-site-hill"), QStringLiteral("Harbour Stores Hillside"),
        QStringLiteral("3 Church Lane, Whitby"), QStringLiteral("demo-org-harbour"),
        QStringLiteral("Harbour Stores")}}};
}

}  // namespace

// Waits `kDelay` before every answer, refusals included. Exceptions from `_setUp` come out of the
// `co_await` and reach the caller as the next open question.
QCoro::Task<TillSetup> MockAuthRepository::setUpTill(QString email, QString password, TillSetUpAnswers answers) {
  co_await sleepFor(kDelay);
  auto settingUp = _setUp(std::move(email), std::move(password), std::move(answers));
  TillSetup setup = co_await settingUp;
  co_return setup;
}

QCoro::Task<TillSetup> MockAuthRepository::_setUp(QString email, QString password, TillSetUpAnswers answers) {
  const QString normalised = email.trimmed().toLower();
  // A passed code belongs to one address. Trying another address drops it, so going back to the
  // first one asks for the code again.
  if (_twoStepPassed && *_twoStepPassed != normalised) _twoStepPassed.reset();
  // The address is compared trimmed and in lower case, the password exactly as typed. Both are
  // checked on every call, also after the two-step code has passed.
  if (!normalised.contains(QLatin1Char('@')) || password != kDemoPassword) {
    throw AuthException(QStringLiteral("Email or password is incorrect."));
  }
  // The calls that answer the shop and till questions need not carry the code again, because the
  // remembered address skips this block. An empty `_twoStepPassed` equals no address, so the first
  // call always enters it.
  if (normalised == kDemoOwnerEmail && _twoStepPassed != normalised) {
    if (!answers.twoStepCode) throw TwoStepException(TwoStepNeed::code);
    if (*answers.twoStepCode != kDemoTwoStepCode) throw TwoStepException(TwoStepNeed::code, true);
    _twoStepPassed = normalised;
  }

  DemoBusiness business;
  // The domain is tested before the name in front of it, so a manager address in the one-shop
  // domain still gets that shop and is not refused below.
  if (normalised.endsWith(kOneShopDomain)) {
    business = oneShopBusiness();
  } else if (normalised.startsWith(QLatin1String("owner"))) {
    business = twoShopBusiness();
  } else if (normalised.startsWith(QLatin1String("manager"))) {
    throw AuthException(QStringLiteral("Ask the owner to set up this PC, or to let managers do it in Settings."));
  } else {
    throw AuthException(QStringLiteral(
        "Only the owner can set up a till. Managers and cashiers sign in on it with their Staff ID and PIN."));
  }

  std::optional<SiteSummary> shop;
  if (answers.siteId) {
    for (const SiteSummary& offered : business.shops) {
      if (offered.id == *answers.siteId) shop = offered;
    }
    // As with the backend: a shop that is not offered is asked about again.
    if (!shop) throw ChooseShopException(business.shops);
  } else if (business.shops.size() > 1) {
    throw ChooseShopException(business.shops);
  } else {
    shop = business.shops.first();
  }

  // A reference into the hash, so a till appended below is still there on the next call. A shop
  // seen for the first time gets an empty list here.
  QList<TillChoice>& tills = _tills[shop->id];
  // A shop without tills raises no question: its first till is made straight away.
  if (!answers.pick && !tills.isEmpty()) throw ChooseTillException(shop->id, tills);
  std::optional<TillChoice> till;
  if (answers.pick && answers.pick->tillId) {
    for (const TillChoice& known : tills) {
      if (known.id == *answers.pick->tillId) till = known;
    }
  }
  // Reached with no till when the pick names none, when its id is not in the list, or when the
  // shop has none yet. With two tills held at demo-site-quay, the new one gets number 3, id
  // "demo-site-quay-till-3" and name "Till 3". Tills are not removed from the list, so numbers do
  // not repeat.
  if (!till) {
    TillChoice made;
    made.number = static_cast<int>(tills.size()) + 1;
    made.id = shop->id + QStringLiteral("-till-") + QString::number(made.number);
    made.name = QStringLiteral("Till ") + QString::number(made.number);
    made.active = true;
    tills.append(made);
    till = made;
  }

  TillIdentity identity;
  identity.tillId = till->id;
  identity.tillNumber = till->number;
  identity.tillName = till->name;
  identity.organisationId = business.id;
  identity.organisationName = business.name;
  identity.organisationSlug = business.slug;
  identity.site = {shop->id, shop->name, shop->address, {}, {}};
  // Forgotten only once the approval is complete; the questions thrown above leave it in place for
  // the next call. A second approval by the same owner asks for the code again.
  _twoStepPassed.reset();
  co_return TillSetup{identity};
}

QCoro::Task<> MockAuthRepository::cancelSetUp() {
  _twoStepPassed.reset();
  co_return;
}

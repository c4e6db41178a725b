/*
 * Holds the checks and refusals that the stores share, so that an add or edit is judged and worded
 * alike in each. A store calls the checks before it touches its customers and works with the
 * trimmed or normalised text they return. A failed check throws, so nothing after it runs.
 */
#include "features/customers/data/customer_repository.h"

#include "features/customers/data/mock_customer_repository.h"
#include "features/customers/domain/customer_search.h"

namespace {
CustomerException phoneLooksWrong() {
  return CustomerException(QStringLiteral("That phone number doesn’t look right. Please check it."));
}
}  // namespace

QString checkedNickname(const QString& nickname) {
  const QString trimmed = nickname.trimmed();
  if (trimmed.isEmpty()) throw CustomerException(QStringLiteral("Please add their nickname."));
  return trimmed;
}

// No phone and a phone of spaces both become an empty text here, which gets its own sentence;
// anything else goes on to checkedPhone.
QString checkedNewPhone(const std::optional<QString>& phone, const QString& countryCode) {
  const QString trimmed = phone.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) {
    throw CustomerException(
        QStringLiteral("Please add a phone number or an email, so you can find them again next time."));
  }
  return checkedPhone(trimmed, countryCode);
}

QString checkedPhone(const QString& phone, const QString& countryCode) {
  const std::optional<QString> normalised = normalisePhone(phone.trimmed(), countryCode);
  if (!normalised) throw phoneLooksWrong();
  return *normalised;
}

CustomerException phoneTakenBy(const QString& name) {
  return CustomerException(QStringLiteral("That phone number is already ") + name + QStringLiteral("’s."));
}

CustomerException customerGone() { return CustomerException(QStringLiteral("That customer is no longer here.")); }

// Built afresh, so other stored groups are dropped and "vip" follows the argument alone: stored
// {"colleague", "vip"} with vip false passes on just {"colleague"}.
QList<QString> editedGroups(const QList<QString>& stored, bool vip) {
  QList<QString> groups;
  if (stored.contains(u"colleague")) groups << QStringLiteral("colleague");
  if (vip) groups << QStringLiteral("vip");
  return shopCustomerGroups(groups);
}

std::shared_ptr<CustomerRepository> demoCustomerRepository(ProviderContainer&) {
  return std::make_shared<MockCustomerRepository>();
}

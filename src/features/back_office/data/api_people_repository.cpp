/*
 * Turns each people call into one request on the staff or roles paths, and the JSON answers into
 * Person, PersonRole and NewPerson values. A call first fetches the till's authorization, and list
 * and create read the shop id before that; when either is missing, PeopleException ends the call
 * before the request. Failures of the API client are not caught here and reach whoever awaits the
 * task. No people or roles are kept between calls, so a caller sees a change by listing again.
 */
#include "features/back_office/data/api_people_repository.h"

#include <QUrl>

#include <utility>

#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/json_fields.h"

namespace {

const QString kNotSetUp = QStringLiteral("This till isn\u2019t set up.");
const QString kCannotSignIn = QStringLiteral("That role can\u2019t sign in on a till.");

ApiHeaders actorHeader(const QString& actorId) { return ApiHeaders{{QStringLiteral("X-Actor-Id"), actorId}}; }

}  // namespace

// An id "a/b?c" gives "/staff/a%2Fb%3Fc". The encoded bytes are plain ASCII, so reading them as
// Latin-1 loses nothing.
QString staffPath(const QString& personId) {
  return QStringLiteral("/staff/") + QString::fromLatin1(QUrl::toPercentEncoding(personId));
}

ApiPeopleRepository::ApiPeopleRepository(ApiClient& api, TillStore& tills, ShopId shopId)
    : _api(api), _tills(tills), _shopId(std::move(shopId)) {}

QString ApiPeopleRepository::shop() const {
  // Calling an empty std::function would throw its own exception, so a missing function is treated
  // like a missing shop.
  const std::optional<QString> shop = _shopId ? _shopId() : std::nullopt;
  if (!shop || shop->isEmpty()) throw PeopleException(kNotSetUp);
  return *shop;
}

QCoro::Task<QString> ApiPeopleRepository::authorization() {
  // Asked of the store on every call and not kept here, so a changed credential is used from the
  // next call on.
  const std::optional<QString> value = co_await _tills.authorization();
  if (!value) throw PeopleException(kNotSetUp);
  co_return *value;
}

// The texts are taken by value because the coroutine suspends; a reference could dangle by the
// time it resumes.
QCoro::Task<QList<Person>> ApiPeopleRepository::list(QString actorId) {
  const QString shopId = shop();
  const QString auth = co_await authorization();
  ApiGetOptions options;
  options.headers = actorHeader(actorId);
  options.query.addQueryItem(QStringLiteral("siteId"), shopId);
  const OrderedJson data = co_await _api.get(QStringLiteral("/staff"), auth, std::move(options));
  // Looping over a JSON object would walk its values as if they were entries, so anything but an
  // array is refused first.
  if (!data.is_array()) throw JsonTypeError("the staff answer should be a list");
  QList<Person> people;
  for (const OrderedJson& entry : data) people << Person::fromJson(entry);
  co_return people;
}

QCoro::Task<QList<PersonRole>> ApiPeopleRepository::roles(QString actorId) {
  const QString auth = co_await authorization();
  ApiGetOptions options;
  options.headers = actorHeader(actorId);
  const OrderedJson data = co_await _api.get(QStringLiteral("/roles"), auth, std::move(options));
  if (!data.is_array()) throw JsonTypeError("the roles answer should be a list");
  QList<PersonRole> roles;
  for (const OrderedJson& entry : data) {
    // An entry that yields no role is left out and the others keep their order.
    if (std::optional<PersonRole> role = personRoleFromJson(entry)) roles << *role;
  }
  co_return roles;
}

QCoro::Task<NewPerson> ApiPeopleRepository::create(QString actorId, QString name, QString roleId) {
  const QString shopId = shop();
  const QString auth = co_await authorization();
  const QString trimmed = name.trimmed();
  OrderedJson body;
  body["name"] = jsonText(trimmed);
  body["roleId"] = jsonText(roleId);
  body["siteIds"] = OrderedJson::array({jsonText(shopId)});
  ApiPostOptions options;
  options.body = std::move(body);
  options.headers = actorHeader(actorId);
  const OrderedJson data = co_await _api.post(QStringLiteral("/staff"), auth, std::move(options));
  // An answer without a loginCode is told to staff as a role that can't sign in. The post has
  // already been answered by then.
  const std::optional<QString> pin = optionalText(data, "loginCode");
  if (!pin) throw PeopleException(kCannotSignIn);
  NewPerson made;
  made.person.id = requiredText(data, "id");
  // Falls back to the name as it was sent, without its outer blanks. The role id below comes from
  // the argument, not from the answer.
  made.person.name = optionalText(data, "name").value_or(trimmed);
  made.person.staffNumber = wholeNumberOf(data, "staffNumber");
  made.person.roleId = roleId;
  made.pin = *pin;
  co_return made;
}

QCoro::Task<> ApiPeopleRepository::update(QString personId, QString actorId, QString name,
                                          std::optional<QString> roleId) {
  const QString auth = co_await authorization();
  OrderedJson body;
  body["name"] = jsonText(name.trimmed());
  // Without a role the body has no "roleId" key at all, so the request names only the new name.
  if (roleId) body["roleId"] = jsonText(*roleId);
  co_await _api.patch(staffPath(personId), auth, std::move(body), actorHeader(actorId));
}

QCoro::Task<> ApiPeopleRepository::makeInactive(QString personId, QString actorId) {
  const QString auth = co_await authorization();
  co_await _api.deleteResource(staffPath(personId), auth, actorHeader(actorId));
}

QCoro::Task<QString> ApiPeopleRepository::newPin(QString personId, QString actorId) {
  const QString auth = co_await authorization();
  ApiPostOptions options;
  options.headers = actorHeader(actorId);
  const OrderedJson data =
      co_await _api.post(staffPath(personId) + QStringLiteral("/login-code"), auth, std::move(options));
  // Unlike create(), a missing loginCode gets no wording for staff here; requiredText deals with
  // it.
  co_return requiredText(data, "loginCode");
}

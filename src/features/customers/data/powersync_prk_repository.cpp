/*
 * Reads loyalty members from two places: identify() and search() ask the backend, while
 * connected() and held() read the till's database. The backend calls first fetch the
 * authorization, then wait for the answer within a limit, and turn it into members through
 * memberOfAnswer. The database reads answer false or none when there is no row, rather than
 * failing.
 */
#include "features/customers/data/powersync_prk_repository.h"

#include <QUrlQuery>
#include <QVariantList>

#include "core/bounded_step.h"
#include "core/db/sync/sync_database.h"
#include "features/customers/domain/customer_exception.h"
#include "keelson/api/api_client.h"
#include "keelson/json_fields.h"

namespace {

// A member as the loyalty calls answer one. Throws JsonTypeError for a value
// of the wrong type.
PrkMember memberOfAnswer(const OrderedJson& json) {
  // Checked before any field is read, so a list or a bare text fails with a clear error instead of
  // giving a member made of fallbacks.
  if (!json.is_object()) throw JsonTypeError("a loyalty member should be an object");
  PrkMember member;
  member.nickname = optionalText(json, "nickname").value_or(QStringLiteral("Customer"));
  member.tier = prkTierOf(optionalText(json, "tier"));
  // Groups left out of the answer leave the member with the default ones.
  if (const auto* groups = fieldOf(json, "groups")) member.groups = prkGroupsOf(*groups);
  member.balance = optionalWhole(json, "balance").value_or(0);
  member.memberRef = optionalText(json, "memberRef");
  return member;
}

}  // namespace

// The ApiClient is kept as a reference, so it must outlive this object and any call under way; the
// database is shared instead.
PowerSyncPrkRepository::PowerSyncPrkRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity,
                                               ApiClient& api, AuthorizationReader authorization)
    : _db(std::move(db)), _identity(std::move(identity)), _api(api), _authorization(std::move(authorization)) {}

QCoro::Task<bool> PowerSyncPrkRepository::connected() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) co_return false;
  const QString sql = QStringLiteral("SELECT prk_connected FROM sites WHERE id = ?");
  const QVariantList bySite{identity->site.id};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, bySite);
  // A missing site row, an empty column and any value but 1 all count as not connected.
  co_return row && row->integer(u"prk_connected") == 1;
}

QCoro::Task<PrkMember> PowerSyncPrkRepository::identify(QString code) {
  ApiClient& api = _api;
  std::optional<QString> authorization;
  // Without a reader the call is still made, with no authorization given.
  if (_authorization) authorization = co_await _authorization();
  ApiPostOptions options;
  options.body = OrderedJson{{"code", code.toStdString()}};
  try {
    auto call = api.post(QStringLiteral("/tills/me/loyalty/identify"), authorization, std::move(options));
    // The limit covers the call alone; the wait for the authorization above does not count towards
    // it.
    const OrderedJson answer = co_await withinLimit(std::move(call), kIdentifyLimit);
    co_return memberOfAnswer(answer);
  } catch (const ApiException& error) {
    // Only status 400 means the code itself was refused. Other errors, such as a 500, are passed
    // on unchanged, so that a failing service is not shown as a bad code.
    if (error.status() == 400) throw PrkCodeRefused();
    throw;
  }
}

QCoro::Task<QList<PrkMember>> PowerSyncPrkRepository::search(QString text) {
  ApiClient& api = _api;
  std::optional<QString> authorization;
  if (_authorization) authorization = co_await _authorization();
  ApiGetOptions options;
  options.query.addQueryItem(QStringLiteral("q"), text);
  auto call = api.get(QStringLiteral("/tills/me/loyalty/members"), authorization, std::move(options));
  const OrderedJson answer = co_await withinLimit(std::move(call), kSearchLimit);
  const OrderedJson* members = answer.is_object() ? fieldOf(answer, "members") : nullptr;
  // An answer without a list is an error, while an empty list is a plain search with no matches.
  if (!members || !members->is_array()) throw JsonTypeError("the loyalty search should answer a list of members");
  QList<PrkMember> found;
  // One malformed member throws and fails the whole search; no partial list is returned.
  for (const auto& member : *members) found << memberOfAnswer(member);
  co_return found;
}

// Needs no call to the backend. An unknown user gives none, unlike a known one without a nickname,
// who is named "Customer" as in the backend's answers.
QCoro::Task<std::optional<PrkMember>> PowerSyncPrkRepository::held(QString userId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql =
      QStringLiteral("SELECT nickname, tier, groups, balance, member_ref FROM prk_members WHERE prk_user_id = ?");
  const QVariantList byUser{userId};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, byUser);
  if (!row) co_return std::nullopt;
  PrkMember member;
  member.nickname = row->text(u"nickname").value_or(QStringLiteral("Customer"));
  member.tier = prkTierOf(row->text(u"tier"));
  member.groups = prkGroupsOf(row->text(u"groups"));
  member.balance = row->integer(u"balance").value_or(0);
  member.memberRef = row->text(u"member_ref");
  co_return member;
}

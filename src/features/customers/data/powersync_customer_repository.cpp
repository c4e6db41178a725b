/*
 * Turns each store operation into SQL on organisation_customers and reads rows back through
 * customerFromRow. The two lookups build their conditions and bound values side by side, so the
 * values must stay in the order of the question marks. The two writes check the nickname, identity
 * and phone first, then read and write inside one transaction. No customers are kept here: a
 * lookup that needs them goes to the database, and the identity is read anew for every write.
 */
#include "features/customers/data/powersync_customer_repository.h"

#include <QStringList>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "features/customers/domain/customer_search.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

// A LIKE pattern that finds the text anywhere. "%", "_" and "\" are escaped,
// so what staff type is matched as it is (e-mail addresses often hold "_");
// every condition using it says ESCAPE '\'.
QString containing(const QString& text) {
  // For example, "a_b" becomes "%a\_b%", which finds a real underscore rather than any character
  // in its place.
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'%' || c == u'_' || c == u'\\') escaped += u'\\';
    escaped += c;
  }
  return u'%' + escaped + u'%';
}

// Digits only ever; no escaping needed.
QString digitsAnywhere(const QString& digits) { return u'%' + digits + u'%'; }

// The column holds a JSON list as text, such as ["colleague","vip"]; an empty list becomes [].
QString groupsText(const QList<QString>& groups) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& group : groups) list.push_back(group.toStdString());
  return QString::fromStdString(list.dump());
}

}  // namespace

PowerSyncCustomerRepository::PowerSyncCustomerRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

// A missing id reads as an empty text, while the other missing columns stay unset. Groups pass
// through shopCustomerGroups, as they do in editedGroups.
Customer PowerSyncCustomerRepository::customerFromRow(const SqlRow& row) {
  Customer customer;
  customer.id = row.text(u"id").value_or(QString());
  customer.customerId = row.text(u"customer_id").value_or(QString());
  customer.nickname = row.text(u"nickname");
  customer.groups = shopCustomerGroups(prkGroupsOf(row.text(u"groups")));
  customer.firstName = row.text(u"first_name");
  customer.lastName = row.text(u"last_name");
  customer.phone = row.text(u"phone_e164");
  customer.email = row.text(u"email_lower");
  customer.number = row.integer(u"customer_number");
  return customer;
}

// An empty reader counts as not enrolled, just like a reader that gives no identity. Lookups do
// not call this, so they work without one.
TillIdentity PowerSyncCustomerRepository::enrolledIdentity() const {
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

QCoro::Task<QList<Customer>> PowerSyncCustomerRepository::search(QString text, int limit) {
  // A copy of its own keeps the database alive while the coroutine waits, even if the repository
  // is destroyed meanwhile; nothing after the wait uses a member.
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString trimmed = text.trimmed();
  // An empty text goes on to list recent customers; one that is not ready gives an empty list
  // without touching the database.
  if (!trimmed.isEmpty() && !customerSearchReady(trimmed)) co_return QList<Customer>{};

  QStringList conditions{QStringLiteral("deleted_at IS NULL")};
  QVariantList params;
  if (!trimmed.isEmpty()) {
    const QString digits = significantDigits(trimmed);
    const bool phoneLike = isPhoneLike(trimmed) && digits.size() >= 3;
    const std::optional<std::int64_t> number = parseCustomerNumber(trimmed);
    // The same three-way choice as in the in-memory store: number or phone when the text reads as
    // both, then whichever one fits, and e-mail for the rest.
    if (number && phoneLike) {
      conditions << QStringLiteral("(customer_number = ? OR phone_e164 LIKE ?)");
      // std::int64_t is long on some platforms, and QVariant has no constructor for long; qint64
      // is long long on all of them.
      params << QVariant::fromValue(qint64(*number)) << digitsAnywhere(digits);
    } else if (number) {
      conditions << QStringLiteral("customer_number = ?");
      params << QVariant::fromValue(qint64(*number));
    } else if (phoneLike) {
      conditions << QStringLiteral("phone_e164 LIKE ?");
      params << digitsAnywhere(digits);
    } else {
      // The doubled backslash is C++ escaping: SQLite receives a single one, the character
      // containing() puts in.
      conditions << QStringLiteral("email_lower LIKE ? ESCAPE '\\'");
      params << containing(trimmed.toLower());
    }
  }
  const QString order = trimmed.isEmpty() ? QStringLiteral("updated_at DESC")
                                          : QStringLiteral("coalesce(nickname, first_name, ''), last_name");
  const QString sql = QStringLiteral("SELECT * FROM organisation_customers WHERE ") +
                      conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order +
                      QStringLiteral(" LIMIT ?");
  // Bound last because LIMIT holds the last question mark, after those of the conditions.
  params << limit;

  const SqlRows rows = co_await db->getAll(sql, params);
  QList<Customer> customers;
  customers.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) customers << customerFromRow(row);
  co_return customers;
}

QCoro::Task<CustomerPage> PowerSyncCustomerRepository::list(QString query, int offset) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString trimmed = query.trimmed();

  QStringList conditions{QStringLiteral("deleted_at IS NULL")};
  QVariantList params;
  if (!trimmed.isEmpty()) {
    // Unlike search(), a text is tried in every way it can be read at once, so digits may find a
    // nickname, a phone or a customer number.
    QStringList either{QStringLiteral("lower(coalesce(nickname, '')) LIKE ? ESCAPE '\\'")};
    params << containing(trimmed.toLower());
    const QString digits = significantDigits(trimmed);
    if (isPhoneLike(trimmed) && !digits.isEmpty()) {
      either << QStringLiteral("phone_e164 LIKE ?");
      params << digitsAnywhere(digits);
    }
    if (const auto number = parseCustomerNumber(trimmed)) {
      either << QStringLiteral("customer_number = ?");
      params << QVariant::fromValue(qint64(*number));
    }
    // The brackets matter: AND binds tighter than OR, so without them a deleted customer could
    // match by phone or number.
    conditions << u'(' + either.join(QStringLiteral(" OR ")) + u')';
  }
  const QString where = conditions.join(QStringLiteral(" AND "));

  const QString countSql = QStringLiteral("SELECT count(*) AS n FROM organisation_customers WHERE ") + where;
  // The count uses the same conditions and values as the page but no limit, so it covers all
  // matches.
  const SqlRow counted = co_await db->get(countSql, params);

  // A customer with no number yet sorts as 999999999, which puts a fresh add above the lower
  // numbers; among equals, the latest changed comes first.
  const QString pageSql = QStringLiteral("SELECT * FROM organisation_customers WHERE ") + where +
                          QStringLiteral(
                              " ORDER BY coalesce(customer_number, 999999999) DESC, updated_at DESC"
                              " LIMIT ? OFFSET ?");
  // The page's limit and offset go into a copy, since the count's SQL has no question marks for
  // them. The third page, for example, adds 20 and 40.
  QVariantList pageParams = params;
  pageParams << kPageSize << offset;
  const SqlRows rows = co_await db->getAll(pageSql, pageParams);

  CustomerPage page;
  page.total = counted.integer(u"n").value_or(0);
  page.rows.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) page.rows << customerFromRow(row);
  co_return page;
}

QCoro::Task<Customer> PowerSyncCustomerRepository::create(NewCustomer customer, QString staffId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // Enrolment is checked first because the phone is read for the till's own country, and the row
  // needs its organisation and site.
  const TillIdentity identity = enrolledIdentity();
  const QString nickname = checkedNickname(customer.nickname);
  const QString phone = checkedNewPhone(customer.phone, identity.locale.country);
  const QList<QString> groups = customer.vip ? QList<QString>{QStringLiteral("vip")} : QList<QString>{};

  // The lambda and all it captures by reference live in this coroutine's frame, which lasts until
  // the transaction awaited below has ended.
  auto add = [&](WriteContext& tx) -> QCoro::Task<Customer> {
    // The same person added twice (two staff, or a second tap) stays one customer.
    const QString findSql = QStringLiteral(
        "SELECT * FROM organisation_customers WHERE deleted_at IS NULL AND (phone_e164 = ? OR email_lower = ?) "
        "LIMIT 1");
    // The e-mail is bound as NULL, and in SQL a comparison with NULL is not true, so only the
    // phone can find an existing customer.
    const QVariantList byContact{phone, QVariant()};
    const std::optional<SqlRow> existing = co_await tx.getOptional(findSql, byContact);
    // Nothing is written in this case: the stored nickname and groups stay, whatever was typed.
    if (existing) co_return customerFromRow(*existing);

    Customer added;
    added.id = newId();
    added.customerId = newId();
    added.nickname = nickname;
    added.groups = groups;
    added.phone = phone;
    // marketing_opt_in is the literal 0, so ten values fill eleven columns; a new value needs its
    // place in all three lists.
    const QString insertSql = QStringLiteral(
        "INSERT INTO organisation_customers (id, organisation_id, customer_id, nickname, phone_e164, email_lower, "
        "marketing_opt_in, first_seen_site_id, created_by, updated_at, groups) "
        "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
    const QVariantList values{added.id,
                              identity.organisationId,
                              added.customerId,
                              nickname,
                              phone,
                              QVariant(),
                              identity.site.id,
                              staffId,
                              isoNow(),
                              groups.isEmpty() ? QVariant() : QVariant(groupsText(groups))};
    co_await tx.execute(insertSql, values);
    co_return added;
  };
  co_return co_await db->writeTransaction(add);
}

QCoro::Task<Customer> PowerSyncCustomerRepository::update(QString id, QString nickname, QString phone, QString staffId,
                                                          bool vip) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString newNickname = checkedNickname(nickname);
  const TillIdentity identity = enrolledIdentity();
  const QString newPhone = checkedPhone(phone, identity.locale.country);

  auto edit = [&](WriteContext& tx) -> QCoro::Task<Customer> {
    const QString storedSql =
        QStringLiteral("SELECT * FROM organisation_customers WHERE id = ? AND deleted_at IS NULL");
    const QVariantList byId{id};
    const std::optional<SqlRow> stored = co_await tx.getOptional(storedSql, byId);
    // Thrown inside the transaction but before any write, as is the refusal for a taken phone
    // below.
    if (!stored) throw customerGone();

    // The customer's own row is left out, so saving an edit that keeps the phone is not refused.
    const QString takenSql = QStringLiteral(
        "SELECT nickname FROM organisation_customers WHERE deleted_at IS NULL AND phone_e164 = ? AND id <> ? LIMIT 1");
    const QVariantList byPhone{newPhone, id};
    const std::optional<SqlRow> other = co_await tx.getOptional(takenSql, byPhone);
    if (other) {
      const QString otherName = other->text(u"nickname").value_or(QString());
      // Without a nickname the sentence reads "That phone number is already another customer’s."
      throw phoneTakenBy(otherName.isEmpty() ? QStringLiteral("another customer") : otherName);
    }

    const Customer before = customerFromRow(*stored);
    // Worked out from the row read in this same transaction, so "colleague" comes from the
    // database and not from what the screen last showed.
    const QList<QString> groups = editedGroups(before.groups, vip);
    const QString updateSql = QStringLiteral(
        "UPDATE organisation_customers SET nickname = ?, phone_e164 = ?, groups = ?, updated_by = ?, updated_at = ? "
        "WHERE id = ?");
    const QVariantList values{newNickname, newPhone, groupsText(groups), staffId, isoNow(), id};
    co_await tx.execute(updateSql, values);
    // Made from the row read above plus the three changed fields, which saves reading it again; a
    // new field in the UPDATE must be added here too.
    co_return before.copyWith({.nickname = newNickname, .groups = groups, .phone = newPhone});
  };
  co_return co_await db->writeTransaction(edit);
}

/*
 * Runs SQL against the till database and maps the rows to the values the cash and sale screens
 * use. A list's one-off read and its watch share one statement and bind the same values, and the
 * read uses the same static converter that is offered for watched rows, so the two agree. Shop and
 * organisation ids come from the identity reader at each call, so a running watch keeps the ids it
 * started with. Shop lists still work without an identity, while the till settings and the local
 * insert of a supplier throw. Adding a supplier goes in a fixed order: same name, then cloud, then
 * local insert.
 */
#include "features/shift/data/shift_lists.h"

#include <QRegularExpression>
#include <QVariantList>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/db/table_row_of.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

// An invalid QVariant binds as SQL NULL, which the shop-or-all conditions below rely on.
QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

// Rows of the shop when it has any of its own, else every row: without a
// till identity the shop id is NULL, which matches nothing, so all rows count.
const QString kReasonsSql = QStringLiteral(
    "SELECT id, name, shared_key, max_percent, return_to_stock FROM reasons "
    "WHERE kind = ? AND active = 1 AND deleted_at IS NULL "
    "AND (site_id = ? OR NOT EXISTS (SELECT 1 FROM reasons WHERE site_id = ?)) "
    "ORDER BY sort, name");

// The NOT EXISTS looks at every tender row of the shop, whatever its kind or deletion. A shop with
// just a cash row therefore gets no voucher row from elsewhere.
const QString kVoucherTenderSql = QStringLiteral(
    "SELECT name, opens_drawer FROM tender_types "
    "WHERE deleted_at IS NULL AND kind IN ('voucher', 'coupon') "
    "AND (site_id = ? OR NOT EXISTS (SELECT 1 FROM tender_types WHERE site_id = ?)) "
    "ORDER BY sort, name LIMIT 1");

// The shop's own takings setting: another shop's row says nothing about this one.
const QString kHiddenTendersSql = QStringLiteral(
    "SELECT (SELECT take_vouchers FROM site_settings WHERE site_id = ? LIMIT 1) AS shop_takes, "
    "EXISTS (SELECT 1 FROM tender_types WHERE deleted_at IS NULL AND kind IN ('voucher', 'coupon') "
    "AND (site_id = ? OR NOT EXISTS (SELECT 1 FROM tender_types WHERE site_id = ?))) AS has_row");

const QString kSuppliersSql =
    QStringLiteral("SELECT id, name FROM suppliers WHERE active = 1 AND deleted_at IS NULL ORDER BY name");

// The organisation row drives the join, so a shop without its own settings row still gets a
// result, with every `s` column NULL. The `org_` aliases keep the organisation's values apart from
// the shop's. The site id is bound first because its placeholder stands in the join, ahead of the
// WHERE.
const QString kTillSettingsSql = QStringLiteral(
    "SELECT s.*, o.fixed_float_pence AS org_fixed_float_pence, o.vip_colleague_prices AS org_vip_colleague_prices, "
    "o.starter_keys AS org_starter_keys, o.variance_approval_over_pence AS org_variance_approval_over_pence "
    "FROM organisation_settings o LEFT JOIN site_settings s ON s.site_id = ? WHERE o.organisation_id = ? LIMIT 1");

QVariantList shopTwice(const std::optional<QString>& siteId) { return {orNull(siteId), orNull(siteId)}; }

}  // namespace

ShiftLists::ShiftLists(std::shared_ptr<SyncDatabase> db, IdentityReader identity, SupplierCloud& suppliers)
    : _db(std::move(db)), _identity(std::move(identity)), _suppliers(suppliers) {}

// An empty reader counts as no identity, since calling an empty std::function would throw.
std::optional<QString> ShiftLists::siteId() const {
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) return std::nullopt;
  return identity->site.id;
}

TillIdentity ShiftLists::enrolledIdentity() const {
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

// --- Reasons ---

QCoro::Task<QList<CashReason>> ShiftLists::reasons(ReasonKind kind) const {
  // The local copy keeps the database alive while the coroutine is suspended, even if this object
  // goes away. The other reads do the same.
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<QString> site = siteId();
  const QVariantList params{toText(kind), orNull(site), orNull(site)};
  const SqlRows rows = co_await db->getAll(kReasonsSql, params);
  co_return reasonsOf(rows);
}

std::unique_ptr<WatchedQuery> ShiftLists::watchReasons(ReasonKind kind) const {
  const std::optional<QString> site = siteId();
  return _db->watch(kReasonsSql, {toText(kind), orNull(site), orNull(site)}, {QStringLiteral("reasons")});
}

QList<CashReason> ShiftLists::reasonsOf(const SqlRows& rows) {
  QList<CashReason> reasons;
  reasons.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) reasons.append(CashReason::fromRow(tableRowOf(row)));
  return reasons;
}

// --- Tenders ---

QCoro::Task<QSet<TenderKind>> ShiftLists::hiddenTenders() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<QString> site = siteId();
  // One site id for the settings lookup, two for the shop-or-all condition on tenders.
  const QVariantList params{orNull(site), orNull(site), orNull(site)};
  const SqlRows rows = co_await db->getAll(kHiddenTendersSql, params);
  co_return hiddenTendersOf(rows);
}

std::unique_ptr<WatchedQuery> ShiftLists::watchHiddenTenders() const {
  const std::optional<QString> site = siteId();
  // Either table can change the answer: the setting in one, the tender row in the other.
  return _db->watch(kHiddenTendersSql, {orNull(site), orNull(site), orNull(site)},
                    {QStringLiteral("site_settings"), QStringLiteral("tender_types")});
}

// Both columns must be 1. With shop_takes 1 and has_row 0 the voucher tender is hidden, and so it
// is when the shop has no settings row, because shop_takes is then NULL.
QSet<TenderKind> ShiftLists::hiddenTendersOf(const SqlRows& rows) {
  const bool offered =
      !rows.empty() && rows.front().integer(u"shop_takes") == 1 && rows.front().integer(u"has_row") == 1;
  if (offered) return {};
  return {TenderKind::voucher};
}

QCoro::Task<VoucherTender> ShiftLists::voucherTender() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kVoucherTenderSql, shopTwice(siteId()));
  co_return voucherTenderOf(rows);
}

std::unique_ptr<WatchedQuery> ShiftLists::watchVoucherTender() const {
  return _db->watch(kVoucherTenderSql, shopTwice(siteId()), {QStringLiteral("tender_types")});
}

VoucherTender ShiftLists::voucherTenderOf(const SqlRows& rows) {
  if (rows.empty()) return VoucherTender::fromRow(std::nullopt);
  return VoucherTender::fromRow(tableRowOf(rows.front()));
}

// Takes the context and site from the caller, so it needs no ShiftLists and can read inside a
// running transaction. The context must stay valid until the task finishes.
QCoro::Task<QString> ShiftLists::voucherName(SqlContext& sql, std::optional<QString> siteId) {
  const SqlRows rows = co_await sql.getAll(kVoucherTenderSql, shopTwice(siteId));
  co_return voucherTenderOf(rows).name;
}

// --- Suppliers ---

QCoro::Task<QList<TillSupplier>> ShiftLists::suppliers() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(kSuppliersSql);
  co_return suppliersOf(rows);
}

std::unique_ptr<WatchedQuery> ShiftLists::watchSuppliers() const {
  return _db->watch(kSuppliersSql, {}, {QStringLiteral("suppliers")});
}

QList<TillSupplier> ShiftLists::suppliersOf(const SqlRows& rows) {
  QList<TillSupplier> suppliers;
  for (const SqlRow& row : rows)
    suppliers.append({row.text(u"id").value_or(QString()), row.text(u"name").value_or(QString())});
  return suppliers;
}

QCoro::Task<TillSupplier> ShiftLists::addSupplier(std::optional<QString> approvedBy, QString name, QString staffId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  // "  Green   Farm " becomes "Green Farm", so spacing alone can't make a second supplier.
  const QString cleaned = name.trimmed().replace(kSpaces, QStringLiteral(" "));
  if (cleaned.isEmpty()) throw StaffMessageException(QStringLiteral("Type the supplier’s name."));

  // Inactive suppliers match too, but an active one sorts first. The stored id and spelling are
  // answered, and nothing is sent or written.
  const QString sameSql = QStringLiteral(
      "SELECT id, name FROM suppliers WHERE lower(name) = lower(?) AND deleted_at IS NULL "
      "ORDER BY active DESC LIMIT 1");
  const QVariantList byName{cleaned};
  if (const std::optional<SqlRow> same = co_await db->getOptional(sameSql, byName)) {
    co_return TillSupplier{same->text(u"id").value_or(QString()), same->text(u"name").value_or(QString())};
  }

  // Made before the cloud is asked, so that the request and the local row carry the same id if the
  // cloud gives no answer.
  const QString id = newId();
  nlohmann::ordered_json body{
      {"id", id.toStdString()},
      {"name", cleaned.toStdString()},
      {"staffId", staffId.toStdString()},
      {"approvedBy", approvedBy ? nlohmann::ordered_json(approvedBy->toStdString()) : nlohmann::ordered_json(nullptr)}};
  SupplierCloud& suppliers = _suppliers;
  // A supplier from the cloud ends the work without a local insert. An exception from the call
  // also leaves the table untouched.
  if (std::optional<TillSupplier> told = co_await suppliers.newSupplier(std::move(body))) co_return *told;

  // Needed just for the insert, so a till without an identity can still be given an existing
  // supplier.
  const TillIdentity identity = enrolledIdentity();
  const QString insertSql = QStringLiteral(
      "INSERT INTO suppliers (id, organisation_id, name, active, updated_by, updated_at, till_new) "
      "VALUES (?, ?, ?, 1, ?, ?, 1)");
  // Five values for seven columns, as active and till_new are fixed at 1 in the statement. The
  // approver, when there is one, is recorded as updated_by in place of the staff member.
  const QVariantList values{id, identity.organisationId, cleaned, approvedBy.value_or(staffId), isoNow(tillNow())};
  co_await db->execute(insertSql, values);
  co_return TillSupplier{id, cleaned};
}

// --- Counting and settings ---

QCoro::Task<CashCounting> ShiftLists::cashCounting() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  const QString sql = QStringLiteral(
      "SELECT count_float_by_denomination, count_cash_up_by_denomination, cash_denominations, blind_closing "
      "FROM organisation_settings WHERE organisation_id = ? LIMIT 1");
  // Without an identity the NULL matches no organisation, so fromRow gets no row and nothing is
  // thrown here, unlike in tillSettings.
  const QVariantList params{identity ? QVariant(identity->organisationId) : QVariant()};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  co_return CashCounting::fromRow(row ? std::optional<TableRow>(tableRowOf(*row)) : std::nullopt, currency().code);
}

QCoro::Task<TillSettings> ShiftLists::tillSettings() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QVariantList params{identity.site.id, identity.organisationId};
  const SqlRows rows = co_await db->getAll(kTillSettingsSql, params);
  co_return tillSettingsOf(rows);
}

// Not a coroutine, so a missing identity throws at the call itself, whereas tillSettings delivers
// the error through its task.
std::unique_ptr<WatchedQuery> ShiftLists::watchTillSettings() const {
  const TillIdentity identity = enrolledIdentity();
  return _db->watch(kTillSettingsSql, {identity.site.id, identity.organisationId},
                    {QStringLiteral("organisation_settings"), QStringLiteral("site_settings")});
}

// No rows means the organisation has no settings row; a shop row alone yields nothing.
TillSettings ShiftLists::tillSettingsOf(const SqlRows& rows) {
  if (rows.empty()) return TillSettings::fromRow(std::nullopt);
  return TillSettings::fromRow(tableRowOf(rows.front()));
}

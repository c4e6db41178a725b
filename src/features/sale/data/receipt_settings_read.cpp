/*
 * Answers each settings question with one query and caches nothing between calls. The reads that
 * depend on the shop or organisation first resolve the identity, which throws before any SQL runs
 * when there is none. The single-setting reads then treat a missing row and a NULL column alike,
 * as std::nullopt, and leave the fallback to a mapping function or a literal. Each coroutine holds
 * its own copy of the shared pointer, so the database context stays alive while it is suspended.
 */
#include "features/sale/data/receipt_settings_read.h"

#include <algorithm>
#include <utility>

#include "core/db/connector/sync_log.h"

ReceiptSettingsRead::ReceiptSettingsRead(std::shared_ptr<SqlContext> db, IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

// An empty reader function counts as not enrolled; calling it untested would throw
// std::bad_function_call instead of the StateError.
TillIdentity ReceiptSettingsRead::enrolledIdentity() const {
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

QCoro::Task<std::optional<SqlRow>> ReceiptSettingsRead::receiptDesignRow() {
  const std::shared_ptr<SqlContext> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString siteId = identity.site.id;
  // Of the organisation's live templates, the one the shop names, else a
  // default one. Once the shop has templates of its own, only those count;
  // a deleted one of them does not, or deleting the shop's last template
  // would leave it with no template at all instead of the default.
  const QString sql = QStringLiteral(
      "SELECT t.*, (SELECT logo_url FROM sites WHERE id = ?) AS shop_logo_url FROM receipt_templates t "
      "LEFT JOIN sites s ON s.id = ? AND s.receipt_template_id = t.id "
      "WHERE t.organisation_id = ? AND t.deleted_at IS NULL AND (s.id IS NOT NULL OR t.is_default = 1) "
      "AND (t.site_id = ? OR NOT EXISTS (SELECT 1 FROM receipt_templates o WHERE o.site_id = ? AND o.deleted_at "
      "IS NULL)) ORDER BY s.id IS NULL LIMIT 1");
  // The values follow the question marks in text order: logo subquery, join, organisation,
  // own-template test, NOT EXISTS. In the ordering, s.id IS NULL is 0 for the template the shop
  // names and 1 for a default, so the named one wins the LIMIT 1.
  const QVariantList args{siteId, siteId, identity.organisationId, siteId, siteId};
  co_return co_await db->getOptional(sql, args);
}

QCoro::Task<ReceiptPrint> ReceiptSettingsRead::receiptPrint() {
  const std::shared_ptr<SqlContext> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString sql = QStringLiteral("SELECT receipt_print FROM site_settings WHERE site_id = ?");
  const QVariantList bySite{identity.site.id};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, bySite);
  co_return receiptPrintFromCode(row ? row->text(u"receipt_print") : std::nullopt);
}

QCoro::Task<int> ReceiptSettingsRead::receiptListCount() {
  const std::shared_ptr<SqlContext> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString sql = QStringLiteral("SELECT receipt_list_count FROM site_settings WHERE site_id = ?");
  const QVariantList bySite{identity.site.id};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, bySite);
  const qint64 count = (row ? row->integer(u"receipt_list_count") : std::nullopt).value_or(10);
  // Clamped while still 64 bits wide, so the cast to int cannot overflow: a stored 80 gives 50 and
  // -3 gives 0.
  co_return static_cast<int>(std::clamp<qint64>(count, 0, 50));
}

QCoro::Task<ButtonLook> ReceiptSettingsRead::buttonLook() {
  const std::shared_ptr<SqlContext> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString sql = QStringLiteral("SELECT product_fields FROM organisation_settings WHERE organisation_id = ?");
  const QVariantList byOrganisation{identity.organisationId};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, byOrganisation);
  co_return buttonLookFromProductFields(row ? row->text(u"product_fields") : std::nullopt);
}

QCoro::Task<QSet<QString>> ReceiptSettingsRead::exemptTaxRateIds() {
  const std::shared_ptr<SqlContext> db = _db;
  const QString sql = QStringLiteral("SELECT id FROM tax_rates WHERE code = 'exempt'");
  // Needs no identity, so this also works before enrolment; no matching rate gives an empty set.
  const SqlRows rows = co_await db->getAll(sql);
  QSet<QString> ids;
  for (const SqlRow& row : rows)
    if (std::optional<QString> id = row.text(u"id")) ids.insert(*id);
  co_return ids;
}

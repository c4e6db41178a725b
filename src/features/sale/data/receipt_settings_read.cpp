#include "features/sale/data/receipt_settings_read.h"

#include <algorithm>
#include <utility>

#include "core/db/connector/sync_log.h"

namespace {

// Trimmed; a blank text is none, so the next source is tried.
std::optional<QString> textOf(const std::optional<SqlRow>& row, QStringView column) {
  if (!row) return std::nullopt;
  std::optional<QString> text = row->text(column);
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<QString> firstOf(std::initializer_list<std::optional<QString>> choices) {
  for (const auto& choice : choices)
    if (choice) return choice;
  return std::nullopt;
}

std::optional<QString> trimmedText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

ReceiptSettingsRead::ReceiptSettingsRead(std::shared_ptr<SqlContext> db, IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

TillIdentity ReceiptSettingsRead::enrolledIdentity() const {
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

QCoro::Task<ReceiptShop> ReceiptSettingsRead::receiptShop() {
  const std::shared_ptr<SqlContext> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QString siteSql = QStringLiteral("SELECT * FROM sites WHERE id = ?");
  const QString organisationSql = QStringLiteral("SELECT * FROM organisations WHERE id = ?");
  const QString settingsSql = QStringLiteral("SELECT refund_days FROM site_settings WHERE site_id = ?");
  const QVariantList bySite{identity.site.id};
  const QVariantList byOrganisation{identity.organisationId};
  const std::optional<SqlRow> site = co_await db->getOptional(siteSql, bySite);
  const std::optional<SqlRow> organisation = co_await db->getOptional(organisationSql, byOrganisation);
  const std::optional<SqlRow> settings = co_await db->getOptional(settingsSql, bySite);

  const auto fromSite = [&site](QStringView column) { return textOf(site, column); };
  const auto fromOrganisation = [&organisation](QStringView column) { return textOf(organisation, column); };

  ReceiptShop shop;
  shop.name = firstOf({fromSite(u"name"), trimmedText(identity.site.name)}).value_or(QString());
  shop.legalName =
      firstOf({fromOrganisation(u"legal_name"), fromOrganisation(u"name"), trimmedText(identity.organisationName)})
          .value_or(QString());
  shop.address = firstOf({fromSite(u"address"), trimmedText(identity.site.address)}).value_or(QString());
  shop.phone = fromSite(u"phone");
  shop.vatNumber = firstOf({fromSite(u"vat_number"), fromOrganisation(u"vat_number")});
  shop.receiptHeader = fromSite(u"receipt_header");
  shop.receiptFooter = fromSite(u"receipt_footer");
  shop.code = fromSite(u"code");
  shop.shopCode = fromSite(u"shop_code");
  shop.companyNumber = fromOrganisation(u"company_number");
  shop.email = firstOf({fromSite(u"email"), fromOrganisation(u"email")});
  shop.website = firstOf({fromSite(u"website"), fromOrganisation(u"website")});
  shop.logoUrl = fromSite(u"logo_url");
  shop.openingHours = weekHours(fromSite(u"opening_hours"));
  if (settings) {
    if (std::optional<qint64> days = settings->integer(u"refund_days")) shop.refundDays = static_cast<int>(*days);
  }
  co_return shop;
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
  const SqlRows rows = co_await db->getAll(sql);
  QSet<QString> ids;
  for (const SqlRow& row : rows)
    if (std::optional<QString> id = row.text(u"id")) ids.insert(*id);
  co_return ids;
}

// Reading the shop's code, settings, opening hours and receipt details from
// the till database.
#include "core/data/powersync_shop_repository.h"

#include <QVariantList>

#include "core/db/sync/sync_database.h"
#include "core/db/table_row_of.h"
#include "keelson/receipt/sale_receipt.h"

namespace {

// Trimmed; a blank text is none, so the next source is tried.
std::optional<QString> textOf(const std::optional<SqlRow>& row, QStringView column) {
  // A row that was not found reads like a blank column, so callers need not test for the row
  // first.
  if (!row) return std::nullopt;
  std::optional<QString> text = row->text(column);
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// The choices stand in order of preference and the first one present wins. A present but empty
// text would win too, so blanks must be turned into none beforehand, as textOf and trimmedText do.
std::optional<QString> firstOf(std::initializer_list<std::optional<QString>> choices) {
  for (const auto& choice : choices)
    if (choice) return choice;
  return std::nullopt;
}

// The same rule as textOf, for the plain texts of the till's identity, which can be empty but not
// absent.
std::optional<QString> trimmedText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

PowerSyncShopRepository::PowerSyncShopRepository(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

// Each read keeps its own hold on the database, so a repository thrown away
// while a read waits leaves nothing dangling.

QCoro::Task<std::optional<QString>> PowerSyncShopRepository::shopCode(QString siteId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList site{siteId};
  const auto row = co_await db->getOptional(QStringLiteral("SELECT shop_code FROM sites WHERE id = ?"), site);
  if (!row) co_return std::nullopt;
  // A null column converts to an empty text, so null and blank share the one test below.
  const QString code = row->value(u"shop_code").toString().trimmed();
  if (code.isEmpty()) co_return std::nullopt;
  co_return code;
}

QCoro::Task<TillSettings> PowerSyncShopRepository::shopSettings(QString siteId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList site{siteId};
  const auto row = co_await db->getOptional(QStringLiteral("SELECT * FROM site_settings WHERE site_id = ?"), site);
  // A shop without a settings row is no failure: fromRow is given none and still yields settings.
  if (!row) co_return TillSettings::fromRow(std::nullopt);
  co_return TillSettings::fromRow(tableRowOf(*row));
}

QCoro::Task<OpeningHoursTexts> PowerSyncShopRepository::openingHours(QString siteId, QString date) {
  const std::shared_ptr<SyncDatabase> db = _db;
  OpeningHoursTexts texts;
  const QVariantList dated{siteId, date};
  const QVariantList site{siteId};
  // The date is matched as text, so it must be written just as the table stores it.
  const auto special = co_await db->getOptional(
      QStringLiteral("SELECT slots FROM site_special_hours WHERE site_id = ? AND date = ?"), dated);
  if (special) {
    const QVariant stored = special->value(u"slots");
    // Only a null leaves the field unset; an empty text is passed on as stored, unlike in textOf.
    if (!stored.isNull()) texts.special = stored.toString();
  }
  // Read even when special hours were found: both texts go back, and the choice between them is
  // left to the caller.
  const auto shop = co_await db->getOptional(QStringLiteral("SELECT opening_hours FROM sites WHERE id = ?"), site);
  if (shop) {
    const QVariant hours = shop->value(u"opening_hours");
    if (!hours.isNull()) texts.weekly = hours.toString();
  }
  co_return texts;
}

QCoro::Task<ReceiptShop> PowerSyncShopRepository::receiptShop(TillIdentity till) {
  // All three rows are fetched before any field is filled, and each may be missing. The synced
  // rows come first; for name, legal name and address, what the till's identity holds stands in
  // for them.
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString siteSql = QStringLiteral("SELECT * FROM sites WHERE id = ?");
  const QString organisationSql = QStringLiteral("SELECT * FROM organisations WHERE id = ?");
  const QString settingsSql = QStringLiteral("SELECT refund_days FROM site_settings WHERE site_id = ?");
  const QVariantList bySite{till.site.id};
  const QVariantList byOrganisation{till.organisationId};
  const std::optional<SqlRow> site = co_await db->getOptional(siteSql, bySite);
  const std::optional<SqlRow> organisation = co_await db->getOptional(organisationSql, byOrganisation);
  const std::optional<SqlRow> settings = co_await db->getOptional(settingsSql, bySite);

  // These borrow the rows held in this coroutine's frame, so they must not be kept beyond it.
  const auto fromSite = [&site](QStringView column) { return textOf(site, column); };
  const auto fromOrganisation = [&organisation](QStringView column) { return textOf(organisation, column); };

  ReceiptShop shop;
  // With a site name of spaces and "High Street" in the till's identity, the first choice is none
  // and the receipt is headed "High Street"; with neither, the name is empty.
  shop.name = firstOf({fromSite(u"name"), trimmedText(till.site.name)}).value_or(QString());
  // The organisation's trading name is tried before the identity's: a blank legal_name with the
  // name "Example Ltd" gives "Example Ltd".
  shop.legalName =
      firstOf({fromOrganisation(u"legal_name"), fromOrganisation(u"name"), trimmedText(till.organisationName)})
          .value_or(QString());
  shop.address = firstOf({fromSite(u"address"), trimmedText(till.site.address)}).value_or(QString());
  // Phone has no second source and stays none when blank, where the name and address above become
  // empty texts.
  shop.phone = fromSite(u"phone");
  // A site's own VAT number goes before the organisation's, as do its email and website below.
  shop.vatNumber = firstOf({fromSite(u"vat_number"), fromOrganisation(u"vat_number")});
  shop.receiptHeader = fromSite(u"receipt_header");
  shop.receiptFooter = fromSite(u"receipt_footer");
  // Two separate columns: `code` here, and below it `shop_code`, the one that shopCode() reads.
  shop.code = fromSite(u"code");
  shop.shopCode = fromSite(u"shop_code");
  shop.companyNumber = fromOrganisation(u"company_number");
  shop.email = firstOf({fromSite(u"email"), fromOrganisation(u"email")});
  shop.website = firstOf({fromSite(u"website"), fromOrganisation(u"website")});
  shop.logoUrl = fromSite(u"logo_url");
  shop.openingHours = weekHours(fromSite(u"opening_hours"));
  if (settings) {
    // Without a settings row or a value in it, refundDays keeps what ReceiptShop starts with.
    if (std::optional<qint64> days = settings->integer(u"refund_days")) shop.refundDays = static_cast<int>(*days);
  }
  co_return shop;
}

// The catalogue changes a till writes to its database: product corrections,
// quick adds, day prices and the journal of products added through the
// cloud. Each change and its journal row share one write transaction, so a
// refused change leaves nothing behind; synced rows carry who changed them
// into the upload queue.
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

#include "core/db/pos_database.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "features/sale/data/catalogue_rows.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "features/sale/domain/catalogue_exception.h"
#include "features/sale/domain/plu_rules.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

using Columns = QList<QPair<QString, QVariant>>;

// A value that isn't set becomes an invalid QVariant, which stands for NULL in the column. A set
// value is kept as it is, even when it is an empty string or 0.
QVariant orNull(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }
QVariant orNull(const std::optional<int>& value) { return value ? QVariant(*value) : QVariant(); }

// Unset and empty both count as no text, but a string of spaces counts as text because nothing is
// trimmed here.
bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// Text of only spaces comes back as none, so together with orNull the column gets NULL rather than
// a blank string.
std::optional<QString> trimmedOrNone(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Who the journal names for a change: the signed-in member of staff, and
// the person who approved when that is someone else.
struct JournalPeople {
  QString staffId;
  // Stays unset when the member of staff made the change on their own authority.
  std::optional<QString> approvedBy;
};

// With actor A and staff B the journal names B, approved by A. When both are A, or no staff is
// given, it names A with no approver.
JournalPeople journalPeople(const QString& actorId, const std::optional<QString>& staffId) {
  if (!staffId) return {actorId, std::nullopt};
  return {*staffId, *staffId != actorId ? std::optional<QString>(actorId) : std::nullopt};
}

// Writes one row of a synced table through its view, so the change is queued
// for upload, stamped with the actor. Only the given columns of an existing
// row change. Table and column names are the till's own, never input.
QCoro::Task<void> upsertRow(WriteContext& tx, QString table, QString id, QString actorId, Columns columns,
                            std::optional<QPair<QString, QVariant>> owner, std::optional<QString> organisationId,
                            Instant now) {
  // The stamps join the caller's columns before the branch below, so an update and an insert both
  // carry them. For actor u1 the metadata reads {"actor":"u1"}. The list is passed by value, so
  // the caller's own copy doesn't grow.
  columns << qMakePair(QStringLiteral("updated_by"), QVariant(actorId))
          << qMakePair(QStringLiteral("updated_at"), QVariant(isoNow(now)))
          << qMakePair(
                 QStringLiteral("_metadata"),
                 QVariant(QString::fromUtf8(
                     QJsonDocument(QJsonObject{{QStringLiteral("actor"), actorId}}).toJson(QJsonDocument::Compact))));
  const QVariantList idParam{id};
  // SQLite can't run an ON CONFLICT upsert against a view, so the row is looked up first and the
  // statement chosen from the answer. Both run in the caller's transaction, so the answer still
  // holds when the write follows.
  const std::optional<SqlRow> existing =
      co_await tx.getOptional(QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(table), idParam);
  QStringList names;
  QVariantList values;
  if (existing) {
    for (const auto& [name, value] : std::as_const(columns)) {
      names << name + QStringLiteral(" = ?");
      values << value;
    }
    // The id goes in last because its placeholder comes last: columns a and b give "SET a = ?, b =
    // ? WHERE id = ?" with the values a, b, id.
    values << id;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, names.join(QStringLiteral(", ")));
    co_await tx.execute(sql, values);
    // An update ends here without touching the owner column, so an existing row stays with the
    // organisation or site it already has.
    co_return;
  }
  // A row belongs to an organisation unless the caller names another owner column, as the price
  // step of editProduct does with site_id. Without an organisation id the column is NULL.
  const QPair<QString, QVariant> ownerColumn =
      owner ? *owner : qMakePair(QStringLiteral("organisation_id"), orNull(organisationId));
  names << QStringLiteral("id") << ownerColumn.first;
  values << id << ownerColumn.second;
  for (const auto& [name, value] : std::as_const(columns)) {
    names << name;
    values << value;
  }
  // One mark for each name. Names and values must therefore be added in pairs and in the same
  // order, or values land in the wrong columns.
  QStringList marks;
  for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  co_await tx.execute(sql, values);
}

// Gives the new PLU to the edited product: other products holding the same
// number move to the next free PLUs. A kit's PLU is printed on its labels,
// so a clash with a kit refuses the edit. The moves go into the stored rows
// only: the cloud makes the same moves when the edit reaches it.
QCoro::Task<void> freePlu(WriteContext& tx, QString productId, QString pluCode) {
  // A code that doesn't read as a number can't clash by number, so nothing is moved for it.
  const std::optional<std::int64_t> number = PluRules::numberOf(pluCode);
  if (!number) co_return;
  // The edited product's own id is left out of the search, so saving it with the PLU it already
  // has is no clash.
  const QVariantList params{productId, static_cast<qint64>(*number)};
  // Codes are compared as integers, so a stored "012" clashes with 12. The GLOB keeps only codes
  // that start with a digit; without it a code such as "abc" would cast to 0 and look like a
  // holder of PLU 0.
  const SqlRows holders = co_await tx.getAll(
      QStringLiteral(
          "SELECT p.id, EXISTS (SELECT 1 FROM product_kit_components c WHERE c.kit_product_id = p.id) AS kit "
          "FROM products p WHERE p.id != ? AND p.plu_code GLOB '[0-9]*' "
          "AND CAST(p.plu_code AS INTEGER) = ?"),
      params);
  if (holders.empty()) co_return;
  // Every holder is checked before the first one is moved, so a kit further down the list stops
  // the edit before any product has a new number.
  for (const SqlRow& holder : holders) {
    if (sqlBool(holder.value(u"kit")))
      throw CatalogueException(QStringLiteral("That PLU belongs to a kit. Use another code."));
  }
  // The new code is put in by hand because the edited product's row doesn't hold it yet. The codes
  // in the table follow, and each number given out below is added too, so two moved products can't
  // get the same one.
  QList<QString> taken{pluCode};
  const SqlRows codes =
      co_await tx.getAll(QStringLiteral("SELECT plu_code FROM products WHERE plu_code GLOB '[0-9]*'"));
  for (const SqlRow& row : codes) taken << row.text(u"plu_code").value_or(QString());
  const QString storage = QStringLiteral("ps_data__products");
  for (const SqlRow& holder : holders) {
    const std::optional<QString> next = PluRules::next(taken);
    if (!next) co_return;
    taken << *next;
    const QVariantList move{*next, holder.text(u"id").value_or(QString())};
    // json_set on a NULL document gives NULL, so an empty object stands in for it. Only the
    // plu_code key changes; the rest of the stored document is kept.
    co_await tx.execute(
        QStringLiteral("UPDATE %1 SET data = json_set(COALESCE(data, '{}'), '$.plu_code', ?) WHERE id = ?")
            .arg(storage),
        move);
  }
}

}  // namespace

// Returns nothing for a product that can't be edited this way: one that is unknown, deleted, a
// kit, a department item or held under a system key, or one whose stock is tied to another
// product.
QCoro::Task<std::optional<EditableProduct>> PowerSyncCatalogueRepository::productForEdit(QString productId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<Product> product = co_await productById(productId);
  if (!product || product->deleted || product->isKit || product->departmentItem || product->systemKey) {
    co_return std::nullopt;
  }
  const QVariantList params{productId};
  // counted_here is true when another product that isn't deleted names this one as its stock
  // product. A row that names itself doesn't count.
  const std::optional<SqlRow> row = co_await db->getOptional(
      QStringLiteral("SELECT vat_follows_category, age_follows_category, stock_product_id, "
                     "EXISTS (SELECT 1 FROM products o WHERE o.stock_product_id = p.id AND o.id != p.id "
                     "AND o.deleted_at IS NULL) AS counted_here FROM products p WHERE p.id = ?"),
      params);
  if (!row) co_return std::nullopt;
  // A stock link in either direction rules the product out: its stock is counted on another
  // product, or another product's stock is counted on it.
  if (hasText(row->text(u"stock_product_id")) || sqlBool(row->value(u"counted_here"))) co_return std::nullopt;
  // NULL counts as following the category, so a row that never had the flag set behaves like 1.
  // Only a stored false value means the product has its own setting.
  auto follows = [&row](QStringView column) { return row->isNull(column) || sqlBool(row->value(column)); };
  co_return EditableProduct{*product, follows(u"vat_follows_category"), follows(u"age_follows_category")};
}

// Writes only the fields the edit carries. The checks come first, then the PLU moves, the products
// row, the shop's price and the journal row, all inside one transaction, so a refusal at any step
// undoes the steps before it.
QCoro::Task<void> PowerSyncCatalogueRepository::editProduct(ProductEdit edit, QString actorId,
                                                            std::optional<QString> staffId) {
  if (edit.isEmpty()) co_return;
  const std::shared_ptr<SyncDatabase> db = _db;
  // Without an identity the edit still goes through, but it writes no journal row, and a products
  // row inserted by it would have no organisation.
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  // Read once, so the row stamps and the time of the price change agree.
  const Instant at = now();
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QVariantList idParam{edit.productId};
    // Looked up inside the transaction, so a product deleted since the editor was opened is
    // refused here instead of being written again by upsertRow.
    const std::optional<SqlRow> product =
        co_await tx.getOptional(QStringLiteral("SELECT catalogue_item_id, brand_id, name, display_name FROM products "
                                               "WHERE id = ? AND deleted_at IS NULL"),
                                idParam);
    if (!product) throw CatalogueException(QStringLiteral("That product isn’t here any more."));
    // No row here means the shop has no entry for this product yet; the price step below then
    // inserts one.
    const std::optional<SqlRow> shopRow = co_await tx.getOptional(
        QStringLiteral("SELECT id, min_price_pence FROM site_products WHERE product_id = ?"), idParam);

    // Kits and member prices rule out any unit but each. A change to each skips these checks, and
    // a deleted kit doesn't count as holding the product.
    if (edit.saleUnit && *edit.saleUnit != SaleUnit::each) {
      const QVariantList twice{edit.productId, edit.productId};
      const SqlRow kit = co_await tx.get(
          QStringLiteral("SELECT EXISTS (SELECT 1 FROM product_kit_components c JOIN products k "
                         "ON k.id = c.kit_product_id WHERE c.component_product_id = ? AND k.deleted_at IS NULL) "
                         "AS in_kit, EXISTS (SELECT 1 FROM product_group_prices g WHERE g.product_id = ?) "
                         "AS member_priced"),
          twice);
      if (sqlBool(kit.value(u"in_kit"))) {
        throw CatalogueException(QStringLiteral("This product is part of a kit, so it can’t be sold by weight."));
      }
      if (sqlBool(kit.value(u"member_priced"))) {
        throw CatalogueException(QStringLiteral("This product has member prices, so it can’t be sold by weight."));
      }
    }
    // The products row still has its old PLU at this point, so that number counts as taken. When a
    // product goes from 5 to 7, the old holder of 7 isn't given 5.
    if (edit.pluCode) co_await freePlu(tx, edit.productId, *edit.pluCode);

    Columns columns;
    if (edit.name) {
      const QString name = edit.name->trimmed();
      const bool branded = hasText(product->text(u"brand_id"));
      // Decides which column the new name goes to. A product with a brand, a catalogue item or a
      // display name gets the text as its display name and keeps its underlying name; any other
      // product is renamed directly.
      const bool showsDisplayName =
          branded || hasText(product->text(u"catalogue_item_id")) || hasText(product->text(u"display_name"));
      if (showsDisplayName) {
        // Typing the underlying name again clears the display name. With the name "Milk 1L" and
        // the display name "Fresh milk", entering "Milk 1L" stores NULL. A branded product keeps
        // the typed text even when it is the same.
        const bool sameAsName = name == product->text(u"name").value_or(QString());
        columns << qMakePair(QStringLiteral("display_name"), sameAsName && !branded ? QVariant() : QVariant(name));
      } else {
        columns << qMakePair(QStringLiteral("name"), QVariant(name));
      }
    }
    if (edit.departmentId) columns << qMakePair(QStringLiteral("department_id"), QVariant(*edit.departmentId));
    if (edit.saleUnit) columns << qMakePair(QStringLiteral("sale_unit"), QVariant(toText(*edit.saleUnit)));
    if (edit.pluCode) columns << qMakePair(QStringLiteral("plu_code"), QVariant(*edit.pluCode));
    if (edit.vat) {
      // The three VAT columns are written together, so a new rate never sits beside the tax rate
      // id or follow flag of the earlier choice.
      columns << qMakePair(QStringLiteral("vat_follows_category"), QVariant(edit.vat->followsCategory ? 1 : 0))
              << qMakePair(QStringLiteral("vat_rate"), orNull(edit.vat->rate))
              << qMakePair(QStringLiteral("tax_rate_id"), orNull(edit.vat->taxRateId));
    }
    if (edit.age) {
      // age_restricted is derived from whether a minimum age is set, so the two can't disagree: 18
      // gives 1, and no age gives 0 and a NULL min_age.
      columns << qMakePair(QStringLiteral("age_follows_category"), QVariant(edit.age->followsCategory ? 1 : 0))
              << qMakePair(QStringLiteral("min_age"), orNull(edit.age->minAge))
              << qMakePair(QStringLiteral("born_ban"), QVariant(edit.age->bornBan ? 1 : 0))
              << qMakePair(QStringLiteral("age_restricted"), QVariant(edit.age->minAge ? 1 : 0));
    }
    const std::optional<QString> organisationId =
        identity ? std::optional<QString>(identity->organisationId) : std::nullopt;
    // An edit of the price alone leaves the products row as it is. Without this test upsertRow
    // would still write the stamps and queue an upload for a product that didn't change.
    if (!columns.isEmpty()) {
      co_await upsertRow(tx, QStringLiteral("products"), edit.productId, actorId, columns, std::nullopt, organisationId,
                         at);
    }

    if (edit.pricePence) {
      const QVariantList actorParam{actorId};
      // The price change stores the person's name as text, with the display name first. An actor
      // who isn't in till_staff doesn't stop the change.
      const std::optional<SqlRow> actor = co_await tx.getOptional(
          QStringLiteral("SELECT COALESCE(NULLIF(display_name, ''), name) AS name FROM till_staff "
                         "WHERE user_id = ? LIMIT 1"),
          actorParam);
      const qint64 price = *edit.pricePence;
      Columns shopColumns;
      // Only a new shop row is marked as ranged here; an existing row keeps the setting it has.
      if (!shopRow) {
        shopColumns << qMakePair(QStringLiteral("product_id"), QVariant(edit.productId))
                    << qMakePair(QStringLiteral("ranged"), QVariant(1));
      }
      shopColumns << qMakePair(QStringLiteral("price_pence"), QVariant(price))
                  << qMakePair(QStringLiteral("price_changed_at"), QVariant(isoNow(at)))
                  << qMakePair(QStringLiteral("price_changed_by"),
                               QVariant(actor ? actor->text(u"name").value_or(QString()) : QString()));
      // The minimum price may not stay above the price. A minimum of 150 with a new price of 120
      // drops to 120, while a minimum of 100 is left alone. A NULL minimum falls back to the price
      // itself, so it isn't written.
      if (shopRow && shopRow->integer(u"min_price_pence").value_or(price) > price) {
        shopColumns << qMakePair(QStringLiteral("min_price_pence"), QVariant(price));
      }
      // The id of the existing row makes upsertRow update it; a new id makes it insert.
      const QString shopRowId = shopRow ? shopRow->text(u"id").value_or(newId()) : newId();
      const std::optional<QString> site = siteId();
      co_await upsertRow(tx, QStringLiteral("site_products"), shopRowId, actorId, shopColumns,
                         qMakePair(QStringLiteral("site_id"), orNull(site)), organisationId, at);
    }

    if (identity) {
      const JournalPeople people = journalPeople(actorId, staffId);
      JournalEntryOptions options;
      options.approvedBy = people.approvedBy;
      // The journal row carries an amount only when the price was part of the edit.
      options.amountPence = edit.pricePence ? std::optional<qint64>(*edit.pricePence) : std::nullopt;
      co_await TillAudit::append(tx, *identity, TillTransactionKind::productEdit, edit.productId, people.staffId,
                                 options);
    }
  };
  // The lambda refers to locals of this coroutine, so the transaction has to be awaited here.
  // Starting it without waiting would leave those references dangling.
  co_await db->writeTransaction(write);
}

// Writes a whole draft, as a new product or over an existing one with the same id. Unlike
// editProduct it doesn't skip unset fields: an empty barcode or PLU is stored as NULL. The price
// goes into the products row, not the shop's row.
QCoro::Task<void> PowerSyncCatalogueRepository::saveProduct(ProductDraft draft, QString actorId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  const Instant at = now();
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    if (draft.barcode) {
      // A barcode can sit on the product itself or in product_barcodes, so both are searched. The
      // draft's own id is left out of each search, which lets a product be saved again with its
      // own barcode.
      const QVariantList params{draft.id, *draft.barcode, draft.id, *draft.barcode};
      const SqlRow taken = co_await tx.get(
          QStringLiteral("SELECT EXISTS (SELECT 1 FROM products WHERE id != ? AND barcode = ?) "
                         "OR EXISTS (SELECT 1 FROM product_barcodes WHERE product_id != ? AND barcode = ?) AS taken"),
          params);
      if (sqlBool(taken.value(u"taken"))) {
        throw CatalogueException(QStringLiteral("Another product already has this barcode"));
      }
    }
    // A clash refuses the save here, where freePlu would move the other product to a new number.
    if (draft.pluCode) {
      const QVariantList params{draft.id, *draft.pluCode};
      const SqlRow taken = co_await tx.get(
          QStringLiteral("SELECT EXISTS (SELECT 1 FROM products WHERE id != ? AND plu_code = ?) AS taken"), params);
      if (sqlBool(taken.value(u"taken"))) {
        throw CatalogueException(QStringLiteral("Another product already has this product code"));
      }
    }
    const QVariantList idParam{draft.id};
    // Read before the write below, because afterwards the row would exist either way and a first
    // save couldn't be told from a later one. A brand counts as shared when it has no
    // organisation.
    const std::optional<SqlRow> existing = co_await tx.getOptional(
        QStringLiteral("SELECT p.catalogue_item_id, p.brand_id, "
                       "EXISTS (SELECT 1 FROM brands b WHERE b.id = p.brand_id AND b.organisation_id IS NULL) "
                       "AS shared_brand FROM products p WHERE p.id = ?"),
        idParam);
    // A product tied to a catalogue item keeps its stored name, size, age mark and case size; the
    // draft's values for these are used only for products without that tie.
    const bool fromShared = existing && hasText(existing->text(u"catalogue_item_id"));

    Columns columns{qMakePair(QStringLiteral("department_id"), QVariant(draft.departmentId))};
    // The brand survives only when the product comes from the catalogue and its brand is shared.
    // In any other case brand_id is set to NULL, also on a product that is already stored.
    const bool keepBrand = fromShared && sqlBool(existing->value(u"shared_brand"));
    columns << qMakePair(QStringLiteral("brand_id"), keepBrand ? existing->value(u"brand_id") : QVariant());
    if (!fromShared) {
      columns << qMakePair(QStringLiteral("name"), QVariant(draft.name.trimmed()))
              << qMakePair(QStringLiteral("size"), orNull(trimmedOrNone(draft.size)))
              << qMakePair(QStringLiteral("age_restricted"), QVariant(draft.ageRestricted ? 1 : 0))
              << qMakePair(QStringLiteral("units_per_case"), QVariant(draft.unitsPerCase));
    }
    // These go in on each save, first or later, the fixed values included: cost and badge become
    // NULL, favourite 0, and stock tracking and active 1.
    columns << qMakePair(QStringLiteral("display_name"), orNull(trimmedOrNone(draft.displayName)))
            << qMakePair(QStringLiteral("barcode"), orNull(draft.barcode))
            << qMakePair(QStringLiteral("plu_code"), orNull(draft.pluCode))
            << qMakePair(QStringLiteral("own_label"), QVariant(0))
            << qMakePair(QStringLiteral("price_pence"), QVariant(static_cast<qint64>(draft.pricePence)))
            << qMakePair(QStringLiteral("cost_pence"), QVariant())
            << qMakePair(QStringLiteral("vat_rate"), QVariant(draft.vatRate))
            << qMakePair(QStringLiteral("tax_rate_id"), orNull(draft.taxRateId))
            << qMakePair(QStringLiteral("vat_follows_category"), QVariant(draft.vatFollowsCategory ? 1 : 0))
            << qMakePair(QStringLiteral("age_follows_category"), QVariant(draft.ageFollowsCategory ? 1 : 0))
            << qMakePair(QStringLiteral("min_age"), orNull(draft.minAge))
            << qMakePair(QStringLiteral("born_ban"), QVariant(draft.bornBan.value_or(false) ? 1 : 0))
            << qMakePair(QStringLiteral("sale_unit"), QVariant(toText(draft.saleUnit)))
            << qMakePair(QStringLiteral("track_stock"), QVariant(1))
            << qMakePair(QStringLiteral("favourite"), QVariant(0)) << qMakePair(QStringLiteral("badge"), QVariant())
            << qMakePair(QStringLiteral("active"), QVariant(1));
    const std::optional<QString> organisationId =
        identity ? std::optional<QString>(identity->organisationId) : std::nullopt;
    co_await upsertRow(tx, QStringLiteral("products"), draft.id, actorId, columns, std::nullopt, organisationId, at);

    // Only the first save is journalled, so saving the same product again doesn't count as a
    // second quick add.
    if (!existing && identity) {
      const JournalPeople people = journalPeople(actorId, draft.staffId);
      JournalEntryOptions options;
      options.approvedBy = people.approvedBy;
      // The price is put in the journal only when the draft names a member of staff.
      options.amountPence = draft.staffId ? std::optional<qint64>(draft.pricePence) : std::nullopt;
      co_await TillAudit::append(tx, *identity, TillTransactionKind::quickAdd, draft.id, people.staffId, options);
    }
  };
  co_await db->writeTransaction(write);
}

// Lists the PLUs in use by products that aren't deleted. Kits are marked because freePlu refuses
// to take a number from them, while other holders can be moved.
QCoro::Task<QList<PluHolder>> PowerSyncCatalogueRepository::pluHolders() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const SqlRows rows = co_await db->getAll(
      QStringLiteral("SELECT p.id, COALESCE(NULLIF(p.display_name, ''), p.name) AS name, p.plu_code, "
                     "EXISTS (SELECT 1 FROM product_kit_components c WHERE c.kit_product_id = p.id) AS kit "
                     "FROM products p WHERE p.deleted_at IS NULL AND p.plu_code IS NOT NULL AND p.plu_code != ''"));
  QList<PluHolder> holders;
  for (const SqlRow& row : rows) {
    holders << PluHolder{row.text(u"id").value_or(QString()), row.text(u"name").value_or(QString()),
                         row.text(u"plu_code").value_or(QString()), sqlBool(row.value(u"kit"))};
  }
  co_return holders;
}

// Keeps one price for each product until the end of the shop day: the earlier price is deleted and
// the new one inserted in the same transaction, so a reader never finds the product with neither.
QCoro::Task<void> PowerSyncCatalogueRepository::rememberDayPrice(QString productId, std::int64_t pricePence,
                                                                 QString enteredBy) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const Instant at = now();
  // The same moment serves as the entry time and as the cut-off for the clean-up below.
  const QString nowText = isoNow(at);
  const QString until = isoNow(shopDayEnd(at));
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QVariantList product{productId};
    co_await tx.execute(QStringLiteral("DELETE FROM day_prices WHERE product_id = ?"), product);
    const QVariantList row{newId(), productId, static_cast<qint64>(pricePence), until, enteredBy, nowText};
    co_await tx.execute(QStringLiteral("INSERT INTO day_prices (id, product_id, price_pence, valid_until, entered_by, "
                                       "entered_at) VALUES (?, ?, ?, ?, ?, ?)"),
                        row);
    const QVariantList cutOff{nowText};
    // Clears the ended prices of all products. julianday compares points in time rather than text,
    // and a price ending exactly now counts as ended. A time SQLite can't read gives NULL, so that
    // row stays.
    co_await tx.execute(QStringLiteral("DELETE FROM day_prices WHERE julianday(valid_until) <= julianday(?)"), cutOff);
  };
  co_await db->writeTransaction(write);
}

// Writes only the journal row and leaves the product alone. Without an identity there is no till
// to journal for, so it does nothing. The price is recorded whether or not a member of staff is
// named, unlike in saveProduct.
QCoro::Task<void> PowerSyncCatalogueRepository::logQuickAdd(QString productId, QString actorId,
                                                            std::optional<QString> staffId, std::int64_t pricePence) {
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) co_return;
  const std::shared_ptr<SyncDatabase> db = _db;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const JournalPeople people = journalPeople(actorId, staffId);
    JournalEntryOptions options;
    options.approvedBy = people.approvedBy;
    options.amountPence = static_cast<qint64>(pricePence);
    co_await TillAudit::append(tx, *identity, TillTransactionKind::quickAdd, productId, people.staffId, options);
  };
  co_await db->writeTransaction(write);
}

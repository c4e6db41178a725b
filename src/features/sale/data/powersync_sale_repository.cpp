/*
 * Records a finished sale on the till and answers questions about earlier ones. recordSale does
 * the writing: inside one write transaction it takes a receipt sequence, builds a SaleRecord from
 * the basket and tenders, and passes that record to the insert helpers for the sale, its lines,
 * stock movements and payments. It then reads the rows back, compares their digest with the
 * record's, and appends the journal entry and paid-outs before the batch is finished. The
 * remaining reads are forwarded to three reader objects that share this class's database and
 * identity reader, while nextReceiptNumber looks up the coming number without a sale.
 */
#include "features/sale/data/powersync_sale_repository.h"

#include <QVariantList>

#include <stdexcept>

#include "core/db/cash_movement_row.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/batched_writes.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "core/db/table_row_of.h"
#include "core/db/till_audit.h"
#include "features/sale/data/sql_values.h"
#include "features/sale/domain/sale_record_builder.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/receipt_token.h"
#include "keelson/receipt/slip_numbering.h"
#include "keelson/security/journal_hash.h"

namespace {

// Gives the digest fields of the sale as it was taken, the counterpart of digestOfStoredSale.
// recordSale compares the digests of the two, so a field filled here must be filled there with the
// same meaning, or sales would be refused.
SaleDigestFields digestOfRecord(const SaleRecord& record) {
  SaleDigestFields fields{record.id, record.subtotalPence, record.discountPence, record.vatPence, record.totalPence, {},
                          {}};
  for (const SaleLineRecord& line : record.lines) {
    // The values are positional and several neighbours are plain whole numbers, so a swapped pair
    // could still compile. The order is the same as in digestOfStoredSale: id, product, quantity,
    // unit price, VAT rate, discount, total, VAT.
    fields.lines << SaleDigestLine{line.id,      line.productId,     line.quantity,   line.unitPricePence,
                                   line.vatRate, line.discountPence, line.totalPence, line.vatPence};
  }
  for (const PaymentRecord& payment : record.payments) {
    // The method goes in as text because the database holds it as text. insertPayment stores the
    // result of the same toText call, which lets the two sides match.
    fields.payments << SaleDigestPayment{payment.id, toText(payment.method), payment.amountPence,
                                         payment.cashbackPence};
  }
  return fields;
}

// The digest fields of the sale as the database now holds it, read in one
// go on the transaction's connection.
SaleDigestFields digestOfStoredSale(SqlConnection& connection, const QString& saleId) {
  const QVariantList bySale{saleId};
  // A null discount reads as 0, the same figure a record without a discount carries, so the two
  // forms give the same digest field.
  const QString saleSql = QStringLiteral(
      "SELECT subtotal_pence, COALESCE(discount_pence, 0) AS discount_pence, vat_pence, total_pence "
      "FROM sales WHERE id = ?");
  const std::optional<SqlRow> sale = connection.queryOptional(saleSql, bySale);
  // The sale was inserted earlier in this same transaction, so its absence means the write did not
  // take. The throw leaves recordSale's transaction body before anything is journalled.
  if (!sale) throw NoRowError();
  SaleDigestFields fields;
  // The id comes from the argument, as the query selects by it and does not return it.
  fields.saleId = saleId;
  fields.subtotalPence = sale->integer(u"subtotal_pence").value_or(0);
  fields.discountPence = sale->integer(u"discount_pence").value_or(0);
  fields.vatPence = sale->integer(u"vat_pence").value_or(0);
  fields.totalPence = sale->integer(u"total_pence").value_or(0);

  const QString lineSql = QStringLiteral(
      "SELECT id, product_id, quantity, unit_price_pence, vat_rate, COALESCE(discount_pence, 0) AS discount_pence, "
      "total_pence, vat_pence FROM sale_lines WHERE sale_id = ?");
  // A null column becomes 0 or an empty text instead of stopping the read. If the sale taken had
  // another value there, the digest comparison in recordSale catches the difference.
  for (const SqlRow& row : connection.query(lineSql, bySale)) {
    fields.lines << SaleDigestLine{
        row.text(u"id").value_or(QString()),     row.text(u"product_id").value_or(QString()),
        row.integer(u"quantity").value_or(0),    row.integer(u"unit_price_pence").value_or(0),
        row.integer(u"vat_rate").value_or(0),    row.integer(u"discount_pence").value_or(0),
        row.integer(u"total_pence").value_or(0), row.integer(u"vat_pence").value_or(0)};
  }
  const QString paymentSql = QStringLiteral(
      "SELECT id, method, amount_pence, COALESCE(cashback_pence, 0) AS cashback_pence FROM sale_payments "
      "WHERE sale_id = ?");
  for (const SqlRow& row : connection.query(paymentSql, bySale)) {
    fields.payments << SaleDigestPayment{row.text(u"id").value_or(QString()), row.text(u"method").value_or(QString()),
                                         row.integer(u"amount_pence").value_or(0),
                                         row.integer(u"cashback_pence").value_or(0)};
  }
  return fields;
}

// Turns a sequence into the printed number: by the slip numbering when there is one, otherwise
// from the till number and the sequence.
QString receiptNumberOf(const std::optional<SlipNumbering>& numbering, int tillNumber, qint64 sequence) {
  return numbering ? numbering->receipt(sequence) : receiptNumber(tillNumber, sequence);
}

// Writes the one `sales` row. The values are bound by position, so the 22 columns, 22 placeholders
// and 22 list entries must be changed together and kept in the same order.
QCoro::Task<void> insertSale(SqlContext& tx, const TillIdentity& identity, const SaleRecord& record) {
  const QString sql = QStringLiteral(
      "INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, receipt_token, "
      "subtotal_pence, discount_percent, discount_pence, vat_pence, total_pence, customer_id, "
      "organisation_customer_id, staff_purchase_for, loyalty_member_code, loyalty_member_ref, loyalty_tier, "
      "loyalty_group, loyalty_scanned_at, occurred_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The scan time is optional and is stored as text. Without a scan it stays empty here and orNull
  // binds it as null, so no time is made up for it.
  const std::optional<QString> scannedAt =
      record.loyaltyScannedAt ? std::optional<QString>(isoNow(*record.loyaltyScannedAt)) : std::nullopt;
  const QVariantList values{record.id,
                            identity.site.id,
                            identity.tillId,
                            record.shiftId,
                            record.staffId,
                            record.receiptNumber,
                            whole(record.receiptSeq),
                            orNull(record.receiptToken),
                            whole(record.subtotalPence),
                            whole(record.discountPercent),
                            whole(record.discountPence),
                            whole(record.vatPence),
                            whole(record.totalPence),
                            orNull(record.customerId),
                            orNull(record.organisationCustomerId),
                            orNull(record.staffPurchaseFor),
                            orNull(record.loyaltyMemberCode),
                            orNull(record.loyaltyMemberRef),
                            orNull(record.loyaltyTier),
                            orNull(record.loyaltyGroup),
                            orNull(scannedAt),
                            isoNow(record.soldAt)};
  co_await tx.execute(sql, values);
}

// Writes one `sale_lines` row and, for a line that tracks stock, the matching stock movement. Both
// go through the caller's transaction, so the line and its stock change are kept or dropped
// together.
QCoro::Task<void> insertLine(SqlContext& tx, const TillIdentity& identity, const SaleRecord& record,
                             const SaleLineRecord& line) {
  const QString sql = QStringLiteral(
      "INSERT INTO sale_lines (id, site_id, sale_id, product_id, is_kit, parent_line_id, name, department_id, "
      "quantity, quantity_milli, unit_price_pence, list_price_pence, open_price, vat_rate, tax_rate_id, "
      "discount_pence, discount_source, discount_percent, discount_reason_id, discount_reason, approved_by, "
      "promotion_id, promotion_name, reduction_id, scanned_code, price_group, member_price_id, total_pence, vat_pence) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // These 29 values follow the column list by position. The sale id comes from the record, since
  // the line is passed without a link to its sale.
  const QVariantList values{line.id,
                            identity.site.id,
                            record.id,
                            line.productId,
                            flag(line.isKit),
                            orNull(line.parentLineId),
                            line.name,
                            orNull(line.departmentId),
                            whole(line.quantity),
                            orNull(line.quantityMilli),
                            whole(line.unitPricePence),
                            orNull(line.listPricePence),
                            flag(line.openPrice),
                            whole(line.vatRate),
                            orNull(line.taxRateId),
                            whole(line.discountPence),
                            line.discountSource,
                            orNull(line.discountPercent),
                            orNull(line.discountReasonId),
                            orNull(line.discountReason),
                            orNull(line.approvedBy),
                            orNull(line.promotionId),
                            orNull(line.promotionName),
                            orNull(line.reductionId),
                            orNull(line.scannedCode),
                            orNull(line.priceGroup),
                            orNull(line.memberPriceId),
                            whole(line.totalPence),
                            whole(line.vatPence)};
  co_await tx.execute(sql, values);

  // A line that does not track stock is finished here: it is sold and stored, but no movement is
  // written for it.
  if (!line.tracksStock) co_return;
  // Stock goes out as the line's thousandths; the whole units beside them are
  // rounded half away from zero, so a returned (negative) line comes back in.
  const std::int64_t milli = line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
  // A line of quantity 2 with no thousandths of its own counts as 2000 and is stored as deltas of
  // -2 and -2000. A line of 1500 thousandths gives -2 and -1500, so the thousandths are the exact
  // figure. A returned quantity of -1 gives +1 and +1000.
  const QString movementSql = QStringLiteral(
      "INSERT INTO stock_movements (id, site_id, product_id, staff_id, type, quantity_delta, quantity_delta_milli, "
      "reference_id, occurred_at) VALUES (?, ?, ?, ?, 'sale', ?, ?, ?, ?)");
  // The movement refers to the sale, not the line, so two lines of one product leave two movements
  // with the same reference and their own ids.
  const QVariantList movement{newId(),        identity.site.id,          line.productId,
                              record.staffId, whole(-wholeUnits(milli)), whole(-milli),
                              record.id,      isoNow(record.soldAt)};
  co_await tx.execute(movementSql, movement);
}

// A product of the organisation's catalogue that the shop has not ranged
// joins the shop the first time it is sold there. Department items and
// system products never do.
QCoro::Task<void> addToShop(SqlContext& tx, const SaleRecord& record, const SaleLineRecord& line) {
  // The conditions sit in the insert itself, so a product that fails one of them simply adds no
  // row. The last condition also sees rows added earlier in this transaction: a product on two
  // lines is added by the first, and that line's price stands.
  const QString sql = QStringLiteral(
      "INSERT INTO shop_adds (id, product_id, price_pence, added_at) "
      "SELECT ?, p.id, ?, ? FROM products p WHERE p.id = ? AND COALESCE(p.department_item, 0) = 0 "
      "AND p.system_key IS NULL "
      "AND NOT EXISTS (SELECT 1 FROM site_products sp WHERE sp.product_id = p.id) "
      "AND NOT EXISTS (SELECT 1 FROM shop_adds sa WHERE sa.product_id = p.id)");
  // A price is kept just for an open-price line that has no parent line; otherwise it is null. The
  // list price is preferred to the unit price: with a list price of 500 and a unit price of 450 it
  // stores 500, and without a list price 450.
  const bool keyed = line.openPrice && !line.parentLineId;
  const QVariant price = keyed ? whole(line.listPricePence.value_or(line.unitPricePence)) : QVariant();
  const QVariantList values{newId(), price, isoNow(record.soldAt), line.productId};
  co_await tx.execute(sql, values);
}

// Writes one `sale_payments` row. The status is the fixed text 'approved' inside the statement, so
// there are 14 columns but 13 bound values; a new column must allow for that gap.
QCoro::Task<void> insertPayment(SqlContext& tx, const TillIdentity& identity, const SaleRecord& record,
                                const PaymentRecord& payment) {
  const QString sql = QStringLiteral(
      "INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, tendered_pence, change_pence, status, "
      "provider, provider_ref, card_type, card_last4, auth_code, cashback_pence) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 'approved', ?, ?, ?, ?, ?, ?)");
  // Tendered and change amounts are stored for cash alone and are null for other methods, even if
  // the payment carries them. The card columns depend on whether card details are present, not on
  // the method.
  const bool cash = payment.method == PaymentMethod::cash;
  const std::optional<CardDetails>& card = payment.card;
  const QVariantList values{payment.id,
                            identity.site.id,
                            record.id,
                            toText(payment.method),
                            whole(payment.amountPence),
                            cash ? orNull(payment.tenderedPence) : QVariant(),
                            cash ? orNull(payment.changePence) : QVariant(),
                            card ? QVariant(card->provider) : QVariant(),
                            card ? orNull(card->providerRef) : QVariant(),
                            card ? orNull(card->cardType) : QVariant(),
                            card ? orNull(card->last4) : QVariant(),
                            card ? orNull(card->authCode) : QVariant(),
                            whole(payment.cashbackPence)};
  co_await tx.execute(sql, values);
}

}  // namespace

// Members are built in the order the header declares them, and this list relies on it. The readers
// are given `_db` and `_identity`, not the parameters, which have been moved from by then.
// `_reads` must exist before `_history`, which is handed a reference to it, and is destroyed after
// it.
PowerSyncSaleRepository::PowerSyncSaleRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity)
    : _db(std::move(db)),
      _identity(std::move(identity)),
      _reads(std::make_unique<SaleReadBack>(_db)),
      _history(std::make_unique<ReceiptHistoryReads>(_db, *_reads, _identity)),
      _settings(std::make_unique<ReceiptSettingsRead>(_db, _identity)) {}

// Hands back the reader's own task instead of awaiting it. This function's parameters are gone
// once it returns, so the id is moved into the call; the forwarding methods below work the same
// way.
QCoro::Task<std::optional<SaleRecord>> PowerSyncSaleRepository::saleById(QString id) {
  return _reads->saleById(std::move(id));
}

QCoro::Task<std::optional<SaleRecord>> PowerSyncSaleRepository::saleByReceipt(std::optional<QString> receiptNumber,
                                                                              std::optional<QString> receiptToken) {
  return _reads->saleByReceipt(std::move(receiptNumber), std::move(receiptToken));
}

QCoro::Task<QList<SaleRecord>> PowerSyncSaleRepository::findSales(int limit, QString text) {
  return _reads->findSales(limit, std::move(text));
}

QCoro::Task<QList<SaleRecord>> PowerSyncSaleRepository::lookUpSales(SaleLookup lookup, int limit) {
  return _reads->lookUpSales(std::move(lookup), limit);
}

QCoro::Task<bool> PowerSyncSaleRepository::hasCardPayment(QString providerRef) {
  return _reads->hasCardPayment(std::move(providerRef));
}

QCoro::Task<QList<HistoryReceipt>> PowerSyncSaleRepository::recentReceipts(int count) {
  return _history->recentReceipts(count);
}

QCoro::Task<QList<HistoryReceipt>> PowerSyncSaleRepository::receiptsToday() { return _history->receiptsToday(); }

QCoro::Task<std::optional<HistoryReceipt>> PowerSyncSaleRepository::latestReceiptOnTill() {
  return _history->latestReceiptOnTill();
}

QCoro::Task<QList<WastageSlipRecord>> PowerSyncSaleRepository::wastageSlipsSince(Instant since) {
  return _history->wastageSlipsSince(since);
}

QCoro::Task<QList<CashSlipRecord>> PowerSyncSaleRepository::cashSlipsSince(Instant since) {
  return _history->cashSlipsSince(since);
}

QCoro::Task<ReceiptDesign> PowerSyncSaleRepository::receiptDesign() {
  // Unlike its neighbours this method awaits the reader, because the row still has to be turned
  // into a design here.
  const std::optional<SqlRow> row = co_await _settings->receiptDesignRow();
  co_return row ? ReceiptDesign::fromRow(tableRowOf(*row)) : ReceiptDesign{};
}

QCoro::Task<ReceiptPrint> PowerSyncSaleRepository::receiptPrint() { return _settings->receiptPrint(); }

QCoro::Task<int> PowerSyncSaleRepository::receiptListCount() { return _settings->receiptListCount(); }

QCoro::Task<ButtonLook> PowerSyncSaleRepository::buttonLook() { return _settings->buttonLook(); }

QCoro::Task<QSet<QString>> PowerSyncSaleRepository::exemptTaxRateIds() { return _settings->exemptTaxRateIds(); }

TillIdentity PowerSyncSaleRepository::enrolledIdentity() const {
  // An empty reader function is treated like a till without an identity; calling it would throw a
  // different error. The identity is read afresh on each call, so a change of enrolment shows in
  // the next operation.
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

// Stores the sale and returns it as recorded, with its paid-outs. The order inside matters:
// number, record, rows, read-back check, journal, paid-outs. An exception from any step leaves the
// transaction body and reaches the caller.
QCoro::Task<SaleRecord> PowerSyncSaleRepository::recordSale(BasketPtr basket, std::optional<QString> heldSaleId,
                                                            QList<SalePaidOut> paidOuts, QString shiftId,
                                                            QString staffId, QList<Tender> tenders) {
  // This copy keeps the database alive while the coroutine is suspended, even if the repository
  // goes away meanwhile. The identity is also settled here, so a till that is not enrolled fails
  // before a transaction is started.
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();

  // The body captures by reference and is itself a coroutine, so the named closure and the
  // parameters it uses must outlive it. They do, because they live in recordSale's frame until the
  // transaction has been awaited.
  auto write = [&](WriteContext& context) -> QCoro::Task<SaleRecord> {
    // The sale's rows go to the worker in a few trips, not one per row.
    BatchedWrites tx(context);
    // One instant serves the whole sale: the token, the sale row, stock movements, shop adds,
    // journal entry and paid-outs. Reading the clock again further down would give them differing
    // times.
    const Instant soldAt = tillNow();
    // The sequence is taken through the transaction, so a sale that fails later does not use it
    // up. It has to come before the record, which is built with it.
    const qint64 sequence = co_await TillAudit::take(tx, identity, TillNumber::receipt);
    const QString token = newReceiptToken(soldAt);
    const std::optional<SlipNumbering> numbering = co_await slipNumberingFor(tx, identity);
    // Everything below is written from this one constant record, so the rows, the expected digest
    // and the returned sale share the same ids and amounts.
    const SaleRecord record =
        buildSaleRecord(*basket, numbering, soldAt, sequence, shiftId, staffId, tenders, identity.tillNumber, token);

    co_await insertSale(tx, identity, record);
    for (const SaleLineRecord& line : record.lines) co_await insertLine(tx, identity, record, line);
    // Each line is offered, whether or not it tracks stock; the statement in addToShop decides
    // whether its product joins.
    for (const SaleLineRecord& line : record.lines) co_await addToShop(tx, record, line);
    for (const PaymentRecord& payment : record.payments) co_await insertPayment(tx, identity, record, payment);
    // A sale that came from a held one is linked to it in the same transaction, so the link cannot
    // outlast a sale that was refused.
    if (heldSaleId) {
      const QString linkSql = QStringLiteral("UPDATE held_sales SET sale_id = ? WHERE id = ?");
      const QVariantList link{record.id, *heldSaleId};
      co_await tx.execute(linkSql, link);
    }

    // The journal vouches for the sale as stored. If what was written reads
    // back differently from the sale that was taken, the sale is refused
    // rather than kept under a digest that does not describe it.
    auto stored = std::make_shared<SaleDigestFields>();
    // The closure owns a share of the result and its own copy of the id, so it does not depend on
    // this frame's variables when it runs on the connection.
    auto readBack = tx.run(
        [stored, id = record.id](SqlConnection& connection) { *stored = digestOfStoredSale(connection, id); });
    // The fields are still empty until this completes, so the digest must be worked out after it.
    co_await readBack;
    const QString digest = saleDigest(*stored);
    // If a total of 1250 pence read back as 1200, the digests would differ and the throw would
    // abandon the rows written so far.
    if (digest != saleDigest(digestOfRecord(record)))
      throw std::runtime_error("The sale was not saved: it read back differently from the sale taken.");

    // The journal entry follows the check, so a refused sale never reaches it. It carries the
    // digest of the stored rows, together with the sale's total and time.
    JournalEntryOptions journal;
    journal.shiftId = shiftId;
    journal.amountPence = qint64(record.totalPence);
    journal.occurredAt = soldAt;
    journal.contentHash = digest;
    co_await TillAudit::append(tx, identity, TillTransactionKind::sale, record.id, staffId, journal);

    QList<PaidOutRecord> taken;
    // Each paid-out becomes a cash movement tied to this sale's id, shift, staff member and time,
    // while the approver, category and reason are its own. They are not part of the sale digest,
    // which was settled above.
    for (const SalePaidOut& paidOut : paidOuts) {
      CashMovementRow row;
      row.amountPence = paidOut.amountPence;
      row.approvedBy = paidOut.approvedById;
      row.at = soldAt;
      row.expenseCategoryId = paidOut.categoryId;
      row.reason = paidOut.reason;
      row.reasonId = paidOut.reasonId;
      row.shiftId = shiftId;
      row.staffId = staffId;
      row.type = CashMovementType::paidOut;
      row.saleId = record.id;
      co_await writeCashMovementRow(tx, identity, row);
      taken << PaidOutRecord{paidOut.amountPence, paidOut.reason};
    }
    // The journal row and the paid-outs go with the commit.
    tx.finish();
    // The record is constant, so paid-outs are added by returning another one made from it. With
    // none, the record goes back as it was built.
    co_return taken.isEmpty() ? record : record.withPaidOuts(taken);
  };
  // Awaiting here, rather than passing the task on, keeps the closure and the captured parameters
  // alive until the write has ended.
  co_return co_await db->writeTransaction(write);
}

// Works out the number the next sale would get. It peeks at the sequence outside a write
// transaction and reserves nothing, so a sale recorded in the meantime can take that number.
// Unlike the take in recordSale, calling it repeatedly is not meant to use numbers up.
QCoro::Task<QString> PowerSyncSaleRepository::nextReceiptNumber() {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const qint64 sequence = co_await TillAudit::peek(*db, identity, TillNumber::receipt);
  const std::optional<SlipNumbering> numbering = co_await slipNumberingFor(*db, identity);
  co_return receiptNumberOf(numbering, identity.tillNumber, sequence);
}

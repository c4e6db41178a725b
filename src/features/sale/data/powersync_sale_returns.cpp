// Refunds in the till database: the check against what is left of the sale,
// the refund's rows and the stock that comes back, the card legs given back
// before their refund is stored, and how much of a sale has been refunded so
// far.
#include <QVariantList>

#include <stdexcept>

#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/data/sql_values.h"
#include "features/sale/domain/refund_rules.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/security/journal_hash.h"

namespace {

// What every refund of the sale took of each of its lines so far, kit parts
// under their own lines.
QCoro::Task<MilliByLine> refundedIn(SqlContext& db, QString saleId) {
  // Older or whole-unit rows may have no quantity_milli, so quantity * 1000 stands in: a stored
  // quantity of 2 counts as 2000. Items with no original line are left out, since they use up
  // nothing of a sale line.
  const QString sql = QStringLiteral(
      "SELECT i.original_sale_line_id AS line_id, SUM(COALESCE(i.quantity_milli, i.quantity * 1000)) AS milli "
      "FROM sale_return_items i JOIN sale_returns r ON r.id = i.return_id "
      "WHERE r.original_sale_id = ? AND i.original_sale_line_id IS NOT NULL GROUP BY i.original_sale_line_id");
  const QVariantList bySale{saleId};
  const SqlRows rows = co_await db.getAll(sql, bySale);
  MilliByLine refunded;
  // The WHERE clause shuts out null line ids, so the dereference holds, and GROUP BY gives one row
  // per line, so no insert overwrites another. A line never refunded has no entry at all.
  for (const SqlRow& row : rows) refunded.insert(*row.text(u"line_id"), row.integer(u"milli").value_or(0));
  co_return refunded;
}

// Builds the digest fields from the refund in memory, to be compared with those read back by
// digestOfStoredRefund. Both must fill the same fields from the same meanings; a field added to
// one alone makes recordReturn refuse the refunds in which it differs.
RefundDigestFields digestOfRecord(const ReturnRecord& record) {
  RefundDigestFields fields{record.id, record.subtotalPence, record.vatPence, record.totalPence, {}, {}};
  for (const ReturnItemRecord& item : record.items) {
    // The closing true is the restock flag. It has to agree with the literal 1 that insertItem
    // writes into the restock column, or the two digests differ.
    fields.items << RefundDigestItem{
        item.id,           item.line.productId,    item.line.quantity,   item.line.unitPricePence,
        item.line.vatRate, item.line.totalPence(), item.line.vatPence(), true};
  }
  for (const PaymentRecord& payment : record.payments)
    fields.payments << RefundDigestPayment{payment.id, toText(payment.method), payment.amountPence};
  return fields;
}

// Reads the refund back through the caller's transaction, so it sees rows that are not committed
// yet. insertRefund, insertItem and insertRefundPayment must all have run on that transaction
// before it.
QCoro::Task<RefundDigestFields> digestOfStoredRefund(SqlContext& tx, QString refundId) {
  const QVariantList byRefund{refundId};
  const QString refundSql =
      QStringLiteral("SELECT subtotal_pence, vat_pence, total_pence FROM sale_returns WHERE id = ?");
  const SqlRow refund = co_await tx.get(refundSql, byRefund);
  RefundDigestFields fields;
  fields.refundId = refundId;
  // A null amount reads as 0. If the record held 1250 and the column came back null, the digests
  // differ and the refund is refused.
  fields.subtotalPence = refund.integer(u"subtotal_pence").value_or(0);
  fields.vatPence = refund.integer(u"vat_pence").value_or(0);
  fields.totalPence = refund.integer(u"total_pence").value_or(0);

  const QString itemSql = QStringLiteral(
      "SELECT id, product_id, quantity, unit_price_pence, vat_rate, total_pence, vat_pence, restock "
      "FROM sale_return_items WHERE return_id = ?");
  const SqlRows items = co_await tx.getAll(itemSql, byRefund);
  for (const SqlRow& row : items) {
    // Nulls turn into empty text or 0, but a null restock counts as true, the value that
    // insertItem writes for every item.
    fields.items << RefundDigestItem{
        row.text(u"id").value_or(QString()),   row.text(u"product_id").value_or(QString()),
        row.integer(u"quantity").value_or(0),  row.integer(u"unit_price_pence").value_or(0),
        row.integer(u"vat_rate").value_or(0),  row.integer(u"total_pence").value_or(0),
        row.integer(u"vat_pence").value_or(0), row.integer(u"restock").value_or(1) != 0};
  }
  const QString paymentSql =
      QStringLiteral("SELECT id, method, amount_pence FROM sale_return_payments WHERE return_id = ?");
  const SqlRows payments = co_await tx.getAll(paymentSql, byRefund);
  for (const SqlRow& row : payments) {
    fields.payments << RefundDigestPayment{row.text(u"id").value_or(QString()), row.text(u"method").value_or(QString()),
                                           row.integer(u"amount_pence").value_or(0)};
  }
  co_return fields;
}

QCoro::Task<void> insertRefund(SqlContext& tx, const TillIdentity& identity, const ReturnRecord& record,
                               const QString& approvedBy) {
  const QString sql = QStringLiteral(
      "INSERT INTO sale_returns (id, site_id, till_id, shift_id, staff_id, approved_by, original_sale_id, "
      "return_number, return_seq, reason, subtotal_pence, vat_pence, total_pence, occurred_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The values follow the column list by position, so a new column needs its place in both lists
  // and one more question mark. A refund taken without a sale stores null as its original sale,
  // which keeps it out of the sums that refundedIn makes for a sale.
  const QVariantList values{record.id,
                            identity.site.id,
                            identity.tillId,
                            record.shiftId,
                            record.staffId,
                            approvedBy,
                            orNull(record.originalSaleId),
                            record.returnNumber,
                            whole(record.returnSeq),
                            record.reason.trimmed(),
                            whole(record.subtotalPence),
                            whole(record.vatPence),
                            whole(record.totalPence),
                            isoNow(record.occurredAt)};
  co_await tx.execute(sql, values);
}

QCoro::Task<void> insertItem(SqlContext& tx, const TillIdentity& identity, const ReturnRecord& record,
                             const ReturnItemRecord& item, const QString& approvedBy) {
  const RefundLine& line = item.line;
  // Of the 18 columns, 17 are bound and restock is written as the literal 1, so the values list
  // has no entry for it between vat_pence and reason_id.
  const QString sql = QStringLiteral(
      "INSERT INTO sale_return_items (id, site_id, return_id, original_sale_line_id, is_kit, parent_item_id, "
      "product_id, name, department_id, quantity, quantity_milli, unit_price_pence, vat_rate, total_pence, vat_pence, "
      "restock, reason_id, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
  // quantity_milli stays null when the line has none, and refundedIn then counts quantity * 1000
  // instead. The sale line id stored here is the key under which later refunds find what this one
  // took.
  const QVariantList values{item.id,
                            identity.site.id,
                            record.id,
                            orNull(line.saleLineId),
                            flag(line.isKit),
                            orNull(item.parentItemId),
                            line.productId,
                            line.name,
                            orNull(line.departmentId),
                            whole(line.quantity),
                            orNull(line.quantityMilli),
                            whole(line.unitPricePence),
                            whole(line.vatRate),
                            whole(line.totalPence()),
                            whole(line.vatPence()),
                            orNull(line.reasonId),
                            orNull(line.reason)};
  co_await tx.execute(sql, values);

  // A kit comes back to stock through its parts only.
  if (!line.tracksStock || line.isKit) co_return;
  // The movement points at the refund item, not at the refund, so each returned line can be traced
  // to its own stock change.
  const QString movementSql = QStringLiteral(
      "INSERT INTO stock_movements (id, site_id, product_id, staff_id, type, quantity_delta, quantity_delta_milli, "
      "reference_id, reason, occurred_at) VALUES (?, ?, ?, ?, 'refund', ?, ?, ?, NULL, ?)");
  // Both deltas come from line.milli(), so the whole-unit figure and the exact one describe the
  // same quantity. The movement carries the person who approved the refund as its staff member and
  // the refund's own time, not a new reading of the clock.
  const QVariantList movement{newId(),
                              identity.site.id,
                              line.productId,
                              approvedBy,
                              whole(wholeUnits(line.milli())),
                              whole(line.milli()),
                              item.id,
                              isoNow(record.occurredAt)};
  co_await tx.execute(movementSql, movement);
}

// Stores one payment of the refund. The provider_ref written here is what refundedPence later
// groups by, to tell how much has gone back to each card payment.
QCoro::Task<void> insertRefundPayment(SqlContext& tx, const TillIdentity& identity, const ReturnRecord& record,
                                      const PaymentRecord& payment) {
  const QString sql = QStringLiteral(
      "INSERT INTO sale_return_payments (id, site_id, return_id, method, amount_pence, provider, provider_ref, "
      "card_type, card_last4, auth_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const std::optional<CardDetails>& card = payment.card;
  // A payment without card details leaves all five card columns null. With card details the
  // provider is written as it stands, while the other four may still be null one by one.
  const QVariantList values{payment.id,
                            identity.site.id,
                            record.id,
                            toText(payment.method),
                            whole(payment.amountPence),
                            card ? QVariant(card->provider) : QVariant(),
                            card ? orNull(card->providerRef) : QVariant(),
                            card ? orNull(card->cardType) : QVariant(),
                            card ? orNull(card->last4) : QVariant(),
                            card ? orNull(card->authCode) : QVariant()};
  co_await tx.execute(sql, values);
}

// The kept card legs among the refund's payments are the refund's from now on.
QCoro::Task<void> takeKeptLegs(SqlContext& tx, const ReturnRecord& record) {
  // The return_id IS NULL condition means a leg already tied to a refund is never moved to
  // another. A card payment that was not kept beforehand matches no row, and the update then
  // changes nothing.
  const QString sql =
      QStringLiteral("UPDATE card_legs_given SET return_id = ? WHERE payment_id = ? AND return_id IS NULL");
  for (const PaymentRecord& payment : record.payments) {
    if (payment.method != PaymentMethod::card) continue;
    // The match is on the payment's id, so a payment made from a kept leg must carry the same id
    // that keepCardLegGiven stored. Once return_id is set, refundedPence stops counting the leg by
    // itself and counts the refund's payment row instead.
    const QVariantList values{record.id, payment.id};
    co_await tx.execute(sql, values);
  }
}

}  // namespace

// Checks, stores, reads back and journals a refund in one write transaction, and returns the
// record as built. Without a sale there is nothing to compare with, so the void and quantity
// checks are skipped.
QCoro::Task<ReturnRecord> PowerSyncSaleRepository::recordReturn(QString approvedBy, QList<RefundLine> lines,
                                                                PaymentMethod, std::optional<SaleRecord> sale,
                                                                std::optional<QList<PaymentRecord>> payments,
                                                                QString reason, QString shiftId, QString staffId) {
  // The local pointer keeps the database alive while this coroutine is suspended, whatever becomes
  // of the member in the meantime.
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();

  // The lambda captures by reference, which holds because this coroutine stays suspended on
  // writeTransaction, with its parameters and locals in its frame, until the write is done. Do not
  // hand the lambda to anything that could run it later.
  auto write = [&](WriteContext& tx) -> QCoro::Task<ReturnRecord> {
    // Inside the transaction, so two refunds of one sale never pass the
    // check on the same figures.
    if (sale) {
      const QString voidSql = QStringLiteral("SELECT count(*) AS n FROM sale_voids WHERE sale_id = ?");
      const QVariantList bySale{sale->id};
      const SqlRow voids = co_await tx.get(voidSql, bySale);
      // Read before this refund's own rows go in, so the figure covers earlier refunds only. If
      // 1000 of a line's 3000 milli came back before, the check sees 1000 here and the new
      // quantity separately in lines.
      const MilliByLine before = co_await refundedIn(tx, sale->id);
      checkRefundLimits(*sale, voids.integer(u"n").value_or(0) > 0, before, lines);
    }
    // The number is taken only after the limits have passed, so a refund turned down by the check
    // does not reach this step.
    const qint64 sequence = co_await TillAudit::take(tx, identity, TillNumber::refund);
    // One clock reading serves both the record and the journal entry below, so the two cannot
    // disagree about when the refund happened.
    const Instant at = tillNow();
    const std::optional<SlipNumbering> numbering = co_await slipNumberingFor(tx, identity);
    const ReturnRecord record = buildReturnRecord(lines, numbering, at, sale, payments, reason, sequence, shiftId,
                                                  staffId, identity.tillNumber);

    // The rows go in before the digest is read back, because the read covers the refund, its items
    // and its payments. Kept legs are claimed in the same transaction, so the refund's payment
    // rows and the legs' return_id change together.
    co_await insertRefund(tx, identity, record, approvedBy);
    for (const ReturnItemRecord& item : record.items) co_await insertItem(tx, identity, record, item, approvedBy);
    for (const PaymentRecord& payment : record.payments) co_await insertRefundPayment(tx, identity, record, payment);
    co_await takeKeptLegs(tx, record);

    // As with a sale: the journal only ever vouches for the refund as stored.
    const QString digest = refundDigest(co_await digestOfStoredRefund(tx, record.id));
    // The two digests are built from separate sources, the tables and the memory record. A
    // difference throws before the journal is appended, so no entry is written for rows that do
    // not match.
    if (digest != refundDigest(digestOfRecord(record)))
      throw std::runtime_error("The refund was not saved: it read back differently from the refund taken.");

    JournalEntryOptions journal;
    journal.shiftId = shiftId;
    journal.approvedBy = approvedBy;
    journal.amountPence = qint64(record.totalPence);
    journal.occurredAt = at;
    // This is the digest of the rows as read back, which at this point is known to equal the one
    // made from the record.
    journal.contentHash = digest;
    co_await TillAudit::append(tx, identity, TillTransactionKind::refund, record.id, staffId, journal);
    co_return record;
  };
  co_return co_await db->writeTransaction(write);
}

// Gives the same sum that recordReturn checks against, but outside any write transaction. Another
// refund may be stored after it is read, so it serves to show what is left, while recordReturn
// reads the figure afresh before it writes.
QCoro::Task<MilliByLine> PowerSyncSaleRepository::refundedMilli(QString saleId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  co_return co_await refundedIn(*db, saleId);
}

// Adds up two sets that do not overlap: payments of stored refunds, and card legs given back that
// no refund has claimed yet. With 500 pence stored and 300 pence kept against the same card
// reference, cardPence and that reference's entry both come to 800.
QCoro::Task<RefundedSoFar> PowerSyncSaleRepository::refundedPence(QString saleId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // A card refund's provider_ref is the reference of the card payment it gave back to.
  const QString sql = QStringLiteral(
      "SELECT p.method AS method, p.provider_ref AS provider_ref, SUM(p.amount_pence) AS pence "
      "FROM sale_return_payments p JOIN sale_returns r ON r.id = p.return_id WHERE r.original_sale_id = ? "
      "GROUP BY p.method, p.provider_ref");
  const QVariantList bySale{saleId};
  const SqlRows rows = co_await db->getAll(sql, bySale);
  RefundedSoFar so;
  for (const SqlRow& row : rows) {
    const std::int64_t pence = row.integer(u"pence").value_or(0);
    // Text that names no known method gives an empty optional, which equals none of the methods
    // below, so its pence enter no total.
    const std::optional<PaymentMethod> method = paymentMethodFromText(row.text(u"method").value_or(QString()));
    if (method == PaymentMethod::card) {
      so.cardPence += pence;
      const QString reference = row.text(u"provider_ref").value_or(QString());
      // Card money without a reference still counts in cardPence but belongs to no entry, so the
      // entries by reference can add up to less than cardPence.
      if (!reference.isEmpty()) so.cardByReference[reference] += pence;
    }
    if (method == PaymentMethod::voucher) so.voucherPence += pence;
    if (method == PaymentMethod::cash) so.cashPence += pence;
  }
  // A kept leg went back to the card payment its provider_ref names, as a
  // stored card refund does.
  const QString keptSql = QStringLiteral(
      "SELECT provider_ref, SUM(amount_pence) AS pence FROM card_legs_given WHERE sale_id = ? AND return_id IS NULL "
      "GROUP BY provider_ref");
  // Without the return_id IS NULL filter a claimed leg would be counted twice, once here and once
  // through its refund's payment row.
  const SqlRows kept = co_await db->getAll(keptSql, bySale);
  for (const SqlRow& row : kept) {
    const std::int64_t pence = row.integer(u"pence").value_or(0);
    // Legs have no method column, as they are card money by definition, so the whole sum goes to
    // the card total.
    so.cardPence += pence;
    const QString reference = row.text(u"provider_ref").value_or(QString());
    if (!reference.isEmpty()) so.cardByReference[reference] += pence;
  }
  co_return so;
}

// Records card money that has gone back before its refund is stored, so refundedPence counts it
// even if the refund is never completed. Calling it again with the same reference changes nothing.
QCoro::Task<void> PowerSyncSaleRepository::keepCardLegGiven(CardLegGiven leg) {
  const std::shared_ptr<SyncDatabase> db = _db;
  auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
    const QVariantList byReference{leg.reference};
    const SqlRow kept =
        co_await tx.get(QStringLiteral("SELECT count(*) AS n FROM card_legs_given WHERE id = ?"), byReference);
    // The leg's reference is the row's id. Looking for it and inserting it in one write
    // transaction lets a repeated call end quietly here and leave the first row as it was, its
    // time included.
    if (kept.integer(u"n").value_or(0) > 0) co_return;
    const std::optional<CardDetails>& card = leg.payment.card;
    const QString sql = QStringLiteral(
        "INSERT INTO card_legs_given (id, sale_id, refund_of, payment_id, amount_pence, provider, provider_ref, "
        "card_type, card_last4, given_at, return_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
    // return_id is the literal NULL in the statement, which marks the leg as not yet claimed. That
    // mark is what cardLegsGiven and refundedPence select by and what takeKeptLegs later replaces.
    const QVariantList values{leg.reference,
                              leg.saleId,
                              leg.refundOf,
                              leg.payment.id,
                              whole(leg.payment.amountPence),
                              card ? QVariant(card->provider) : QVariant(),
                              card ? orNull(card->providerRef) : QVariant(),
                              card ? orNull(card->cardType) : QVariant(),
                              card ? orNull(card->last4) : QVariant(),
                              isoNow(tillNow())};
    co_await tx.execute(sql, values);
  };
  co_await db->writeTransaction(write);
}

// Lists the legs of a sale that no refund has claimed, oldest first, with the id settling the
// order of legs given at the same time. After recordReturn stores a refund holding a leg's
// payment, that leg no longer appears.
QCoro::Task<QList<CardLegGiven>> PowerSyncSaleRepository::cardLegsGiven(QString saleId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = QStringLiteral(
      "SELECT id, refund_of, payment_id, amount_pence, provider, provider_ref, card_type, card_last4 "
      "FROM card_legs_given WHERE sale_id = ? AND return_id IS NULL ORDER BY given_at, id");
  const QVariantList bySale{saleId};
  const SqlRows rows = co_await db->getAll(sql, bySale);
  QList<CardLegGiven> legs;
  for (const SqlRow& row : rows) {
    CardDetails card;
    card.provider = row.text(u"provider").value_or(QString());
    card.providerRef = row.text(u"provider_ref");
    card.cardType = row.text(u"card_type");
    card.last4 = row.text(u"card_last4");
    // The payment is rebuilt with the id it was kept under. takeKeptLegs finds the leg by that id,
    // so giving the payment a new one would leave the leg open and counted beside the refund.
    legs << CardLegGiven{.reference = row.text(u"id").value_or(QString()),
                         .saleId = saleId,
                         .refundOf = row.text(u"refund_of").value_or(QString()),
                         .payment = PaymentRecord{.id = row.text(u"payment_id").value_or(QString()),
                                                  .method = PaymentMethod::card,
                                                  .amountPence = row.integer(u"amount_pence").value_or(0),
                                                  .card = card}};
  }
  co_return legs;
}

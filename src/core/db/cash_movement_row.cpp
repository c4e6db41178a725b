/*
 * Records one cash movement as a chain of awaited writes on the caller's open transaction. The
 * texts are tidied, a slip number is drawn if the type and the shop call for one, the movement row
 * is inserted, and a journal entry naming the same id is appended. Nothing is committed or caught
 * here, so a failure passes to the caller, whose transaction holds the number, the row and the
 * journal entry together.
 */
#include "core/db/cash_movement_row.h"

#include <QVariantList>

#include "core/db/till_audit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/slip_numbering.h"

namespace {

QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

TillTransactionKind journalKindOf(CashMovementType type) {
  switch (type) {
    case CashMovementType::paidIn:
      return TillTransactionKind::paidIn;
    case CashMovementType::paidOut:
      return TillTransactionKind::paidOut;
    case CashMovementType::safeDrop:
      return TillTransactionKind::safeDrop;
    case CashMovementType::floatTopUp:
      return TillTransactionKind::floatTopUp;
    case CashMovementType::noSale:
      return TillTransactionKind::noSale;
  }
  // A type not listed above is journalled as a no sale.
  return TillTransactionKind::noSale;
}

}  // namespace

QCoro::Task<std::optional<QString>> writeCashMovementRow(SqlContext& tx, TillIdentity identity, CashMovementRow row) {
  const QString id = newId();
  if (row.type == CashMovementType::safeDrop && (!row.reason || row.reason->trimmed().isEmpty()))
    row.reason = QStringLiteral("Safe drop deposit");
  // A blank reference is stored as NULL, any other trimmed.
  std::optional<QString> reference;
  if (row.reference && !row.reference->trimmed().isEmpty()) reference = row.reference->trimmed();

  std::optional<qint64> slipSeq;
  std::optional<QString> slipNumber;
  // A number is taken only once both the letter and the shop's numbering are known, so a movement
  // without a slip uses none up.
  if (const std::optional<QChar> letter = slipKindOf(row.type)) {
    if (const std::optional<SlipNumbering> numbering = co_await slipNumberingFor(tx, identity)) {
      slipSeq = co_await TillAudit::take(tx, identity, TillNumber::slip);
      slipNumber = numbering->slip(*letter, *slipSeq);
    }
  }

  // `allocations` is a literal NULL, so the 18 columns take 17 values, bound by position in the
  // order below.
  const QString sql = QStringLiteral(
      "INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, approved_by, type, amount_pence, "
      "expense_category_id, reason_id, reason, supplier_id, allocations, reference, slip_seq, slip_number, sale_id, "
      "occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)");
  const QVariantList values{id,
                            identity.site.id,
                            identity.tillId,
                            row.shiftId,
                            row.staffId,
                            orNull(row.approvedBy),
                            toText(row.type),
                            QVariant::fromValue(qint64(row.amountPence)),
                            orNull(row.expenseCategoryId),
                            orNull(row.reasonId),
                            orNull(row.reason),
                            orNull(row.supplierId),
                            orNull(reference),
                            slipSeq ? QVariant::fromValue(*slipSeq) : QVariant(),
                            orNull(slipNumber),
                            orNull(row.saleId),
                            isoNow(row.at)};
  co_await tx.execute(sql, values);

  JournalEntryOptions journal;
  journal.shiftId = row.shiftId;
  journal.approvedBy = row.approvedBy;
  journal.amountPence = qint64(row.amountPence);
  journal.occurredAt = row.at;
  co_await TillAudit::append(tx, identity, journalKindOf(row.type), id, row.staffId, journal);
  co_return slipNumber;
}

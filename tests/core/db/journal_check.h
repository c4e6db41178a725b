// Checks a till journal as an auditor would: read back every row of
// `till_transactions` in order (from the till's database, or as the cloud
// received them) and recompute each hash from the stored fields; every row
// must chain to the one before it.
#pragma once

#include <QString>

#include <optional>

#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "keelson/format/shop_time.h"
#include "keelson/security/journal_hash.h"
#include "support/task_wait.h"

// Empty when `rows`, the journal rows of `tillId` in order of their numbers,
// chain from the start; otherwise what is wrong. `head`, when given, is the
// hash the last row must have.
inline QString chainProblem(const SqlRows& rows, const QString& tillId, const std::optional<QString>& head = {}) {
  QString previous = kChainStart;
  qint64 previousSeq = 0;
  for (const SqlRow& row : rows) {
    const qint64 seq = row.integer(u"seq").value_or(-1);
    if (previousSeq != 0 && seq != previousSeq + 1)
      return QStringLiteral("seq %1 follows %2").arg(seq).arg(previousSeq);
    if (row.text(u"prev_hash") != previous) return QStringLiteral("row %1 does not chain to the row before").arg(seq);
    JournalHashFields fields;
    fields.tillId = tillId;
    fields.seq = seq;
    fields.kind = row.text(u"kind").value_or(QString());
    fields.recordId = row.text(u"record_id").value_or(QString());
    fields.shiftId = row.text(u"shift_id");
    fields.staffId = row.text(u"staff_id");
    fields.approvedBy = row.text(u"approved_by");
    fields.amountPence = row.integer(u"amount_pence");
    fields.at = parseIso(row.text(u"occurred_at").value_or(QString())).value_or(Instant{});
    fields.contentHash = row.text(u"content_hash");
    fields.previousHash = previous;
    if (journalHash(fields) != row.text(u"hash")) return QStringLiteral("row %1 has been changed").arg(seq);
    previous = *row.text(u"hash");
    previousSeq = seq;
  }
  if (head && previous != *head) return QStringLiteral("the chain ends at row %1, not at its head").arg(previousSeq);
  return QString();
}

// Empty when the chain of `tillId` in the database verifies; otherwise what is wrong.
inline QString chainProblem(SqlContext& db, const QString& tillId) {
  const SqlRows rows =
      awaitTask(db.getAll(QStringLiteral("SELECT * FROM till_transactions WHERE till_id = ? ORDER BY seq"), {tillId}));
  return chainProblem(rows, tillId);
}

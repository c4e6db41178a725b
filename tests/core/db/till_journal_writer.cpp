// A till that records sales as fast as it can, for the crash test: each sale
// is one write transaction (a receipt number, the sale row, its journal row),
// and the number of each committed sale is printed once it is committed.
#include <QCoreApplication>

#include <cstdio>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "core/till/till_identity.h"
#include "keelson/ids.h"
#include "support/task_wait.h"

namespace {

QCoro::Task<qint64> recordSale(SyncDatabase& db, const TillIdentity& identity) {
  co_return co_await db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<qint64> {
    const qint64 number = co_await TillAudit::take(tx, identity, TillNumber::receipt);
    const QString id = newId();
    QVariantList sale{id, identity.tillId, number, number * 100};
    co_await tx.execute("INSERT INTO sales (id, till_id, receipt_seq, total_pence) VALUES (?, ?, ?, ?)", sale);
    const JournalEntryOptions options{.amountPence = number * 100};
    co_await TillAudit::append(tx, identity, TillTransactionKind::sale, id, QStringLiteral("staff-1"), options);
    co_return number;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString rawKey = QStringLiteral("x'%1'").arg(QString::fromLatin1(argv[2]));
  auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, rawKey, clientSchema(), {}}));
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  for (;;) {
    const qint64 number = awaitTask(recordSale(*db, identity));
    std::printf("%lld\n", static_cast<long long>(number));
    std::fflush(stdout);
  }
}

// A till killed at any moment while it records sales: after each restart no
// sale is half-written (every sale has all its lines, stock movements and
// payments and its journal row, whose digest matches the stored rows, and the
// other way round), the counters match the last row, and the whole chain
// verifies.
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <signal.h>

#include <chrono>

#include "core/db/client_schema.h"
#include "core/db/journal_check.h"
#include "core/db/sync/sync_database.h"
#include "keelson/security/journal_hash.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

namespace {

const QString kHex = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf995f4dcc3b5aa765d61d8327deb882cf99");
constexpr int kRounds = 15;

QString storedSaleDigest(SyncDatabase& db, const QString& saleId) {
  const SqlRow sale = awaitTask(db.get("SELECT * FROM sales WHERE id = ?", {saleId}));
  SaleDigestFields fields{saleId,
                          *sale.integer(u"subtotal_pence"),
                          sale.integer(u"discount_pence").value_or(0),
                          *sale.integer(u"vat_pence"),
                          *sale.integer(u"total_pence"),
                          {},
                          {}};
  for (const SqlRow& row : awaitTask(db.getAll("SELECT * FROM sale_lines WHERE sale_id = ?", {saleId}))) {
    fields.lines << SaleDigestLine{*row.text(u"id"),
                                   *row.text(u"product_id"),
                                   *row.integer(u"quantity"),
                                   *row.integer(u"unit_price_pence"),
                                   *row.integer(u"vat_rate"),
                                   row.integer(u"discount_pence").value_or(0),
                                   *row.integer(u"total_pence"),
                                   *row.integer(u"vat_pence")};
  }
  for (const SqlRow& row : awaitTask(db.getAll("SELECT * FROM sale_payments WHERE sale_id = ?", {saleId}))) {
    fields.payments << SaleDigestPayment{*row.text(u"id"), *row.text(u"method"), *row.integer(u"amount_pence"),
                                         row.integer(u"cashback_pence").value_or(0)};
  }
  return saleDigest(fields);
}

}  // namespace

class TestJournalCrash : public QObject {
  Q_OBJECT
 private slots:
  void killedTillLeavesWholeTransactions() {
    TempAppFolder folder;
    const QString path = folder.file("pos.db");
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    qint64 committedBefore = 0;

    for (int round = 0; round < kRounds; ++round) {
      QProcess writer;
      writer.start(QStringLiteral(TILL_JOURNAL_WRITER), {path, kHex});
      QVERIFY(writer.waitForStarted());
      // Let it commit a random number of sales, then kill it a random few
      // hundred microseconds later, wherever it is.
      const int commits = 1 + static_cast<int>(random.bounded(30));
      int seen = 0;
      qint64 lastPrinted = committedBefore;
      while (seen < commits) {
        QVERIFY2(writer.waitForReadyRead(10000), "the writer stopped printing");
        while (writer.canReadLine()) {
          lastPrinted = writer.readLine().trimmed().toLongLong();
          ++seen;
        }
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random.bounded(600));
      while (std::chrono::steady_clock::now() < until) {
      }
      ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
      QVERIFY(writer.waitForFinished());
      for (const QByteArray& line : writer.readAll().split('\n')) {
        if (!line.trimmed().isEmpty()) lastPrinted = line.trimmed().toLongLong();
      }

      auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, "x'" + kHex + "'", clientSchema(), {}}));
      const SqlRow counts = awaitTask(db->get(
          "SELECT (SELECT count(*) FROM sales) AS sales, (SELECT count(*) FROM till_transactions) AS journal, "
          "(SELECT count(*) FROM sales s JOIN till_transactions t ON t.record_id = s.id AND t.seq = s.receipt_seq) "
          "AS paired, (SELECT max(receipt_seq) FROM sales) AS last_receipt"));
      const qint64 sales = *counts.integer(u"sales");
      QCOMPARE(counts.integer(u"journal"), sales);
      QCOMPARE(counts.integer(u"paired"), sales);
      QCOMPARE(counts.integer(u"last_receipt"), sales);
      // Everything the writer saw committed is there; at most the one sale in
      // flight at the kill may have committed unseen.
      QVERIFY(sales >= lastPrinted && sales <= lastPrinted + 1);

      const SqlRow counter = awaitTask(db->get("SELECT seq, receipt_seq, hash FROM till_counter WHERE id = 'till-1'"));
      QCOMPARE(counter.integer(u"seq"), sales);
      QCOMPARE(counter.integer(u"receipt_seq"), sales);
      const SqlRow last = awaitTask(db->get("SELECT hash FROM till_transactions ORDER BY seq DESC LIMIT 1"));
      QCOMPARE(counter.text(u"hash"), last.text(u"hash"));
      QCOMPARE(chainProblem(*db, "till-1"), QString());
      // Every sale is whole: three lines, three stock movements, two payments,
      // and nothing belongs to a sale that is not there.
      const SqlRow parts = awaitTask(db->get(
          "SELECT (SELECT count(*) FROM sale_lines) AS lines, (SELECT count(*) FROM stock_movements) AS moves, "
          "(SELECT count(*) FROM sale_payments) AS payments, "
          "(SELECT count(*) FROM sale_lines WHERE sale_id NOT IN (SELECT id FROM sales)) "
          "+ (SELECT count(*) FROM sale_payments WHERE sale_id NOT IN (SELECT id FROM sales)) "
          "+ (SELECT count(*) FROM stock_movements WHERE reference_id NOT IN (SELECT id FROM sales)) AS orphans"));
      QCOMPARE(parts.integer(u"lines"), 3 * sales);
      QCOMPARE(parts.integer(u"moves"), 3 * sales);
      QCOMPARE(parts.integer(u"payments"), 2 * sales);
      QCOMPARE(parts.integer(u"orphans"), 0);
      // The journal vouches for each sale as it is stored.
      const SqlRows journal = awaitTask(db->getAll("SELECT record_id, content_hash FROM till_transactions"));
      for (const SqlRow& row : journal)
        QCOMPARE(row.text(u"content_hash"), storedSaleDigest(*db, *row.text(u"record_id")));
      // Each sale was queued for upload with its journal row in one transaction.
      const SqlRow queued = awaitTask(
          db->get("SELECT count(DISTINCT tx_id) AS transactions, count(*) AS writes FROM ps_crud "
                  "WHERE json_extract(data, '$.type') IN ('sales', 'sale_lines', 'stock_movements', 'sale_payments', "
                  "'till_transactions')"));
      QCOMPARE(queued.integer(u"transactions"), sales);
      QCOMPARE(queued.integer(u"writes"), 10 * sales);
      awaitTask(db->close());
      committedBefore = sales;
    }
  }
};

QTEST_GUILESS_MAIN(TestJournalCrash)
#include "tst_journal_crash.moc"

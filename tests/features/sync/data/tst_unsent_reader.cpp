// The unsent list: which queued records are listed and how, newest first and
// at most 500; updates, deletions and records without money never are.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/sync/data/unsent_reader.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

// Most of these tests write through a real database file in a folder of their own, then read the
// upload queue back with `readUnsent`. Only the label rows need no database.
class TestUnsentReader : public QObject {
  Q_OBJECT

  std::shared_ptr<SyncDatabase> open(TempAppFolder& folder) {
    return awaitTask(SyncDatabase::open(SyncOpenOptions{folder.file("pos.db"), std::nullopt, clientSchema(), {}}));
  }
  // Each call is a write of its own, so the order of the calls is the order of the queue.
  void run(SyncDatabase& db, const QString& sql, const QVariantList& params = {}) {
    awaitTask(db.execute(sql, params));
  }

 private slots:
  void cleanup() { resetShopTimeForTests(); }

  void labels_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("waste") << "stock_movements"
                           << "waste"
                           << "Wastage";
    QTest::newRow("paid in") << "cash_movements"
                             << "paid_in"
                             << "Paid in";
    QTest::newRow("paid out") << "cash_movements"
                              << "paid_out"
                              << "Paid out";
    QTest::newRow("safe drop") << "cash_movements"
                               << "safe_drop"
                               << "Safe drop";
    QTest::newRow("float top-up") << "cash_movements"
                                  << "float_top_up"
                                  << "Float top-up";
    QTest::newRow("no sale") << "cash_movements"
                             << "no_sale"
                             << "No sale";
    // A cash type without a label of its own gets the general one.
    QTest::newRow("other cash") << "cash_movements"
                                << "petty_cash"
                                << "Cash in or out";
    QTest::newRow("sale") << "sales"
                          << ""
                          << "Sale";
    QTest::newRow("refund") << "sale_returns"
                            << ""
                            << "Refund";
    QTest::newRow("void") << "sale_voids"
                          << ""
                          << "Void";
    // The label for a table not known to the list. It covers the function alone: the next test
    // shows that a queued shift is not listed.
    QTest::newRow("anything else") << "shifts"
                                   << ""
                                   << "Till record";
  }
  void labels() {
    QFETCH(QString, table);
    QFETCH(QString, type);
    QFETCH(QString, label);
    // An empty column stands for a record that has no type.
    QCOMPARE(unsentLabel(table, type.isEmpty() ? std::nullopt : std::optional(type)), label);
  }

  void listsTheWaitingMoneyRecordsNewestFirst() {
    TempAppFolder folder;
    FakeClock clock;
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    auto db = open(folder);
    run(*db, "INSERT INTO sales (id, receipt_number, total_pence, occurred_at) VALUES (?, ?, ?, ?)",
        {"s1", "R-1001", 1250, "2025-03-09T10:15:00.000Z"});
    // The sale is still listed at 1250: the list shows what was queued by the insert, not the row
    // as it is now, and the update gets no line.
    run(*db, "UPDATE sales SET total_pence = 1300 WHERE id = 's1'");
    run(*db, "INSERT INTO sale_returns (id, return_number, total_pence, occurred_at) VALUES (?, ?, ?, ?)",
        {"r1", "F-7", 300, "2025-03-09T10:20:00.000Z"});
    // Has no `occurred_at`, so it is shown at the fake clock's 12:00.
    run(*db, "INSERT INTO cash_movements (id, type, amount_pence) VALUES (?, ?, ?)", {"c1", "paid_out", 500});
    // Not listed, while m2 below is: a waste movement that carries a reference is left out.
    run(*db, "INSERT INTO stock_movements (id, type, reference_id) VALUES (?, ?, ?)", {"m1", "waste", "slip-1"});
    run(*db, "INSERT INTO stock_movements (id, type, occurred_at) VALUES (?, ?, ?)",
        {"m2", "waste", "2025-03-09T11:00:00.000Z"});
    // Among stock movements, a receipt is left out too.
    run(*db, "INSERT INTO stock_movements (id, type) VALUES (?, ?)", {"m3", "receipt"});
    run(*db, "INSERT INTO shifts (id, till_id) VALUES (?, ?)", {"sh1", "t1"});
    // The unreadable time also becomes 12:00. A void has neither number nor amount to show, and
    // its `sale_id` is not used as one.
    run(*db, "INSERT INTO sale_voids (id, sale_id, occurred_at) VALUES (?, ?, ?)", {"v1", "s1", "not a time"});
    // The sale's insert is still in the queue, so it stays in the list although its row is gone.
    run(*db, "DELETE FROM sales WHERE id = 's1'");

    const std::vector<UnsentItem> items = awaitTask(readUnsent(*db));
    QStringList listed;
    for (const UnsentItem& item : items) {
      listed << QStringLiteral("%1 %2 %3 %4")
                    .arg(item.at.toQDateTime().toString("HH:mm"), item.what, item.number.value_or("-"))
                    .arg(item.pence ? QString::number(*item.pence) : QStringLiteral("-"));
    }
    // Times read on the shop's clock; a missing or unreadable time shows now.
    QCOMPARE(listed, QStringList({"12:00 Void - -", "11:00 Wastage - -", "12:00 Paid out - 500", "10:20 Refund F-7 300",
                                  "10:15 Sale R-1001 1250"}));
  }

  void onlyTheNewestFiveHundred() {
    TempAppFolder folder;
    auto db = open(folder);
    // One transaction for all 510 sales; each insert is still a record of its own in the queue.
    auto writing = [](WriteContext& tx) -> QCoro::Task<> {
      for (int i = 0; i < 510; ++i) {
        // The receipt number is the position in the queue, so the checks below can tell which
        // sales were kept.
        auto inserting = tx.execute("INSERT INTO sales (id, receipt_number) VALUES (?, ?)",
                                    QVariantList{QStringLiteral("s%1").arg(i), QString::number(i)});
        co_await inserting;
      }
    };
    awaitTask(db->writeTransaction(writing));
    const std::vector<UnsentItem> items = awaitTask(readUnsent(*db));
    QCOMPARE(items.size(), size_t(500));
    QCOMPARE(items.front().number, std::optional<QString>("509"));
    // 510 queued less 500 listed drops the ten oldest, 0 to 9, which leaves 10 as the last.
    QCOMPARE(items.back().number, std::optional<QString>("10"));
    // The limit applies to the list alone. This count is by record, so one transaction gives 510,
    // and reading the list took nothing out of the queue.
    QCOMPARE(awaitTask(db->uploadQueueCount()), qint64(510));
  }
};

QTEST_GUILESS_MAIN(TestUnsentReader)
#include "tst_unsent_reader.moc"

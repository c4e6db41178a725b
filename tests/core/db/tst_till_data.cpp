// The Data tab's backend: the guarded rebuild and its order of refusals, the
// table counts with their last updates, the three lines of the barcode check,
// and the products catch-up, each answering plainly when something fails.
#include <QJsonObject>
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "core/db/till_data.h"
#include "core/db/till_db_fixture.h"
#include "keelson/format/shop_time.h"

namespace {

// Records what the Data tab asked of the sync side.
class RecordingSync : public TillDataSync {
 public:
  // Holds the calls in the order they came. Each method adds its name before it may throw, so a
  // failed call is listed too.
  QStringList calls;
  bool failClear = false;
  bool failConnect = false;
  std::optional<bool> caughtUp = true;  // none: the catch-up fails

  QCoro::Task<void> disconnectAndClear() override {
    calls << QStringLiteral("disconnect and clear");
    if (failClear) throw std::runtime_error("clear failed");
    co_return;
  }
  QCoro::Task<void> reconnect() override {
    calls << QStringLiteral("reconnect");
    if (failConnect) throw std::runtime_error("connect failed");
    co_return;
  }
  QCoro::Task<bool> catchUpProducts() override {
    calls << QStringLiteral("catch up");
    // An empty caughtUp stands for a failure, so the value is read just after this check.
    if (!caughtUp) throw std::runtime_error("pull failed");
    co_return *caughtUp;
  }
};

// Dereferences the parse result without a check, so the text must be a valid ISO time.
Instant utc(const char* text) { return *parseIso(QString::fromLatin1(text)); }

// Writes each line as label, ok or no, and text, so that one string comparison covers the order,
// the flags and the wording. The three values go into one arg call, so a percent sign in a text is
// not taken for a placeholder.
QString lineText(const QList<BarcodeLine>& lines) {
  QStringList out;
  for (const BarcodeLine& line : lines)
    out << QStringLiteral("%1|%2|%3").arg(line.label, line.ok ? "ok" : "no", line.text);
  return out.join('\n');
}

}  // namespace

class TestTillData : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test and each data row, so that log entries of an earlier case cannot count
  // in a later one.
  void init() {
    resetSyncLogForTests();
    // Keeps the operation name of each entry and drops the rest; the tests compare names and
    // order.
    syncLogHook() = [this](const SyncLogEntry& entry) { _syncLog << entry.op; };
    _syncLog.clear();
  }
  // The hook holds a pointer to this object and lives outside it. Qt Test calls cleanup after a
  // failed test as well, so the hook does not stay behind.
  void cleanup() { syncLogHook() = nullptr; }

  // The cases remove one reason at a time, from the first checked to the last, so each shows which
  // reason wins over those still present. An empty block means the rebuild may go ahead.
  void rebuildIsRefusedInOrder_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("saleOpen");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<std::optional<RebuildBlock>>("block");
    QTest::newRow("offline wins over an open sale")
        << false << true << true << std::optional<RebuildBlock>(RebuildBlock::offline);
    QTest::newRow("an open sale wins over waiting changes")
        << true << true << true << std::optional<RebuildBlock>(RebuildBlock::saleOpen);
    QTest::newRow("one queued change") << true << false << true
                                       << std::optional<RebuildBlock>(RebuildBlock::waitingToSend);
    QTest::newRow("all clear") << true << false << false << std::optional<RebuildBlock>();
  }
  void rebuildIsRefusedInOrder() {
    QFETCH(bool, online);
    QFETCH(bool, saleOpen);
    QFETCH(bool, queued);
    QFETCH(std::optional<RebuildBlock>, block);
    TillDbFixture till;
    // Rows put in with keep do not count as waiting changes, as the clear case shows: it has these
    // rows and is still not blocked.
    till.keep("products", "p1", {{"name", "Milk"}});
    // A marker for the pull state. It must survive a refused rebuild and be gone after one that
    // ran.
    till.keep("rest_pull_state", "first-pull", {{"value", "x"}});
    // An ordinary write to the same table does queue a change, and one is enough to block.
    if (queued) till.exec("UPDATE products SET name = 'Whole milk' WHERE id = 'p1'");
    auto sync = std::make_shared<RecordingSync>();
    TillData data(till.db, sync);

    // Asks first without acting; the rebuild then has to reach the same answer from the same
    // inputs.
    QCOMPARE(awaitTask(data.blocked(online, saleOpen)), block);
    QCOMPARE(awaitTask(data.rebuild(online, saleOpen)), block);
    if (block) {
      // A refusal must come before the first step, since a cleared database would lose the changes
      // still waiting to be sent.
      QVERIFY(sync->calls.isEmpty());
      QCOMPARE(till.count("SELECT COUNT(*) FROM rest_pull_state"), 1);
    } else {
      // The order matters: the local data is cleared while disconnected, and the connection is
      // made afterwards.
      QCOMPARE(sync->calls, (QStringList{"disconnect and clear", "reconnect"}));
      QCOMPARE(till.count("SELECT COUNT(*) FROM rest_pull_state"), 0);
    }
  }

  void rebuildNeedsADatabaseAndTheSyncSide() {
    TillDbFixture till;
    // Without a sync side there is nothing to fetch the data again, so the answer is offline even
    // though the caller says the till is online.
    QCOMPARE(awaitTask(TillData(till.db).rebuild(true, false)), std::optional<RebuildBlock>(RebuildBlock::offline));
    // The same answer when the database is the part that is absent.
    QCOMPARE(awaitTask(TillData(nullptr, std::make_shared<RecordingSync>()).rebuild(true, false)),
             std::optional<RebuildBlock>(RebuildBlock::offline));
    QCOMPARE(rebuildBlockText(RebuildBlock::waitingToSend), QStringLiteral("Send the waiting sales first."));
    QCOMPARE(rebuildBlockText(RebuildBlock::offline), QStringLiteral("Connect to the internet first."));
    QCOMPARE(rebuildBlockText(RebuildBlock::saleOpen), QStringLiteral("Finish or hold the sale first."));
  }

  void rebuildFailuresGoToTheSyncLogAndFailTheRebuild_data() {
    QTest::addColumn<bool>("failClear");
    QTest::addColumn<bool>("failConnect");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("logged");
    // Both steps fail and both are logged in order, but the error handed to the caller is the
    // first one.
    QTest::newRow("both") << true << true << "clear failed"
                          << QStringList{"sync · till data rebuild", "sync · till data rebuild: connect"};
    QTest::newRow("clearing") << true << false << "clear failed" << QStringList{"sync · till data rebuild"};
    QTest::newRow("connecting") << false << true << "connect failed"
                                << QStringList{"sync · till data rebuild: connect"};
  }
  void rebuildFailuresGoToTheSyncLogAndFailTheRebuild() {
    QFETCH(bool, failClear);
    QFETCH(bool, failConnect);
    QFETCH(QString, failure);
    QFETCH(QStringList, logged);
    TillDbFixture till;
    auto sync = std::make_shared<RecordingSync>();
    sync->failClear = failClear;
    sync->failConnect = failConnect;
    // Must be set before the rebuild runs. Qt Test also fails the test if the expected message
    // does not come. The closing bracket in the pattern keeps it from matching the connect
    // message.
    if (failClear) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[sync · till data rebuild\\]"));
    if (failConnect) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[sync · till data rebuild: connect\\]"));
    QString thrown;
    // Caught by hand, because the text of the error is compared and not just its type. If nothing
    // is thrown, the text stays empty and the comparison fails.
    try {
      awaitTask(TillData(till.db, sync).rebuild(true, false));
    } catch (const std::exception& error) {
      thrown = QString::fromUtf8(error.what());
    }
    QCOMPARE(thrown, failure);
    // Connecting again is still tried after a failed clear.
    QCOMPARE(sync->calls, (QStringList{"disconnect and clear", "reconnect"}));
    // The hook collected these during the rebuild, so a step that succeeded must have left no
    // entry.
    QCOMPARE(_syncLog, logged);
  }

  void unsentCountsQueuedRowOperations() {
    TillDbFixture till;
    QCOMPARE(awaitTask(TillData(till.db).unsent()), 0);
    till.exec("INSERT INTO cash_movements (id, amount_pence) VALUES ('c1', 500)");
    // Changes the row that was just inserted. The count is 2 although one row is affected, since
    // operations are counted and not rows.
    till.exec("UPDATE cash_movements SET amount_pence = 600 WHERE id = 'c1'");
    QCOMPARE(awaitTask(TillData(till.db).unsent()), 2);
    // Without a database the count is 0 and nothing is thrown.
    QCOMPARE(awaitTask(TillData().unsent()), 0);
  }

  void tablesCountRowsAndLastUpdates() {
    TillDbFixture till;
    QList<QPair<QString, QJsonObject>> items;
    // A hundred items with one shared time, earlier than the times of the found items below, so
    // the latest time has to come from the other table.
    for (int i = 0; i < 100; ++i) {
      items << qMakePair(QStringLiteral("ci%1").arg(i), QJsonObject{{"updated_at", "2025-03-01T10:00:00.000Z"}});
    }
    till.keepAll("catalogue_items", items);
    for (int i = 0; i < 3; ++i) {
      // The day is i + 2, so the three rows fall on 2, 3 and 4 March and the last one is the
      // newest.
      till.exec("INSERT INTO found_items (id, details, found_at) VALUES (?, '{}', ?)",
                {QStringLiteral("f%1").arg(i), QStringLiteral("2025-03-0%1T09:00:00.000Z").arg(i + 2)});
    }
    // A time without a zone is read as UTC; one with an offset keeps it.
    till.keep("products", "p1", {{"updated_at", "2025-03-05 10:00:00"}});
    // Older than p1, so the newest time for products is the one of 5 March, whatever the order of
    // the rows.
    till.keep("products", "p2", {{"updated_at", "2025-03-04 08:00:00"}});
    // Ten o'clock at an offset of one hour is 09:00 UTC, which is the time expected below.
    till.keep("site_settings", "s1", {{"updated_at", "2025-03-05T10:00:00+01:00"}});
    // Has no updated_at, so the table counts one row and has no time.
    till.keep("sites", "shop-1", {{"name", "Corner Shop"}});
    // Makes one table unreadable, to show that its row gets -1 while the other tables are still
    // counted.
    till.exec("DROP VIEW departments");

    const QList<TableGroup> groups = awaitTask(TillData(till.db).tables());
    // The first row adds two tables: 100 catalogue items and 3 found items make 103, with the
    // newest time from the found items. An empty table shows 0 and no time, which differs from the
    // -1 of a table that cannot be read.
    const QList<TableGroup> expected{
        {"Global catalogue",
         {{"Items", "catalogue_items", 103, utc("2025-03-04T09:00:00Z")},
          {"Their barcodes", "catalogue_item_barcodes", 0, std::nullopt}}},
        {"Your products",
         {{"All the business\u2019s products", "products", 2, utc("2025-03-05T10:00:00Z")},
          {"Sold in this shop", "site_products", 0, std::nullopt},
          {"Extra barcodes", "product_barcodes", 0, std::nullopt}}},
        {"Categories", {{"Departments and categories", "departments", -1, std::nullopt}}},
        {"This shop",
         {{"Shop details", "sites", 1, std::nullopt},
          {"Till settings", "site_settings", 1, utc("2025-03-05T09:00:00Z")}}},
    };
    // Compared before the loop, because a failed QCOMPARE leaves the test and so the indexing
    // below stays within both lists.
    QCOMPARE(groups.size(), expected.size());
    for (int g = 0; g < groups.size(); ++g) {
      QCOMPARE(groups[g].title, expected[g].title);
      QCOMPARE(groups[g].tables.size(), expected[g].tables.size());
      for (int t = 0; t < groups[g].tables.size(); ++t) {
        const TableCount& got = groups[g].tables[t];
        const TableCount& want = expected[g].tables[t];
        QCOMPARE(got.label, want.label);
        QCOMPARE(got.table, want.table);
        QCOMPARE(got.rows, want.rows);
        // Two empty times count as equal, and an empty one differs from a set one. The label is
        // passed along so a failure names the table.
        QVERIFY2(got.updatedAt == want.updatedAt, qPrintable(got.label));
      }
    }
    // Without a database there are no groups at all, not groups filled with -1.
    QVERIFY(awaitTask(TillData().tables()).isEmpty());
  }

  void theItemsRowFailsOnlyWhenBothTablesFail() {
    TillDbFixture till;
    till.exec("INSERT INTO found_items (id, details, found_at) VALUES ('f', '{}', '2025-03-02T09:00:00.000Z')");
    till.exec("DROP VIEW catalogue_items");
    // The found item is still counted when the catalogue table cannot be read, so the row shows 1.
    QCOMPARE(awaitTask(TillData(till.db).tables())[0].tables[0].rows, 1);
    till.exec("DROP VIEW found_items");
    // Copies the row out of the temporary list, which is gone at the end of this statement.
    const TableCount items = awaitTask(TillData(till.db).tables())[0].tables[0];
    QCOMPARE(items.rows, -1);
    QVERIFY(!items.updatedAt);
  }

  void barcodeCheckGivesThreeLines_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lines");
    QTest::newRow("sold here") << "5000001"
                               << "This shop|ok|Milk is sold here.\n"
                                  "Global catalogue|no|Not here.\n"
                                  "Waiting to ask online|no|No.";
    // The code matches plu_code and not a barcode, and gives the same lines as milk's barcode.
    QTest::newRow("by PLU") << "4011"
                            << "This shop|ok|Milk is sold here.\n"
                               "Global catalogue|no|Not here.\n"
                               "Waiting to ask online|no|No.";
    // Bread has a site_products row, so being switched off has to win over being in the shop's
    // range.
    QTest::newRow("switched off, though ranged") << "5000002"
                                                 << "This shop|no|Old bread is switched off.\n"
                                                    "Global catalogue|no|Not here.\n"
                                                    "Waiting to ask online|no|No.";
    // The code leads through product_barcodes to a product without a name and without a
    // site_products row, hence the general wording "A product".
    QTest::newRow("known, not added; by an extra barcode")
        << "5000099"
        << "This shop|no|A product is known, but not added to this shop.\n"
           "Global catalogue|no|Not here.\n"
           "Waiting to ask online|no|No.";
    // The item is stored as 05012345, so the lookup must also try the code with a leading zero.
    QTest::newRow("shared item under a padded form") << "5012345"
                                                     << "This shop|no|Not a product here.\n"
                                                        "Global catalogue|ok|Fizzy water\n"
                                                        "Waiting to ask online|no|No.";
    // The code is not on the item itself but in catalogue_item_barcodes, which points to ci2.
    // Being pending, the item is named but its flag stays no.
    QTest::newRow("shared item not verified, by its extra barcode")
        << "7000001"
        << "This shop|no|Not a product here.\n"
           "Global catalogue|no|Crisps (pending, not used)\n"
           "Waiting to ask online|no|No.";
    // Two separate tables answer here: found_items gives the kept item with its time, and
    // scan_misses gives the tries and the next time to ask.
    QTest::newRow("kept from an online check, asked twice")
        << "8000001"
        << "This shop|no|Not a product here.\n"
           "Global catalogue|ok|Oat milk, kept from an online check with its online price "
           "(2025-03-01T10:00:00.000Z).\n"
           "Waiting to ask online|ok|Asked 2 time(s). Asks again after 2025-03-09T13:00:00.000Z.";
  }
  void barcodeCheckGivesThreeLines() {
    QFETCH(QString, code);
    TillDbFixture till;
    till.keep("products", "p-milk", {{"name", "Milk"}, {"barcode", "5000001"}, {"plu_code", "4011"}, {"active", 1}});
    till.keep("products", "p-bread", {{"name", "Old bread"}, {"barcode", "5000002"}, {"active", 0}});
    // Deliberately has no name and no site_products row; its extra barcode is the way in.
    till.keep("products", "p-nameless", {{"barcode", "5000003"}});
    till.keep("product_barcodes", "pb1", {{"product_id", "p-nameless"}, {"barcode", "5000099"}});
    till.keep("site_products", "sp1", {{"product_id", "p-milk"}});
    till.keep("site_products", "sp2", {{"product_id", "p-bread"}});
    till.keep("catalogue_items", "ci1", {{"barcode", "05012345"}, {"name", "Fizzy water"}, {"status", "verified"}});
    till.keep("catalogue_items", "ci2", {{"barcode", "7000009"}, {"name", "Crisps"}, {"status", "pending"}});
    till.keep("catalogue_item_barcodes", "cb1", {{"catalogue_item_id", "ci2"}, {"barcode", "7000001"}});
    // The scanned code is the row's id, and the details hold a JSON text with the name and an
    // online price.
    till.exec("INSERT INTO found_items (id, details, found_at) VALUES ('8000001', ?, '2025-03-01T10:00:00.000Z')",
              {R"({"name":"Oat milk","online":{"rrpPence":150,"confidence":"high"}})"});
    till.exec("INSERT INTO scan_misses (id, tries, next_try_at) VALUES ('8000001', 2, '2025-03-09T13:00:00.000Z')");

    // The spaces around the code must be trimmed before the lookup, or none of the stored codes
    // would match.
    QTEST(lineText(awaitTask(TillData(till.db).checkBarcode(QStringLiteral("  ") + code + QStringLiteral(" ")))),
          "lines");
  }

  void aFailingPlaceStillGivesThreeLines() {
    TillDbFixture till;
    till.exec("DROP VIEW catalogue_items");
    // Created before the check so that it is there to collect what the check reports.
    ReportedErrors reported;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[check a barcode: Global catalogue\\]"));
    // The unreadable place gets its own line and flag, while the places before and after it still
    // answer.
    QCOMPARE(lineText(awaitTask(TillData(till.db).checkBarcode("5000001"))),
             QStringLiteral("This shop|no|Not a product here.\n"
                            "Global catalogue|no|Couldn\u2019t read this.\n"
                            "Waiting to ask online|no|No."));
    QCOMPARE(reported.wheres, QStringList{"check a barcode: Global catalogue"});
    // A code of spaces is empty after trimming and gives no lines, as does a check without a
    // database.
    QVERIFY(awaitTask(TillData(till.db).checkBarcode("   ")).isEmpty());
    QVERIFY(awaitTask(TillData().checkBarcode("5000001")).isEmpty());
  }

  void fetchMissingRunsTheCatchUp_data() {
    QTest::addColumn<bool>("withSync");
    QTest::addColumn<std::optional<bool>>("caughtUp");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("ran to its end") << true << std::optional<bool>(true) << true << QStringList{};
    // Ending early is an answer and not an error, so the result is false with nothing logged; a
    // thrown error gives the same false but leaves an entry.
    QTest::newRow("stopped early") << true << std::optional<bool>(false) << false << QStringList{};
    QTest::newRow("failed") << true << std::optional<bool>() << false << QStringList{"sync · fetch missing products"};
    QTest::newRow("no catch-up") << false << std::optional<bool>(true) << false << QStringList{};
  }
  void fetchMissingRunsTheCatchUp() {
    QFETCH(bool, withSync);
    QFETCH(std::optional<bool>, caughtUp);
    QFETCH(QStringList, logged);
    auto sync = std::make_shared<RecordingSync>();
    sync->caughtUp = caughtUp;
    if (!logged.isEmpty()) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[sync · fetch missing products\\]"));
    // No database is given in any of these cases, so the catch-up depends on the sync side alone.
    QTEST(awaitTask(TillData(nullptr, withSync ? sync : nullptr).fetchMissing()), "answer");
    QCOMPARE(_syncLog, logged);
  }

 private:
  // Filled by the hook set in init and emptied there before each case.
  QStringList _syncLog;
};

// The tasks are awaited with an application object and its event loop, and no GUI is needed.
QTEST_GUILESS_MAIN(TestTillData)
#include "tst_till_data.moc"

// The refused uploads read from a real encrypted till database: none when
// none was refused, and a value the connector could not tell stays null
// rather than an empty text a support reader would take for one.
#include <QTest>

#include "features/sync/data/powersync_upload_error_repository.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

class TestPowerSyncUploadErrorRepository : public QObject {
  Q_OBJECT
 private slots:
  void whatWasNotToldStaysNull() {
    TillFixture till(TillFixtureOptions{
        .databaseKey = QStringLiteral("x'0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C4B5A69788796A5B4C3D2E1F0'")});
    PowerSyncUploadErrorRepository refused(till.db);
    QVERIFY(awaitTask(refused.newest()).empty());

    awaitTask(till.db->execute(
        QStringLiteral("INSERT INTO upload_errors (id, table_name, row_id, code, message, data, created_at) "
                       "VALUES ('e1', 'sales', NULL, NULL, 'rejected', '{}', '2025-03-09T12:00:00.000Z')")));
    const std::vector<OrderedJson> rows = awaitTask(refused.newest());
    QCOMPARE(rows.size(), std::size_t(1));
    const OrderedJson expected{{"table_name", "sales"}, {"row_id", nullptr},
                               {"code", nullptr},       {"message", "rejected"},
                               {"data", "{}"},          {"created_at", "2025-03-09T12:00:00.000Z"}};
    QVERIFY2(rows.front() == expected, rows.front().dump().c_str());
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncUploadErrorRepository)
#include "tst_powersync_upload_error_repository.moc"

// The shop's receipt logo addresses, read live from a real till database:
// the designs' and the sites' logos once each, and a new list when either
// table changes.
#include <QTest>

#include "core/data/powersync_receipt_logo_repository.h"
#include "keelson/platform/value_notifier.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

// Follows one watch through three states of the database: a design's logo, a site's logo added,
// and the design's logo blanked. Each write waits until the list before it has arrived, so the
// counts 1, 2 and 3 tie a list to a single change.
class TestPowerSyncReceiptLogoRepository : public QObject {
  Q_OBJECT
 private slots:
  void aNewLogoMakesANewList() {
    TillFixture till;
    const auto exec = [&till](const char* sql) { awaitTask(till.db->execute(QString::fromLatin1(sql))); };
    exec(
        "INSERT INTO receipt_templates (id, organisation_id, logo_url) VALUES ('r1', 'o1', "
        "'https://cdn.example/a.png')");
    PowerSyncReceiptLogoRepository logos(till.db);
    QList<QStringList> lists;
    // The row for r1 is already stored, so the first list comes from existing data and not from a
    // change.
    const auto watching = logos.watchLogoAddresses([&lists](const QStringList& urls) { lists << urls; },
                                                   reported(QStringLiteral("logos")));
    QTRY_COMPARE(lists, (QList<QStringList>{{QStringLiteral("https://cdn.example/a.png")}}));

    exec("INSERT INTO sites (id, name, logo_url) VALUES ('s1', 'High Street', 'https://cdn.example/b.png')");
    QTRY_COMPARE(lists.size(), 2);
    QStringList both = lists.back();
    // Sorted before comparing, so the test does not depend on the order in which the two tables'
    // addresses are listed.
    both.sort();
    QCOMPARE(both,
             (QStringList{QStringLiteral("https://cdn.example/a.png"), QStringLiteral("https://cdn.example/b.png")}));

    // A blanked address drops out of the list; it does not stay as an empty entry beside the
    // site's logo.
    exec("UPDATE receipt_templates SET logo_url = '' WHERE id = 'r1'");
    QTRY_COMPARE(lists.size(), 3);
    QCOMPARE(lists.back(), QStringList{QStringLiteral("https://cdn.example/b.png")});
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncReceiptLogoRepository)
#include "tst_powersync_receipt_logo_repository.moc"

// The linked card machine follows this till's synced row: none until the row
// says otherwise, the machine once the row names one, and no machine again
// when the back office unlinks it; other tills' rows never count.
#include <QTest>

#include "core/data/powersync_linked_card_machine_repository.h"
#include "core/hardware/linked_card_machine_watch.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

class TestLinkedCardMachineWatch : public QObject {
  Q_OBJECT

 private slots:
  void followsThisTillsRow() {
    TillFixture till;
    auto linked = std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{});
    PowerSyncLinkedCardMachineRepository machines(till.db);
    LinkedCardMachineWatch watch(machines, QStringLiteral("t1"), linked);
    const auto exec = [&till](const char* sql) { awaitTask(till.db->execute(QString::fromLatin1(sql))); };

    QTRY_VERIFY(linked->value().loaded);
    QCOMPARE(linked->value().id, std::nullopt);

    exec("INSERT INTO tills (id, card_terminal_id) VALUES ('t2', 'tm_other')");
    exec("INSERT INTO tills (id, card_terminal_id) VALUES ('t1', 'teya:42')");
    QTRY_COMPARE(linked->value().id, QStringLiteral("teya:42"));

    exec("UPDATE tills SET card_terminal_id = '' WHERE id = 't1'");
    QTRY_COMPARE(linked->value().id, std::nullopt);
    QVERIFY(linked->value().loaded);
  }
};

QTEST_GUILESS_MAIN(TestLinkedCardMachineWatch)
#include "tst_linked_card_machine_watch.moc"

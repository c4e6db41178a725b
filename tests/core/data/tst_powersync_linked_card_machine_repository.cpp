// The card machine linked to a till, read live from a real till database:
// what a blank or missing id means, and that a watch ended answers no more.
#include <QTest>

#include "core/data/powersync_linked_card_machine_repository.h"
#include "keelson/platform/value_notifier.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace {

// Runs the linked machine watch against a real till database and gathers its answers, in order, in
// one list. A test writes its rows with exec, which returns once the write is done, starts a watch
// and polls the list until the answer arrives. A watch lasts as long as the object watch() hands
// back, so the tests hold it in a variable.
struct Machines : TillFixture {
  void exec(const QString& sql, const QVariantList& params = {}) const { awaitTask(db->execute(sql, params)); }

  // The base class is built before the members, so db is ready to be passed on here.
  PowerSyncLinkedCardMachineRepository machines{db};
  QList<std::optional<QString>> answers;

  // The callback writes to this fixture's list, so the returned watch must be destroyed before the
  // fixture. The tests declare it after the fixture, and locals are destroyed in reverse order.
  std::unique_ptr<QObject> watch(const QString& tillId) {
    return machines.watchLinkedMachine(
        tillId, [this](const std::optional<QString>& id) { answers << id; }, reported(QStringLiteral("linked")));
  }
};

}  // namespace

class TestPowerSyncLinkedCardMachineRepository : public QObject {
  Q_OBJECT
 private slots:
  void theLinkedIdOfTheTillsRow_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("a machine") << QVariant(QStringLiteral("teya:42"))
                               << std::optional<QString>(QStringLiteral("teya:42"));
    // A text of spaces counts as no machine: the answer is an empty optional, not a blank id.
    QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << std::optional<QString>();
    QTest::newRow("none kept") << QVariant() << std::optional<QString>();
  }
  void theLinkedIdOfTheTillsRow() {
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QString>, expected);
    Machines till;
    till.exec(QStringLiteral("INSERT INTO tills (id, card_terminal_id) VALUES ('t1', ?)"), {stored});
    // A second till with its own machine: a watch that ignored the till id could answer tm_other.
    till.exec(QStringLiteral("INSERT INTO tills (id, card_terminal_id) VALUES ('t2', 'tm_other')"));
    const auto watching = till.watch(QStringLiteral("t1"));
    QTRY_COMPARE(till.answers.size(), 1);
    QCOMPARE(till.answers.front(), expected);
  }

  void aTillWithoutARowHasNoMachineAndAnEndedWatchIsQuiet() {
    Machines till;
    auto watching = till.watch(QStringLiteral("t1"));
    // A missing row is still answered, once, with an empty optional, so a caller is not left
    // waiting.
    QTRY_COMPARE(till.answers, (QList<std::optional<QString>>{std::nullopt}));
    // The watch ends before the row is written, so that change must not reach its callback.
    watching.reset();
    till.exec(QStringLiteral("INSERT INTO tills (id, card_terminal_id) VALUES ('t1', 'teya:42')"));
    // A watch made after the change answers after the ended one would have.
    const auto later = till.watch(QStringLiteral("t1"));
    // One answer came from the ended watch before it stopped and one from the later watch. A third
    // would mean the ended one had seen the insert.
    QTRY_COMPARE(till.answers.size(), 2);
    QCOMPARE(till.answers.back(), std::optional<QString>(QStringLiteral("teya:42")));
    // Runs events still pending, so a late answer would be counted by the check below.
    QCoreApplication::processEvents();
    QCOMPARE(till.answers.size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncLinkedCardMachineRepository)
#include "tst_powersync_linked_card_machine_repository.moc"

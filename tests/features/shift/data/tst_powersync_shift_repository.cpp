// Shift records in a real till database: opening a shift, cash movements with
// their slips and journal rows, hand-overs and X counts, X reads and Z closes
// with their numbers, and where the till's day stands. Every refusal and every
// failure part-way leaves nothing written and no number used.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "core/db/client_schema.h"
#include "core/db/connector/sync_log.h"
#include "core/db/till_audit.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/slip_numbering.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// A cloud that keeps every new supplier it is told of, noting what was posted.
class KeptSupplier final : public SupplierCloud {
 public:
  // Answers the same supplier whatever it is sent, so the answer alone can't show what the
  // repository posted; a test has to look at posted as well.
  QCoro::Task<std::optional<TillSupplier>> newSupplier(nlohmann::ordered_json body) override {
    posted = body;
    co_return TillSupplier{QStringLiteral("cloud-1"), QStringLiteral("Dairy Co")};
  }

  // Stays empty until newSupplier runs, so having a value also proves that the call was made.
  std::optional<nlohmann::ordered_json> posted;
};

// Inheriting from TillFixture means db and the clock exist before shifts is built from db. The
// helpers wait for their database calls to finish, so a test can write, act and read in plain
// order.
struct Till : TillFixture {
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                  localOnlyShiftCloud()};

  void exec(const QString& sql, const QVariantList& params = {}) const { awaitTask(db->execute(sql, params)); }
  [[nodiscard]] SqlRows rows(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->getAll(sql, params));
  }
  [[nodiscard]] SqlRow row(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params));
  }
  // Reads the first column of the first row, so the query must answer a row even when nothing
  // matches, as count(*) and coalesce(max(...), 0) do.
  [[nodiscard]] qint64 count(const QString& sql, const QVariantList& params = {}) const {
    return awaitTask(db->get(sql, params)).at(0).toLongLong();
  }
  // A row as the cloud sends it down: written to the table's storage, never queued.
  void keep(const QString& table, const QString& id, const QJsonObject& data) const {
    // Replaces the whole stored row, so a field left out of data becomes empty, not unchanged.
    // Tests that change a shift this way have to repeat the fields they want to keep. The table
    // must be in the client schema, since the find result is used without a check.
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    exec(sql, {id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))});
  }
  // Makes every insert into a table fail, as a full disk would.
  void refuseInserts(const QString& table) const {
    // The trigger sits on the storage table, where the rows really land, and raises ABORT there.
    // Table names can't be bound as SQL parameters, so they are put into the text. The trigger's
    // name is built from the table so that allowInserts can drop it again.
    exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
             .arg(table, clientSchema().find(table)->storageTable()));
  }
  void allowInserts(const QString& table) const { exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(table)); }

  [[nodiscard]] qint64 journalRows(const QString& kind) const {
    return count("SELECT count(*) FROM till_transactions WHERE kind = ?", {kind});
  }
  // Rows written so far by any recording operation.
  [[nodiscard]] qint64 written() const {
    // Includes ps_crud, the upload queue, so a change queued without its row would show up too.
    // The slip counter isn't part of the sum; tests that care about numbers read till_counter
    // themselves.
    return count(
        "SELECT (SELECT count(*) FROM shifts) + (SELECT count(*) FROM shift_handovers) + "
        "(SELECT count(*) FROM cash_movements) + (SELECT count(*) FROM x_reads) + "
        "(SELECT count(*) FROM printed_reports) + (SELECT count(*) FROM till_transactions) + "
        "(SELECT count(*) FROM ps_crud)");
  }
  // The fields of the queued upload of each report.
  [[nodiscard]] QList<QJsonObject> uploadedReports() const {
    // Reads the reports from the upload queue, in the order they were queued, so the tests see the
    // fields as they would leave the till and not as they are stored locally.
    QList<QJsonObject> reports;
    for (const SqlRow& queued : rows("SELECT json_extract(data, '$.data') AS fields FROM ps_crud "
                                     "WHERE json_extract(data, '$.type') = 'shift_reports' ORDER BY id")) {
      reports << QJsonDocument::fromJson(queued.text(u"fields")->toUtf8()).object();
    }
    return reports;
  }

  Shift open(std::int64_t floatPence = 10'000) { return awaitTask(shifts.openShift("staff-1", floatPence)); }

  // Builds a report for either kind with a fixed line and fixed takings; z = false with number 1
  // gives "X-1". The number is whatever the caller passes, which lets a test try one that is
  // already used.
  [[nodiscard]] PrintedShiftReport report(const Shift& shift, bool z, std::int64_t number) const {
    PrintedShiftReport built;
    built.shiftId = shift.id;
    built.z = z;
    built.number = number;
    built.reportNumber = QStringLiteral("%1-%2").arg(z ? "Z" : "X").arg(number);
    built.printedAt = clock.pcNow();
    built.printedBy = QStringLiteral("staff-1");
    // A full printed line, empty fields included. The X test compares this with the shorter form
    // that is uploaded.
    built.lines = {nlohmann::ordered_json{{"kind", "text"},
                                          {"text", "X READ"},
                                          {"bold", true},
                                          {"align", "center"},
                                          {"size", "large"},
                                          {"part", nullptr},
                                          {"data", nullptr},
                                          {"barcodeType", nullptr}}};
    // The X test expects this figure as the amount of the journal row.
    built.takingsPence = 1234;
    return built;
  }

  // The figures agree with each other: 5 x 2000 + 5 x 1000 is the counted 15,000. With 15,250
  // expected, the close is 250 short. The float left is below the count, so the close isn't
  // refused.
  [[nodiscard]] ZClose zClose(const Shift& shift, std::int64_t zNumber) const {
    ZClose close;
    close.closedBy = QStringLiteral("manager-1");
    close.countedCashPence = 15'000;
    close.count = CashCount{{2000, 5}, {1000, 5}};
    close.expectedCashPence = 15'250;
    close.floatLeftPence = 10'000;
    close.zNumber = zNumber;
    // The same number goes into the close and into its report; both have to name one Z.
    close.report = report(shift, true, zNumber);
    return close;
  }
};

// Runs a task that should be refused and answers the message a user would see. Only ShiftException
// is caught: another exception leaves the helper and fails the test. A task that succeeds answers
// "(no refusal)", so the comparison fails with a readable text.
template <typename T>
QString refusal(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const ShiftException& error) {
    return error.message();
  }
  return QStringLiteral("(no refusal)");
}

}  // namespace

class TestPowerSyncShiftRepository : public QObject {
  Q_OBJECT

 private slots:
  // Shop time is shared by the whole program, so it is reset both before and after each test;
  // otherwise one test's setting could move another's times.
  void init() { resetShopTimeForTests(); }
  void cleanup() { resetShopTimeForTests(); }

  void openingAShiftWritesItsRowAndJournal() {
    Till till;
    // The 1000 piece is counted zero times, so it must be missing from the stored float_count
    // below. The count adds up to 6,500 while the float stays the 10,000 passed in: the count is
    // kept beside the float and doesn't replace it.
    const Shift shift = awaitTask(till.shifts.openShift("staff-1", 10'000, CashCount{{2000, 3}, {1000, 0}, {500, 1}},
                                                        FloatReason{QStringLiteral("r-low"), QStringLiteral("Low")}));

    QCOMPARE(shift.openedBy, "staff-1");
    QCOMPARE(shift.openedAt, till.clock.pcNow());
    QCOMPARE(shift.floatPence, 10'000);
    QVERIFY(!shift.xDone);
    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {shift.id});
    QCOMPARE(row.text(u"site_id"), "s1");
    QCOMPARE(row.text(u"till_id"), "t1");
    QCOMPARE(row.text(u"opened_at"), isoNow(till.clock.pcNow()));
    QCOMPARE(row.text(u"float_count"), R"({"2000":3,"500":1})");
    QCOMPARE(row.text(u"float_reason_id"), "r-low");
    QCOMPARE(row.text(u"float_reason"), "Low");
    QVERIFY(row.isNull(u"float_approved_by"));
    QVERIFY(row.isNull(u"reopened_from_shift_id"));
    // No shift or kind is named in the query; the till is new, so the opening is the journal row
    // it finds.
    const SqlRow journal = till.row("SELECT * FROM till_transactions");
    QCOMPARE(journal.text(u"kind"), "open_till");
    QCOMPARE(journal.text(u"record_id"), shift.id);
    QCOMPARE(journal.text(u"shift_id"), shift.id);
    QCOMPARE(journal.text(u"staff_id"), "staff-1");
    QCOMPARE(journal.integer(u"amount_pence"), 10'000);
    QCOMPARE(awaitTask(till.shifts.currentShift()), std::optional<Shift>(shift));

    // A second open answers the open shift and writes nothing, not even a journal row.
    const qint64 before = till.written();
    till.clock.advance(1min);
    // The answer equals the first shift, so the second caller's name and float of 5,000 are
    // ignored.
    QCOMPARE(awaitTask(till.shifts.openShift("staff-2", 5'000)), shift);
    QCOMPARE(till.written(), before);
  }

  // Reopening makes a new shift that points back to the closed one; it doesn't clear the old
  // shift's close.
  void reopeningNamesTheClosedShiftAndItsApprover() {
    Till till;
    const Shift first = till.open();
    awaitTask(till.shifts.closeShift(first, till.zClose(first, 1)));
    // The shift closed today is the one whose id is then handed to openShift as the shift to
    // reopen.
    QCOMPARE(awaitTask(till.shifts.closedTodayShiftId()), std::optional<QString>(first.id));

    till.clock.advance(5min);
    // The two empty arguments are the float count and the float reason. That is why float_count is
    // expected to be null below, although a float was given.
    const Shift reopened = awaitTask(
        till.shifts.openShift("staff-1", 10'000, std::nullopt, std::nullopt, first.id, QStringLiteral("manager-1")));

    const SqlRow row = till.row("SELECT * FROM shifts WHERE id = ?", {reopened.id});
    QCOMPARE(row.text(u"reopened_from_shift_id"), first.id);
    QCOMPARE(row.text(u"reopen_approved_by"), "manager-1");
    QVERIFY(row.isNull(u"float_count"));
    const SqlRow journal = till.row("SELECT * FROM till_transactions WHERE record_id = ?", {reopened.id});
    // The journal kind depends on the shift named as reopened: with one it is "reopen_till",
    // without one "open_till".
    QCOMPARE(journal.text(u"kind"), "reopen_till");
    QCOMPARE(journal.text(u"approved_by"), "manager-1");
    // The earlier shift must still have its closing time after the reopening.
    QVERIFY(till.row("SELECT closed_at FROM shifts WHERE id = ?", {first.id}).text(u"closed_at").has_value());
  }

  // Shift times can arrive in different ISO forms, so the newest has to be found by instant and
  // not by comparing text.
  void currentShiftIsTheNewestByTime_data() {
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    // Each pair sorts the wrong way round as text.
    QTest::newRow("offset") << "2025-03-09T10:30:00+02:00"
                            << "2025-03-09T09:00:00.000Z";
    // A full stop sorts before Z, so as text the time with half a second would come first although
    // it is the later one.
    QTest::newRow("fraction") << "2025-03-09T09:00:00Z"
                              << "2025-03-09T09:00:00.500Z";
  }
  void currentShiftIsTheNewestByTime() {
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    Till till;
    till.keep("shifts", "earlier", {{"till_id", "t1"}, {"opened_by", "a"}, {"opened_at", earlier}, {"float_pence", 1}});
    till.keep("shifts", "later", {{"till_id", "t1"}, {"opened_by", "b"}, {"opened_at", later}, {"float_pence", 2}});
    // Opened later than both of the others, so it would win if the till weren't taken into
    // account.
    till.keep("shifts", "other-till",
              {{"till_id", "t2"}, {"opened_by", "c"}, {"opened_at", "2025-03-09T11:00:00Z"}, {"float_pence", 3}});

    const std::optional<Shift> current = awaitTask(till.shifts.currentShift());
    QVERIFY(current);
    QCOMPARE(current->id, "later");
    QCOMPARE(current->openedAt, *parseIso(later));

    // The outer optional says whether the watch has answered at all, the inner one whether a shift
    // is open. One optional couldn't tell "not yet" from "no shift".
    std::optional<std::optional<Shift>> watched;
    const auto watch = till.shifts.watchOpenShift([&](const std::optional<Shift>& shift) { watched = shift; });
    // The first answer arrives through the event loop, so the test waits for it before reading the
    // value.
    QTRY_VERIFY(watched.has_value());
    QCOMPARE(watched->value().id, "later");
    // Opening writes nothing while a shift is open.
    QCOMPARE(awaitTask(till.shifts.openShift("staff-1", 100)).id, "later");
  }

  // Without an identity, reading answers "no shift" while recording throws. Both recording calls
  // must fail before anything is written.
  void notEnrolledTillHasNoShiftAndRecordsNothing() {
    Till till;
    PowerSyncShiftRepository shifts{till.db, [] { return std::optional<TillIdentity>(); }, localOnlyShiftCloud()};
    QCOMPARE(awaitTask(shifts.currentShift()), std::nullopt);
    std::optional<std::optional<Shift>> watched;
    const auto watch = shifts.watchOpenShift([&](const std::optional<Shift>& shift) { watched = shift; });
    // Compared without waiting: with no till there is nothing to query, so the callback has to run
    // during the call itself. std::in_place builds an outer optional that holds an empty inner
    // one, meaning "answered, no shift".
    QCOMPARE(watched, std::optional<std::optional<Shift>>(std::in_place, std::nullopt));
    // This is a StateError and not a ShiftException, so the refusal helper wouldn't catch it.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(shifts.openShift("staff-1", 100)));
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(shifts.recordCashMovement(100, std::nullopt, std::nullopt, "s",
                                                                             "staff-1", CashMovementType::paidIn)));
    QCOMPARE(till.written(), 0);
  }

  // The rows pair what the caller passes with what is stored, since blanks, spaces and amounts are
  // treated differently by type. An empty letter means that no slip is expected.
  void cashMovementWritesItsRowSlipAndJournal_data() {
    QTest::addColumn<CashMovementType>("type");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<std::optional<QString>>("reference");
    QTest::addColumn<qint64>("storedAmount");
    QTest::addColumn<std::optional<QString>>("storedReason");
    QTest::addColumn<std::optional<QString>>("storedReference");
    QTest::addColumn<std::optional<QChar>>("letter");
    const std::optional<QString> none;
    // The blank reason is stored just as given, while the reference is trimmed from " R1 " to
    // "R1".
    QTest::newRow("paid in keeps a blank reason")
        << CashMovementType::paidIn << qint64(500) << std::optional<QString>("  ") << std::optional<QString>(" R1 ")
        << qint64(500) << std::optional<QString>("  ") << std::optional<QString>("R1")
        << std::optional<QChar>(SlipKind::paidIn);
    // Here the blank reason is replaced by a fixed one, and a reference of nothing but spaces is
    // stored as none.
    QTest::newRow("safe drop names a blank reason")
        << CashMovementType::safeDrop << qint64(4000) << std::optional<QString>("  ") << std::optional<QString>("  ")
        << qint64(4000) << std::optional<QString>("Safe drop deposit") << none
        << std::optional<QChar>(SlipKind::safeDrop);
    QTest::newRow("float top-up") << CashMovementType::floatTopUp << qint64(2000) << none << none << qint64(2000)
                                  << none << none << std::optional<QChar>(SlipKind::floatTopUp);
    // The amount passed is 300 but 0 is stored, because opening the drawer for no sale moves no
    // money. It also uses no slip number.
    QTest::newRow("no sale stores nothing and takes no slip")
        << CashMovementType::noSale << qint64(300) << std::optional<QString>("Change") << none << qint64(0)
        << std::optional<QString>("Change") << none << std::optional<QChar>();
  }
  void cashMovementWritesItsRowSlipAndJournal() {
    QFETCH(CashMovementType, type);
    QFETCH(qint64, amount);
    QFETCH(std::optional<QString>, reason);
    QFETCH(std::optional<QString>, reference);
    QFETCH(qint64, storedAmount);
    QFETCH(std::optional<QString>, storedReason);
    QFETCH(std::optional<QString>, storedReference);
    QFETCH(std::optional<QChar>, letter);
    Till till;
    // Slip numbers need the shop code, so the site row has to be there before the movement is
    // recorded.
    till.keep("sites", "s1", {{"name", "High Street"}, {"shop_code", "A1234"}});

    const std::optional<QString> slip =
        awaitTask(till.shifts.recordCashMovement(amount, QStringLiteral("manager-1"), reason, "shift-1", "staff-1",
                                                 type, CashMovementOptions{.reference = reference}));

    const SqlRow row = till.row("SELECT * FROM cash_movements");
    QCOMPARE(row.text(u"type"), toText(type));
    QCOMPARE(row.integer(u"amount_pence"), storedAmount);
    QCOMPARE(row.text(u"reason"), storedReason);
    QCOMPARE(row.text(u"reference"), storedReference);
    QCOMPARE(row.text(u"site_id"), "s1");
    QCOMPARE(row.text(u"till_id"), "t1");
    QCOMPARE(row.text(u"shift_id"), "shift-1");
    QCOMPARE(row.text(u"approved_by"), "manager-1");
    QVERIFY(row.isNull(u"allocations"));
    QCOMPARE(row.text(u"occurred_at"), isoNow(till.clock.pcNow()));
    // Built with the same numbering type, from the shop code, till t1 and number 1, with the
    // letter of the movement's kind and sequence 1, as this is the till's first slip.
    const std::optional<QString> expectedSlip =
        letter ? std::optional<QString>(SlipNumbering{"A1234", "t1", 1}.slip(*letter, 1)) : std::nullopt;
    QCOMPARE(slip, expectedSlip);
    QCOMPARE(row.text(u"slip_number"), expectedSlip);
    QCOMPARE(row.integer(u"slip_seq"), letter ? std::optional<qint64>(1) : std::nullopt);
    // The counter moves to 1 only when a slip was given. coalesce turns "no counter row yet" into
    // 0.
    QCOMPARE(till.count("SELECT coalesce(max(slip_seq), 0) FROM till_counter"), letter ? 1 : 0);

    const SqlRow journal = till.row("SELECT * FROM till_transactions");
    QCOMPARE(journal.text(u"kind"), toText(type));
    // The journal row points at the movement by its id, which is how the two can be matched later.
    QCOMPARE(journal.text(u"record_id"), row.text(u"id"));
    QCOMPARE(journal.text(u"shift_id"), "shift-1");
    QCOMPARE(journal.text(u"staff_id"), "staff-1");
    QCOMPARE(journal.text(u"approved_by"), "manager-1");
    // The journal carries the stored amount, so a no sale is 0 there too and not the 300 passed
    // in.
    QCOMPARE(journal.integer(u"amount_pence"), storedAmount);
  }

  // Refusals have to come before the first write, so the movement, the journal and the upload
  // queue are all checked to be empty.
  void cashMovementRefusalsWriteNothing() {
    Till till;
    till.keep("sites", "s1", {{"name", "High Street"}, {"shop_code", "A1234"}});
    QCOMPARE(refusal(till.shifts.recordCashMovement(500, std::nullopt, std::nullopt, "shift-1", "staff-1",
                                                    CashMovementType::paidOut)),
             "Pick what the paid out was for.");
    QCOMPARE(refusal(till.shifts.recordCashMovement(0, std::nullopt, std::nullopt, "shift-1", "staff-1",
                                                    CashMovementType::safeDrop)),
             "Enter an amount.");
    QCOMPARE(till.written(), 0);

    // A supplier alone says what a paid out was for.
    const std::optional<QString> slip = awaitTask(
        till.shifts.recordCashMovement(500, std::nullopt, std::nullopt, "shift-1", "staff-1", CashMovementType::paidOut,
                                       CashMovementOptions{.supplierId = QStringLiteral("sup-1")}));
    // Sequence 1 shows that the two refused movements before it used up no slip number.
    QCOMPARE(slip, std::optional<QString>(SlipNumbering{"A1234", "t1", 1}.slip(SlipKind::paidOut, 1)));
    QCOMPARE(till.row("SELECT supplier_id FROM cash_movements").text(u"supplier_id"), "sup-1");
  }

  // Without a shop code no slip number can be made. The movement is still recorded; it just has no
  // slip, and the counter stays where it was.
  void cashMovementInAShopWithoutShopCodeTakesNoSlip() {
    Till till;
    till.keep("sites", "s1", {{"name", "High Street"}});
    const std::optional<QString> slip = awaitTask(till.shifts.recordCashMovement(
        500, std::nullopt, std::nullopt, "shift-1", "staff-1", CashMovementType::paidIn));
    QCOMPARE(slip, std::nullopt);
    QVERIFY(till.row("SELECT slip_seq FROM cash_movements").isNull(u"slip_seq"));
    QCOMPARE(till.count("SELECT coalesce(max(slip_seq), 0) FROM till_counter"), 0);
  }

  // The movement, its slip number and its journal row belong to one transaction. If the number
  // were taken outside it, a failure here would leave a gap in the slips.
  void failedCashMovementKeepsNoRowAndNoSlipNumber() {
    Till till;
    till.keep("sites", "s1", {{"name", "High Street"}, {"shop_code", "A1234"}});
    // Blocks the journal and not the movement itself, so the failure has to undo other work of the
    // same recording.
    till.refuseInserts("till_transactions");
    // Expects any std::exception: this is a database failure, not a refusal with a message for the
    // user.
    QVERIFY_THROWS_EXCEPTION(
        std::exception, awaitTask(till.shifts.recordCashMovement(500, std::nullopt, std::nullopt, "shift-1", "staff-1",
                                                                 CashMovementType::paidIn)));
    QCOMPARE(till.written(), 0);
    till.allowInserts("till_transactions");
    const std::optional<QString> slip = awaitTask(till.shifts.recordCashMovement(
        500, std::nullopt, std::nullopt, "shift-1", "staff-1", CashMovementType::paidIn));
    // The repeated movement gets number 1, so the failed attempt gave its number back.
    QCOMPARE(slip, std::optional<QString>(SlipNumbering{"A1234", "t1", 1}.slip(SlipKind::paidIn, 1)));
  }

  // A Z number is taken by the close that uses it and not by asking for it, so a close that fails
  // part-way can be tried again with the same number.
  void zNumbersNeverSkipOrRepeat() {
    Till till;
    const Shift first = till.open();
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 1);
    // Asking twice answers 1 both times: nextZNumber looks at the next number and doesn't reserve
    // it.
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 1);

    // The last write of the close fails: nothing of it stays and the number is unused.
    till.refuseInserts("printed_reports");
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(till.shifts.closeShift(first, till.zClose(first, 1))));
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 1);
    // The shift must be the current one again in full, with no closing time left behind by the
    // failed close.
    QCOMPARE(awaitTask(till.shifts.currentShift()), std::optional<Shift>(first));
    QCOMPARE(till.journalRows("close_till"), 0);
    // The upload queue is undone as well; otherwise the cloud would receive a report for a Z that
    // never happened.
    QCOMPARE(till.uploadedReports().size(), 0);
    till.allowInserts("printed_reports");

    // The same close with the same number now goes through, and only then does the next number
    // move to 2.
    awaitTask(till.shifts.closeShift(first, till.zClose(first, 1)));
    QCOMPARE(till.row("SELECT z_number FROM shifts WHERE id = ?", {first.id}).integer(u"z_number"), 1);
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 2);

    till.clock.advance(1h);
    const Shift second = till.open();
    awaitTask(till.shifts.closeShift(second, till.zClose(second, 2)));
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 3);
    // Two closes leave exactly two stored Z reports, so the failed first try left none.
    QCOMPARE(till.count("SELECT count(*) FROM printed_reports WHERE kind = 'z'"), 2);
  }

  // The same rule as for Z numbers, with a series of its own: the number moves on only when the
  // read, its journal row and its printed report are all written.
  void xNumbersNeverSkipOrRepeat() {
    Till till;
    const Shift shift = till.open();
    QCOMPARE(awaitTask(till.shifts.nextXNumber()), 1);

    till.refuseInserts("printed_reports");
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(till.shifts.recordXRead(till.report(shift, false, 1), false)));
    QCOMPARE(till.count("SELECT count(*) FROM x_reads"), 0);
    QCOMPARE(till.journalRows("x_report"), 0);
    QCOMPARE(awaitTask(till.shifts.nextXNumber()), 1);
    till.allowInserts("printed_reports");

    // The last argument says that the shift was still open, and it must arrive both in x_reads and
    // in the upload as shift_open 1.
    awaitTask(till.shifts.recordXRead(till.report(shift, false, 1), true));
    QCOMPARE(awaitTask(till.shifts.nextXNumber()), 2);
    const SqlRow read = till.row("SELECT * FROM x_reads");
    QCOMPARE(read.text(u"till_id"), "t1");
    QCOMPARE(read.integer(u"shift_open"), 1);
    const QList<QJsonObject> uploaded = till.uploadedReports();
    QCOMPARE(uploaded.size(), 1);
    QCOMPARE(uploaded.at(0).value("kind").toString(), "x");
    QCOMPARE(uploaded.at(0).value("number").toInteger(), 1);
    QCOMPARE(uploaded.at(0).value("shift_open").toInteger(), 1);
    // The uploaded line is a shortened form: "align": "center" becomes "center": true, and the
    // kind and the three empty fields are dropped.
    QCOMPARE(uploaded.at(0).value("lines").toString(),
             R"([{"text":"X READ","bold":true,"center":true,"size":"large"}])");
    const SqlRow journal = till.row("SELECT * FROM till_transactions WHERE kind = 'x_report'");
    QCOMPARE(journal.text(u"shift_id"), shift.id);
    QCOMPARE(journal.integer(u"amount_pence"), 1234);

    // A report built on a number that another report has taken would print a repeat.
    const qint64 before = till.written();
    // Number 1 was taken by the read above, so recording it again throws and writes nothing. The
    // next number therefore stays 2.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(till.shifts.recordXRead(till.report(shift, false, 1), false)));
    QCOMPARE(till.written(), before);
    QCOMPARE(awaitTask(till.shifts.nextXNumber()), 2);
  }

  // Recording a new report also clears out this till's reports older than thirty days, so the test
  // puts rows on both sides of that limit: 31 and 29 days old.
  void storedReportsAreReadBackAndKeptThirtyDays() {
    Till till;
    const Shift shift = till.open();
    const QString old = isoNow(till.clock.pcNow() - 31 * 24h);
    const QString recent = isoNow(till.clock.pcNow() - 29 * 24h);
    till.exec("INSERT INTO printed_reports (id, till_id, kind, number, printed_at) VALUES ('old', 't1', 'x', 7, ?)",
              {old});
    till.exec("INSERT INTO printed_reports (id, till_id, kind, number, printed_at) VALUES ('recent', 't1', 'x', 8, ?)",
              {recent});
    // Belongs to another till, so it mustn't appear in this till's list, although it is recent
    // enough.
    till.exec("INSERT INTO printed_reports (id, till_id, kind, printed_at) VALUES ('t2', 't2', 'x', ?)", {recent});

    const PrintedShiftReport report = till.report(shift, false, 1);
    awaitTask(till.shifts.recordXRead(report, false));
    awaitTask(till.shifts.closeShift(shift, till.zClose(shift, 1)));

    // Looks back 40 days, further than the 31-day-old row. That row is missing because it was
    // removed, not because the question excluded it.
    const QList<PrintedShiftReport> xs = awaitTask(till.shifts.printedReports(till.clock.pcNow() - 40 * 24h, false));
    QCOMPARE(xs.size(), 2);
    // The newest comes first, and the read report equals the one recorded, so no field is lost on
    // the way through storage.
    QCOMPARE(xs.at(0), report);
    QCOMPARE(xs.at(1).number, 8);
    // The row was inserted with few columns. Reading it has to fill the gaps: an empty shift id, a
    // width of 42 and no lines.
    QCOMPARE(xs.at(1).shiftId, "");
    QCOMPARE(xs.at(1).width, 42);
    QVERIFY(xs.at(1).lines.isEmpty());
    const QList<PrintedShiftReport> zs = awaitTask(till.shifts.printedReports(till.clock.pcNow() - 1h, true));
    QCOMPARE(zs.size(), 1);
    QVERIFY(zs.at(0).z);
  }

  // A Z also ends older shifts of this till that were never closed, so none stays open behind it.
  // The same close stores the day's figures with the report.
  void zCloseStoresItsFiguresAndClosesShiftsLeftOpen() {
    Till till;
    // Has to come before the two older shifts are added: openShift answers a shift that is already
    // open, so otherwise it would return one of those.
    const Shift shift = till.open();
    till.keep("shifts", "left-1",
              {{"till_id", "t1"}, {"opened_by", "a"}, {"opened_at", "2025-03-08T09:00:00Z"}, {"float_pence", 1}});
    till.keep("shifts", "left-2",
              {{"till_id", "t1"}, {"opened_by", "a"}, {"opened_at", "2025-03-07T09:00:00Z"}, {"float_pence", 1}});
    // The figures are gathered from the rows that name this shift, so the sale, its payment and
    // its void are set up first. The void has no amount; its 500 comes from the sale.
    till.keep("sales", "sale-1", {{"shift_id", shift.id}, {"total_pence", 500}, {"loyalty_group", "vip"}});
    till.keep("sale_payments", "pay-1", {{"sale_id", "sale-1"}, {"method", "cash"}, {"amount_pence", 500}});
    till.keep("sale_voids", "void-1", {{"sale_id", "sale-1"}, {"shift_id", shift.id}});
    // A sale given up before it was paid leaves only a journal event. It is counted under
    // "cancelled" and not under "voids".
    till.exec("INSERT INTO shift_journal (id, shift_id, event, amount_pence) VALUES ('j', ?, 'transaction_void', 80)",
              {shift.id});
    awaitTask(
        till.shifts.recordCashMovement(300, std::nullopt, std::nullopt, shift.id, "staff-1", CashMovementType::paidIn));

    awaitTask(till.shifts.closeShift(shift, till.zClose(shift, 1)));

    const SqlRow closed = till.row("SELECT * FROM shifts WHERE id = ?", {shift.id});
    QCOMPARE(closed.text(u"closed_at"), isoNow(till.clock.pcNow()));
    QCOMPARE(closed.text(u"closed_by"), "manager-1");
    QCOMPARE(closed.integer(u"counted_cash_pence"), 15'000);
    QCOMPARE(closed.integer(u"expected_cash_pence"), 15'250);
    // Counted less expected: 15,000 - 15,250 is -250, so a shortage is negative.
    QCOMPARE(closed.integer(u"variance_pence"), -250);
    QCOMPARE(closed.text(u"cash_count"), R"({"2000":5,"1000":5})");
    QCOMPARE(closed.integer(u"float_left_pence"), 10'000);
    // The reason is kept for shifts that were closed along with another one; the shift the Z was
    // run for has none.
    QVERIFY(closed.isNull(u"close_reason"));
    for (const char* id : {"left-1", "left-2"}) {
      const SqlRow left = till.row("SELECT * FROM shifts WHERE id = ?", {id});
      QCOMPARE(left.text(u"close_reason"), "Left open, closed with a later Z");
      QCOMPARE(left.text(u"closed_by"), "manager-1");
    }
    // The shift's own close first, then the ones left open, oldest first.
    const SqlRows closes = till.rows("SELECT record_id FROM till_transactions WHERE kind = 'close_till' ORDER BY seq");
    QCOMPARE(closes.size(), size_t(3));
    QCOMPARE(closes.at(0).text(u"record_id"), shift.id);
    QCOMPARE(closes.at(1).text(u"record_id"), "left-2");
    QCOMPARE(closes.at(2).text(u"record_id"), "left-1");

    // The Z is the only report queued here, so the first one is the right one.
    const QJsonObject report = till.uploadedReports().at(0);
    // A column left empty travels as no value at all.
    QVERIFY(report.value("shift_ids").isNull() || report.value("shift_ids").isUndefined());
    // Pairs are a count followed by pence: "cancelled":[1,80] is one for 80. The voided sale
    // counts in both "sales" and "voids"; it isn't taken out of the sales.
    QCOMPARE(report.value("figures").toString(),
             QStringLiteral(R"({"sales":[1,500],"refunds":[0,0],"voids":[1,500],"cancelled":[1,80],)"
                            R"("payments":{"cash":500},"moves":{"paid_in":[1,300]},)"
                            R"("prk":{"sales":{"vip":[1,500]},"discount":{}}})"));
  }

  void zCloseOfSeveralShiftsStoresTheirIds() {
    Till till;
    const Shift shift = till.open();
    ZClose close = till.zClose(shift, 1);
    // "other-till-shift" stands in both lists, but the stored list names it once. The store-wide
    // ids come first and the earlier ones follow, in the order given.
    close.storeZShiftIds = {shift.id, "other-till-shift"};
    close.earlierShiftIds = {"earlier", "other-till-shift"};
    awaitTask(till.shifts.closeShift(shift, close));
    const QJsonObject report = till.uploadedReports().at(0);
    QCOMPARE(report.value("shift_ids").toString(),
             QStringLiteral(R"([")") + shift.id + QStringLiteral(R"(","other-till-shift","earlier"])"));
    // Nothing was cancelled in this shift, so the entry is left out of the figures altogether and
    // not written as zeros.
    QVERIFY(!report.value("figures").toString().contains("cancelled"));
  }

  // Each refusal must leave the shift as it was, which is why the same shift can still be closed
  // properly later in the test.
  void zCloseRefusals() {
    Till till;
    const Shift shift = till.open();
    ZClose close = till.zClose(shift, 1);
    // One penny over the 15,000 counted, the smallest amount that has to be refused.
    close.floatLeftPence = close.countedCashPence + 1;
    QCOMPARE(refusal(till.shifts.closeShift(shift, close)),
             "The float left is more than the cash in the till. Check the count.");
    // A shift this database has no row for. The close must be refused, as there is nothing to
    // write the closing figures to.
    Shift unknown = shift;
    unknown.id = QStringLiteral("not-here-yet");
    QCOMPARE(refusal(till.shifts.closeShift(unknown, till.zClose(unknown, 1))),
             "This till is still getting ready. Please try again in a moment.");
    QCOMPARE(till.journalRows("close_till"), 0);

    // Equal amounts close.
    close.floatLeftPence = close.countedCashPence;
    awaitTask(till.shifts.closeShift(shift, close));

    // A second Z of the same shift is refused and writes nothing, so its
    // number stays free for the next Z.
    const qint64 before = till.written();
    // Uses number 2, which is free, so it is the closed shift and not a repeated number that
    // causes the refusal.
    QCOMPARE(refusal(till.shifts.closeShift(shift, till.zClose(shift, 2))),
             "This shift is already closed, so this Z was not saved.");
    QCOMPARE(till.written(), before);
    QCOMPARE(till.row("SELECT z_number FROM shifts WHERE id = ?", {shift.id}).integer(u"z_number"), 1);
    QCOMPARE(awaitTask(till.shifts.nextZNumber()), 2);
  }

  // An X count that ends the shift does several things in one go: it records the safe drop,
  // records the count, closes the old shift and opens the next one with the float left behind.
  void xCountHandsTheDrawerToTheNextShift() {
    Till till;
    till.keep("sites", "s1", {{"name", "High Street"}, {"shop_code", "A1234"}});
    const Shift shift = till.open(5'000);
    // Moves the clock so that the close and the new opening can be told from the first opening by
    // their time.
    till.clock.advance(4h);

    HandoverOptions options;
    // The sums fit together: 10,000 counted less the 4,000 safe drop leaves the 6,000 float that
    // the next shift starts with.
    options.countedPence = 10'000;
    options.counts = CashCount{{2000, 5}};
    options.endShift = true;
    options.floatLeftPence = 6'000;
    options.kind = HandoverKind::x;
    options.safeDrop = SafeDrop{4'000, QStringLiteral("CAN-7")};
    options.shiftExpectedPence = 10'000;
    const std::optional<Shift> next = awaitTask(till.shifts.recordHandover(shift, 10'000, "staff-2", options));

    const QString now = isoNow(till.clock.pcNow());
    QVERIFY(next);
    QCOMPARE(next->floatPence, 6'000);
    QCOMPARE(next->openedBy, "staff-2");
    QCOMPARE(awaitTask(till.shifts.currentShift()), next);
    const SqlRow drop = till.row("SELECT * FROM cash_movements");
    QCOMPARE(drop.text(u"type"), "safe_drop");
    QCOMPARE(drop.integer(u"amount_pence"), 4'000);
    QCOMPARE(drop.text(u"reference"), "CAN-7");
    // The drop was given no reason, so it gets the same fixed one as a safe drop recorded by
    // itself.
    QCOMPARE(drop.text(u"reason"), "Safe drop deposit");
    QVERIFY(drop.text(u"slip_number").has_value());
    const SqlRow handover = till.row("SELECT * FROM shift_handovers");
    QCOMPARE(handover.text(u"kind"), "x");
    QCOMPARE(handover.text(u"shift_id"), shift.id);
    QCOMPARE(handover.integer(u"expected_cash_pence"), 10'000);
    QCOMPARE(handover.integer(u"counted_cash_pence"), 10'000);
    QCOMPARE(handover.integer(u"float_left_pence"), 6'000);
    QCOMPARE(handover.text(u"cash_count"), R"({"2000":5})");
    QCOMPARE(handover.text(u"occurred_at"), now);
    const SqlRow old = till.row("SELECT * FROM shifts WHERE id = ?", {shift.id});
    QCOMPARE(old.text(u"closed_at"), now);
    QCOMPARE(old.integer(u"counted_cash_pence"), 10'000);
    // The count equals shiftExpectedPence, so the variance is a stored 0, which differs from the
    // null of an uncounted shift.
    QCOMPARE(old.integer(u"variance_pence"), 0);
    QCOMPARE(old.integer(u"float_left_pence"), 6'000);
    // The shift is closed but has no Z number; it still has to be taken up by the next Z.
    QVERIFY(old.isNull(u"z_number"));
    // The next shift opens at the very instant the old one closes, so no time falls between them.
    QCOMPARE(till.row("SELECT opened_at FROM shifts WHERE id = ?", {next->id}).text(u"opened_at"), now);
    // The order of the journal follows the work: the first opening, then the drop, then the
    // hand-over, then the new opening. The drop comes first because it is taken from the old shift
    // while that is still open.
    const SqlRows journal = till.rows("SELECT kind FROM till_transactions ORDER BY seq");
    QCOMPARE(journal.size(), size_t(4));
    QCOMPARE(journal.at(1).text(u"kind"), "safe_drop");
    QCOMPARE(journal.at(2).text(u"kind"), "handover");
    QCOMPARE(journal.at(3).text(u"kind"), "open_till");

    // The handed-over shift is the next Z's earlier shift, and the new one waits for its float.
    QCOMPARE(awaitTask(till.shifts.earlierShiftIds(*next)), QStringList{shift.id});
    std::optional<bool> floatDue;
    std::optional<std::optional<QString>> xBy;
    // The float is due from the moment the shift is opened by an X count until somebody counts it.
    // The watch has to report the change without being asked again.
    const auto dueWatch = till.shifts.watchFloatDue(next->id, [&](bool due) { floatDue = due; });
    const auto byWatch = till.shifts.watchXBy(next->id, [&](const std::optional<QString>& staff) { xBy = staff; });
    QTRY_COMPARE(floatDue, std::optional<bool>(true));
    QTRY_COMPARE(xBy, std::optional<std::optional<QString>>(QStringLiteral("staff-2")));
    HandoverOptions floatCount;
    floatCount.countedPence = 6'000;
    floatCount.kind = HandoverKind::float_;
    // endShift isn't set, so the count is recorded on the open shift and no next shift is
    // answered.
    QCOMPARE(awaitTask(till.shifts.recordHandover(*next, 6'000, "staff-2", floatCount)), std::nullopt);
    QTRY_COMPARE(floatDue, std::optional<bool>(false));
  }

  // Without a count, the next float is what the old shift should hold; if that isn't known it is
  // the old float, and it is never negative, so -200 becomes 0.
  void uncountedHandoverCarriesTheExpectedFloat_data() {
    QTest::addColumn<std::optional<qint64>>("shiftExpected");
    QTest::addColumn<qint64>("nextFloat");
    QTest::newRow("expected cash") << std::optional<qint64>(7'500) << qint64(7'500);
    QTest::newRow("old float") << std::optional<qint64>() << qint64(5'000);
    QTest::newRow("never below zero") << std::optional<qint64>(-200) << qint64(0);
  }
  void uncountedHandoverCarriesTheExpectedFloat() {
    QFETCH(std::optional<qint64>, shiftExpected);
    QFETCH(qint64, nextFloat);
    Till till;
    const Shift shift = till.open(5'000);
    HandoverOptions options;
    options.endShift = true;
    // When no value is given the option stays unset. That row must carry the old float of 5,000,
    // although 7,500 is still passed as the expected cash of the hand-over.
    if (shiftExpected) options.shiftExpectedPence = *shiftExpected;
    const std::optional<Shift> next = awaitTask(till.shifts.recordHandover(shift, 7'500, "staff-2", options));
    QVERIFY(next);
    QCOMPARE(next->floatPence, nextFloat);
    const SqlRow old = till.row("SELECT * FROM shifts WHERE id = ?", {shift.id});
    // Nobody counted, so these stay null. A zero would claim an empty drawer and produce a false
    // variance.
    QVERIFY(old.isNull(u"counted_cash_pence"));
    QVERIFY(old.isNull(u"variance_pence"));
    QVERIFY(old.isNull(u"float_left_pence"));
    QVERIFY(till.row("SELECT * FROM shift_handovers").isNull(u"counted_cash_pence"));
  }

  // The X that would end a shift another till's Z has closed: what was in the
  // drawer is kept, but no safe drop is taken from a closed shift and no next
  // shift is opened on it.
  void handoverOfAClosedShiftKeepsOnlyTheCount() {
    Till till;
    till.keep("sites", "s1", {{"name", "High Street"}, {"shop_code", "A1234"}});
    const Shift shift = till.open();
    // Another till's shop-wide Z closed it; the close arrived through sync.
    till.keep("shifts", shift.id,
              {{"till_id", "t1"},
               {"opened_by", "staff-1"},
               {"opened_at", isoNow(shift.openedAt)},
               {"float_pence", 10'000},
               {"closed_at", isoNow(till.clock.pcNow())},
               {"z_shift_id", "z-1"},
               {"z_till_number", 2}});

    HandoverOptions options;
    options.countedPence = 10'000;
    options.endShift = true;
    options.kind = HandoverKind::x;
    options.safeDrop = SafeDrop{4'000, QStringLiteral("CAN-7")};
    // Unlike other refusals, this one is thrown although something was written: the message tells
    // the user that the count is saved.
    QCOMPARE(
        refusal(till.shifts.recordHandover(shift, 10'000, "staff-2", options)),
        "This shift was closed on another till, so the till was not handed over. Your count is saved.");
    const SqlRow kept = till.row("SELECT * FROM shift_handovers");
    QCOMPARE(kept.text(u"shift_id"), shift.id);
    QCOMPARE(kept.text(u"staff_id"), "staff-2");
    QCOMPARE(kept.integer(u"counted_cash_pence"), 10'000);
    QCOMPARE(kept.text(u"kind"), "x");
    QCOMPARE(till.count("SELECT count(*) FROM till_transactions WHERE kind = 'handover'"), 1);
    QCOMPARE(till.count("SELECT count(*) FROM cash_movements"), 0);
    // A count of 1 means that the closed shift is still the only one and no next shift was opened.
    QCOMPARE(till.count("SELECT count(*) FROM shifts"), 1);
    // The shop has a code, so a safe drop would have taken a slip number. Zero shows that it
    // wasn't even started.
    QCOMPARE(till.count("SELECT coalesce(max(slip_seq), 0) FROM till_counter"), 0);
    // Apart from the hand-over, the journal holds just the row from opening this shift, so no safe
    // drop, close or second opening was journalled.
    QCOMPARE(till.count("SELECT count(*) FROM till_transactions WHERE kind <> 'handover'"),
             till.count("SELECT count(*) FROM till_transactions WHERE kind = 'open_till' AND record_id = ?",
                        {shift.id}));
  }

  // With z_every_day set, a shift may not be handed on to the next shop day. The refusal comes
  // before the hand-over is written, so nothing is kept here.
  void handoverOnALaterShopDayWantsTheZFirst() {
    Till till;
    const Shift shift = till.open();
    till.keep("site_settings", "set-1", {{"site_id", "s1"}, {"z_every_day", 1}});
    // A full day later is certain to be another shop day, whatever hour the first shift was
    // opened.
    till.clock.advance(24h);
    HandoverOptions options;
    options.endShift = true;
    QCOMPARE(refusal(till.shifts.recordHandover(shift, 0, "staff-2", options)), "Run the Z report first.");
    QCOMPARE(till.count("SELECT count(*) FROM shift_handovers"), 0);
  }

  // The outer optional leaves out the tills row altogether, which isn't the same as a row whose
  // is_master is null. Both mean "not the master".
  void masterTill_data() {
    QTest::addColumn<std::optional<QJsonValue>>("isMaster");
    QTest::addColumn<bool>("master");
    QTest::newRow("no tills row") << std::optional<QJsonValue>() << false;
    QTest::newRow("one") << std::optional<QJsonValue>(1) << true;
    QTest::newRow("true") << std::optional<QJsonValue>(true) << true;
    QTest::newRow("zero") << std::optional<QJsonValue>(0) << false;
    QTest::newRow("null") << std::optional<QJsonValue>(QJsonValue()) << false;
  }
  void masterTill() {
    QFETCH(std::optional<QJsonValue>, isMaster);
    QFETCH(bool, master);
    Till till;
    if (isMaster) till.keep("tills", "t1", {{"number", 1}, {"is_master", *isMaster}});
    till.keep("tills", "t2", {{"number", 2}});
    QCOMPARE(awaitTask(till.shifts.isMasterTill()), master);
    // The other till is counted as 1 whether or not this till has a row of its own.
    QCOMPARE(awaitTask(till.shifts.otherTillCount()), 1);
  }

  // The close comes down through sync, so this till has no journal row for it until one is
  // recorded. Recording it again must not add a second.
  void closeMadeElsewhereIsJournalledOnce() {
    Till till;
    const Shift shift = till.open();
    std::optional<std::optional<ClosedByStoreZ>> seen;
    const auto watch =
        till.shifts.watchClosedByStoreZ(shift.id, [&](const std::optional<ClosedByStoreZ>& closed) { seen = closed; });
    // The watch has to answer "not closed" first. Only then does the answer after the change prove
    // that the watch noticed it.
    QTRY_COMPARE(seen, std::optional<std::optional<ClosedByStoreZ>>(std::in_place, std::nullopt));

    till.keep("shifts", shift.id,
              {{"till_id", "t1"},
               {"opened_by", "staff-1"},
               {"opened_at", isoNow(shift.openedAt)},
               {"float_pence", 10'000},
               {"closed_at", isoNow(till.clock.pcNow())},
               {"closed_by", "manager-2"},
               {"counted_cash_pence", 9'000},
               {"z_till_number", 2}});
    const ClosedByStoreZ expected{2, false, QStringLiteral("manager-2"), 9'000};
    QTRY_COMPARE(seen, std::optional<std::optional<ClosedByStoreZ>>(expected));

    awaitTask(till.shifts.recordClosedByStoreZ(shift, expected));
    // The repeated call stands for the same close being noticed twice, for instance after a
    // restart.
    awaitTask(till.shifts.recordClosedByStoreZ(shift, expected));
    const SqlRows closes = till.rows("SELECT * FROM till_transactions WHERE kind = 'close_till'");
    QCOMPARE(closes.size(), size_t(1));
    // The journal row names the person who closed the shift on the other till and the cash counted
    // there, not the staff member who opened it.
    QCOMPARE(closes.at(0).text(u"staff_id"), "manager-2");
    QCOMPARE(closes.at(0).integer(u"amount_pence"), 9'000);
  }

  // The float left by an X count can serve for the Z as long as nothing has moved the drawer
  // since. The test walks through what keeps it usable and what spoils it, so the order of the
  // steps matters.
  void xCountStandsForTheZWhileNothingHappens() {
    Till till;
    const Shift first = till.open(5'000);
    till.clock.advance(4h);
    HandoverOptions options;
    options.countedPence = 10'000;
    options.endShift = true;
    options.floatLeftPence = 6'000;
    options.kind = HandoverKind::x;
    // Dereferenced without a check: a counted hand-over that ends the shift must answer the next
    // one.
    const Shift shift = *awaitTask(till.shifts.recordHandover(first, 10'000, "staff-2", options));
    // Kept before the clock moves on, because the usable count must carry the time of the count
    // and not the time of asking.
    const Instant countedAt = till.clock.pcNow();
    // The count exists already but the shift's X hasn't been read yet, so it can't be used.
    QCOMPARE(awaitTask(till.shifts.usableXCount(shift)), std::nullopt);

    // An X read made while the shift stays open is not the shift's X.
    awaitTask(till.shifts.recordXRead(till.report(shift, false, 1), true));
    QVERIFY(!awaitTask(till.shifts.xDoneSince(shift)));
    // The first read took number 1, so this one must be 2. It is recorded as not made on an open
    // shift, and that makes it the shift's X.
    awaitTask(till.shifts.recordXRead(till.report(shift, false, 2), false));
    QVERIFY(awaitTask(till.shifts.xDoneSince(shift)));
    QCOMPARE(awaitTask(till.shifts.usableXCount(shift)), std::optional<XCount>(XCount{6'000, countedAt}));

    // A no sale changes nothing; a refund spoils the count but not the X.
    till.clock.advance(1min);
    awaitTask(
        till.shifts.recordCashMovement(0, std::nullopt, std::nullopt, shift.id, "staff-2", CashMovementType::noSale));
    QCOMPARE(awaitTask(till.shifts.usableXCount(shift)), std::optional<XCount>(XCount{6'000, countedAt}));
    // A refund changes the cash but isn't a sale, so the X still stands while its count no longer
    // matches the drawer.
    till.keep("sale_returns", "refund-1",
              {{"shift_id", shift.id}, {"total_pence", 100}, {"occurred_at", isoNow(till.clock.pcNow())}});
    QVERIFY(awaitTask(till.shifts.xDoneSince(shift)));
    QCOMPARE(awaitTask(till.shifts.usableXCount(shift)), std::nullopt);
    // A sale spoils both.
    till.keep("sales", "sale-1",
              {{"shift_id", shift.id}, {"total_pence", 100}, {"occurred_at", isoNow(till.clock.pcNow())}});
    QVERIFY(!awaitTask(till.shifts.xDoneSince(shift)));
  }

  // Looks back from the current shift for those a Z still has to include. Each shift here tests
  // one limit, and just "handed-over" passes them all.
  void earlierShiftsEndAtTheLastZ() {
    Till till;
    // The last Z, closed at 07:00. What was closed before it already belongs to that Z.
    till.keep("shifts", "zd",
              {{"till_id", "t1"},
               {"opened_at", "2025-03-09T06:00:00Z"},
               {"closed_at", "2025-03-09T07:00:00Z"},
               {"z_number", 3}});
    // Closed at 06:30, half an hour before the Z, so it falls outside.
    till.keep("shifts", "before-z",
              {{"till_id", "t1"}, {"opened_at", "2025-03-09T05:00:00Z"}, {"closed_at", "2025-03-09T06:30:00Z"}});
    // Closed after the Z, so its time alone would let it in. It is kept out by its close reason.
    till.keep("shifts", "left-open",
              {{"till_id", "t1"},
               {"opened_at", "2025-03-09T07:30:00Z"},
               {"closed_at", "2025-03-09T08:30:00Z"},
               {"close_reason", "Left open, closed with a later Z"}});
    till.keep("shifts", "handed-over",
              {{"till_id", "t1"}, {"opened_at", "2025-03-09T08:00:00Z"}, {"closed_at", "2025-03-09T09:00:00Z"}});
    // All three get an X hand-over, so a missing one can't be the cause when two of them are left
    // out.
    for (const char* id : {"before-z", "left-open", "handed-over"}) {
      till.keep("shift_handovers", QStringLiteral("x-%1").arg(id),
                {{"shift_id", id}, {"till_id", "t1"}, {"kind", "x"}});
    }
    // Not stored in the database. It opens at 09:00, the same instant at which "handed-over"
    // closes, so the limit has to include an equal time.
    const Shift shift{"now", "staff-1", *parseIso("2025-03-09T09:00:00Z"), 0, false};
    QCOMPARE(awaitTask(till.shifts.earlierShiftIds(shift)), QStringList{"handed-over"});
  }

  // A count is unfinished when it was started in the journal and no matching hand-over or close
  // came after it.
  void unfinishedCounts() {
    Till till;
    const Shift shift = till.open();
    QCOMPARE(awaitTask(till.shifts.unfinishedCount(shift)), std::nullopt);
    const QString at = isoNow(till.clock.pcNow());
    till.exec("INSERT INTO shift_journal (id, shift_id, event, occurred_at) VALUES ('j1', ?, 'x_started', ?)",
              {shift.id, at});
    QCOMPARE(awaitTask(till.shifts.unfinishedCount(shift)), std::optional(TillJournalEvent::xStarted));
    HandoverOptions options;
    options.kind = HandoverKind::x;
    // The clock isn't moved between the start and this count, so a count recorded at the same
    // instant as its start must already finish it.
    awaitTask(till.shifts.recordHandover(shift, 0, "staff-1", options));
    QCOMPARE(awaitTask(till.shifts.unfinishedCount(shift)), std::nullopt);
    // The new start has to be later than the finished X, or the two couldn't be told apart by
    // time.
    till.clock.advance(1min);
    till.exec("INSERT INTO shift_journal (id, shift_id, event, occurred_at) VALUES ('j2', ?, 'z_started', ?)",
              {shift.id, isoNow(till.clock.pcNow())});
    QCOMPARE(awaitTask(till.shifts.unfinishedCount(shift)), std::optional(TillJournalEvent::zStarted));
  }

  // Pieces counted zero times are dropped. An empty count gives "{}", while no count gives
  // nothing: "counted and found empty" must stay different from "not counted".
  void countJsonKeepsCountedPieces() {
    QCOMPARE(countJson(CashCount{{2000, 3}, {1000, 0}, {500, 1}}), std::optional<QString>(R"({"2000":3,"500":1})"));
    QCOMPARE(countJson(CashCount{}), std::optional<QString>("{}"));
    QCOMPARE(countJson(std::nullopt), std::nullopt);
  }

  // The figures, lists and settings come from the same database and identity
  // as the shift records themselves.
  void figuresCountTheShiftsOwnMovements() {
    Till till;
    const Shift shift = till.open(10'000);
    awaitTask(till.shifts.recordCashMovement(700, std::nullopt, QStringLiteral("Change"), shift.id, "staff-1",
                                             CashMovementType::paidIn));
    // Same till and same type but another shift, so it mustn't be part of the sums. Counting it
    // would give 11,000 and not 10,700.
    awaitTask(till.shifts.recordCashMovement(300, std::nullopt, std::nullopt, "another-shift", "staff-1",
                                             CashMovementType::paidIn));
    const ShiftTotals totals = awaitTask(till.shifts.totals(shift));
    QCOMPARE(totals.floatPence, 10'000);
    QCOMPARE(totals.paidInPence, 700);
    QCOMPARE(totals.moneyMoves.size(), 1);
    QCOMPARE(totals.moneyMoves.first().what, QStringLiteral("Change"));
    // The float plus the money paid in: 10,000 + 700.
    QCOMPARE(totals.expectedCashPence(), 10'700);
  }

  // Both reasons are active and belong to the same shop, so the kind is all that separates them.
  void reasonWatchesReadTheirOwnKind() {
    Till till;
    const QString sql =
        QStringLiteral("INSERT INTO reasons (id, site_id, kind, name, active, sort) VALUES (?, 's1', ?, ?, 1, 0)");
    till.exec(sql, {"r-milk", "paid_out", "Milk"});
    till.exec(sql, {"r-change", "paid_in", "Change"});
    std::optional<QList<CashReason>> paidOut;
    const std::unique_ptr<ShiftWatch> watch = till.shifts.watchReasons(
        ReasonKind::paidOut, [&paidOut](const QList<CashReason>& reasons) { paidOut = reasons; });
    QTRY_VERIFY(paidOut.has_value());
    QCOMPARE(paidOut->size(), 1);
    QCOMPARE(paidOut->first().name, QStringLiteral("Milk"));
  }

  void aNewSupplierGoesThroughTheGivenCloudCall() {
    TillFixture fixture;
    // Declared before the repository that is given it, so it is destroyed after it.
    KeptSupplier cloud;
    const ShiftCloudCalls local = localOnlyShiftCloud();
    // Keeps the local versions of the other two calls and swaps just the supplier call. The Till
    // helper can't be used here, as it builds its repository with local calls throughout.
    PowerSyncShiftRepository shifts{fixture.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                    ShiftCloudCalls{local.openShift, local.storeZ, cloud}};
    const std::optional<nlohmann::ordered_json>& posted = cloud.posted;
    // The name is typed with spaces around it and three in the middle; it must be tidied before it
    // is sent.
    const TillSupplier added = awaitTask(shifts.addSupplier(std::nullopt, QStringLiteral("  Dairy   Co "), "staff-1"));
    QCOMPARE(added, (TillSupplier{QStringLiteral("cloud-1"), QStringLiteral("Dairy Co")}));
    QVERIFY(posted.has_value());
    // The cloud's answer is fixed, so this check on what was sent is the one that proves the name
    // was tidied to "Dairy Co".
    QCOMPARE(posted->at("name").get<std::string>(), std::string("Dairy Co"));
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncShiftRepository)
#include "tst_powersync_shift_repository.moc"

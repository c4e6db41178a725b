// What every shift store must do alike, run against the till database's and
// the demo shop's: opening a shift and watching the open one, cash movements,
// X and Z numbers, an X count that stands until the next sale, the Z close
// and the shift it lets staff reopen that day, hand-overs, the same figures
// for the same day of records, each kind of reason watched from its own
// list, and suppliers added once by name.
#include <QTest>

#include <QHash>

#include <chrono>
#include <memory>

#include "core/db/connector/sync_log.h"
#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "keelson/format/shop_time.h"
#include "shift_rows.h"
#include "support/fake_clock.h"
#include "support/store_contract.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// Where the demo shop keeps each kind's reasons, by the kind's stored name.
QHash<QString, QList<CashReason> MockStore::*> demoLists() {
  return {
      {QStringLiteral("no_sale"), &MockStore::noSaleReasons}, {QStringLiteral("no_float"), &MockStore::noFloatReasons},
      {QStringLiteral("waste"), &MockStore::wastageReasons},  {QStringLiteral("hold"), &MockStore::holdReasons},
      {QStringLiteral("void"), &MockStore::voidReasons},      {QStringLiteral("refund"), &MockStore::refundReasons},
      {QStringLiteral("paid_in"), &MockStore::paidInReasons}, {QStringLiteral("paid_out"), &MockStore::paidOutReasons}};
}

// One shift store with a way to put sales and refunds beside its records, as
// the sale store of the same kind would.
class Subject {
 public:
  explicit Subject(const QString& kind) {
    // Each store starts its day afresh, not after the times the last one handed out.
    useClockDifference(Micros(0));
    if (isDatabase(kind)) {
      _till = std::make_unique<TillFixture>();
      _rows = std::make_unique<ShiftRows>(_till->db);
      shifts = std::make_unique<PowerSyncShiftRepository>(
          _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, localOnlyShiftCloud());
      // The demo shop's paid-out reason, as the shop's reasons table holds it.
      _rows->insert("reasons", {{"id", "po-lottery"},
                                {"site_id", "s1"},
                                {"kind", "paid_out"},
                                {"name", "Lottery prize"},
                                {"active", 1},
                                {"sort", 0}});
    } else {
      _clock = std::make_unique<FakeClock>();
      _store = std::make_shared<MockStore>();
      // The demo shop's suppliers are made up for the demo; the shop starts with none, as the till database does.
      _store->suppliers.clear();
      shifts = std::make_unique<MockShiftRepository>(_store);
    }
  }

  [[nodiscard]] bool database() const { return _till != nullptr; }
  void advance(Micros span) const { database() ? _till->clock.advance(span) : _clock->advance(span); }
  [[nodiscard]] Instant now() const { return database() ? _till->clock.pcNow() : _clock->pcNow(); }

  // A sale paid in full by one method.
  void sale(const QString& id, const Shift& shift, const QString& staff, std::int64_t pence, PaymentMethod method,
            std::int64_t cashback = 0) const {
    if (database()) {
      _rows->sale(id, shift.id, staff, isoNow(now()), pence, {pay(toText(method), pence, cashback)});
      return;
    }
    SaleRecord sale;
    sale.id = id;
    sale.shiftId = shift.id;
    sale.staffId = staff;
    sale.totalPence = pence;
    sale.soldAt = now();
    sale.payments = {PaymentRecord{.method = method, .amountPence = pence, .cashbackPence = cashback}};
    _store->sales << sale;
  }

  void cashRefund(const QString& id, const Shift& shift, const QString& staff, std::int64_t pence,
                  std::optional<QString> originalSale) const {
    if (database()) {
      _rows->refund(id, shift.id, staff, isoNow(now()), pence, originalSale ? QVariant(*originalSale) : QVariant(),
                    {pay("cash", pence)});
      return;
    }
    ReturnRecord refund;
    refund.id = id;
    refund.shiftId = shift.id;
    refund.staffId = staff;
    refund.originalSaleId = originalSale;
    refund.totalPence = pence;
    refund.occurredAt = now();
    refund.payments = {PaymentRecord{.method = PaymentMethod::cash, .amountPence = pence}};
    _store->returns << refund;
  }

  [[nodiscard]] PrintedShiftReport report(const Shift& shift, bool z, std::int64_t number) const {
    return PrintedShiftReport{
        shift.id, z, number, QStringLiteral("%1-%2").arg(z ? "Z" : "X").arg(number), now(), QStringLiteral("ann")};
  }

  // Leaves the shop with no reasons of any kind.
  void clearReasons() const {
    if (database()) {
      awaitTask(_till->db->execute(QStringLiteral("DELETE FROM reasons"), {}));
      return;
    }
    for (QList<CashReason> MockStore::*list : demoLists()) ((*_store).*list).clear();
    _store->changed();
  }

  // A reason of the kind stored under `storedKind`, after the reasons it has.
  void addReason(const QString& storedKind, const QString& id) const {
    if (database()) {
      const int sort = awaitTask(_till->db->getAll(QStringLiteral("SELECT id FROM reasons"), {})).size();
      _rows->insert("reasons",
                    {{"id", id}, {"site_id", "s1"}, {"kind", storedKind}, {"name", id}, {"active", 1}, {"sort", sort}});
      return;
    }
    ((*_store).*demoLists().value(storedKind)).append(CashReason{id, id, id});
    _store->changed();
  }

  [[nodiscard]] ZClose zClose(const Shift& shift, std::int64_t number) const {
    ZClose close;
    close.closedBy = QStringLiteral("ann");
    close.countedCashPence = 12'000;
    close.expectedCashPence = 12'000;
    close.floatLeftPence = 10'000;
    close.zNumber = number;
    close.report = report(shift, true, number);
    return close;
  }

  std::unique_ptr<ShiftRepository> shifts;

 private:
  std::unique_ptr<TillFixture> _till;
  std::unique_ptr<ShiftRows> _rows;
  std::unique_ptr<FakeClock> _clock;
  std::shared_ptr<MockStore> _store;
};

}  // namespace

class TestShiftRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void openingAShiftMakesItTheOpenOne_data() { addStoreKinds(); }
  void openingAShiftMakesItTheOpenOne() {
    QFETCH(QString, kind);
    Subject subject(kind);
    QCOMPARE(awaitTask(subject.shifts->currentShift()), std::nullopt);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    QCOMPARE(shift.floatPence, 10'000);
    QCOMPARE(shift.openedBy, QStringLiteral("ann"));
    QCOMPARE(awaitTask(subject.shifts->currentShift()), shift);
    // Opening again while one is open answers the open one.
    QCOMPARE(awaitTask(subject.shifts->openShift("bob", 500)), shift);
  }

  void cashMovementsAreRefusedAndCountedAlike_data() { addStoreKinds(); }
  void cashMovementsAreRefusedAndCountedAlike() {
    QFETCH(QString, kind);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    QCOMPARE(refusalOf<ShiftException>(subject.shifts->recordCashMovement(500, std::nullopt, std::nullopt, shift.id,
                                                                          "ann", CashMovementType::paidOut)),
             QStringLiteral("Pick what the paid out was for."));
    QCOMPARE(refusalOf<ShiftException>(subject.shifts->recordCashMovement(0, std::nullopt, std::nullopt, shift.id,
                                                                          "ann", CashMovementType::paidIn)),
             QStringLiteral("Enter an amount."));
    awaitTask(subject.shifts->recordCashMovement(700, std::nullopt, QStringLiteral("Change"), shift.id, "ann",
                                                 CashMovementType::paidIn));
    awaitTask(subject.shifts->recordCashMovement(200, std::nullopt, std::nullopt, shift.id, "ann",
                                                 CashMovementType::paidOut, {.reasonId = "po-lottery"}));
    const ShiftTotals totals = awaitTask(subject.shifts->totals(shift));
    QCOMPARE(totals.paidInPence, 700);
    QCOMPARE(totals.paidOutPence, 200);
    QCOMPARE(totals.expectedCashPence(), 10'500);
    QCOMPARE(totals.moneyMoves.size(), 2);
    QCOMPARE(totals.moneyMoves.at(1).what, QStringLiteral("Lottery prize"));
  }

  // A shop without paid-out reasons types what the cash went on; a blank
  // typed reason is no reason.
  void aPaidOutTakesATypedReasonButNotABlankOne_data() { addStoreKinds(); }
  void aPaidOutTakesATypedReasonButNotABlankOne() {
    QFETCH(QString, kind);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    QCOMPARE(refusalOf<ShiftException>(subject.shifts->recordCashMovement(300, std::nullopt, QStringLiteral("   "),
                                                                          shift.id, "ann", CashMovementType::paidOut)),
             QStringLiteral("Pick what the paid out was for."));
    awaitTask(subject.shifts->recordCashMovement(300, QStringLiteral("mgr"), QStringLiteral("Window cleaner"), shift.id,
                                                 "ann", CashMovementType::paidOut));
    const ShiftTotals totals = awaitTask(subject.shifts->totals(shift));
    QCOMPARE(totals.paidOutPence, 300);
    QCOMPARE(totals.expectedCashPence(), 9'700);
  }

  void xAndZNumbersFollowOnAndAZIsTakenOnce_data() { addStoreKinds(); }
  void xAndZNumbersFollowOnAndAZIsTakenOnce() {
    QFETCH(QString, kind);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    QCOMPARE(awaitTask(subject.shifts->nextXNumber()), 1);
    QCOMPARE(awaitTask(subject.shifts->nextXNumber()), 1);  // looking takes nothing
    awaitTask(subject.shifts->recordXRead(subject.report(shift, false, 1), true));
    QCOMPARE(awaitTask(subject.shifts->nextXNumber()), 2);
    // A report built on a number already taken would print a repeat.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(subject.shifts->recordXRead(subject.report(shift, false, 1), true)));
    QCOMPARE(awaitTask(subject.shifts->nextXNumber()), 2);

    QCOMPARE(awaitTask(subject.shifts->nextZNumber()), 1);
    awaitTask(subject.shifts->closeShift(shift, subject.zClose(shift, 1)));
    QCOMPARE(awaitTask(subject.shifts->nextZNumber()), 2);
    QCOMPARE(awaitTask(subject.shifts->currentShift()), std::nullopt);
    QCOMPARE(refusalOf<ShiftException>(subject.shifts->closeShift(shift, subject.zClose(shift, 2))),
             QStringLiteral("This shift is already closed, so this Z was not saved."));
    QCOMPARE(awaitTask(subject.shifts->nextZNumber()), 2);
    QCOMPARE(awaitTask(subject.shifts->printedReports(Instant{}, true)).size(), 1);
  }

  void aHandOverEndsTheShiftAndOpensTheNext_data() { addStoreKinds(); }
  void aHandOverEndsTheShiftAndOpensTheNext() {
    QFETCH(QString, kind);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    subject.advance(1h);
    const std::optional<Shift> next = awaitTask(subject.shifts->recordHandover(
        shift, 12'000, "bob",
        HandoverOptions{.countedPence = 11'900, .endShift = true, .floatLeftPence = 9'000, .kind = HandoverKind::x}));
    QVERIFY(next);
    QCOMPARE(next->openedBy, QStringLiteral("bob"));
    QCOMPARE(next->floatPence, 9'000);
    QCOMPARE(awaitTask(subject.shifts->currentShift()), next);
    QCOMPARE(awaitTask(subject.shifts->earlierShiftIds(*next)), QStringList{shift.id});
    // A count of the shift that has ended opens nothing more; the count is kept.
    QCOMPARE(refusalOf<ShiftClosedElsewhereException>(subject.shifts->recordHandover(
                 shift, 0, "ann", HandoverOptions{.countedPence = 500, .endShift = true})),
             QStringLiteral(
                 "This shift was closed on another till, so the till was not handed over. Your count is saved."));
    QCOMPARE(awaitTask(subject.shifts->currentShift()), next);
    QCOMPARE(awaitTask(subject.shifts->totals(shift)).handovers.size(), 2);
  }

  // A change of cashier, or an X that ends the shift, counted on a shift
  // another till's Z has just closed: nobody takes over a closed shift, so
  // staff are told, and what was in the drawer is still on record.
  void aHandOverOfAShiftClosedElsewhereIsRefusedAndKeepsTheCount_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("endShift");
    addStoreRows("change of cashier", false);
    addStoreRows("X that ends the shift", true);
  }
  void aHandOverOfAShiftClosedElsewhereIsRefusedAndKeepsTheCount() {
    QFETCH(QString, kind);
    QFETCH(bool, endShift);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    subject.advance(1h);
    awaitTask(subject.shifts->closeShift(shift, subject.zClose(shift, 1)));
    subject.advance(1min);

    HandoverOptions counted{
        .countedPence = 8'950, .endShift = endShift, .kind = endShift ? HandoverKind::x : HandoverKind::handover};
    if (endShift) counted.safeDrop = SafeDrop{4'000, QStringLiteral("CAN-7")};
    QCOMPARE(
        refusalOf<ShiftClosedElsewhereException>(subject.shifts->recordHandover(shift, 9'000, "bob", counted)),
        QStringLiteral("This shift was closed on another till, so the till was not handed over. Your count is saved."));
    const QList<ShiftHandover> kept = awaitTask(subject.shifts->totals(shift)).handovers;
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().staffId, QStringLiteral("bob"));
    QCOMPARE(kept.first().countedPence, std::optional<Pence>(8'950));
    QCOMPARE(kept.first().expectedPence, Pence(9'000));
    // No next shift was opened for the one who would have taken over, and
    // nothing went to the safe from a closed shift.
    QCOMPARE(awaitTask(subject.shifts->currentShift()), std::nullopt);
    QCOMPARE(awaitTask(subject.shifts->totals(shift)).safeDropPence, 0);
  }

  void eachKindOfReasonIsWatchedFromItsOwnList_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("storedKind");
    for (const char* store : {"database", "memory"}) {
      for (const char* storedKind : {"no_sale", "no_float", "waste", "hold", "void", "refund", "paid_in", "paid_out"}) {
        QTest::addRow("%s %s", store, storedKind) << QString::fromLatin1(store) << QString::fromLatin1(storedKind);
      }
    }
  }
  void eachKindOfReasonIsWatchedFromItsOwnList() {
    QFETCH(QString, kind);
    QFETCH(QString, storedKind);
    const std::optional<ReasonKind> reasonKind = reasonKindFromText(storedKind);
    QVERIFY(reasonKind);
    Subject subject(kind);
    subject.clearReasons();
    for (const QString& each : demoLists().keys()) subject.addReason(each, each + QStringLiteral("-1"));
    std::optional<QList<CashReason>> answer;
    const std::unique_ptr<ShiftWatch> watch =
        subject.shifts->watchReasons(*reasonKind, [&answer](const QList<CashReason>& reasons) { answer = reasons; });
    QTRY_VERIFY(answer);
    QTRY_COMPARE(idsOf(*answer), QStringList{storedKind + QStringLiteral("-1")});
    // The watch goes on: a reason added to the kind reaches it, after the first.
    subject.addReason(storedKind, storedKind + QStringLiteral("-2"));
    QTRY_COMPARE(idsOf(*answer), (QStringList{storedKind + QStringLiteral("-1"), storedKind + QStringLiteral("-2")}));
  }

  // The same day written through either store gives the same figures.
  void theSameDayGivesTheSameFigures() {
    ShiftTotals figures[2];
    QStringList kinds{QStringLiteral("database"), QStringLiteral("memory")};
    for (int index = 0; index < 2; ++index) {
      Subject subject(kinds.at(index));
      ShiftRepository& shifts = *subject.shifts;
      const Shift first = awaitTask(shifts.openShift("ann", 10'000));
      subject.advance(5min);
      subject.sale("s1", first, "ann", 1'200, PaymentMethod::cash);
      subject.advance(5min);
      awaitTask(shifts.recordCashMovement(500, std::nullopt, QStringLiteral("Change"), first.id, "ann",
                                          CashMovementType::paidIn));
      subject.advance(5min);
      awaitTask(shifts.recordCashMovement(0, std::nullopt, QStringLiteral("Giving change"), first.id, "ann",
                                          CashMovementType::noSale));
      subject.advance(1h);
      const Shift second =
          *awaitTask(shifts.recordHandover(first, 11'700, "bob",
                                           HandoverOptions{.countedPence = 11'700,
                                                           .endShift = true,
                                                           .floatLeftPence = 8'000,
                                                           .kind = HandoverKind::x,
                                                           .safeDrop = SafeDrop{3'700, QStringLiteral("CAN-3")}}));
      subject.advance(10min);
      subject.sale("s2", second, "bob", 800, PaymentMethod::card, 2'000);
      subject.advance(20min);
      subject.sale("s3", second, "ann", 450, PaymentMethod::cash);
      subject.advance(5min);
      subject.cashRefund("r1", second, "bob", 300, QStringLiteral("s1"));
      subject.advance(5min);
      awaitTask(shifts.recordCashMovement(250, std::nullopt, std::nullopt, second.id, "bob", CashMovementType::paidOut,
                                          {.reasonId = "po-lottery"}));
      figures[index] = awaitTask(shifts.totals(second, TotalsOptions{.day = true, .slip = true}));
      // The demo till has nothing waiting to go up to the cloud.
      figures[index].unsentCount = 0;
    }
    const ShiftTotals& database = figures[0];
    const ShiftTotals& memory = figures[1];
    QCOMPARE(database.salesCount, 3);
    QCOMPARE(database.staff.size(), 2);
    QCOMPARE(database.moneyMoves.size(), 3);
    QCOMPARE(memory.floatPence, database.floatPence);
    QCOMPARE(memory.openedAt, database.openedAt);
    QCOMPARE(memory.paymentsTaken, database.paymentsTaken);
    QCOMPARE(memory.hours, database.hours);
    QCOMPARE(memory.tallies, database.tallies);
    QCOMPARE(memory.moneyMoves, database.moneyMoves);
    QCOMPARE(memory.staff, database.staff);
    QCOMPARE(memory.handovers, database.handovers);
    QCOMPARE(memory.expectedCashPence(), database.expectedCashPence());
    QVERIFY(memory == database);
  }

  // An X read that ended the shift, and its count, stand until the next sale.
  void anXCountIsUsedUntilTheNextSale_data() { addStoreKinds(); }
  void anXCountIsUsedUntilTheNextSale() {
    QFETCH(QString, kind);
    Subject subject(kind);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    subject.sale("s1", shift, "ann", 1'200, PaymentMethod::cash);
    subject.advance(5min);
    awaitTask(subject.shifts->recordXRead(subject.report(shift, false, 1), false));
    awaitTask(subject.shifts->recordHandover(
        shift, 11'200, "ann",
        HandoverOptions{.countedPence = 11'200, .endShift = false, .floatLeftPence = 9'000, .kind = HandoverKind::x}));
    QVERIFY(awaitTask(subject.shifts->xDoneSince(shift)));
    const std::optional<XCount> count = awaitTask(subject.shifts->usableXCount(shift));
    QVERIFY(count);
    QCOMPARE(count->countedPence, 9'000);

    subject.advance(5min);
    subject.sale("s2", shift, "ann", 300, PaymentMethod::cash);
    QVERIFY(!awaitTask(subject.shifts->xDoneSince(shift)));
    QCOMPARE(awaitTask(subject.shifts->usableXCount(shift)), std::nullopt);
  }

  void onlyAShiftTheZClosedTodayMayBeReopened_data() { addStoreKinds(); }
  void onlyAShiftTheZClosedTodayMayBeReopened() {
    QFETCH(QString, kind);
    Subject subject(kind);
    QCOMPARE(awaitTask(subject.shifts->closedTodayShiftId()), std::nullopt);
    QCOMPARE(awaitTask(subject.shifts->lastFloatLeftPence()), std::nullopt);
    const Shift first = awaitTask(subject.shifts->openShift("ann", 10'000));
    subject.advance(1h);
    // A shift an X count handed over belongs to a day still running.
    const Shift second = *awaitTask(subject.shifts->recordHandover(
        first, 10'000, "bob",
        HandoverOptions{.countedPence = 10'000, .endShift = true, .floatLeftPence = 9'000, .kind = HandoverKind::x}));
    QCOMPARE(awaitTask(subject.shifts->closedTodayShiftId()), std::nullopt);
    subject.advance(1h);
    ZClose close = subject.zClose(second, 1);
    close.earlierShiftIds = {first.id};
    awaitTask(subject.shifts->closeShift(second, close));
    QCOMPARE(awaitTask(subject.shifts->closedTodayShiftId()), second.id);
    QCOMPARE(awaitTask(subject.shifts->lastFloatLeftPence()), 10'000);

    // The next day has no closed shift to reopen; the float is still in the drawer.
    subject.advance(24h);
    QCOMPARE(awaitTask(subject.shifts->closedTodayShiftId()), std::nullopt);
    QCOMPARE(awaitTask(subject.shifts->lastFloatLeftPence()), 10'000);
  }

  void theOpenShiftIsWatched_data() { addStoreKinds(); }
  void theOpenShiftIsWatched() {
    QFETCH(QString, kind);
    Subject subject(kind);
    Heard<std::optional<Shift>> heard;
    const std::unique_ptr<ShiftWatch> watch = subject.shifts->watchOpenShift(heard.listener());
    QTRY_VERIFY(!heard.values.isEmpty());
    QCOMPARE(heard.last(), std::nullopt);
    const Shift shift = awaitTask(subject.shifts->openShift("ann", 10'000));
    QTRY_COMPARE(heard.last(), shift);
    awaitTask(subject.shifts->closeShift(shift, subject.zClose(shift, 1)));
    QTRY_COMPARE(heard.last(), std::nullopt);
  }

  void aSupplierIsAddedOnceByName_data() { addStoreKinds(); }
  void aSupplierIsAddedOnceByName() {
    QFETCH(QString, kind);
    Subject subject(kind);
    QCOMPARE(refusalOf<StaffMessageException>(subject.shifts->addSupplier(std::nullopt, QStringLiteral("   "), "ann")),
             QStringLiteral("Type the supplier’s name."));
    const TillSupplier added =
        awaitTask(subject.shifts->addSupplier(std::nullopt, QStringLiteral("  Fresh   Farms "), "ann"));
    QCOMPARE(added.name, QStringLiteral("Fresh Farms"));
    // The same name in other letters is the supplier already kept.
    QCOMPARE(awaitTask(subject.shifts->addSupplier(QStringLiteral("bob"), QStringLiteral("fresh farms"), "ann")),
             added);
    awaitTask(subject.shifts->addSupplier(std::nullopt, QStringLiteral("Apex Foods"), "ann"));

    Heard<QList<TillSupplier>> heard;
    const std::unique_ptr<ShiftWatch> watch = subject.shifts->watchSuppliers(heard.listener());
    auto names = [&heard] {
      QStringList kept;
      for (const TillSupplier& supplier : heard.last()) kept << supplier.name;
      return kept;
    };
    QTRY_COMPARE(names(), (QStringList{"Apex Foods", "Fresh Farms"}));
  }
};

QTEST_GUILESS_MAIN(TestShiftRepositoryContract)
#include "tst_shift_repository_contract.moc"

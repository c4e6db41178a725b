// The cash movement dialog: each kind of movement keyed and recorded with the
// reason, reference and supplier staff gave, the main button held back until
// the movement is whole, a refused save shown and kept, Close held while the
// movement saves, and the supplier search and new supplier of a paid out.
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <stdexcept>

#include "core/demo/mock_store.h"
#include "count_screen_fixture.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/domain/supplier_offers.h"
#include "features/shift/presentation/cash_movement_controller.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

// Holds a save until the test lets it go.
class Gate : public QObject {
  Q_OBJECT
 signals:
  // A waiting save resumes on the next emission after it began to wait. An earlier emission is
  // lost, so a test must start the save before it emits.
  void opened();
};

namespace {

// The shift records, with a save that can be held at the gate or made to fail.
class HeldShifts : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;

  Gate gate;
  bool held = false;
  // Kept as an exception_ptr so the save rethrows the exact type the test chose; the dialog's
  // wording depends on that type. Null means the save goes ahead.
  std::exception_ptr failure;
  // Raised on entry, before the gate and the failure, so held and refused saves count too. Zero
  // therefore proves the dialog did not reach the records at all.
  int calls = 0;
  // The reason text the dialog passed; the records may keep their own for a safe drop.
  std::optional<QString> passedReason;

  QCoro::Task<std::optional<QString>> recordCashMovement(std::int64_t amountPence, std::optional<QString> approvedBy,
                                                         std::optional<QString> reason, QString shiftId,
                                                         QString staffId, CashMovementType type,
                                                         CashMovementOptions options) override {
    ++calls;
    // Copied here because the reason is moved away when the recording starts below.
    passedReason = reason;
    // The gate comes before the failure, so a test can hold a save and decide its outcome while it
    // waits.
    if (held) co_await qCoro(&gate, &Gate::opened);
    if (failure) std::rethrow_exception(failure);
    // Reached only with the gate open and no failure set, so a refused save leaves the store
    // untouched.
    auto recording = MockShiftRepository::recordCashMovement(amountPence, std::move(approvedBy), std::move(reason),
                                                             std::move(shiftId), std::move(staffId), type, options);
    co_return co_await std::move(recording);
  }

  QCoro::Task<TillSupplier> addSupplier(std::optional<QString> approvedBy, QString name, QString staffId) override {
    // Shares the gate with the cash movements, but neither failure nor calls applies to adding a
    // supplier.
    if (held) co_await qCoro(&gate, &Gate::opened);
    auto adding = MockShiftRepository::addSupplier(std::move(approvedBy), std::move(name), std::move(staffId));
    co_return co_await std::move(adding);
  }
};

CashReason reason(const QString& id, const QString& name) {
  CashReason r;
  r.id = id;
  r.name = name;
  return r;
}

// A shop with one paid-in reason, no paid-out reasons and two suppliers, and an open shift.
std::shared_ptr<MockStore> shopStore() {
  // A new store for each call, so what one test records cannot show up in another. The lists are
  // replaced and not added to, which lets the tests rely on exact sizes and positions.
  auto store = std::make_shared<MockStore>();
  store->paidInReasons = {reason("pi1", "Tips jar")};
  store->paidOutReasons = {};
  store->suppliers = {TillSupplier{"s1", "Acme"}, TillSupplier{"s2", "Bakery"}};
  return store;
}

// A shop with its dialog's surroundings, ready to use once built. The shift is opened by staff-0
// while the session answers staff-1, so a movement recorded under staff-1 shows that the id came
// from the signed-in staff and not from the shift.
struct Shop {
  Shop() { session.current.set(awaitTask(shifts.openShift("staff-0", 10'000))); }

  // The lists arrive some time after the session is built. A test that picks a reason or a
  // supplier waits for this first, as there may be nothing to pick until then. An empty list
  // counts as loaded, which matters because this shop has no paid-out reasons.
  [[nodiscard]] bool listsLoaded() const {
    return session.reasons.paidInReasons()->loaded() && session.reasons.paidOutReasons()->loaded() &&
           session.reasons.suppliers().has_value();
  }

  // The approver is fixed to manager-1, the id the tests later expect on the slip and in the
  // answer. Supplier set to true opens a paid out straight in supplier mode.
  CashMovementOpening opening(CashMovementType type, bool supplier = false,
                              std::optional<std::int64_t> startPence = std::nullopt) const {
    CashMovementOpening o;
    o.type = type;
    o.approverId = QStringLiteral("manager-1");
    o.startPence = startPence;
    o.supplier = supplier;
    return o;
  }

  // Member order matters from here: the store is built before the records that use it, and the
  // records before the session that refers to them. Destruction runs the other way, so nothing
  // outlives what it points to.
  FakeClock clock;
  std::shared_ptr<MockStore> store = shopStore();
  HeldShifts shifts{store};
  CountSession session{shifts};
};

// Sends one key per character to whichever field the keypad is on, so the same call may fill the
// amount or the reference. On the amount the digits are pence: "500" gives £5.00.
void keyIn(CashMovementController& dialog, const QString& keys) {
  for (const QChar key : keys) dialog.key(QString(key));
}

using Keying = std::function<void(CashMovementController&)>;

}  // namespace

class TestCashMovementController : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test and every data row. The tests compare texts such as "£5.00", so a
  // currency left over from elsewhere would break them.
  void init() { resetCurrencyForTests(); }

  void supplierOffersFollowTheTypedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("offered");
    const QStringList all{"alpha", "Beta", "Gamma"};
    QTest::newRow("nothing typed: all, by name in any case") << "" << all;
    QTest::newRow("spaces only") << "   " << all;
    // All three names contain an "a" somewhere, Beta and Gamma included, so the full list is
    // expected and not just alpha.
    QTest::newRow("a letter in either case") << "A" << all;
    // A text equal to a whole name, apart from case, does not narrow the list; part of a name
    // does.
    QTest::newRow("a whole name in another case: all") << "BETA" << all;
    // The outer spaces are dropped before matching, and the match may fall in the middle of a
    // name.
    QTest::newRow("part of one name") << " amm " << QStringList{"Gamma"};
    QTest::newRow("no match") << "zz" << QStringList{};
  }
  void supplierOffersFollowTheTypedText() {
    QFETCH(QString, text);
    QFETCH(QStringList, offered);
    // Listed out of name order so that the test also proves the sorting. An ordering that minded
    // case would put "Beta" before "alpha".
    const QList<TillSupplier> suppliers{{"b", "Beta"}, {"a", "alpha"}, {"g", "Gamma"}};
    QStringList names;
    for (const TillSupplier& s : supplierOffers(suppliers, text)) names << s.name;
    QCOMPARE(names, offered);
  }

  void eachMovementIsRecordedAsKeyed_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<Keying>("keying");
    QTest::addColumn<QString>("label");
    QTest::addColumn<std::int64_t>("pence");
    QTest::addColumn<std::optional<QString>>("reasonId");
    QTest::addColumn<std::optional<QString>>("reasonText");
    QTest::addColumn<std::optional<QString>>("reference");
    QTest::addColumn<std::optional<QString>>("supplierId");
    QTest::addColumn<std::optional<QString>>("slipLine");
    using S = std::optional<QString>;
    // Typed as the optional itself because Qt Test checks each value against its column's type; a
    // bare nullopt would not match. The casts to std::int64_t in the rows are there for the same
    // reason.
    const S none;

    QTest::newRow("paid in with a reason and a note")
        << int(CashMovementType::paidIn) << false << Keying([](CashMovementController& d) {
             // A reason's chip is picked by "r:" and the reason's id. The id and the trimmed note
             // are recorded apart, and only the slip line joins them: "Tips jar · from the jar".
             d.pick("r:pi1");
             keyIn(d, "500");
             d.setNote("  from the jar ");
           })
        << "Paid in £5.00" << std::int64_t(500) << S("pi1") << S("from the jar") << none << none
        << S("Tips jar · from the jar");
    QTest::newRow("paid out with a typed reason, the shop having none")
        << int(CashMovementType::paidOut) << false << Keying([](CashMovementController& d) {
             // A failed check here leaves only this lambda. The test is marked as failed, but its
             // body goes on to the checks that follow.
             QVERIFY(d.typedReasonShown());
             d.setTypedReason(" Window cleaner ");
             keyIn(d, "1200");
           })
        << "Paid out £12.00" << std::int64_t(1200) << none << S("Window cleaner") << none << none
        << S("Window cleaner");
    QTest::newRow("a supplier paid against an invoice")
        << int(CashMovementType::paidOut) << true << Keying([](CashMovementController& d) {
             // Of the two suppliers only Acme contains "ac", so offer 0 is Acme.
             d.setSupplierText("ac");
             d.pickSupplier(0);
             d.padToReference();
             d.setReference("INV7");
             // Moves the keypad back from the invoice number; without it the digits 1200 would go
             // into the reference.
             d.tapAmount();
             keyIn(d, "1200");
           })
        << "Pay supplier £12.00" << std::int64_t(1200) << none << S("Paid to Acme") << S("INV7") << S("s1")
        << S("Paid to Acme · Reference INV7");
    QTest::newRow("a safe drop into a can, confirmed")
        << int(CashMovementType::safeDrop) << false << Keying([](CashMovementController& d) {
             // A safe drop starts with the keypad on the can number. Next moves it to the amount,
             // so the two runs of digits land in different fields.
             keyIn(d, "123");
             d.main();  // Next
             keyIn(d, "4000");
           })
        << "Safe drop £40.00" << std::int64_t(4000) << none << none << S("123") << none << S("Can number 123");
    QTest::newRow("a float top-up without a note")
        << int(CashMovementType::floatTopUp) << false << Keying([](CashMovementController& d) { keyIn(d, "2500"); })
        << "Float top-up £25.00" << std::int64_t(2500) << none << none << none << none << none;
  }
  void eachMovementIsRecordedAsKeyed() {
    QFETCH(int, type);
    QFETCH(bool, supplier);
    QFETCH(Keying, keying);
    QFETCH(QString, label);
    QFETCH(std::int64_t, pence);
    QFETCH(std::optional<QString>, reasonId);
    QFETCH(std::optional<QString>, reasonText);
    QFETCH(std::optional<QString>, reference);
    QFETCH(std::optional<QString>, supplierId);
    QFETCH(std::optional<QString>, slipLine);
    Shop shop;
    // Wait before the dialog is made, since some rows pick from the lists as soon as they start.
    QTRY_VERIFY(shop.listsLoaded());
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType(type), supplier));
    keying(dialog);
    QCOMPARE(dialog.mainLabel(), label);
    QVERIFY(dialog.mainEnabled());

    // For a safe drop this task ends at the amount check with nothing recorded yet. Answering true
    // starts the recording, which is not awaited here, so the closing is polled for.
    awaitTask(dialog.save());
    if (dialog.checkingAmount()) dialog.answerAmountCheck(true);
    QTRY_VERIFY(dialog.isClosed());

    QCOMPARE(shop.store->cashMovements.size(), 1);
    // The first four checks on the kept movement cover what was keyed; the staff and shift ids
    // come from the session, which the dialog was only handed.
    const DemoCashMovement kept = shop.store->cashMovements.first();
    QCOMPARE(kept.type, CashMovementType(type));
    QCOMPARE(kept.amountPence, pence);
    QCOMPARE(kept.reasonId, reasonId);
    QCOMPARE(shop.shifts.passedReason, reasonText);
    QCOMPARE(kept.reference, reference);
    QCOMPARE(kept.supplierId, supplierId);
    QCOMPARE(kept.staffId, "staff-1");
    QCOMPARE(kept.shiftId, shop.session.current.value()->id);
    QCOMPARE(shop.store->cashSlips.last().approvedBy, std::optional<QString>("manager-1"));

    QVERIFY(dialog.answer());
    QCOMPARE(dialog.answer()->amountPence, pence);
    QCOMPARE(dialog.answer()->reason, slipLine);
    QCOMPARE(dialog.answer()->approvedById, std::optional<QString>("manager-1"));
    QCOMPARE(dialog.answer()->staffId, "staff-1");
    QCOMPARE(dialog.answer()->supplier, supplier ? std::optional<QString>("Acme") : std::nullopt);
    // One movement must report one queued write, even where the amount check split the save in
    // two.
    QCOMPARE(shop.session.writesQueued, 1);
  }

  void theMainButtonWaitsForAWholeMovement() {
    Shop shop;
    QTRY_VERIFY(shop.listsLoaded());
    // A paid in keyed on the sale screen starts with its amount.
    CashMovementController paidIn(shop.session.inputs(), shop.opening(CashMovementType::paidIn, false, 1250));
    // 1250 pence passed in at the opening shows as £12.50, with no key pressed.
    QCOMPARE(paidIn.amountText(), "£12.50");
    QCOMPARE(paidIn.mainLabel(), "Paid in £12.50");
    // The shop asks no reason for a paid in: the chips are there but optional.
    QCOMPARE(paidIn.choices().size(), 1);
    QVERIFY(paidIn.mainEnabled());
    paidIn.key("clear");
    QCOMPARE(paidIn.amountText(), "£0.00");
    QCOMPARE(paidIn.mainLabel(), "Paid in £0.00");
    QVERIFY(!paidIn.mainEnabled());

    CashMovementController paidOut(shop.session.inputs(), shop.opening(CashMovementType::paidOut));
    keyIn(paidOut, "300");
    // The amount is whole, so only the reason is lacking. This shop has no paid-out chips, which
    // leaves typed text as the way to give one.
    QVERIFY(!paidOut.mainEnabled());  // no reason yet
    paidOut.setTypedReason("   ");
    QVERIFY(!paidOut.mainEnabled());
    paidOut.setTypedReason("Milk");
    QVERIFY(paidOut.mainEnabled());

    CashMovementController supplier(shop.session.inputs(), shop.opening(CashMovementType::paidOut, true));
    keyIn(supplier, "1200");
    supplier.setSupplierText("Acme");
    QVERIFY(!supplier.mainEnabled());  // typed, not chosen
    // Choosing from the offers is what ties the payment to a supplier id; a typed name that
    // happens to match does not.
    supplier.pickSupplier(0);
    supplier.padToReference();
    QCOMPARE(supplier.chosenSupplier(), std::optional<TillSupplier>({"s1", "Acme"}));
    QVERIFY(!supplier.mainEnabled());  // no invoice number
    // The reference holds at most 60 characters: 61 sevens are keyed and the last press changes
    // nothing.
    keyIn(supplier, QString(61, u'7'));
    QCOMPARE(supplier.reference(), QString(60, u'7'));
    QVERIFY(supplier.mainEnabled());
    // Editing the chosen supplier's name un-chooses it.
    supplier.setSupplierText("Acm");
    QVERIFY(!supplier.chosenSupplier());
    QVERIFY(!supplier.mainEnabled());
  }

  void anOrdinaryReasonClearsTheSupplierAndInvoice() {
    Shop shop;
    shop.store->paidOutReasons = {reason("po1", "Milk"), reason("po2", "Supplier payment")};
    // Tells the store's listeners that the lists were changed directly, so the session's reasons
    // are read again. The size of 2 is waited for because the list was empty before.
    shop.store->changed();
    QTRY_VERIFY(shop.session.reasons.paidOutReasons()->reasons().size() == 2);
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidOut));
    // The reason named "Supplier payment" is offered under the key "supplier" and not as "r:po2",
    // because picking it opens the supplier fields instead of recording a plain reason.
    QCOMPARE(dialog.choices(),
             (QList<std::pair<QString, QString>>{{"r:po1", "Milk"}, {"supplier", "Supplier payment"}}));
    dialog.pick("supplier");
    dialog.setSupplierText("Bakery");
    dialog.pickSupplier(0);
    dialog.padToReference();
    keyIn(dialog, "88");
    QCOMPARE(dialog.reference(), "88");
    // Going back to an ordinary reason must drop all that belonged to the supplier, or the milk
    // would be recorded with Bakery's id and invoice 88.
    dialog.pick("r:po1");
    QVERIFY(!dialog.supplierMode());
    QVERIFY(!dialog.chosenSupplier());
    QCOMPARE(dialog.reference(), "");
    QCOMPARE(dialog.supplierText(), "");
    QVERIFY(!dialog.padOnReference());
    keyIn(dialog, "88");  // the keypad is back on the amount
    // £0.88 and not a larger sum shows that the first 88 went to the reference alone and left the
    // amount at zero.
    QCOMPARE(dialog.amountText(), "£0.88");
    // A tap on the picked chip un-picks it.
    dialog.pick("r:po1");
    // The amount is still £0.88, so the missing reason is what turns the button off.
    QVERIFY(!dialog.mainEnabled());
  }

  void aSafeDropIsCheckedBeforeItIsRecorded() {
    Shop shop;
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::safeDrop));
    // The main button changes its key with the step: "cash-next" while the can number is asked
    // for, "save-cash-movement" once the amount is.
    QCOMPARE(dialog.mainKey(), "cash-next");
    QVERIFY(!dialog.mainEnabled());
    dialog.setReference("12a3");  // digits only
    QCOMPARE(dialog.reference(), "123");
    QVERIFY(dialog.mainEnabled());
    dialog.main();
    QCOMPARE(dialog.mainKey(), "save-cash-movement");
    keyIn(dialog, "4000");
    // The save returns at the amount check, before the records are called. The main button stays
    // off until the check is answered, so the drop cannot be saved around it.
    awaitTask(dialog.save());
    QVERIFY(dialog.checkingAmount());
    QVERIFY(!dialog.mainEnabled());
    // "Change" goes back to the dialog with everything kept and nothing recorded.
    dialog.answerAmountCheck(false);
    QVERIFY(!dialog.checkingAmount());
    QVERIFY(!dialog.isClosed());
    QCOMPARE(dialog.reference(), "123");
    QCOMPARE(dialog.amountText(), "£40.00");
    QCOMPARE(shop.shifts.calls, 0);
  }

  void aRefusedSaveIsShownAndTheEntryKept_data() {
    QTest::addColumn<bool>("forStaff");
    QTest::addColumn<QString>("shown");
    // The text of a ShiftException is written for staff and passes through as it is. Any other
    // error, here "disk I/O error", is replaced by the general sentence.
    QTest::newRow("a message for staff, unchanged") << true << "The till is busy. Try again.";
    QTest::newRow("anything else") << false
                                   << QString::fromUtf8("Something went wrong. Nothing was saved; please try again.");
  }
  void aRefusedSaveIsShownAndTheEntryKept() {
    QFETCH(bool, forStaff);
    QFETCH(QString, shown);
    Shop shop;
    shop.shifts.failure = forStaff ? std::make_exception_ptr(ShiftException("The till is busy. Try again."))
                                   : std::make_exception_ptr(std::runtime_error("disk I/O error"));
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::floatTopUp));
    keyIn(dialog, "2500");
    dialog.setNote("From the safe");
    awaitTask(dialog.save());
    QCOMPARE(dialog.failure(), shown);
    QVERIFY(!dialog.isClosed());
    QVERIFY(!dialog.saving());
    QCOMPARE(dialog.amountText(), "£25.00");
    QCOMPARE(dialog.note(), "From the safe");
    QVERIFY(shop.store->cashMovements.isEmpty());
    // The session is told of a queued write only after a save that worked, so a refused one must
    // leave this at zero.
    QCOMPARE(shop.session.writesQueued, 0);
    // Saving again once the fault has gone records it.
    shop.shifts.failure = nullptr;
    // The same dialog is saved again with nothing keyed anew, which shows that the kept entry is
    // complete enough to record.
    awaitTask(dialog.save());
    QVERIFY(dialog.isClosed());
    QCOMPARE(shop.store->cashMovements.size(), 1);
  }

  void closeWaitsWhileTheMovementSaves() {
    Shop shop;
    shop.shifts.held = true;
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidIn));
    keyIn(dialog, "500");
    QVERIFY(dialog.closeEnabled());
    // Not awaited, as the save cannot end until the gate opens. It runs as far as the gate at
    // once, so saving() is already true on the next line.
    dialog.main();
    QVERIFY(dialog.saving());
    QVERIFY(!dialog.closeEnabled());
    QVERIFY(!dialog.mainEnabled());
    QCOMPARE(dialog.mainLabel(), QString::fromUtf8("Saving…"));
    // Both calls must do nothing during a save. If dismiss() closed the dialog its answer would be
    // lost, and a second main() would record the money twice; calls stays at 1 to prove it did
    // not.
    dialog.dismiss();
    dialog.main();
    QVERIFY(!dialog.isClosed());
    // Lets the waiting save go on; the dialog closes when the recording has finished, hence the
    // polling.
    emit shop.shifts.gate.opened();
    QTRY_VERIFY(dialog.isClosed());
    QCOMPARE(shop.shifts.calls, 1);
    QCOMPARE(shop.store->cashMovements.size(), 1);
    QCOMPARE(dialog.answer()->amountPence, 500);
  }

  void noShiftOrNobodySignedInRecordsNothing() {
    Shop shop;
    // The shift stays open here. The missing staff id alone stops the save before it reaches the
    // records, and the dialog stays up with its entry.
    shop.session.staff.reset();
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidIn));
    keyIn(dialog, "500");
    awaitTask(dialog.save());
    QCOMPARE(shop.shifts.calls, 0);
    QVERIFY(!dialog.isClosed());
  }

  void aNewSupplierIsAddedOnceAndChosen_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("suppliers");
    // Spaces at the ends go and each run inside becomes one space, so the shop's two suppliers
    // become three.
    QTest::newRow("a new name, its spaces tidied") << "  Fresh   Farms "
                                                   << "Fresh Farms" << 3;
    // "bakery" matches Bakery apart from case, so the existing supplier is chosen under its own
    // spelling and the count stays at two.
    QTest::newRow("a name the shop has in another case") << "bakery"
                                                         << "Bakery" << 2;
  }
  void aNewSupplierIsAddedOnceAndChosen() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(int, suppliers);
    Shop shop;
    QTRY_VERIFY(shop.listsLoaded());
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidOut, true));
    dialog.setSupplierText(typed);
    dialog.askNewSupplier();
    NewSupplierController* adding = dialog.newSupplier();
    QVERIFY(adding);
    // The new dialog starts from the typed text with only its ends trimmed; the inner spaces are
    // still there until the add tidies them.
    QCOMPARE(adding->name(), typed.trimmed());
    awaitTask(adding->runAdd());
    // newSupplier() turns null when the add is done and its result has been passed on, so the
    // choice is checked after this point and adding is no longer used.
    QTRY_VERIFY(!dialog.newSupplier());
    QVERIFY(dialog.chosenSupplier());
    QCOMPARE(dialog.chosenSupplier()->name, chosen);
    QCOMPARE(dialog.supplierText(), chosen);
    QCOMPARE(shop.store->suppliers.size(), suppliers);
  }

  // Closing while the add runs would leave the supplier made but not chosen.
  void theNewSupplierDialogHoldsCloseWhileItsAddRuns() {
    Shop shop;
    QTRY_VERIFY(shop.listsLoaded());
    shop.shifts.held = true;
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidOut, true));
    dialog.setSupplierText("Fresh Farms");
    dialog.askNewSupplier();
    NewSupplierController* adding = dialog.newSupplier();
    QVERIFY(adding);
    QVERIFY(adding->closeEnabled());
    // Started without awaiting, like a held save: the add stops at the gate and the dialog can be
    // examined in between.
    adding->add();
    QVERIFY(adding->adding());
    QVERIFY(!adding->closeEnabled());
    adding->dismiss();
    QVERIFY(!adding->isClosed());
    // The outer dialog must still hold the same new supplier dialog, as that is what will pass the
    // added supplier on.
    QCOMPARE(dialog.newSupplier(), adding);
    emit shop.shifts.gate.opened();
    QTRY_VERIFY(!dialog.newSupplier());
    QVERIFY(dialog.chosenSupplier());
    QCOMPARE(dialog.chosenSupplier()->name, QStringLiteral("Fresh Farms"));
  }

  void aBlankSupplierNameCannotBeAdded() {
    Shop shop;
    CashMovementController dialog(shop.session.inputs(), shop.opening(CashMovementType::paidOut, true));
    dialog.askNewSupplier();
    NewSupplierController* adding = dialog.newSupplier();
    QVERIFY(adding);
    adding->setName("    ");
    QVERIFY(!adding->canAdd());
    // Called directly, past the disabled button, to show that the add itself also refuses a blank
    // name.
    awaitTask(adding->runAdd());
    QVERIFY(!adding->isClosed());
    QCOMPARE(shop.store->suppliers.size(), 2);
    // With no add running, closing is allowed and leaves the outer dialog without a supplier.
    adding->dismiss();
    QTRY_VERIFY(!dialog.newSupplier());
    QVERIFY(!dialog.chosenSupplier());
  }
};

// Runs each private slot as a test. A slot ending in _data is not a test itself: it fills the
// rows, and the slot it is named after runs once for each.
QTEST_MAIN(TestCashMovementController)
#include "tst_cash_movement_controller.moc"

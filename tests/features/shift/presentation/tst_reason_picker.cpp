// The reason pickers and the live lists: a tapped chip answers after a short
// pause unless the picker was closed first, a typed reason is trimmed, the
// faces follow the list, and the no-sale question is skipped when the shop
// wants no reason.
#include <QTest>

#include <chrono>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/presentation/cash_reason_picker.h"
#include "features/shift/presentation/reason_picker.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {
// Sets up a fresh mock store, repository and hand-moved clock for each case, then lets
// ShiftReasonLists carry the store's reasons to the picker under test. A case fills the store
// before it builds the lists, or changes it later and calls changed(). A picker is then driven as
// a cashier would drive it, and its face, its closing and its answer are read back. An answer is
// optional: no value means the picker was left without one, while an empty answer means that no
// reason was needed.
struct Demo {
  Demo() {
    // Emptied so that a case sees only the reasons it puts in itself; the typed face is expected
    // precisely because the list is empty.
    store->noFloatReasons.clear();
    store->noSaleReasons.clear();
    store->paidInReasons.clear();
  }
  FakeClock clock;
  // Has to stay above shifts: members are initialised in the order they are declared, and shifts
  // is built from store.
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  MockShiftRepository shifts{store};
};

CashReason reason(const QString& id, const QString& name) {
  CashReason made;
  made.id = id;
  made.name = name;
  return made;
}
}  // namespace

class TestReasonPicker : public QObject {
  Q_OBJECT

 private slots:
  void aTappedChipAnswersAfterThePause() {
    Demo demo;
    demo.store->noFloatReasons = {reason("r1", "Banked"), reason("r2", "Stolen")};
    ShiftReasonLists lists(demo.shifts);
    ReasonPicker picker(ReasonPickerUse::noFloat(), lists.noFloatReasons());
    QCOMPARE(picker.face(), ReasonPicker::Face::Chips);
    // A chip's key ends in the reason's id, so the second chip carries r2.
    QCOMPARE(picker.chips().at(1).toMap().value("key").toString(), "no-float-reason-r2");

    picker.choose("r2");
    QCOMPARE(picker.chosen().toString(), "r2");
    picker.choose("r1");  // a second tap changes nothing
    QVERIFY(!picker.isClosed());
    // 149 ms leaves the picker open and 1 ms more closes it, which pins the pause at 150 ms.
    demo.clock.advance(149ms);
    QVERIFY(!picker.isClosed());
    demo.clock.advance(1ms);
    QVERIFY(picker.isClosed());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(picker.answer(), (std::optional<ReasonAnswer>(ReasonAnswer{"r2", "Stolen"})));
  }

  void closingBeforeThePauseEndsAnswersNothingOnce() {
    Demo demo;
    demo.store->noFloatReasons = {reason("r1", "Banked")};
    ShiftReasonLists lists(demo.shifts);
    ReasonPicker picker(ReasonPickerUse::noFloat(), lists.noFloatReasons());
    int closings = 0;
    connect(&picker, &ReasonPicker::closed, [&] { ++closings; });
    picker.choose("r1");
    picker.dismiss();
    // Runs the clock past the 150 ms pause, so a tap still pending would show up as a second
    // closing or as an answer of r1.
    demo.clock.advance(200ms);
    QCOMPARE(closings, 1);
    QCOMPARE(picker.answer(), std::nullopt);
  }

  void aTypedReasonIsTrimmedAndBlankOnesRefused() {
    Demo demo;
    ShiftReasonLists lists(demo.shifts);
    ReasonPicker picker(ReasonPickerUse::noSale(), lists.noSaleReasons());
    QCOMPARE(picker.face(), ReasonPicker::Face::Typed);
    QCOMPARE(picker.typedKey(), "no-sale-reason-typed");
    QCOMPARE(picker.actionKey(), "no-sale-open");
    picker.setTyped("   ");
    QVERIFY(!picker.canConfirm());
    // Confirming is tried even though canConfirm() is false, because the refusal must hold in
    // confirmTyped() itself.
    picker.confirmTyped();
    QVERIFY(!picker.isClosed());
    picker.setTyped(" Change for the float ");
    picker.confirmTyped();
    // A typed reason has no id, only its text, here without the outer spaces.
    QCOMPARE(picker.answer(), (std::optional<ReasonAnswer>(ReasonAnswer{std::nullopt, "Change for the float"})));
  }

  void aTypedReasonKeepsTwoHundredCharacters() {
    Demo demo;
    ShiftReasonLists lists(demo.shifts);
    ReasonPicker picker(ReasonPickerUse::noFloat(), lists.noFloatReasons());
    picker.setTyped(QString(250, 'a'));
    QCOMPARE(picker.typed().size(), 200);
  }

  void theFirstReasonOfAListSwitchesToChips() {
    Demo demo;
    ShiftReasonLists lists(demo.shifts);
    ReasonPicker picker(ReasonPickerUse::noFloat(), lists.noFloatReasons());
    QCOMPARE(picker.face(), ReasonPicker::Face::Typed);
    demo.store->noFloatReasons = {reason("r1", "Banked")};
    demo.store->changed();
    // Polls while events run, since the new list may reach the picker only on a later turn of the
    // event loop.
    QTRY_COMPARE(picker.face(), ReasonPicker::Face::Chips);
  }

  void noSaleWithoutARequiredReasonAsksNothing() {
    Demo demo;
    ShiftReasonLists lists(demo.shifts);
    TillSettings shop;
    shop.reasonsRequired.clear();
    const auto answer =
        awaitTask(showNoSaleReasonDialog(nullptr, lists, [shop]() -> QCoro::Task<TillSettings> { co_return shop; }));
    // The answer is present but empty, so a caller can tell "no reason needed" from a dismissed
    // picker, which gives no value.
    QCOMPARE(answer, (std::optional<ReasonAnswer>(ReasonAnswer{})));
  }

  void theCashReasonRows_data() {
    QTest::addColumn<bool>("paidOut");
    QTest::addColumn<int>("suppliers");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<bool>>("supplierRows");
    QTest::newRow("paid out with a supplier")
        << true << 1 << QStringList{"cash-pick-r1", "cash-pick-supplier", "cash-pick-r3"}
        << QList<bool>{false, true, false};
    QTest::newRow("paid out without suppliers")
        << true << 0 << QStringList{"cash-pick-r1", "cash-pick-r2", "cash-pick-r3"} << QList<bool>{false, false, false};
    QTest::newRow("paid in never has the supplier row")
        << false << 1 << QStringList{"cash-pick-r1", "cash-pick-r2", "cash-pick-r3"}
        << QList<bool>{false, false, false};
  }
  void theCashReasonRows() {
    QFETCH(bool, paidOut);
    QFETCH(int, suppliers);
    QFETCH(QStringList, keys);
    QFETCH(QList<bool>, supplierRows);
    // Only r2 stands for the supplier row, matched despite its capitals and outer spaces. r3 also
    // starts with "supplier" but stays an ordinary reason.
    const QList<CashReason> reasons{reason("r1", "Milk"), reason("r2", " Supplier Payment "),
                                    reason("r3", "supplier paid out")};
    QList<TillSupplier> known;
    if (suppliers > 0) known.append(TillSupplier{"s1", "Dairy"});
    const QList<CashReasonAnswer> rows = cashReasonRows(reasons, known, paidOut);
    QStringList shownKeys;
    QList<bool> shownSupplier;
    for (const CashReasonAnswer& row : rows) {
      shownKeys << row.key();
      shownSupplier << row.supplier;
      QVERIFY(!row.categoryId);
      // A row is either the supplier row or a reason with an id, never both and never neither.
      QCOMPARE(row.supplier, !row.reasonId.has_value());
    }
    QCOMPARE(shownKeys, keys);
    QCOMPARE(shownSupplier, supplierRows);
  }

  void aPaidInWithNoReasonsAnswersEmptyAtOnce() {
    Demo demo;
    ShiftReasonLists lists(demo.shifts);
    CashReasonPicker picker(1250, CashMovementType::paidIn, lists);
    QCOMPARE(picker.title(), "Paid in");
    QCOMPARE(picker.amountText(), "£12.50");
    QVERIFY(picker.closesEmpty());
    // closesEmpty() only tells that there is nothing to ask; the empty answer is given once the
    // picker is shown.
    picker.shown();
    QCOMPARE(picker.answer(), std::optional<CashReasonAnswer>(CashReasonAnswer{}));
  }
};

QTEST_GUILESS_MAIN(TestReasonPicker)
#include "tst_reason_picker.moc"

// The sale operations through their real dialogs, offscreen, over the demo
// shop's stores: a manager's approval with wrong PINs and the PIN lock, a
// sale held with a reason and recalled by name, and refunds from a scanned
// receipt and from the receipt list (part, then the rest, then nothing
// left) and without a receipt. Every dialog is saved as a picture.
#include <QQuickItem>
#include <QTest>

#include "features/sale/data/mock_sale_repository.h"
#include "features/sale_ops/presentation/approvals/approval_dialog.h"
#include "features/sale_ops/presentation/hold/basket_reason_dialog.h"
#include "features/sale_ops/presentation/hold/till_menu_dialogs.h"
#include "features/sale_ops/presentation/recall/recall_dialog.h"
#include "features/sale_ops/presentation/warnings/safe_drop_warning.h"
#include "features/staff_login/domain/staff_code_rules.h"
#include "refund_fixture.h"
#include "sale_ops_fixture.h"

using namespace std::chrono_literals;

namespace {

// The rule the requests here hand over as mayApprove. It goes by id alone, so a cashier is turned
// away and the first test can expect exactly two names on offer.
bool managerOrOwner(const StaffMember& person) { return person.id == kOwner || person.id == kManager; }

// Shared by the tests that need a request with all its parts filled in. The 1250 pence must come
// out on screen as £12.50. Who asks is left to the caller, since the asker is refused as approver
// and the tests need different people in that place.
ApprovalRequest refundRequest(std::optional<StaffMember> asker) {
  return ApprovalRequest{.actionLabel = QStringLiteral("Refund without a receipt"),
                         .why = QStringLiteral("Refund without a receipt"),
                         .amountPence = 1250,
                         .asker = std::move(asker),
                         .mayApprove = managerOrOwner};
}

// Picks the person by name and keys the PIN digit by digit, as the keypad does.
void approveAs(QmlHarness& harness, ApprovalDialogController* dialog, const QString& personId, const QString& pin) {
  // The person is picked before any digit goes in, and clear() drops what an earlier try may have
  // left, so a repeated call enters just the PIN it was given. There is no submit() here: the
  // callers rely on the last digit starting the check by itself, unlike typePin(), which they
  // follow with submit().
  dialog->entry()->pick(personId);
  harness.settle();
  dialog->entry()->clear();
  for (const QChar key : pin) {
    dialog->entry()->key(QString(key));
    harness.settle();
  }
  harness.settle();
}

// Starts from the fixture's item() and puts a readable name and a barcode on it. The product is
// not yet in the shop; a test that needs it there passes the result to till.world.stock(). The
// texts are read as Latin-1, so keep them to plain letters and digits.
Product priced(const char* id, const char* name, std::int64_t pence, const char* barcode) {
  Product product = item(QString::fromLatin1(id), pence);
  product.name = QString::fromLatin1(name);
  product.barcode = QString::fromLatin1(barcode);
  return product;
}

}  // namespace

// Qt Test runs the private slots as tests. A test builds its own SaleOpsTill, so locks, held sales
// and refunds do not leak from one to the next. The usual path is to open a dialog and keep its
// task, let the screen settle, press things by object name, then await the task for the answer. A
// dialog has to be closed or confirmed before its task is awaited, or nothing would end the wait.
class TestSaleOpsDialogs : public QObject {
  Q_OBJECT

 private slots:
  // --- Approvals ---

  void aWrongPinIsRefusedThenLocksAndAnotherManagerApproves() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    // The task is kept, not awaited, because the dialog has to stay open while the test works it.
    // It is awaited further down, once the owner has approved.
    auto asking = showApprovalDialog(till.screen(), refundRequest(demoPerson(kCashier)), till.staff, QString());
    harness.settle();
    auto* dialog = dialogController<ApprovalDialogController>(harness);
    QVERIFY(dialog);
    QCOMPARE(textOf(harness, "dialog-title"), QStringLiteral("Ask for approval"));
    QCOMPARE(textOf(harness, "approval-asked-by"), QStringLiteral("Chloe Evans"));
    QCOMPARE(textOf(harness, "approval-why"), QStringLiteral("Refund without a receipt"));
    QCOMPARE(textOf(harness, "approval-amount"), QStringLiteral("£12.50"));
    // Only people who may approve are offered, never the person asking.
    QStringList offered;
    // The names arrive after the dialog does. Reading them before loading ends could give an empty
    // or partial list.
    QTRY_VERIFY(!dialog->entry()->loading());
    for (const QVariant& person : dialog->entry()->peopleItems()) offered << person.toMap().value("value").toString();
    // Sorting takes the dialog's own order out of the comparison, so the expected list has to be
    // written in sorted order too.
    offered.sort();
    QCOMPARE(offered, (QStringList{kManager, kOwner}));
    harness.saveScreen("approval-dialog");

    // Three wrong PINs in a row lock the manager; each refusal is a wrong try.
    for (int attempt = 1; attempt <= 3; ++attempt) {
      approveAs(harness, dialog, kManager, QStringLiteral("111111"));
      QTRY_VERIFY(!dialog->entry()->busy());
      QVERIFY(!dialog->isClosed());
      // The outcome can be read while the dialog is still open, and its count runs on from try to
      // try: 1, 2, then 3. The check of a PIN runs on its own, so the wait for busy() to end has
      // to come first.
      QCOMPARE(dialog->outcome().wrongTries, attempt);
    }
    QVERIFY2(textOf(harness, "staff-message").startsWith(QStringLiteral("Too many wrong tries.")),
             qPrintable(textOf(harness, "staff-message")));
    harness.saveScreen("approval-dialog-locked");

    // The right PIN does not get through the lock either, and counts.
    dialog->entry()->typePin(MockStaffRepository::kDemoPin);
    // The manager is still the person picked, so typing the PIN and submitting is enough. The
    // count goes from 3 to 4 although the PIN is right: a try against a lock is a refusal like the
    // others.
    dialog->entry()->submit();
    QTRY_VERIFY(!dialog->entry()->busy());
    QVERIFY(!dialog->isClosed());
    QCOMPARE(dialog->outcome().wrongTries, 4);

    // The owner is not locked and approves at once.
    approveAs(harness, dialog, kOwner, MockStaffRepository::kDemoPin);
    const ApprovalOutcome outcome = awaitTask(asking);
    QVERIFY(outcome.approver);
    QCOMPARE(outcome.approver->id, kOwner);
    QCOMPARE(outcome.wrongTries, 4);

    // The lock spans dialogs: picking the manager shows it at once. It runs
    // out on the clock.
    auto again = showApprovalDialog(till.screen(), refundRequest(demoPerson(kCashier)), till.staff, QString());
    harness.settle();
    auto* second = dialogController<ApprovalDialogController>(harness);
    QVERIFY(second);
    QTRY_VERIFY(!second->entry()->loading());
    second->entry()->pick(kManager);
    QTRY_VERIFY(second->entry()->message().startsWith(QStringLiteral("Too many wrong tries.")));
    // The end of the lock is asked of the staff store both dialogs share, so the test does not
    // depend on how long a lock lasts.
    const std::optional<Instant> until = awaitTask(till.staff->lockedUntil(kManager));
    QVERIFY(until);
    // Moves the clock by what is left of the lock plus one second, so the next try falls clearly
    // after the end and not on the boundary. With 60 seconds left, for instance, the clock moves
    // 61.
    till.clock.advance(std::chrono::duration_cast<Micros>(*until - till.clock.pcNow()) + 1s);
    approveAs(harness, second, kManager, MockStaffRepository::kDemoPin);
    const ApprovalOutcome later = awaitTask(again);
    QVERIFY(later.approver);
    QCOMPARE(later.approver->id, kManager);
    // The second dialog starts its own count. The four wrong tries stay with the first dialog's
    // outcome, although the lock they caused carried over.
    QCOMPARE(later.wrongTries, 0);
  }

  // Qt Test pairs this with the test of the same name and runs that once for each row. The first
  // row's Staff ID has to be the manager's, because the test makes the manager the asker; the
  // second is somebody who fails managerOrOwner.
  void refusalsOfTheAskerAndOfSomeoneNotAllowed_data() {
    QTest::addColumn<QString>("staffId");
    QTest::addColumn<QString>("message");
    QTest::newRow("the asker") << "1002" << ApprovalDialogController::kOwnRequest;
    QTest::newRow("a cashier") << "1003" << QStringLiteral("Aisha Begum") + ApprovalDialogController::kCantApproveTail;
  }
  void refusalsOfTheAskerAndOfSomeoneNotAllowed() {
    QFETCH(QString, staffId);
    QFETCH(QString, message);
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    // The manager asks; the name list has not come, so a Staff ID is typed.
    auto asking = showApprovalDialog(till.screen(), refundRequest(demoPerson(kManager)), till.staff, QString());
    harness.settle();
    auto* dialog = dialogController<ApprovalDialogController>(harness);
    dialog->entry()->setPeople({});
    dialog->entry()->typeStaffId(staffId);
    dialog->entry()->next();
    // The PIN is the right one in both rows, so the refusal can come only from who the person is.
    // It still counts as one wrong try, as the check below shows.
    dialog->entry()->typePin(MockStaffRepository::kDemoPin);
    dialog->entry()->submit();
    QTRY_VERIFY(!dialog->entry()->busy());
    QCOMPARE(textOf(harness, "staff-message"), message);
    QCOMPARE(dialog->outcome().wrongTries, 1);
    // A PIN too short to check is no try at all.
    dialog->entry()->typePin(QStringLiteral("907"));
    dialog->entry()->submit();
    harness.settle();
    QCOMPARE(dialog->outcome().wrongTries, 1);
    harness.click("approval-close");
    // Closing the dialog still gives an outcome: no approver, but with the wrong tries made so
    // far, so the caller does not lose the count.
    const ApprovalOutcome outcome = awaitTask(asking);
    QVERIFY(!outcome.approver);
    QCOMPARE(outcome.wrongTries, 1);
  }

  void noAskerNoAmountAndTheLabelAsTheReason() {
    SaleOpsTill till;
    // The fields left out keep their defaults: no reason, no amount and no asker. The dialog then
    // hides the two rows it has nothing for and makes the reason from the label, so "Paid out"
    // becomes "Paid out needs permission".
    ApprovalRequest request{.actionLabel = QStringLiteral("Paid out"), .mayApprove = managerOrOwner};
    auto asking = showApprovalDialog(till.screen(), request, till.staff, QString());
    till.harness.settle();
    QVERIFY(!shown(till.harness, "approval-asked-by"));
    QVERIFY(!shown(till.harness, "approval-amount"));
    QCOMPARE(textOf(till.harness, "approval-why"), QStringLiteral("Paid out needs permission"));
    till.harness.click("approval-close");
    QVERIFY(!awaitTask(asking).approver);
  }

  // --- Hold and recall ---

  void aSaleHeldWithAReasonIsRecalledByName() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    // Three of these at 135 pence come to 405, hence £4.05 below. The summary counts units, not
    // lines: one product added three times is "3 items".
    const Product milk = till.world.stock(priced("milk", "Milk", 135, "5012345000046"));
    till.sale.notifier.add(milk);
    till.sale.notifier.add(milk);
    till.sale.notifier.add(milk);

    // The dialog only asks for the reason and hands it back. The sale itself is put on hold
    // further down by park(), which takes the name and id from this answer.
    auto holding = showHoldSaleDialog(till.screen(), till.sale.basket(), till.lists, TillSettings{});
    harness.settle();
    QCOMPARE(textOf(harness, "dialog-title"), QStringLiteral("Hold this sale?"));
    QCOMPARE(textOf(harness, "hold-summary"), QStringLiteral("3 items"));
    QCOMPARE(textOf(harness, "hold-total"), QStringLiteral("£4.05"));
    // Nothing is held until a reason is picked and the hold confirmed.
    QVERIFY(!acts(harness, "confirm-hold"));
    harness.click("hold-reason-hr-money");
    till.clock.advance(1s);
    harness.settle();
    // Picking a reason brings the confirm key to life but does not finish the dialog; the task has
    // to stay open until that key is pressed.
    QVERIFY(!holding.isReady());
    QVERIFY(acts(harness, "confirm-hold"));
    harness.saveScreen("hold-dialog");
    harness.click("confirm-hold");
    const std::optional<ReasonAnswer> reason = awaitTask(holding);
    QVERIFY(reason);
    // A reason from the shop's list comes back with both its id and its name. A typed one has a
    // name and no id, as the void test shows.
    QCOMPARE(reason->id, std::optional<QString>(QStringLiteral("hr-money")));
    QCOMPARE(reason->name, QStringLiteral("Customer fetching money"));

    // Set before the sale is parked, because the card in the recall dialog names the person who
    // held it.
    till.sale.context.staff = demoPerson(kCashier);
    awaitTask(till.sale.notifier.park(std::nullopt, reason->name, reason->id));
    QVERIFY(till.sale.notifier.empty());

    // Nobody approved the recall, so it records no approver.
    auto recalling = showRecallDialog(till.screen(), till.world.sales, till.sale.notifier, till.staff, std::nullopt);
    harness.settle();
    QCOMPARE(textOf(harness, "dialog-title"), QStringLiteral("Recall a sale on hold"));
    // Read before the recall, which empties the list of held sales. The id is needed to find the
    // card, whose object name ends in it, and again to check the journal entry.
    const QString heldId = till.world.shop->heldSales.first().id;
    QQuickItem* card = harness.find(QStringLiteral("parked-") + heldId);
    QVERIFY(card);
    // Looked up inside the card and not in the whole window, so the texts surely belong to this
    // sale.
    QCOMPARE(card->findChild<QQuickItem*>("parked-title")->property("text").toString(), QStringLiteral("3 items"));
    QCOMPARE(card->findChild<QQuickItem*>("parked-subtitle")->property("text").toString(),
             QStringLiteral("held 12:00 · Chloe Evans"));
    harness.saveScreen("recall-dialog");
    harness.click(card);
    const std::optional<QList<QString>> recalled = awaitTask(recalling);
    // The outer optional says whether a sale was recalled at all: closing the dialog leaves it
    // empty, as the next test shows. The list inside is a separate answer, and here it has nothing
    // in it.
    QVERIFY(recalled);
    QVERIFY(recalled->isEmpty());
    QCOMPARE(till.sale.basket()->itemCount(), 3);
    QVERIFY(till.world.shop->heldSales.isEmpty());
    // The recall has to be the newest entry in the journal. It must point at the held sale by the
    // id taken earlier, since that sale is gone from the shop by now.
    const TillJournalEntry recall = till.world.shop->journal.last();
    QCOMPARE(recall.event, TillJournalEvent::recall);
    QCOMPARE(recall.heldSaleId, std::optional<QString>(heldId));
    QCOMPARE(recall.approvedBy, std::optional<QString>());
  }

  void anEmptyHoldListAndATypedVoidReason() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    auto recalling = showRecallDialog(till.screen(), till.world.sales, till.sale.notifier, till.staff, std::nullopt);
    harness.settle();
    QVERIFY(shown(harness, "recall-empty"));
    harness.saveScreen("recall-dialog-empty");
    harness.click("recall-close");
    QVERIFY(!awaitTask(recalling));

    // A shop with no void reasons of its own has one typed.
    till.world.shop->voidReasons.clear();
    // Made after the shop's reasons were cleared, so it cannot have read them beforehand. With no
    // reasons to offer, the dialog leaves just the box for a typed one.
    ShiftReasonLists lists{till.shifts};
    const Product milk = till.world.stock(priced("milk", "Milk", 135, "5012345000046"));
    till.sale.notifier.add(milk);
    TillSettings settings;
    // Makes a reason compulsory for voids through the settings. The hold test passes plain
    // settings and still has to give one.
    settings.reasonsRequired.insert(QStringLiteral("void"));
    auto voiding = showVoidTransactionDialog(till.screen(), till.sale.basket(), lists, settings);
    harness.settle();
    QCOMPARE(textOf(harness, "void-transaction-summary"), QStringLiteral("1 item"));
    QVERIFY(!acts(harness, "confirm-void-transaction"));
    harness.click("void-transaction-reason-typed");
    // Blanks alone are no reason, so the confirm key stays dead.
    harness.type("  ");
    harness.settle();
    QVERIFY(!acts(harness, "confirm-void-transaction"));
    // This goes in after the two spaces already in the box, yet the answer is expected to be "Rang
    // up twice" without them: the dialog trims what was typed.
    harness.type("Rang up twice");
    harness.settle();
    harness.saveScreen("void-dialog-typed");
    harness.click("confirm-void-transaction");
    const std::optional<ReasonAnswer> reason = awaitTask(voiding);
    QVERIFY(reason);
    QCOMPARE(reason->id, std::optional<QString>());
    QCOMPARE(reason->name, QStringLiteral("Rang up twice"));
  }

  void theHoldLimitOffersARecall() {
    SaleOpsTill till;
    // The number is how many sales are on hold, and the dialog puts it in its message. The answer
    // is true when the person chooses to recall one and false when they close.
    auto asking = showHoldLimitDialog(till.screen(), 2);
    till.harness.settle();
    QCOMPARE(textOf(till.harness, "dialog-title"), QStringLiteral("Hold limit reached"));
    QCOMPARE(textOf(till.harness, "hold-limit-message"), QStringLiteral("There are already 2 sales on hold."));
    till.harness.saveScreen("hold-limit-dialog");
    till.harness.click("hold-limit-recall");
    QVERIFY(awaitTask(asking));

    // One held sale has a sentence of its own, without the number, so it is tested apart from two.
    auto closing = showHoldLimitDialog(till.screen(), 1);
    till.harness.settle();
    QCOMPARE(textOf(till.harness, "hold-limit-message"), QStringLiteral("There is already a sale on hold."));
    till.harness.click("hold-limit-close");
    QVERIFY(!awaitTask(closing));
  }

  // Its buttons answer once its first moment has passed: a tap as it
  // appears was meant for the screen under it.
  void theSafeDropWarningAnswersWhetherToDropNow() {
    SaleOpsTill till;
    auto asking = showSafeDropWarning(till.screen());
    till.harness.settle();
    QCOMPARE(textOf(till.harness, "safe-drop-warning-title"), QStringLiteral("Take cash to the safe now"));
    till.harness.saveScreen("safe-drop-warning");
    // Exactly the first moment is enough: the buttons have to answer when it has just passed, with
    // nothing added.
    till.clock.advance(SafeDropWarningController::kFirstMoment);
    till.harness.settle();
    till.harness.click("safe-drop-warning-open");
    QVERIFY(awaitTask(asking));

    auto closing = showSafeDropWarning(till.screen());
    till.harness.settle();
    // Both taps come too early and must be ignored. Had either been taken, the warning would be
    // gone and its title with it. The same close button then works once the moment is over.
    till.harness.click("safe-drop-warning-close");
    till.harness.click("safe-drop-warning-open");
    QVERIFY(shown(till.harness, "safe-drop-warning-title"));
    till.clock.advance(SafeDropWarningController::kFirstMoment);
    till.harness.settle();
    till.harness.click("safe-drop-warning-close");
    QVERIFY(!awaitTask(closing));
  }

  // --- Refunds ---

  // A refund of a long sale: the line stepped at the foot of the list is
  // brought whole into view with its reason chips, above the money rows; a
  // reason picked leaves the list where it was; the greyed refund key says
  // what it waits for until every line has its reason.
  void aLongRefundShowsTheLineSteppedAndKeepsItsPlace() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    // Eight lines, from 100 to 800 pence, to make the list longer than its window. The check
    // further down that the list has scrolled depends on that.
    QList<std::pair<Product, int>> bought;
    for (int n = 1; n <= 8; ++n) {
      const QString id = QStringLiteral("p%1").arg(n);
      const QString name = QStringLiteral("Item %1").arg(n);
      const QString code = QStringLiteral("50000000001%1").arg(n);
      // qPrintable points into a temporary that lives until the end of this statement. That is
      // long enough, because priced() copies the text into strings of its own.
      bought.append({priced(qPrintable(id), qPrintable(name), 100 * n, qPrintable(code)), 1});
    }
    const SaleRecord sold = till.sell(bought);
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    auto refunding = showRefundDialog(till.screen(), fake.services(), manager, sold);
    QTRY_COMPARE(textOf(harness, "refund-title"), QStringLiteral("Refund ") + sold.receiptNumber);
    harness.settle();
    QQuickItem* list = harness.find(QStringLiteral("refund-lines"));
    QVERIFY(list);
    // True when the named item is shown and lies wholly within the list's window, measured in the
    // list's own coordinates with half a pixel allowed for rounding. In a window 400 high, an item
    // from 350 to 420 fails because 420 is past 400.5. An item that is not there or is hidden
    // gives false.
    const auto inView = [&](const QString& name) {
      QQuickItem* item = harness.find(name);
      if (!item || !item->isVisible()) return false;
      const QRectF box = item->mapRectToItem(list, item->boundingRect());
      return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    QCOMPARE(textOf(harness, "refund-confirm-hint"), QStringLiteral("Choose what comes back first."));

    const QString last = sold.lines.at(7).id;
    const QString first = sold.lines.at(0).id;
    harness.click(QStringLiteral("refund-line-") + first + "-more");
    harness.settle();
    // Scrolls to the very end: a content height of 900 in a window 400 high gives a position of
    // 500. The last line is then at the foot, where the reason chips that open under it would fall
    // out of view unless the list moves.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    harness.click(QStringLiteral("refund-line-") + last + "-more");
    harness.settle();
    // Places are read only after the movement has run out; halfway through a scroll they would
    // mean nothing.
    harness.finishAnimations();
    QVERIFY(inView(QStringLiteral("refund-line-") + last));
    QVERIFY(inView(QStringLiteral("refund-reason-") + last + "-rr-twice"));
    QVERIFY(!acts(harness, "confirm-refund"));
    QCOMPARE(textOf(harness, "refund-confirm-hint"), QStringLiteral("Pick a reason for each line coming back."));
    harness.saveScreen("refund-dialog-long-sale");

    const qreal before = list->property("contentY").toReal();
    // The list must really be scrolled here, or finding it unmoved after the tap would prove
    // little.
    QVERIFY(before > 0);
    harness.click(QStringLiteral("refund-reason-") + last + "-rr-wrong");
    harness.settle();
    harness.finishAnimations();
    QCOMPARE(list->property("contentY").toReal(), before);
    QVERIFY(inView(QStringLiteral("refund-reason-") + last + "-rr-wrong"));
    // The first line still has none.
    QVERIFY(!acts(harness, "confirm-refund"));
    // The first line and its chips are above the window by now, so the list goes back to the top
    // before they can be tapped. The position is then checked again, this time for staying at 0.
    list->setProperty("contentY", 0);
    harness.click(QStringLiteral("refund-reason-") + first + "-rr-mind");
    harness.settle();
    harness.finishAnimations();
    QCOMPARE(list->property("contentY").toReal(), 0.0);
    QVERIFY(acts(harness, "confirm-refund"));
    QVERIFY(!shown(harness, "refund-confirm-hint"));
    harness.click("refund-close");
    QVERIFY(!awaitTask(refunding));
  }

  void refundsFromAScannedReceiptAndFromTheListUntilNothingIsLeft() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    const Product tea = priced("tea", "Tea bags", 250, "5000000000011");
    const Product jam = priced("jam", "Jam", 400, "5000000000028");
    const SaleRecord sold = till.sell({{tea, 3}, {jam, 1}});
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    // A reference, not a copy, so the count read after the refund is the one the fake till has
    // kept up to date.
    int& queued = fake.queued;
    auto services = [&] { return fake.services(); };

    // The receipt was scanned: the sale opens at once.
    const std::optional<SaleRecord> scanned =
        awaitTask(till.world.sales->saleByReceipt(sold.receiptNumber, std::nullopt));
    QVERIFY(scanned);
    auto first = showRefundDialog(till.screen(), services(), manager, scanned);
    QTRY_COMPARE(textOf(harness, "refund-title"), QStringLiteral("Refund ") + sold.receiptNumber);
    const QString teaLine = QStringLiteral("refund-line-") + sold.lines.at(0).id;
    const QString jamLine = QStringLiteral("refund-line-") + sold.lines.at(1).id;
    QCOMPARE(textOf(harness, "refund-approved-by"), QStringLiteral("Approved by Daniel Hughes"));
    QCOMPARE(textOf(harness, "refund-receipt-total"), QStringLiteral("£11.50"));
    QCOMPARE(textOf(harness, teaLine + "-count"), QStringLiteral("0"));
    QVERIFY(!acts(harness, teaLine + "-less"));
    harness.click(teaLine + "-more");
    harness.settle();
    QCOMPARE(textOf(harness, teaLine + "-count"), QStringLiteral("1"));
    // The shop asks a reason for each line before the refund can go.
    QVERIFY(!acts(harness, "confirm-refund"));
    // The key shows the sum chosen so far even while it is greyed out: one at 250 pence, £2.50.
    QCOMPARE(labelOf(harness, "confirm-refund"), QStringLiteral("Refund £2.50"));
    harness.click(QStringLiteral("refund-reason-") + sold.lines.at(0).id + "-rr-mind");
    harness.settle();
    QCOMPARE(textOf(harness, "refund-in-cash"), QStringLiteral("£2.50"));
    harness.saveScreen("refund-dialog-sale");
    harness.click("confirm-refund");
    const std::optional<ReturnRecord> part = awaitTask(first);
    QVERIFY(part);
    QCOMPARE(part->totalPence, 250);
    QCOMPARE(part->reason, QStringLiteral("Changed their mind"));
    QCOMPARE(queued, 1);

    // From the list: the rest of the sale.
    auto second = showRefundDialog(till.screen(), services(), manager, std::nullopt);
    harness.settle();
    QCOMPARE(textOf(harness, "refund-title"), QStringLiteral("Refund"));
    harness.click("refund-search");
    harness.type(sold.receiptNumber);
    harness.key(Qt::Key_Return);
    QTRY_VERIFY(shown(harness, QStringLiteral("refund-sale-") + sold.id));
    QTRY_COMPARE(textOf(harness, QStringLiteral("refund-sale-tag-") + sold.id), QStringLiteral("Part refunded"));
    harness.saveScreen("refund-dialog-search");
    harness.click(QStringLiteral("refund-sale-") + sold.id);
    QTRY_VERIFY(shown(harness, teaLine));
    // Three were sold and one has come back, so two are left. The window works this out from the
    // earlier refund, not from the sale alone.
    QCOMPARE(textOf(harness, teaLine + "-refundable"), QStringLiteral("Refundable quantity 2"));
    // Keying more than is left shows what is left, with a warning.
    harness.click(teaLine + "-count-tap");
    harness.settle();
    tapKeys(harness, harness.find("refund-count-keypad"), QStringLiteral("5"));
    QCOMPARE(textOf(harness, "refund-count-value"), QStringLiteral("2"));
    harness.saveScreen("refund-count");
    harness.click("refund-count-ok");
    harness.settle();
    QCOMPARE(textOf(harness, teaLine + "-count"), QStringLiteral("2"));
    // With both of the remaining two chosen, the key for one more has nothing to add and goes
    // dead.
    QVERIFY(!acts(harness, teaLine + "-more"));
    harness.click(jamLine + "-more");
    harness.settle();
    harness.click(QStringLiteral("refund-reason-") + sold.lines.at(0).id + "-rr-wrong");
    harness.click(QStringLiteral("refund-reason-") + sold.lines.at(1).id + "-rr-wrong");
    harness.settle();
    // Two at 250 and one at 400 make 900 pence. Both lines get the same reason, so the stored
    // refund's single reason text is the one name.
    QCOMPARE(labelOf(harness, "confirm-refund"), QStringLiteral("Refund £9.00"));
    harness.click("confirm-refund");
    const std::optional<ReturnRecord> rest = awaitTask(second);
    QVERIFY(rest);
    QCOMPARE(rest->totalPence, 900);
    QCOMPARE(rest->reason, QStringLiteral("Wrong item"));

    // A third time there is nothing left to refund.
    auto third = showRefundDialog(till.screen(), services(), manager, std::nullopt);
    harness.settle();
    harness.click("refund-search");
    harness.type(sold.receiptNumber);
    harness.key(Qt::Key_Return);
    QTRY_COMPARE(textOf(harness, QStringLiteral("refund-sale-tag-") + sold.id), QStringLiteral("Refunded"));
    harness.click(QStringLiteral("refund-sale-") + sold.id);
    QTRY_VERIFY(shown(harness, teaLine));
    QCOMPARE(textOf(harness, teaLine + "-closed"), QStringLiteral("All refunded"));
    QCOMPARE(textOf(harness, jamLine + "-closed"), QStringLiteral("All refunded"));
    // The key still exists when nothing is left to refund but is hidden, so it can be found and
    // asked whether it shows.
    QVERIFY(!harness.find(teaLine + "-more")->isVisible());
    QVERIFY(!acts(harness, "confirm-refund"));
    harness.saveScreen("refund-dialog-all-refunded");
    harness.click("refund-close");
    QVERIFY(!awaitTask(third));
    // The part refund and the rest make two records; opening the sale a third time and closing it
    // adds none.
    QCOMPARE(till.world.shop->returns.size(), 2);
  }

  // A card approved without the provider's reference: its refund says why it
  // cannot go back to the card before anything is given, and cannot be made.
  void aRefundOfACardWithoutItsReferenceSaysWhy() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    till.sale.notifier.add(till.world.stock(priced("kettle", "Kettle", 3000, "5000000000035")));
    // The provider's reference is left unset on purpose; it is what this test is about. The type
    // and last digits alone are not enough to send money back to the card.
    CardDetails visa{"dojo"};
    visa.cardType = QStringLiteral("VISA");
    visa.last4 = QStringLiteral("4242");
    const SaleRecord sold = awaitTask(till.sale.notifier.complete({Tender::byCard(3000, visa)}, {})).record;
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    const QString line = sold.lines.first().id;
    auto refunding = showRefundDialog(till.screen(), fake.services(), manager, sold);
    QTRY_VERIFY(shown(harness, QStringLiteral("refund-line-") + line));
    harness.click(QStringLiteral("refund-line-") + line + "-more");
    harness.settle();
    harness.click(QStringLiteral("refund-reason-") + line + "-rr-faulty");
    harness.settle();
    QTRY_VERIFY(shown(harness, "refund-blocked"));
    QCOMPARE(textOf(harness, "refund-blocked"),
             QStringLiteral("The card company gave no reference for this sale’s card payment, so it can’t go back to "
                            "the card. Nothing was given back. Contact support."));
    QVERIFY(!acts(harness, "confirm-refund"));
    harness.saveScreen("refund-dialog-card-without-reference");
    harness.click("refund-close");
    QVERIFY(!awaitTask(refunding));
    // Nothing may have been asked of the card: the refund is stopped before that step, not turned
    // down by it.
    QVERIFY(fake.sent.isEmpty());
  }

  // A card refunded and the refund not saved (a full disk): the window says
  // the card has the money and keeps Close away until a second failure;
  // closed then, the sale opened again shows the money back on the card
  // and finishes without asking the card again.
  void aCardRefundThatDidNotSaveSaysTheCardHasTheMoney() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    const Product kettle = till.world.stock(priced("kettle", "Kettle", 3000, "5000000000035"));
    till.sale.notifier.add(kettle);
    CardDetails visa{"dojo"};
    visa.providerRef = QStringLiteral("pay-1");
    visa.cardType = QStringLiteral("VISA");
    visa.last4 = QStringLiteral("4242");
    const SaleRecord sold = awaitTask(till.sale.notifier.complete({Tender::byCard(3000, visa)}, {})).record;
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    // One answer for the card, because it should be asked once in the whole test, through two
    // failed saves and a second window. The number of requests sent is checked against 1 after the
    // first window and again at the end.
    fake.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("4242")}};
    const QString kettleLine = QStringLiteral("refund-line-") + sold.lines.first().id;
    // Used for both windows: the one opened again starts with nothing chosen, so the line and its
    // reason have to be picked anew.
    const auto chooseKettle = [&] {
      QTRY_VERIFY(shown(harness, kettleLine));
      harness.click(kettleLine + "-more");
      harness.settle();
      harness.click(QStringLiteral("refund-reason-") + sold.lines.first().id + "-rr-faulty");
      harness.settle();
    };
    // Storing the refund fails until this set is cleared, so the first press and the retry both
    // fail at the save, after the card has been paid.
    till.world.sales->failing.insert(QStringLiteral("recordReturn"));

    auto first = showRefundDialog(till.screen(), fake.services(), manager, sold);
    chooseKettle();
    harness.click("confirm-refund");
    QTRY_VERIFY(shown(harness, "refund-error"));
    QCOMPARE(textOf(harness, "refund-error"),
             QStringLiteral("£30.00 went back to VISA ending 4242, but the refund didn’t save. Don’t give this money "
                            "back again. Press Try again."));
    QCOMPARE(labelOf(harness, "confirm-refund"), QStringLiteral("Try again"));
    QVERIFY(!shown(harness, "refund-close"));
    harness.saveScreen("refund-dialog-not-saved");

    // The retry tries to save again and does not go back to the card. After this second failure
    // Close returns, since pressing on may not help.
    harness.click("confirm-refund");
    QTRY_VERIFY(shown(harness, "refund-close"));
    harness.click("refund-close");
    QVERIFY(!awaitTask(first));
    QCOMPARE(fake.sent.size(), 1);

    till.world.sales->failing.clear();
    auto again = showRefundDialog(till.screen(), fake.services(), manager, sold);
    chooseKettle();
    QCOMPARE(textOf(harness, "refund-card-given"), QStringLiteral("£30.00"));
    // The whole £30.00 is already on the card, so no amount is left to send there.
    QVERIFY(!shown(harness, "refund-to-card"));
    harness.saveScreen("refund-dialog-card-given");
    harness.click("confirm-refund");
    const std::optional<ReturnRecord> stored = awaitTask(again);
    QVERIFY(stored);
    // One payment of the full 3000 pence: the money given in the first window is recorded once,
    // not added a second time.
    QCOMPARE(stored->payments.size(), 1);
    QCOMPARE(stored->payments.first().amountPence, 3000);
    QCOMPARE(fake.sent.size(), 1);
  }

  // Keys typed slowly are held a moment by the scan reader, then land in the
  // box they were typed into, and that box's search follows them.
  void typedKeysLandInTheBoxTheyWereTypedInto() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    const Product tea = till.world.stock(priced("tea", "Tea bags", 250, "5000000000011"));
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    fake.answer = manager;
    auto refunding = showRefundDialog(till.screen(), fake.services(), manager, std::nullopt);
    harness.settle();
    // One key at a time, with the till's clock moved 300 ms and the screen settled after each, so
    // "Tea" takes 900 ms of till time. The clock moves only when the test moves it, so held keys
    // would not come out otherwise.
    const auto typeSlowly = [&](const QString& keys) {
      for (const QChar key : keys) {
        harness.type(QString(key));
        till.clock.advance(300ms);
        harness.settle();
      }
    };
    const auto boxText = [&](const char* box) { return harness.find(box)->property("text").toString(); };

    harness.click("refund-search");
    typeSlowly(QStringLiteral("1-1"));
    QCOMPARE(boxText("refund-search"), QStringLiteral("1-1"));
    harness.click("refund-no-receipt");
    QTRY_VERIFY(shown(harness, "refund-product-search"));
    harness.click("refund-product-search");
    typeSlowly(QStringLiteral("Tea"));
    QCOMPARE(boxText("refund-product-search"), QStringLiteral("Tea"));
    // The box left behind keeps its own text: keys meant for the product search must not reach it
    // as well.
    QCOMPARE(boxText("refund-search"), QStringLiteral("1-1"));
    // The product search waits for a pause in the typing before it looks, so the clock has to pass
    // that pause before the tea can appear.
    till.clock.advance(NoReceiptSearch::kPause);
    QTRY_VERIFY(shown(harness, QStringLiteral("refund-pick-") + tea.id));
    harness.click("refund-close");
    QVERIFY(!awaitTask(refunding));
  }

  void aRefundWithoutAReceiptNeedsAManagersApproval() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    const Product tea = till.world.stock(priced("tea", "Tea bags", 250, "5000000000011"));
    const StaffMember cashier = demoPerson(kCashier);
    std::optional<StaffMember> approvedBy;
    // Approval through the real approval dialog, over the refund window.
    struct Approving final : FakeRefundTill {
      using FakeRefundTill::FakeRefundTill;
      // Points at the test's own variable and must be set before approve() runs, which writes
      // through it. That variable is declared before the fake, so it outlives it.
      std::optional<StaffMember>* approvedBy = nullptr;

      QCoro::Task<std::optional<StaffMember>> approve(RefundApproval step, QString why, std::int64_t amount) override {
        // QCOMPARE returns from the function when it fails, and a coroutine cannot hold a plain
        // return. The small lambda, called on the spot, gives it a function to return from; a
        // failure is still recorded and the approval goes on.
        [&] { QCOMPARE(step, RefundApproval::withoutReceipt); }();
        ApprovalRequest request{.actionLabel = QStringLiteral("Refund without a receipt"),
                                .why = why,
                                .amountPence = amount,
                                .asker = *staff,
                                .mayApprove = managerOrOwner};
        // The refund waits here while the approval dialog is open above it. The approver that
        // comes back decides whether the refund goes ahead.
        const ApprovalOutcome outcome = co_await showApprovalDialog(till.screen(), request, till.staff, QString());
        *approvedBy = outcome.approver;
        co_return outcome.approver;
      }
    };
    Approving fake(till, cashier);
    fake.approvedBy = &approvedBy;

    auto refunding = showRefundDialog(till.screen(), fake.services(), cashier, std::nullopt);
    harness.settle();
    harness.click("refund-no-receipt");
    harness.settle();
    QCOMPARE(textOf(harness, "refund-title"), QStringLiteral("Refund without a receipt"));
    QVERIFY(shown(harness, "refund-nothing-yet"));
    // An unknown code of digits says so; the product's barcode adds it.
    harness.click("refund-product-search");
    harness.type("99999999");
    harness.key(Qt::Key_Return);
    QTRY_COMPARE(textOf(harness, "refund-error"), RefundController::kNotFound);
    // Empties the box before the next code. Otherwise the barcode would be typed after the eight
    // nines and match nothing.
    harness.find("refund-product-search")->setProperty("text", QString());
    harness.click("refund-product-search");
    harness.type(*tea.barcode);
    harness.key(Qt::Key_Return);
    QTRY_VERIFY(shown(harness, "refund-product-tea"));
    QVERIFY(!shown(harness, "refund-error"));
    // The barcode already put one on the refund, so one tap makes it two, and two at 250 pence
    // give the £5.00 below.
    harness.click("refund-product-tea-more");
    harness.settle();
    QCOMPARE(textOf(harness, "refund-product-tea-count"), QStringLiteral("2"));
    harness.click("refund-reason-tea-rr-faulty");
    harness.settle();
    QCOMPARE(textOf(harness, "refund-in-cash"), QStringLiteral("£5.00"));
    harness.saveScreen("refund-dialog-no-receipt");
    harness.click("confirm-refund");
    harness.settle();

    // Confirming did not finish the refund; it opened the approval dialog over it. The refund's
    // own task is still waiting and is awaited only after the manager's PIN has gone in.
    auto* approval = dialogController<ApprovalDialogController>(harness);
    QVERIFY(approval);
    QCOMPARE(textOf(harness, "approval-amount"), QStringLiteral("£5.00"));
    harness.saveScreen("refund-no-receipt-approval");
    approveAs(harness, approval, kManager, MockStaffRepository::kDemoPin);
    const std::optional<ReturnRecord> saved = awaitTask(refunding);
    QVERIFY(saved);
    QVERIFY(approvedBy);
    QCOMPARE(approvedBy->id, kManager);
    QCOMPARE(saved->totalPence, 500);
    // Without a receipt there is no sale to point back to, so the stored refund leaves that field
    // empty.
    QCOMPARE(saved->originalSaleId, std::optional<QString>());
    QCOMPARE(saved->reason, QStringLiteral("Faulty"));
  }
};

// Supplies main(), which sets up the application and runs the tests. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSaleOpsDialogs)
#include "tst_sale_ops_dialogs.moc"

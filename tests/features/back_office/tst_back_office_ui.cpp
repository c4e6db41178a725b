// The back office dialog through its real QML: the home page's areas on the
// master till and another, by who acts; an area's approval cancelled and
// given; Reconcile as a page inside the dialog; a planned area saying so; the
// three ways out; and the stack keeping a covered page as it was.
#include <QQuickItem>
#include <QTest>

#include "back_office_fixture.h"
#include "keelson/format/money.h"
#include "keelson/widgets/planned_step.h"
#include "support/task_wait.h"

using namespace back_office;

namespace {

// A missing item and a hidden one both count as not shown. isVisible() also takes the parents into
// account, so an item on a covered page gives false although its own flag is still set.
bool shown(QQuickItem* item) { return item && item->isVisible(); }

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The titles of the home page's tiles, left to right.
QStringList tilesOf(QmlHarness& harness) {
  QStringList titles;
  QQuickItem* grid = harness.find(QStringLiteral("back-office-areas"));
  if (!grid) return {QStringLiteral("<no grid>")};
  for (QQuickItem* child : grid->childItems()) {
    const QString title = child->property("title").toString();
    // Children without a title property, such as a Repeater, read as an empty string and are
    // skipped, so only tiles reach the list.
    if (!title.isEmpty()) titles << title;
  }
  return titles;
}

// The visible item of that name inside the top page.
QQuickItem* onTop(Office& office, const QString& name) {
  // Covered pages stay in the item tree, so several pages can hold an item of the same name.
  // Taking the visible one avoids clicking or reading the page underneath; with none visible the
  // result is null, which textOf() turns into "<missing>".
  for (QQuickItem* item : office.harness.findAll(name)) {
    if (item->isVisible()) return item;
  }
  return nullptr;
}

}  // namespace

// Each test opens the dialog over a fresh Office, settles the harness before looking for items,
// and waits for the dialog's task before leaving. The task is declared after the Office it runs
// over, so it is destroyed first.
class TestBackOfficeUi : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every test function and every data row, so a currency or time zone
  // set by one case does not carry into the next.
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    // Setting the zone is a task, so it is awaited here before any page can format a time. It has
    // to follow the reset, which would otherwise undo it.
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  // Runs after a failed test too, so the London zone never outlasts the case that set it.
  void cleanup() { resetShopTimeForTests(); }

  void theHomePageShowsTheAreasOfThisTillAndPerson_data() {
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("mayManageUsers");
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<QString>("screen");
    // The lists are compared whole, so order and absence count as well as presence. Reconcile is
    // expected only on the master till and Users only for the manager, which leaves the cashier on
    // another till with three of the five.
    const QStringList all{"Reconcile", "Customers", "Users", "X and Z reports", "Loss prevention"};
    QTest::newRow("master till, manager") << true << true << all << "back-office-home-master";
    QTest::newRow("other till, manager")
        << false << true << QStringList{"Customers", "Users", "X and Z reports", "Loss prevention"}
        << "back-office-home-other-till";
    QTest::newRow("other till, cashier")
        << false << false << QStringList{"Customers", "X and Z reports", "Loss prevention"}
        << "back-office-home-cashier";
  }
  void theHomePageShowsTheAreasOfThisTillAndPerson() {
    QFETCH(bool, master);
    QFETCH(bool, mayManageUsers);
    QFETCH(QString, screen);
    Office office;
    QVERIFY(office.screen());
    // The call returns as soon as the dialog's coroutine first suspends, leaving the test free to
    // drive the page. The task later yields true when the person leaves by the back link and false
    // when they close.
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(master, mayManageUsers ? manager() : cashier()));
    office.harness.settle();
    // QTEST compares with the "tiles" column of the current row, which is why that column has no
    // QFETCH above.
    QTEST(tilesOf(office.harness), "tiles");
    QCOMPARE(textOf(office.harness.find(QStringLiteral("back-office-title"))), QStringLiteral("Back office"));
    QVERIFY(shown(office.harness.find(QStringLiteral("back-office-back"))));
    QVERIFY(shown(office.harness.find(QStringLiteral("back-office-close"))));
    // The tiles never carry the approval mark, whatever they need.
    for (QQuickItem* mark : office.harness.findAll(QStringLiteral("needs-approval"))) QVERIFY(!mark->isVisible());
    office.harness.saveScreen(screen);
    office.harness.click(QStringLiteral("back-office-close"));
    // Keeps the event loop running until the dialog has finished; the result is read only after
    // that.
    QTRY_VERIFY(closed.isReady());
    QCOMPARE(awaitTask(closed), false);
  }

  void aShortScreenTakesCompactTilesAndTheDialogKeepsInsideTheWindow() {
    Office office;
    QVERIFY(office.screen(QSize(1024, 600)));
    // The third argument is the tile height. 96 is expected to switch the tile to its compact form
    // and to be its exact height.
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(true, manager(), 96));
    office.harness.settle();
    QQuickItem* tile = office.harness.find(QStringLiteral("back-office-Reconcile"));
    QVERIFY(tile);
    QCOMPARE(tile->property("compact").toBool(), true);
    QCOMPARE(tile->height(), 96.0);
    // The stack fills the dialog inside its padding of 24.
    QQuickItem* stack = office.harness.find(QStringLiteral("back-office-stack"));
    QVERIFY(stack);
    // Adding 48 puts the padding of both sides back. The dialog is 1024 - 48 = 976 wide, so the
    // stack inside it must be 928.
    QCOMPARE(stack->width() + 48, 1024.0 - 48);
    // The dialog may be at most 600 - 48 = 552 high and, by the next check, at least 420, so the
    // stack itself lies between 372 and 504.
    QVERIFY(stack->height() + 48 <= 600 - 48);
    QVERIFY(stack->height() + 48 >= 420);
    office.harness.saveScreen(QStringLiteral("back-office-home-compact"));
    office.harness.click(QStringLiteral("back-office-close"));
    QTRY_VERIFY(closed.isReady());
  }

  void theBackLinkGoesToTheMenuAndCloseDeeperInClosesEverything() {
    {
      // The inner scope takes down the first office and its QML before the second is opened, so
      // the two never share a screen.
      Office office;
      QVERIFY(office.screen());
      QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
      office.harness.settle();
      office.harness.click(QStringLiteral("back-office-back"));
      QTRY_VERIFY(closed.isReady());
      QCOMPARE(awaitTask(closed), true);
    }
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-Loss prevention"));
    office.harness.settle();
    // The depth counts the home page, so one open area makes 2.
    QCOMPARE(office.state()->depth(), 2);
    // Closing from a deeper page must end the whole dialog with false, not just pop that page as
    // its back link would.
    office.harness.click(onTop(office, QStringLiteral("back-office-page-close")));
    QTRY_VERIFY(closed.isReady());
    QCOMPARE(awaitTask(closed), false);
    // Every page has gone with the dialog.
    QTRY_VERIFY(!office.harness.find(QStringLiteral("back-office-areas")));
    QVERIFY(!office.harness.find(QStringLiteral("back-office-planned")));
  }

  void aPlannedAreaSaysSoAndItsBackLinkReturnsHome() {
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-X and Z reports"));
    office.harness.settle();
    // The log holds the bare name here, while areas opened for a person also carry that person's
    // id, as in "Users:m1".
    QCOMPARE(office.areas.opened, QStringList{"X and Z reports"});
    QCOMPARE(textOf(onTop(office, QStringLiteral("back-office-empty"))), plannedStepWords(QStringLiteral("X and Z reports")));
    QCOMPARE(textOf(onTop(office, QStringLiteral("back-office-title"))), QStringLiteral("X and Z reports"));
    // The home page is still on the stack under the area, so the check is that it is hidden, not
    // that it is gone.
    QVERIFY(!shown(office.harness.find(QStringLiteral("back-office-areas"))));
    office.harness.saveScreen(QStringLiteral("back-office-planned-area"));
    office.harness.click(onTop(office, QStringLiteral("back-office-back")));
    office.harness.settle();
    QCOMPARE(office.state()->depth(), 1);
    QVERIFY(shown(office.harness.find(QStringLiteral("back-office-areas"))));
    // The same back link that ends the dialog on the home page only pops one page here, so the
    // dialog's task must still be pending.
    QVERIFY(!closed.isReady());
    office.harness.click(QStringLiteral("back-office-close"));
    QTRY_VERIFY(closed.isReady());
  }

  void usersActForTheBackOfficesOwnPerson() {
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-Users"));
    office.harness.settle();
    QCOMPARE(office.areas.opened, QStringList{"Users:m1"});
    // The manager already has the right, so the area opens without approval being asked for.
    QVERIFY(office.approval.asked.isEmpty());
    office.harness.click(onTop(office, QStringLiteral("back-office-page-close")));
    QTRY_VERIFY(closed.isReady());
  }

  void anAreaNeedingApprovalOpensOnlyWhenGivenAndOnlyForThatArea() {
    Office office;
    QVERIFY(office.screen());
    StaffMember helper = cashier();
    helper.permissions = RolePermissions{};  // may do nothing
    // The master till is needed for the last step, since the Reconcile tile is not offered on
    // another till.
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(true, helper));
    office.harness.settle();

    // Cancelled: nothing opens, the home page stays.
    office.harness.click(QStringLiteral("back-office-Customers"));
    office.harness.settle();
    QCOMPARE(office.approval.asked, QStringList{"seeCustomers"});
    // Approval is settled before the area is asked for its page, so a refusal leaves no trace in
    // the log.
    QVERIFY(office.areas.opened.isEmpty());
    QCOMPARE(office.state()->depth(), 1);

    // Approved: the page opens acting as the approver.
    office.approval.approver = manager();
    office.harness.click(QStringLiteral("back-office-Customers"));
    office.harness.settle();
    QCOMPARE(office.areas.opened, QStringList{"Customers:m1"});
    QCOMPARE(office.state()->depth(), 2);
    office.harness.click(onTop(office, QStringLiteral("back-office-back")));
    office.harness.settle();

    // The next area starts again from the back office's own person.
    office.approval.approver = std::nullopt;
    office.harness.click(QStringLiteral("back-office-Reconcile"));
    office.harness.settle();
    // The list grows over the whole test: Customers refused, Customers approved, then Reconcile.
    // The third entry proves that the manager's approval did not stay in force. The extra
    // parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(office.approval.asked, (QStringList{"seeCustomers", "seeCustomers", "reconcile"}));
    QCOMPARE(office.state()->depth(), 1);
    office.harness.click(QStringLiteral("back-office-close"));
    QTRY_VERIFY(closed.isReady());
  }

  void anAreaThatFailsToOpenLeavesTheHomePage() {
    Office office;
    QVERIFY(office.screen());
    office.areas.customersFail = true;
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-Customers"));
    office.harness.settle();
    // The failure happens before anything is pushed, so the depth stays 1 and the dialog can still
    // be closed normally.
    QCOMPARE(office.state()->depth(), 1);
    QVERIFY(shown(office.harness.find(QStringLiteral("back-office-areas"))));
    office.harness.click(QStringLiteral("back-office-close"));
    QTRY_VERIFY(closed.isReady());
  }

  void reconcileOpensAsAPageInsideTheDialog() {
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(true, manager()));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-Reconcile"));
    office.harness.settle();
    QCOMPARE(office.areas.opened, QStringList{"Reconcile:m1"});
    QCOMPARE(office.state()->depth(), 2);
    // The total may arrive after the page has opened, so the comparison is retried instead of
    // relying on settle() alone.
    QTRY_COMPARE(textOf(office.harness.find(QStringLiteral("reconcile-total-Sales"))), QStringLiteral("£20.50"));
    QVERIFY(shown(office.harness.find(QStringLiteral("reconcile-till"))));
    QCOMPARE(textOf(onTop(office, QStringLiteral("back-office-title"))), QStringLiteral("Reconcile"));
    // Inside the back office it is no dialog of its own.
    QVERIFY(!office.harness.find(QStringLiteral("reconcile-page")));
    QTRY_VERIFY(shown(office.harness.find(QStringLiteral("reconcile-line-s1"))));
    office.harness.saveScreen(QStringLiteral("back-office-reconcile"));
    office.harness.click(QStringLiteral("reconcile-line-s1"));
    // Clicking a line must pass that sale's own id to the day's links, here "s1".
    QTRY_COMPARE(office.areas.day.links->shown, QStringList{"s1"});
    office.harness.click(onTop(office, QStringLiteral("back-office-back")));
    office.harness.settle();
    QCOMPARE(office.state()->depth(), 1);
    office.harness.click(QStringLiteral("back-office-close"));
    QTRY_VERIFY(closed.isReady());
    QCOMPARE(awaitTask(closed), false);
  }

  // Push, pop with a result, the home page never popped, and a covered page
  // kept as it was under its key.
  void theStackKeepsCoveredPagesAndCompletesResultsAfterThePop() {
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    BackOfficeState* state = office.state();
    QVERIFY(state);
    const QString homeKey = state->topKey();

    QCoro::Task<QVariant> first = state->push(plannedBoRoute(QStringLiteral("First")));
    // Index 0 is the home page, so the first pushed page is at 1. It is there as soon as push()
    // returns, without waiting for its task.
    QQuickItem* firstPage = state->pageAt(1);
    QVERIFY(firstPage);
    // The property is set on this one item and not in the QML, so a page rebuilt after being
    // covered would come back without it.
    firstPage->setProperty("kept", QStringLiteral("typed text"));
    const QString firstKey = state->topKey();

    std::optional<int> depthWhenDone;
    QCoro::Task<QVariant> second = state->push(plannedBoRoute(QStringLiteral("Second")));
    // Connected after the second push, so the first change it records is the pop, which must
    // already see a depth of 2.
    QObject::connect(state, &BackOfficeState::stackChanged, state, [&] { depthWhenDone = state->depth(); });
    QCOMPARE(state->depth(), 3);
    QVERIFY(!firstPage->isVisible());
    // A covered page is disabled as well as hidden, so it takes no input while another page lies
    // over it.
    QVERIFY(!firstPage->isEnabled());
    QVERIFY(state->pageAt(2)->isVisible());
    const QStringList keys = state->keys();
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 3);

    // The popped page has gone from the stack before its caller goes on.
    std::optional<int> depthAtResult;
    // The task is moved into the connection, and the callback runs once the pop has completed it.
    // The depth is taken inside the callback because a later reading could not show which came
    // first.
    QCoro::connect(std::move(second), state, [&](const QVariant& value) {
      depthAtResult = state->depth();
      QCOMPARE(value, QVariant(QStringLiteral("saved")));
    });
    state->pop(QStringLiteral("saved"));
    QTRY_VERIFY(depthAtResult);
    QCOMPARE(*depthAtResult, 2);
    QCOMPARE(depthWhenDone, 2);
    // The pointer, the key and the kept text together show that this is the same item uncovered,
    // not a new one made from the route.
    QCOMPARE(state->pageAt(1), firstPage);
    QCOMPARE(state->topKey(), firstKey);
    QVERIFY(firstPage->isVisible());
    QCOMPARE(firstPage->property("kept").toString(), QStringLiteral("typed text"));

    state->pop();
    // A pop without a value completes the caller with an invalid QVariant, which callers can read
    // as nothing chosen.
    QCOMPARE(awaitTask(first), QVariant());
    QCOMPARE(state->topKey(), homeKey);
    // The home page is never popped: popping it closes the back office with true.
    state->pop();
    QTRY_VERIFY(closed.isReady());
    QCOMPARE(awaitTask(closed), true);
  }

  void pagesStillOnTheStackCompleteWithNothingWhenTheBackOfficeCloses() {
    Office office;
    QVERIFY(office.screen());
    QCoro::Task<bool> closed = showBackOfficeDialog(office.over(), office.inputs(false, manager()));
    office.harness.settle();
    QCoro::Task<QVariant> page = office.state()->push(plannedBoRoute(QStringLiteral("Deeper")));
    office.harness.click(onTop(office, QStringLiteral("back-office-page-close")));
    QTRY_VERIFY(closed.isReady());
    // Checked at once, without retrying: a page's task must already be complete when the dialog's
    // own task is, so no caller is left waiting on a closed back office.
    QVERIFY(page.isReady());
    QCOMPARE(awaitTask(page), QVariant());
  }
};

// Supplies main() with the application object and event loop that the items and tasks need. The
// moc file is included after it because the Q_OBJECT class is defined in this source file, not in
// a header.
QTEST_MAIN(TestBackOfficeUi)
#include "tst_back_office_ui.moc"

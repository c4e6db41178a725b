// Who may take each guarded step, and how the gate asks for and journals approvals.
#include <QTest>

#include "app/permissions/action_guard.h"
#include "app/permissions/pos_action.h"
#include "support/task_wait.h"

namespace {

// granted has three cases: no value leaves member.permissions unset, so the role's defaults apply;
// an empty list sets a map that grants nothing; a list with keys grants just those. No key is
// stored as false.
StaffMember person(StaffRole role, std::optional<QStringList> granted = std::nullopt, QString id = "s1") {
  StaffMember member;
  member.id = std::move(id);
  member.name = "Pat Jones";
  member.role = role;
  if (granted) {
    RolePermissions permissions;
    for (const QString& key : *granted) permissions.map[key.toStdString()] = true;
    member.permissions = permissions;
  }
  return member;
}

// Records each question and gives back whatever answer holds, without waiting. Left untouched,
// answer names no approver, which the guard treats as a cancelled dialog. asked and whys grow
// together, so the same index in both belongs to one question.
class FakeApprover final : public ApprovalAsker {
 public:
  QCoro::Task<ApprovalAnswer> askApprover(PosAction action, std::optional<QString> reason) override {
    asked.append(action);
    whys.append(reason);
    co_return answer;
  }
  ApprovalAnswer answer;
  QList<PosAction> asked;
  QList<std::optional<QString>> whys;
};

struct Session final : ActionGuardSession {
  std::optional<StaffMember> signedInMember;
  std::optional<TillSettings> settings;
  QList<TillJournalEntry> journal;
  FakeApprover approver;

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return signedInMember; }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return QString("shift-1"); }
  [[nodiscard]] std::optional<TillSettings> tillSettings() const override { return settings; }

  // The journal callback captures this, so the guard must not outlive its Session. Entries land in
  // the session's own list, where a test can count and inspect them.
  ActionGuard guard() {
    return ActionGuard(*this, approver, [this](TillJournalEntry entry) -> QCoro::Task<void> {
      journal.append(std::move(entry));
      co_return;
    });
  }
};

}  // namespace

// Needed to use PosAction as a test-data column and in QFETCH. It stands outside the unnamed
// namespace because the macro specialises a Qt template, which has to be done at global scope.
Q_DECLARE_METATYPE(PosAction)

class TestPosAction : public QObject {
  Q_OBJECT

 private slots:
  void everyActionHasANameThatReadsBack() {
    // A new action has to raise this count; the loop below then demands a text that reads back to
    // the same action and a label that is not empty.
    QCOMPARE(allPosActions().size(), 35);
    for (PosAction action : allPosActions()) {
      QCOMPARE(posActionFromText(toText(action)), action);
      QVERIFY(!labelOf(action).isEmpty());
    }
    QCOMPARE(posActionFromText("VoidTransaction"), std::nullopt);
  }

  void onlySixActionsExplainThemselves() {
    int withWhy = 0;
    for (PosAction action : allPosActions()) withWhy += why(action).has_value() ? 1 : 0;
    QCOMPARE(withWhy, 6);
    QCOMPARE(why(PosAction::reopenTill), QString("The day\u2019s Z has been run."));
    QCOMPARE(why(PosAction::priceOverride), std::nullopt);
  }

  // Each row: the person (role and, when given, their own permission map),
  // the action, and whether they may take it.
  void mayDoFollowsThePermissionTable_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("granted");  // "default" for the role's defaults
    QTest::addColumn<PosAction>("action");
    QTest::addColumn<bool>("allowed");
    const int owner = int(StaffRole::owner), manager = int(StaffRole::manager), cashier = int(StaffRole::cashier);
    // A marker, not a permission: the test turns this exact list into no map at all, so the role's
    // defaults apply. An empty list in a row is different, as it makes a map with nothing granted.
    const QStringList defaults{"default"};
    // An empty map does not hold an owner back, although the same map stops a cashier from voiding
    // a sale further down.
    QTest::newRow("owner with an empty map edits products") << owner << QStringList{} << PosAction::editProduct << true;
    QTest::newRow("owner with an empty map voids") << owner << QStringList{} << PosAction::voidTransaction << true;
    // What editing a product takes depends on the role. A cashier needs changeProduct, and the two
    // other keys do not replace it. A manager needs boPrices and boProductsEdit together, so the
    // rows try each alone and then both.
    QTest::newRow("cashier without changeProduct never edits products")
        << cashier << QStringList{"boPrices", "boProductsEdit"} << PosAction::editProduct << false;
    QTest::newRow("cashier with changeProduct edits products")
        << cashier << QStringList{"changeProduct"} << PosAction::editProduct << true;
    QTest::newRow("manager needs boPrices as well as boProductsEdit")
        << manager << QStringList{"boProductsEdit"} << PosAction::editProduct << false;
    QTest::newRow("manager with boPrices needs boProductsEdit")
        << manager << QStringList{"boPrices"} << PosAction::editProduct << false;
    QTest::newRow("manager with both edits products")
        << manager << QStringList{"boPrices", "boProductsEdit"} << PosAction::editProduct << true;
    // This row and the next two are steps that need no key: a cashier whose map grants nothing may
    // still take them.
    QTest::newRow("department sale whatever the map") << cashier << QStringList{} << PosAction::departmentSale << true;
    QTest::newRow("entering a price whatever the map") << cashier << QStringList{} << PosAction::enterPrice << true;
    QTest::newRow("short change for anyone") << cashier << QStringList{} << PosAction::shortChange << true;
    QTest::newRow("voiding a sale needs the void permission")
        << cashier << QStringList{} << PosAction::voidTransaction << false;
    QTest::newRow("voiding a sale with the void permission")
        << cashier << QStringList{"voidLine"} << PosAction::voidTransaction << true;
    QTest::newRow("cashier defaults do not void a sale") << cashier << defaults << PosAction::voidTransaction << false;
    QTest::newRow("taking over a sale left open needs its permission")
        << cashier << QStringList{} << PosAction::saleLeftOpen << false;
    QTest::newRow("taking over with the permission")
        << cashier << QStringList{"saleLeftOpen"} << PosAction::saleLeftOpen << true;
    QTest::newRow("remote support needs its permission")
        << manager << QStringList{"tillAdmin"} << PosAction::remoteSupport << false;
    QTest::newRow("remote support with it")
        << cashier << QStringList{"remoteSupport"} << PosAction::remoteSupport << true;
    // The two directions of cash use different keys: paid in and float top-up go by floatAdjust,
    // paid out by pettyCash. Holding one does not give the other.
    QTest::newRow("paid in is float adjust, not petty cash")
        << cashier << QStringList{"pettyCash"} << PosAction::paidIn << false;
    QTest::newRow("paid in with float adjust") << cashier << QStringList{"floatAdjust"} << PosAction::paidIn << true;
    QTest::newRow("paid out is petty cash") << cashier << QStringList{"pettyCash"} << PosAction::paidOut << true;
    QTest::newRow("float top-up is float adjust")
        << cashier << QStringList{"floatAdjust"} << PosAction::floatTopUp << true;
    // Several actions hang on a key with a different name: reprint on findReceipt,
    // signInAfterShiftEnd on closeTill, adminMenu on tillAdmin.
    QTest::newRow("reprint goes with finding receipts")
        << cashier << QStringList{"findReceipt"} << PosAction::reprint << true;
    QTest::newRow("signing in after shift end needs closeTill")
        << cashier << QStringList{"closeTill"} << PosAction::signInAfterShiftEnd << true;
    QTest::newRow("back office needs till settings")
        << manager << QStringList{"reconcile"} << PosAction::backOffice << false;
    QTest::newRow("diagnostics need till admin") << cashier << QStringList{"tillAdmin"} << PosAction::adminMenu << true;
    QTest::newRow("cashier defaults open the drawer") << cashier << defaults << PosAction::noSale << true;
    QTest::newRow("cashier defaults do not refund") << cashier << defaults << PosAction::refund << false;
    QTest::newRow("manager defaults refund") << manager << defaults << PosAction::refund << true;
    QTest::newRow("card by hand is not for cashiers by default")
        << cashier << defaults << PosAction::cardByHand << false;
    // Neither tillAdmin nor till covers this step, even for a manager. The key cardByHand does,
    // even for a cashier.
    QTest::newRow("card by hand is not till admin")
        << manager << QStringList{"tillAdmin", "till"} << PosAction::cardByHand << false;
    QTest::newRow("card by hand with its own permission")
        << cashier << QStringList{"cardByHand"} << PosAction::cardByHand << true;
  }
  void mayDoFollowsThePermissionTable() {
    QFETCH(int, role);
    QFETCH(QStringList, granted);
    QFETCH(PosAction, action);
    QFETCH(bool, allowed);
    const bool roleDefaults = granted == QStringList{"default"};
    const StaffMember member =
        person(StaffRole(role), roleDefaults ? std::nullopt : std::optional<QStringList>(granted));
    QCOMPARE(mayDo(member, action), allowed);
  }

  void keepingAKeyedPriceNeedsPriceOverride() {
    QVERIFY(!mayKeepPriceForToday(person(StaffRole::cashier, QStringList{"enterPrice"})));
    QVERIFY(mayKeepPriceForToday(person(StaffRole::cashier, QStringList{"priceOverride"})));
  }

  void signedInPersonWhoMayPassesWithoutADialogOrJournal() {
    Session session;
    session.signedInMember = person(StaffRole::cashier, QStringList{"noSale"});
    ActionGuard guard = session.guard();
    QVERIFY(guard.mayDo(PosAction::noSale));
    // The cashier holds the key, so the guard answers yes without asking anyone and writes no
    // entry.
    QVERIFY(awaitTask(guard.allowAction(PosAction::noSale)));
    QVERIFY(session.approver.asked.isEmpty());
    QVERIFY(session.journal.isEmpty());
  }

  void approvalByAnotherPersonIsJournalled() {
    Session session;
    session.signedInMember = person(StaffRole::cashier, QStringList{});
    // The answer carries the approver and the number of wrong tries, here 1, which ends up in the
    // entry as "Approved after 1 wrong try". m1 has no map of their own, so the manager defaults
    // must cover reopening the till.
    session.approver.answer = {person(StaffRole::manager, std::nullopt, "m1"), 1};
    ActionGuard guard = session.guard();
    const auto approver = awaitTask(guard.approveAction(PosAction::reopenTill, QString("sale-9")));
    QCOMPARE(approver->id, QString("m1"));
    QCOMPARE(session.approver.whys, (QList<std::optional<QString>>{QString("The day\u2019s Z has been run.")}));
    QCOMPARE(session.journal.size(), 1);
    const TillJournalEntry& entry = session.journal.first();
    QCOMPARE(entry.event, TillJournalEvent::approval);
    QCOMPARE(entry.name, QString("Reopening the till"));
    // The entry keeps two people apart: staffId is s1, who was signed in and wanted the step, and
    // approvedBy is m1, who allowed it.
    QCOMPARE(entry.staffId, QString("s1"));
    QCOMPARE(entry.approvedBy, QString("m1"));
    QCOMPARE(entry.saleId, QString("sale-9"));
    QCOMPARE(entry.shiftId, QString("shift-1"));
    QCOMPARE(entry.reason, QString("Approved after 1 wrong try"));
  }

  void withNobodySignedInEvenAFreeStepAsksAndIsJournalled() {
    Session session;
    session.approver.answer = {person(StaffRole::cashier, QStringList{}, "c2"), 0};
    ActionGuard guard = session.guard();
    // The table lets a cashier with an empty map give short change, but with nobody signed in
    // there is no one to judge, so the guard has to ask. An empty map is then enough for c2 as
    // approver too.
    QVERIFY(!guard.mayDo(PosAction::shortChange));
    QVERIFY(awaitTask(guard.allowAction(PosAction::shortChange)));
    QCOMPARE(session.approver.asked, QList<PosAction>{PosAction::shortChange});
    QCOMPARE(session.journal.size(), 1);
    QCOMPARE(session.journal.first().staffId, std::nullopt);
    QCOMPARE(session.journal.first().approvedBy, QString("c2"));
  }

  void aCancelledApprovalRefusesAndIsJournalled() {
    Session session;
    session.signedInMember = person(StaffRole::cashier, QStringList{});
    ActionGuard guard = session.guard();
    // The approver's answer was left empty. The guard refuses, but still writes one entry, with no
    // approver and the reason "Cancelled".
    QVERIFY(!awaitTask(guard.allowAction(PosAction::saleLeftOpen)));
    QCOMPARE(session.journal.size(), 1);
    QCOMPARE(session.journal.first().approvedBy, std::nullopt);
    QCOMPARE(session.journal.first().reason, QString("Cancelled"));
  }

  void anApproverWithoutThePermissionDoesNotCount() {
    Session session;
    session.signedInMember = person(StaffRole::cashier, QStringList{});
    // The guard must run its own permission test on the person it gets back: c3 holds noSale, but
    // the step needs remoteSupport. The entry then names no approver.
    session.approver.answer = {person(StaffRole::cashier, QStringList{"noSale"}, "c3"), 0};
    ActionGuard guard = session.guard();
    QVERIFY(!awaitTask(guard.allowAction(PosAction::remoteSupport)));
    QCOMPARE(session.journal.first().approvedBy, std::nullopt);
  }

  void transactionVoidsSwitchedOffAreRefusedEvenToAnOwner() {
    Session session;
    session.signedInMember = person(StaffRole::owner);
    TillSettings settings;
    // This setting outranks the role and comes before the dialog, so the owner is refused and
    // nobody is asked. Other steps, such as noSale, stay open.
    settings.transactionVoidEnabled = false;
    session.settings = settings;
    ActionGuard guard = session.guard();
    QVERIFY(!guard.mayDo(PosAction::voidTransaction));
    QVERIFY(!awaitTask(guard.allowAction(PosAction::voidTransaction)));
    QVERIFY(session.approver.asked.isEmpty());
    QVERIFY(guard.mayDo(PosAction::noSale));
  }
};

QTEST_GUILESS_MAIN(TestPosAction)
#include "tst_pos_action.moc"

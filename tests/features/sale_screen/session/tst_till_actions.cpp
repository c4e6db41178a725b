// The sale screen's till actions against the demo store: holding and
// recalling with a reason, voiding a line and the whole sale, a no sale that
// records before the drawer opens, the refusals while a payment is taken,
// paid-in and paid-out keys that put cash lines on the sale, completing a
// cash line, wastage mode, charging and the Menu.
#include <QtTest>

#include "till_actions_fixture.h"

// Runs each till action as staff would meet it and checks everything it leaves behind. A test
// builds its own TillActionsWorld, sets the answers the dialogs will give (reason, approver, keyed
// amount, whether a tender is taken), runs one or more actions to their end, then reads the
// basket, journal, cash movements, toasts and approvals from that same world. Answers have to be
// in place before the action runs, since it asks for them on the way. Tests that pass in their own
// printer switch or gather the toasts themselves build a second TillActions over the same world.
// Said is declared as a metatype because one data table carries it as a column.
Q_DECLARE_METATYPE(Said)

namespace {

// Shared by every row of stepsThatDropATenderAreRefused, so all five steps must refuse in exactly
// the same words.
const QString kTendered = QStringLiteral("A payment has been taken, so this sale can\u2019t be changed now.");

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after, which then runs once per row. There is no init or cleanup here: tests
// stay apart because each run, row by row, makes its own world as a local.
class TstTillActions : public QObject {
  Q_OBJECT

 private slots:
  // Holds a two-line sale and brings it back, so the basket must survive the trip through the
  // store: 250 and 120 pence go in, and two live lines worth 370 come out.
  void holdKeepsTheReasonAndRecallBringsTheSaleBack() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.sell("b", 120);
    t.reason = ActionReason{QStringLiteral("r-cashpoint"), QStringLiteral("Gone to the cashpoint")};
    t.run(t.actions->sale().park());

    QVERIFY(t.sale.notifier.empty());
    // An empty basket alone would also be the result of losing the sale, so the parked copy is
    // counted as well.
    QCOMPARE(t.parked().size(), 1);
    const QList<TillJournalEntry> holds = t.journalOf(TillJournalEvent::hold);
    QCOMPARE(holds.size(), 1);
    // The journal keeps both the id and the wording of a hold's reason, unlike a no sale, which
    // keeps only one of them.
    QCOMPARE(holds[0].reasonId, std::optional<QString>(QStringLiteral("r-cashpoint")));
    QCOMPARE(holds[0].reason, std::optional<QString>(QStringLiteral("Gone to the cashpoint")));
    QCOMPARE(holds[0].staffId, std::optional<QString>(QStringLiteral("ann")));
    QCOMPARE(t.said.last(),
             (Said{QStringLiteral("Sale on hold \u00b7 any till at this shop can Recall it"), ToastKind::success}));

    t.run(t.actions->sale().recall());
    QCOMPARE(t.sale.basket()->liveLines().size(), 2);
    QCOMPARE(t.sale.basket()->subtotalPence(), 370);
    QVERIFY(t.parked().isEmpty());
  }

  // An empty reason is what a dialog closed without a choice gives back. That is a change of mind
  // and not a failure, so the sale stays in the basket, nothing is parked and no toast is shown.
  void holdClosedWithoutAReasonKeepsTheSale() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.reason.reset();
    t.run(t.actions->sale().park());
    QVERIFY(!t.sale.notifier.empty());
    QVERIFY(t.parked().isEmpty());
    QVERIFY(t.said.isEmpty());
  }

  void holdAtTheLimitOffersRecallInstead() {
    TillActionsWorld t;
    TillSettings settings;
    // A limit of 1 makes the first hold fill the only place, so the second hold meets 1 parked
    // sale against a limit of 1.
    settings.holdLimit = 1;
    t.sale.context.settings = settings;
    t.sell("a", 250);
    t.run(t.actions->sale().park());
    QCOMPARE(t.parked().size(), 1);
    t.sell("b", 100);
    t.run(t.actions->sale().park());
    QCOMPARE(t.parked().size(), 1);  // the limit held; nothing more was parked
    QVERIFY(!t.sale.notifier.empty());
    // The first hold asked for its reason and the second did not: the limit is checked before the
    // reason dialog, so staff are not asked for a reason that would be thrown away.
    QCOMPARE(t.reasonsAsked, 1);
  }

  // Holding or voiding with a tender taken would drop the payment: each is
  // refused before any dialog opens, and staff are told why.
  void stepsThatDropATenderAreRefused_data() {
    // A plain string literal streamed into a row is stored by Qt Test as a QString, which is why
    // it fits this column without QStringLiteral.
    QTest::addColumn<QString>("step");
    QTest::newRow("hold") << "hold";
    QTest::newRow("void line") << "void line";
    QTest::newRow("void sale") << "void sale";
    QTest::newRow("recall over the sale") << "recall";
    QTest::newRow("hold or recall key") << "hold-recall";
  }
  // The row's text picks the branch below. A row whose text matches no branch would run nothing
  // and fail at the toast comparison, so a new row needs its own line here.
  void stepsThatDropATenderAreRefused() {
    QFETCH(QString, step);
    TillActionsWorld t;
    t.sell("a", 250);
    // Voiding a line with nothing selected is turned away with a different message, so a line is
    // selected first. The refusal seen can then only come from the tender.
    t.sale.notifier.select(t.sale.basket()->lines[0]->id);
    t.tendered = true;
    if (step == u"hold") t.run(t.actions->sale().park());
    if (step == u"void line") t.run(t.actions->sale().voidLine());
    if (step == u"void sale") t.run(t.actions->sale().voidTransaction());
    if (step == u"recall") t.run(t.actions->sale().recall());
    // This row goes in through the bar key and not straight to the sale actions, so the key's own
    // choice between hold and recall is held to the same rule.
    if (step == u"hold-recall") t.run(t.actions->doors().runAction(TillAction::holdRecall));

    // Comparing the whole list means one toast and no more. The empty approvals and the zero
    // reasons below show that the refusal came before anything was asked.
    QCOMPARE(t.said, (QList<Said>{{kTendered, ToastKind::warning}}));
    QCOMPARE(t.sale.basket()->liveLines().size(), 1);
    QVERIFY(t.approvals.isEmpty());
    QCOMPARE(t.reasonsAsked, 0);
    QVERIFY(t.parked().isEmpty());
    QVERIFY(t.journalOf(TillJournalEvent::lineVoid).isEmpty());
    QVERIFY(t.journalOf(TillJournalEvent::transactionVoid).isEmpty());
  }

  // The till keeps routine confirmations quiet; these say where the sale or
  // the goods went, so they show all the same.
  void holdVoidAndWastageOutcomesShowWhereConfirmationsAreQuiet_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("words");
    QTest::newRow("hold") << "hold" << QStringLiteral("Sale on hold \u00b7 any till at this shop can Recall it");
    QTest::newRow("void sale") << "void sale" << QStringLiteral("Sale voided");
    QTest::newRow("record wastage") << "record wastage" << QStringLiteral("Wastage recorded");
  }
  // Besides the words themselves, this looks at the insisted list, which tells these toasts apart
  // from ordinary ones. A refusal such as a receipt that can't be found is said but does not land
  // there.
  void holdVoidAndWastageOutcomesShowWhereConfirmationsAreQuiet() {
    QFETCH(QString, step);
    QFETCH(QString, words);
    TillActionsWorld t;
    // Wastage has to start before the item is sold, because startWastage refuses while the basket
    // holds a sale. The sale context has a wastage flag of its own, which the test sets by hand.
    if (step == u"record wastage") {
      t.run(t.actions->wastage().startWastage());
      t.sale.context.wastage = true;
    }
    t.sell("a", 250);
    if (step == u"hold") t.run(t.actions->sale().park());
    if (step == u"void sale") t.run(t.actions->sale().voidTransaction());
    if (step == u"record wastage") {
      // Recording is refused while any line lacks a reason, so the line gets its quantity and
      // reason before recordWastage runs.
      t.sale.notifier.setWaste(t.sale.basket()->lines[0]->id, 1, QStringLiteral("r-damaged"),
                               QStringLiteral("Damaged"));
      t.run(t.actions->wastage().recordWastage());
    }
    QVERIFY(t.sale.notifier.empty());
    QCOMPARE(t.insisted, QStringList{words});
  }

  // A receipt scanned on the sale screen: its sale's refund, or why not.
  void aScannedReceiptOpensTheRefundOfItsSale_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<std::optional<QString>>("refundOf");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("insisted");
    // Fills the words column of the rows that find a sale. The test doesn't read that column when
    // refundOf has a value, and expects no toast at all.
    const QString none;
    QTest::newRow("the receipt's number")
        << "A1234T1RAB12CD" << std::optional<QString>("A1234T1RAB12CD") << none << QStringList{};
    // Hyphens and letter case must not matter: a1234-t1r-ab12cd has to be matched as
    // A1234T1RAB12CD.
    QTest::newRow("a number keyed with its groups")
        << "a1234-t1r-ab12cd" << std::optional<QString>("A1234T1RAB12CD") << none << QStringList{};
    // The link does not contain the receipt number. Its last part, tok3n-abc123, equals the sale's
    // receiptToken, so the sale is found by token and the refund still opens under its number.
    QTest::newRow("the receipt's link") << "https://receipts.example/r/tok3n-abc123"
                                        << std::optional<QString>("A1234T1RAB12CD") << none << QStringList{};
    const QString notHere = QStringLiteral(
        "We can\u2019t find this receipt on this till. Try Receipt search; older sales are in the back office.");
    // Differs from the stored number only by T2 in place of T1, so no sale matches. The words are
    // said but not insisted on, in contrast to the refund slip below.
    QTest::newRow("a receipt of another till")
        << "A1234T2RAB12CD" << std::optional<QString>() << notHere << QStringList{};
    const QString slip = QStringLiteral("This is a refund slip. Scan the receipt from the sale.");
    // Has an F where the sale's number has an R, and is otherwise identical. It must be told apart
    // as a slip and get its own message, not the one for a receipt that can't be found.
    QTest::newRow("a refund slip") << "A1234T1FAB12CD" << std::optional<QString>() << slip << QStringList{slip};
  }
  void aScannedReceiptOpensTheRefundOfItsSale() {
    QFETCH(QString, scanned);
    QFETCH(std::optional<QString>, refundOf);
    QFETCH(QString, words);
    QFETCH(QStringList, insisted);
    TillActionsWorld t;
    SaleRecord sold;
    sold.id = QStringLiteral("sale-1");
    sold.receiptNumber = QStringLiteral("A1234T1RAB12CD");
    sold.receiptToken = QStringLiteral("tok3n-abc123");
    sold.totalPence = 640;
    // The only sale added here, the same for every row, so the rows differ only in what is
    // scanned.
    t.world.shop->sales << sold;

    t.run(t.actions->sale().refundFromReceipt(scanned));

    if (refundOf) {
      QCOMPARE(t.refundsOpenedFor, QList<std::optional<QString>>{refundOf});
      // The approval is asked for the sale's full total of 640 pence, taken from the record found
      // and not from the scan.
      QCOMPARE(t.approvals.last(), qMakePair(QStringLiteral("refund"), std::optional<std::int64_t>(640)));
      QVERIFY(t.said.isEmpty());
    } else {
      QVERIFY(t.refundsOpenedFor.isEmpty());
      QCOMPARE(t.texts(), QStringList{words});
    }
    QCOMPARE(t.insisted, insisted);
    // Refocusing is expected whether or not the sale was found. Only that it happened is checked,
    // not how often.
    QVERIFY(t.refocused > 0);
  }

  // The first call meets an empty basket with nothing selected and must only prompt. The second
  // has line a selected, so 250 comes off 370 and leaves 120, and the journal entry names product
  // a.
  void voidLineVoidsTheSelectedLineAndJournalsIt() {
    TillActionsWorld t;
    t.run(t.actions->sale().voidLine());
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Tap the item you want to remove first.")});

    t.sell("a", 250);
    t.sell("b", 120);
    t.sale.notifier.select(t.sale.basket()->lines[0]->id);
    t.run(t.actions->sale().voidLine());
    QCOMPARE(t.sale.basket()->liveLines().size(), 1);
    QCOMPARE(t.sale.basket()->subtotalPence(), 120);
    const QList<TillJournalEntry> voids = t.journalOf(TillJournalEvent::lineVoid);
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids[0].productId, std::optional<QString>(QStringLiteral("a")));
  }

  // Sets a selected cash line against a basket line to show which one the key takes. Index 1 is
  // the 700 pence line, so the 500 pence one stays and the sold item is untouched.
  void voidLineTakesTheSelectedCashLineOnly() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut, .amountPence = 500});
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut, .amountPence = 700});
    t.cashLineSelected.set(1);
    t.run(t.actions->sale().voidLine());
    QCOMPARE(t.sale.cashLines.lines().size(), 1);
    QCOMPARE(t.sale.cashLines.lines()[0].amountPence, 500);
    // The selection is an index, so it has to be cleared with the line: index 1 would point past
    // the end of the single line left.
    QCOMPARE(t.cashLineSelected.value(), std::nullopt);
    QCOMPARE(t.sale.basket()->liveLines().size(), 1);
  }

  // Approval is asked for the value of the goods, 250 + 120 = 370. The 300 pence paid out is not
  // taken off that figure, yet the cash line goes away together with the sale.
  void voidSaleAsksApprovalForItsValueAndJournalsTheReason() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.sell("b", 120);
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut, .amountPence = 300});
    t.reason = ActionReason{QStringLiteral("r-mistake"), QStringLiteral("Rung in by mistake")};
    t.run(t.actions->sale().voidTransaction());

    QCOMPARE(
        t.approvals,
        (QList<QPair<QString, std::optional<std::int64_t>>>{{QStringLiteral("voidTransaction"), std::int64_t{370}}}));
    QVERIFY(t.sale.notifier.empty());
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    const QList<TillJournalEntry> voids = t.journalOf(TillJournalEvent::transactionVoid);
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids[0].approvedBy, std::optional<QString>(QStringLiteral("mgr")));
    QCOMPARE(voids[0].reasonId, std::optional<QString>(QStringLiteral("r-mistake")));
    QCOMPARE(voids[0].reason, std::optional<QString>(QStringLiteral("Rung in by mistake")));
    // The name of the void entry carries the item count. The cash line does not count towards it,
    // and each of the two items also gets a voidItem entry of its own.
    QCOMPARE(voids[0].name, std::optional<QString>(QStringLiteral("2 items")));
    QCOMPARE(t.journalOf(TillJournalEvent::voidItem).size(), 2);
    QCOMPARE(t.said.last(), (Said{QStringLiteral("Sale voided"), ToastKind::success}));
    QVERIFY(t.sale.context.queued > 0);
  }

  // With no approver the approval comes back refused. The reason is asked for only after approval,
  // so the count of reasons stays at zero.
  void voidSaleWithoutApprovalChangesNothing() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.approver.reset();
    t.run(t.actions->sale().voidTransaction());
    QVERIFY(!t.sale.notifier.empty());
    QCOMPARE(t.reasonsAsked, 0);
    QVERIFY(t.journalOf(TillJournalEvent::transactionVoid).isEmpty());
  }

  void voidSaleOnAnEmptyBasket_data() {
    QTest::addColumn<bool>("cashLine");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("nothing") << false << QStringList{QStringLiteral("Add an item first.")};
    QTest::newRow("a cash line alone goes quietly") << true << QStringList{};
  }
  // An empty basket has no value to approve, so neither row asks for approval. With nothing at all
  // there, staff are prompted to add an item; with only a cash line, that line is removed without
  // a word.
  void voidSaleOnAnEmptyBasket() {
    QFETCH(bool, cashLine);
    QFETCH(QStringList, said);
    TillActionsWorld t;
    if (cashLine) t.sale.cashLines.add(CashLine{.type = CashMovementType::paidIn, .amountPence = 500});
    t.run(t.actions->sale().voidTransaction());
    QCOMPARE(t.texts(), said);
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    QVERIFY(t.approvals.isEmpty());
  }

  // The record is written before the drawer opens; a chosen reason is kept
  // by its id alone, a typed one as text.
  void noSaleRecordsThenOpensTheDrawer_data() {
    // The two optional columns separate a reason that was picked from one that was typed. In each
    // row exactly one of them has a value, and the movement must match both.
    QTest::addColumn<std::optional<QString>>("reasonId");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<Said>("toast");
    QTest::newRow("chosen reason") << std::optional<QString>(QStringLiteral("r-change")) << std::optional<QString>()
                                   << true << Said{QStringLiteral("Drawer opened \u00b7 logged"), ToastKind::success};
    QTest::newRow("typed reason, drawer stuck")
        << std::optional<QString>() << std::optional<QString>(QStringLiteral("Change for the float")) << false
        << Said{QStringLiteral("No sale logged \u00b7 open the drawer with its key"), ToastKind::warning};
  }
  void noSaleRecordsThenOpensTheDrawer() {
    QFETCH(std::optional<QString>, reasonId);
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, opens);
    QFETCH(Said, toast);
    TillActionsWorld t;
    // A chosen reason comes back from the dialog with its id and its label, Change, while the row
    // expects no text on the movement. The label must therefore be dropped and the id kept.
    t.reason = ActionReason{reasonId, reasonId ? QStringLiteral("Change") : text.value_or(QString())};
    t.drawerOpens = opens;
    // Starts at -1 so that a drawer hook that never ran can't be mistaken for one that ran before
    // anything was recorded, which would give 0.
    qsizetype recordedBeforeDrawer = -1;
    t.other = nullptr;
    // Counts the movements at the moment the drawer is asked to open, which is how the order of
    // the two steps becomes visible. A coroutine lambda reads its captures from the lambda object,
    // not from its own frame, so that object and the counter have to outlive the call.
    t.onDrawer = [&t, &recordedBeforeDrawer, opens]() -> QCoro::Task<bool> {
      recordedBeforeDrawer = t.movements().size();
      co_return opens;
    };
    // Built only after the hook is set, so that the collaborators it is given already include it.
    // Its toasts are gathered from its signal into a local list.
    TillActions actions(t.places(), t.collaborators());
    QList<Said> said;
    QObject::connect(&actions, &TillActions::toast, [&said](const QString& message, ToastKind kind, bool) {
      said << Said{message, kind};
    });
    awaitTask(actions.sale().noSale());

    QCOMPARE(recordedBeforeDrawer, 1);
    const QList<DemoCashMovement> moves = t.movements();
    // Still one movement after the drawer has answered: a stuck drawer neither removes the record
    // nor adds another, and only the toast changes.
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0].type, CashMovementType::noSale);
    // A no sale moves no money, so its movement is kept with an amount of 0.
    QCOMPARE(moves[0].amountPence, 0);
    QCOMPARE(moves[0].staffId, QStringLiteral("ann"));
    QCOMPARE(moves[0].reasonId, reasonId);
    QCOMPARE(moves[0].reason, text);
    QCOMPARE(said, QList<Said>{toast});
    QCOMPARE(t.approvals.first().first, QStringLiteral("noSale"));
  }

  void noSaleWithoutApprovalOrReasonRecordsNothing_data() {
    QTest::addColumn<bool>("approved");
    QTest::newRow("refused") << false;
    QTest::newRow("reason closed") << true;
  }
  // Both rows have no reason to give. The first also lacks an approver, so the two rows stop at
  // different steps and must leave the same result: no record and a drawer that was not opened.
  void noSaleWithoutApprovalOrReasonRecordsNothing() {
    QFETCH(bool, approved);
    TillActionsWorld t;
    if (!approved) t.approver.reset();
    t.reason.reset();
    t.run(t.actions->sale().noSale());
    QVERIFY(t.movements().isEmpty());
    QCOMPARE(t.drawerOpened, 0);
  }

  void paidOutKeyPutsACashLineOnTheSale() {
    TillActionsWorld t;
    // Digits without a point are read as pence, so 250 becomes £2.50.
    t.productBox = QStringLiteral("250");
    t.cashReason =
        CashReasonAnswer{QStringLiteral("cat-stock"), QStringLiteral("Milk"), QStringLiteral("r-milk"), false};
    t.run(t.actions->doors().runAction(TillAction::paidOut));

    QCOMPARE(t.approvals.first().first, QStringLiteral("paidOut"));
    QCOMPARE(t.sale.cashLines.lines().size(), 1);
    const CashLine line = t.sale.cashLines.lines()[0];
    QCOMPARE(line.type, CashMovementType::paidOut);
    QCOMPARE(line.amountPence, 250);
    QCOMPARE(line.reasonId, std::optional<QString>(QStringLiteral("r-milk")));
    QCOMPARE(line.categoryId, std::optional<QString>(QStringLiteral("cat-stock")));
    QCOMPARE(line.reason, std::optional<QString>(QStringLiteral("Milk")));
    // The approver is kept on the line, because the cash movement is written only later, when the
    // line is completed.
    QCOMPARE(line.approvedById, std::optional<QString>(QStringLiteral("mgr")));
    QVERIFY(t.productBox.isEmpty());
    QVERIFY(t.movements().isEmpty());  // a line, not yet a movement
  }

  void paidInKeyNeedsAnAmountInRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing keyed") << "" << QStringLiteral("Key the amount, then tap Float in.");
    QTest::newRow("nought") << "0" << QStringLiteral("Key the amount, then tap Float in.");
    QTest::newRow("words") << "abc" << QStringLiteral("Key the amount, then tap Float in.");
    // 1000000 is read as pence, which is £10,000.00, a single penny over the largest amount
    // allowed.
    QTest::newRow("too much") << "1000000" << QStringLiteral("The most you can key is \u00a39,999.99.");
  }
  void paidInKeyNeedsAnAmountInRange() {
    QFETCH(QString, typed);
    QFETCH(QString, said);
    TillActionsWorld t;
    TillSettings settings;
    // Paid in is off unless the settings turn it on, so without this the key would not get as far
    // as checking the amount.
    settings.paidInEnabled = true;
    t.sale.context.settings = settings;
    t.productBox = typed;
    t.run(t.actions->doors().runAction(TillAction::paidIn, QStringLiteral("Float in")));
    QCOMPARE(t.texts(), QStringList{said});
    // The box is emptied after a bad entry too, so the next amount is keyed afresh. No approval is
    // asked for, as the amount is checked first.
    QVERIFY(t.productBox.isEmpty());
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    QVERIFY(t.approvals.isEmpty());
  }

  // A paid out may go beside a sale until a tender is taken; a paid in never.
  void cashKeysBesideASale_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("tendered");
    QTest::addColumn<int>("lines");
    QTest::newRow("paid out") << int(CashMovementType::paidOut) << false << 1;
    QTest::newRow("paid out after a tender") << int(CashMovementType::paidOut) << true << 0;
    QTest::newRow("paid in") << int(CashMovementType::paidIn) << false << 0;
  }
  // The sale alone blocks a paid in, while a paid out is blocked only by the tender. Both refusals
  // use the same words, so the number of lines is what separates the rows.
  void cashKeysBesideASale() {
    QFETCH(int, type);
    QFETCH(bool, tendered);
    QFETCH(int, lines);
    TillActionsWorld t;
    TillSettings settings;
    settings.paidInEnabled = true;
    t.sale.context.settings = settings;
    t.sell("a", 250);
    t.tendered = tendered;
    // With a point the amount is read as pounds, so 5.00 gives 500 pence.
    t.productBox = QStringLiteral("5.00");
    t.cashReason = CashReasonAnswer{std::nullopt, QStringLiteral("Window cleaner"), QStringLiteral("r-w"), false};
    t.run(t.actions->cash().cashLineKey(CashMovementType(type), std::nullopt, std::nullopt));
    QCOMPARE(t.sale.cashLines.lines().size(), lines);
    if (lines == 0)
      QCOMPARE(t.texts(), QStringList{QStringLiteral("Finish this sale first")});
    else
      QCOMPARE(t.sale.cashLines.lines()[0].amountPence, 500);
  }

  void aKeyWithAReasonKeyUsesTheShopsReason_data() {
    QTest::addColumn<QString>("reasonKey");
    QTest::addColumn<std::optional<QString>>("reasonId");
    QTest::newRow("known") << "milk" << std::optional<QString>(QStringLiteral("r-milk"));
    QTest::newRow("unknown") << "gone" << std::optional<QString>();
  }
  // The key's reason is looked up among the shop's paid-out reasons by its key: milk finds r-milk,
  // and the line takes that reason's wording, Milk, not the label Milk money. An unknown key adds
  // no line, and there the label is used in the message.
  void aKeyWithAReasonKeyUsesTheShopsReason() {
    QFETCH(QString, reasonKey);
    QFETCH(std::optional<QString>, reasonId);
    TillActionsWorld t;
    t.world.shop->paidOutReasons = {
        CashReason{QStringLiteral("r-milk"), QStringLiteral("Milk"), QStringLiteral("milk")}};
    t.productBox = QStringLiteral("199");
    t.run(t.actions->cash().cashLineKey(CashMovementType::paidOut, QStringLiteral("Milk money"), reasonKey));
    QCOMPARE(t.reasonsAsked, 0);  // the key's own reason, no dialog
    if (reasonId) {
      QCOMPARE(t.sale.cashLines.lines().size(), 1);
      QCOMPARE(t.sale.cashLines.lines()[0].reasonId, reasonId);
      QCOMPARE(t.sale.cashLines.lines()[0].reason, std::optional<QString>(QStringLiteral("Milk")));
    } else {
      QVERIFY(t.sale.cashLines.lines().isEmpty());
      QCOMPARE(t.texts(), QStringList{QStringLiteral("Milk money isn\u2019t set up for this shop.")});
    }
  }

  // Completing turns the line into a movement and takes it off the sale, so completing again would
  // have nothing left to record.
  void completingACashLineRecordsItOnce() {
    TillActionsWorld t;
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut,
                                  .amountPence = 250,
                                  .reasonId = QStringLiteral("r-milk"),
                                  .reason = QStringLiteral("Milk"),
                                  .approvedById = QStringLiteral("mgr")});
    t.run(t.actions->cash().completeCashLine());
    QCOMPARE(t.movements().size(), 1);
    QCOMPARE(t.movements()[0].type, CashMovementType::paidOut);
    QCOMPARE(t.movements()[0].amountPence, 250);
    QCOMPARE(t.movements()[0].reasonId, std::optional<QString>(QStringLiteral("r-milk")));
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    QCOMPARE(t.said.last(), (Said{QStringLiteral("Paid out \u00a32.50 \u00b7 logged"), ToastKind::success}));
    // The drawer is weighed against the safe-drop limit again.
    QCOMPARE(t.cashMoved, 1);
  }

  // Once the movement is recorded, a failure after it must not leave the
  // line on the sale nor show an error that invites recording it again.
  void aFailureAfterTheMovementWasRecordedLeavesNothingToRecordAgain() {
    TillActionsWorld t;
    // Makes the drawer step fail, which comes after the movement has been written.
    t.drawerThrows = true;
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut,
                                  .amountPence = 250,
                                  .reasonId = QStringLiteral("r-milk"),
                                  .reason = QStringLiteral("Milk")});
    t.run(t.actions->cash().completeCashLine());
    QCOMPARE(t.movements().size(), 1);
    QVERIFY(t.sale.cashLines.lines().isEmpty());
    // Looks at every toast, not just the last. Other kinds may still tell staff about the drawer,
    // but an error would read as if the paid out had not been recorded.
    for (const Said& s : t.said) QVERIFY2(s.kind != ToastKind::error, qPrintable(s.text));
  }

  void aRefusedCashLineStaysOnTheSale() {
    TillActionsWorld t;
    // A paid out with no reason, category or supplier is refused by the shift records.
    t.sale.cashLines.add(CashLine{.type = CashMovementType::paidOut, .amountPence = 250});
    t.run(t.actions->cash().completeCashLine());
    QVERIFY(t.movements().isEmpty());
    // The mirror of the case above: no movement was written, so the line must stay or the cash
    // would go unrecorded, and this time an error is the right kind of toast.
    QCOMPARE(t.sale.cashLines.lines().size(), 1);
    QVERIFY(t.said.last().kind == ToastKind::error);
  }

  // Goes through the whole mode: refused over an open sale, started once the basket is empty, then
  // stopped with nothing listed.
  void wastageModeStartsWithApprovalAndStops() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.run(t.actions->wastage().startWastage());
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Finish or hold the sale first")});
    QVERIFY(!t.wastage.value());

    t.run(t.actions->sale().voidTransaction());
    t.said.clear();
    t.run(t.actions->wastage().startWastage());
    // Takes the last approval because voiding the sale just before has already asked for one.
    QCOMPARE(t.approvals.last().first, QStringLiteral("wastage"));
    QCOMPARE(t.wastage.value(), std::optional<WastageMode>(WastageMode{QStringLiteral("mgr")}));
    // Only Void line and Profile stay usable on the bar meanwhile.
    QStringList usable;
    for (const BarEntry& entry : t.actions->doors().barEntries(false)) {
      if (entry.enabled) usable << entry.id;
    }
    QCOMPARE(usable, (QStringList{QStringLiteral("void-line"), QStringLiteral("profile")}));

    // Nothing listed: stops without asking.
    t.run(t.actions->wastage().stopWastage());
    QVERIFY(!t.wastage.value());
  }

  // The stopWastage field of the world is the answer to the question asked when lines are listed.
  // No keeps both the mode and the lines; yes drops both, and nothing is recorded as wastage.
  void stoppingWastageWithLinesAsksFirst() {
    TillActionsWorld t;
    t.run(t.actions->wastage().startWastage());
    t.sale.context.wastage = true;
    t.sell("a", 250);
    t.stopWastage = false;
    t.run(t.actions->wastage().stopWastage());
    QVERIFY(t.wastage.value().has_value());
    QVERIFY(!t.sale.notifier.empty());

    t.stopWastage = true;
    t.run(t.actions->wastage().stopWastage());
    QVERIFY(!t.wastage.value());
    QVERIFY(t.sale.notifier.empty());
    QVERIFY(t.wastageRecorded.isEmpty());
  }

  // The first attempt is refused and records nothing. Once the line has its reason, the same call
  // records one batch holding one line, ends the mode and empties the basket.
  void recordingWastageNeedsAReasonForEveryLine() {
    TillActionsWorld t;
    t.run(t.actions->wastage().startWastage());
    t.sale.context.wastage = true;
    t.sell("a", 250);
    t.run(t.actions->wastage().recordWastage());
    QCOMPARE(t.said.last(), (Said{QStringLiteral("Choose a reason for every item."), ToastKind::error}));
    QVERIFY(t.wastageRecorded.isEmpty());

    t.sale.notifier.setWaste(t.sale.basket()->lines[0]->id, 1, QStringLiteral("r-damaged"), QStringLiteral("Damaged"));
    t.run(t.actions->wastage().recordWastage());
    QCOMPARE(t.wastageRecorded.size(), 1);
    QCOMPARE(t.wastageRecorded[0].size(), 1);
    QVERIFY(!t.wastage.value());
    QVERIFY(t.sale.notifier.empty());
    QCOMPARE(t.said.last(), (Said{QStringLiteral("Wastage recorded"), ToastKind::success}));
  }

  // Opening payment again while a tender is on the sale keeps every tender.
  void chargingKeepsTendersAlreadyTaken_data() {
    QTest::addColumn<bool>("tendered");
    QTest::addColumn<bool>("keep");
    QTest::newRow("fresh sale") << false << false;
    QTest::newRow("a card taken") << true << true;
  }
  void chargingKeepsTendersAlreadyTaken() {
    QFETCH(bool, tendered);
    QFETCH(bool, keep);
    TillActionsWorld t;
    t.sell("a", 250);
    t.tendered = tendered;
    // The spy is attached before charging, or it would miss the change to paying when the window
    // opens.
    QSignalSpy paying(t.actions.get(), &TillActions::payingChanged);
    t.run(t.actions->charging().charge());
    // Each window opened adds its keep flag to the list, so this checks both that one window
    // opened and whether it was told to keep the tenders.
    QCOMPARE(t.paymentWindows, QList<std::optional<bool>>{keep});
    QVERIFY(!t.actions->paying());
    QCOMPARE(paying.size(), 2);  // on while the window was open, then off
  }

  void theMenuWaitsUntilTheSaleIsFinished() {
    TillActionsWorld t;
    t.sell("a", 250);
    t.run(t.actions->doors().menu());
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Finish this sale first")});
    QVERIFY(t.menus.isEmpty());
  }

  // Opens the Menu on an empty basket and picks the no sale tile, then follows it through to a
  // recorded movement, so the tile must really run its action. The reason is set beforehand
  // because a no sale asks for one.
  void theMenuRunsTheChosenTile() {
    TillActionsWorld t;
    t.menuChoice = QStringLiteral("no-sale");
    t.reason = ActionReason{QStringLiteral("r-change"), QStringLiteral("Change")};
    t.run(t.actions->doors().menu());
    QCOMPARE(t.menus.size(), 1);
    QStringList ids;
    for (const MenuAction& tile : t.menus[0]) ids << tile.id;
    QVERIFY(!ids.contains(QStringLiteral("refund")));
    QVERIFY(!ids.contains(QStringLiteral("change-cashier")));
    QVERIFY(!ids.contains(QStringLiteral("float-top-up")));
    QVERIFY(!ids.contains(QStringLiteral("paid-in")));  // off while the settings load
    // The last two tiles are compared in order, so a tile added to the end of the Menu fails here.
    QCOMPARE(ids.mid(ids.size() - 2),
             (QStringList{QStringLiteral("getting-started"), QStringLiteral("training-mode")}));
    QCOMPARE(t.movements().size(), 1);
    QCOMPARE(t.movements()[0].type, CashMovementType::noSale);
  }

  void theBackOfficeOpensForItsApprover() {
    TillActionsWorld t;
    t.run(t.actions->doors().runMenuAction(QStringLiteral("reconcile")));
    QCOMPARE(t.approvals.first().first, QStringLiteral("backOffice"));
    QCOMPARE(t.backOffices.size(), 1);
    // The back office is opened in the name of whoever approved it, mgr, and not of the cashier
    // ann.
    QCOMPARE(t.backOffices[0].second, QStringLiteral("mgr"));
    t.approver.reset();
    t.run(t.actions->doors().runMenuAction(QStringLiteral("reconcile")));
    // The count stays at 1 from the first opening: without an approver the second try opens
    // nothing.
    QCOMPARE(t.backOffices.size(), 1);
  }

  void aPrinterKeyFlipsReceiptPrinting() {
    TillActionsWorld t;
    // The switch is declared before the actions that use it, so it is destroyed after them. It
    // starts off, so the first key press turns printing on and the second turns it off again.
    PrinterSwitch printer(QStringLiteral("ann"), t.shift->id);
    TillActions actions(t.places(printer), t.collaborators());
    awaitTask(actions.doors().runAction(TillAction::printerToggle));
    QVERIFY(printer.on());
    awaitTask(actions.doors().runAction(TillAction::printerToggle));
    QVERIFY(!printer.on());
  }

  void remoteSupportFromTheMenuNeedsNoApprovalButLockedTilesDo_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QStringList>("approvals");
    QTest::addColumn<int>("step");
    QTest::newRow("remote support") << "remote-support" << QStringList{} << int(OtherStep::remoteSupport);
    QTest::newRow("diagnostics") << "hardware" << QStringList{QStringLiteral("adminMenu")}
                                 << int(OtherStep::hardwareCheck);
    QTest::newRow("history") << "receipt-history" << QStringList{QStringLiteral("findReceipt")}
                             << int(OtherStep::receiptHistory);
  }
  // Only the names of the approvals are compared, not their amounts. The empty list for remote
  // support means it opens with no approval asked, while the other two tiles each ask for exactly
  // one before their step runs.
  void remoteSupportFromTheMenuNeedsNoApprovalButLockedTilesDo() {
    QFETCH(QString, tile);
    QFETCH(QStringList, approvals);
    QFETCH(int, step);
    TillActionsWorld t;
    t.run(t.actions->doors().runMenuAction(tile));
    QStringList asked;
    for (const auto& approval : t.approvals) asked << approval.first;
    QCOMPARE(asked, approvals);
    QCOMPARE(t.others, QList<OtherStep>{OtherStep(step)});
  }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTillActions)
#include "tst_till_actions.moc"

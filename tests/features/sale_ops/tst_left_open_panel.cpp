// The panel of a sale left open, drawn offscreen over the demo shop's open
// sale: its facts and items, taking the sale over with the approver it needs,
// and voiding it with a tapped or typed reason; a refused approval changes
// nothing. Each case saves a picture for review.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_ops/presentation/left_open/left_open_panel.h"
#include "sale_ops_fixture.h"

using namespace std::chrono_literals;

namespace {

// Bob's id matches the default `approver` below, so unless a case changes it the approval comes
// from the person signed in.
const StaffMember kBob = person(QStringLiteral("bob"), QStringLiteral("Bob Jones"), 12);

// Ann's sale of two lines left open when Bob signs in, with the panel over a
// screen; approvals answer `approver` and are counted.
struct LeftOpenTill final : SaleOpsTill, LeftOpenSession {
  // Empty stands for a refused approval; any other id is whoever approved, which need not be the
  // person signed in.
  std::optional<QString> approver = QStringLiteral("bob");
  int approvals = 0;
  int changesQueued = 0;
  QStringList toasts;
  std::unique_ptr<LeftOpenPanelController> panel;

  // The sale comes to 329 + 2 × 135 = 599 pence over two lines, the £5.99 and 3 items checked
  // below. Void reasons are cleared first, before any list of them is handed to the panel.
  explicit LeftOpenTill(bool withReasons = true) {
    if (!withReasons) world.shop->voidReasons.clear();
    sale.notifier.add(world.stock(item(QStringLiteral("tea"), 329)));
    sale.notifier.add(world.stock(item(QStringLiteral("milk"), 135)));
    awaitTask(sale.notifier.setQuantity(sale.basket()->lines.back()->id, 2));
    // The lines are added before the person changes, so the sale still belongs to Ann when Bob
    // arrives. The panel is built only after that, over a sale already left open.
    sale.context.signInAs(std::nullopt);
    sale.context.signInAs(kBob);
    panel = std::make_unique<LeftOpenPanelController>(
        LeftOpenServices{.basket = &sale.notifier,
                         .leftOpen = &sale.leftOpen,
                         .voidReasons = withReasons ? lists.voidReasons() : noReasons.get()},
        *this);
    // The root's `panel` property is filled by the load below, and the child reads its controller
    // through `parent.panel`. The root's size must match the bounds in `inside`.
    const QByteArray qml =
        "import QtQuick\nimport Vantrel\nimport Vantrel.SaleOps\n"
        "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var panel\n"
        "  LeftOpenPanel { controller: parent.panel } }\n";
    if (!harness.load(qml, {{"panel", QVariant::fromValue(panel.get())}})) qFatal("%s", qPrintable(harness.errors()));
    harness.settle();
  }

  // Although declared below the constructor, this member is initialised before the constructor's
  // body runs, so the body can already take a pointer from it.
  std::unique_ptr<ReasonList> noReasons = std::make_unique<ReasonList>(
      [](ShiftListener<QList<CashReason>> onList, ShiftErrorListener) {
        // Answering at once with an empty list tells the panel that the shop has no reasons,
        // rather than leaving it waiting for them. Nothing changes later, so there is no watch to
        // return.
        onList({});
        return std::unique_ptr<ShiftWatch>();
      },
      QStringLiteral("no void reasons"));

  // The 12-hour clock is why the times are expected as "12:00 pm".
  [[nodiscard]] bool use24h() const override { return false; }
  [[nodiscard]] std::optional<int> tillNumber() const override { return 2; }
  // Read from the sale's own context, so the panel and the sale agree on who is signed in after
  // each `signInAs`.
  [[nodiscard]] std::optional<QString> signedInId() const override {
    return sale.context.staff ? std::optional(sale.context.staff->id) : std::nullopt;
  }
  // The count goes up before the answer is given, so a case can wait on `approvals` to know that
  // the panel has asked.
  QCoro::Task<std::optional<QString>> approve(QString) override {
    ++approvals;
    co_return approver;
  }
  void queued() override { ++changesQueued; }
  void toast(QString message, ToastKind) override { toasts << message; }
};

// The box is mapped to the scene first, because an item's own position is relative to its parent.
// Touching an edge still counts as inside. The item must exist: a null one is not handled.
bool inside(QQuickItem* item) {
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return box.left() >= 0 && box.top() >= 0 && box.right() <= 1440 && box.bottom() <= 900;
}

}  // namespace

class TestLeftOpenPanel : public QObject {
  Q_OBJECT

 private slots:
  void thePanelSaysWhoseSaleItIsAndWhatItHolds() {
    LeftOpenTill till;
    QVERIFY(till.panel->shown());
    QVERIFY(shown(till.harness, "left-open-panel"));
    QCOMPARE(textOf(till.harness, "left-open-started-by"), "Ann Smith · Staff ID 11");
    QCOMPARE(textOf(till.harness, "left-open-started"), "Sun 9 Mar 2025, 12:00 pm");
    QCOMPARE(textOf(till.harness, "left-open-left"), "12:00 pm · Lock till");
    QCOMPARE(textOf(till.harness, "left-open-till"), "Till No 2");
    // The count adds up quantities, not lines: one tea and two milks make 3.
    QCOMPARE(textOf(till.harness, "left-open-count"), "3 ITEMS · TOTAL");
    QCOMPARE(textOf(till.harness, "left-open-total"), "£5.99");
    QVERIFY(till.harness.find("left-open-line-" + till.sale.basket()->lines.front()->id));
    QVERIFY(inside(till.harness.find("left-open-panel")));
    till.harness.saveScreen("left-open-panel");
  }

  void addToSaleRecordsAnApproverOnlyWhenSomeoneElseApproved_data() {
    QTest::addColumn<std::optional<QString>>("approver");
    QTest::addColumn<bool>("takenOver");
    QTest::addColumn<std::optional<QString>>("recorded");
    QTest::newRow("refused") << std::optional<QString>() << false << std::optional<QString>();
    // Bob approves his own takeover, so the journal entry names him as staff and leaves the
    // approver empty; only the "boss" row expects one to be recorded.
    QTest::newRow("the person signed in may") << std::optional<QString>("bob") << true << std::optional<QString>();
    QTest::newRow("a manager approved") << std::optional<QString>("boss") << true << std::optional<QString>("boss");
  }
  void addToSaleRecordsAnApproverOnlyWhenSomeoneElseApproved() {
    QFETCH(std::optional<QString>, approver);
    QFETCH(bool, takenOver);
    QFETCH(std::optional<QString>, recorded);
    LeftOpenTill till;
    till.approver = approver;
    QSignalSpy done(till.panel.get(), &LeftOpenPanelController::done);
    // Counted before the tap, so that entries already written while the sale was set up don't
    // matter: a takeover must add exactly one and a refusal none.
    const int journalled = till.sale.journal().size();
    till.harness.click("left-open-add");
    QTRY_COMPARE(till.approvals, 1);
    QCOMPARE(till.panel->shown(), !takenOver);
    QCOMPARE(done.count(), takenOver ? 1 : 0);
    QCOMPARE(till.changesQueued, takenOver ? 1 : 0);
    if (takenOver) {
      QCOMPARE(till.sale.journal().size(), journalled + 1);
      QCOMPARE(till.sale.journal().last().approvedBy, recorded);
      QCOMPARE(till.sale.journal().last().staffId, "bob");
      till.harness.settle();
      QVERIFY(!shown(till.harness, "left-open-panel"));
    } else {
      QCOMPARE(till.sale.journal().size(), journalled);
      QVERIFY(shown(till.harness, "left-open-panel"));
    }
  }

  void aTappedReasonVoidsTheSaleOnceApproved_data() {
    QTest::addColumn<bool>("approved");
    QTest::newRow("approved") << true;
    QTest::newRow("refused") << false;
  }
  void aTappedReasonVoidsTheSaleOnceApproved() {
    QFETCH(bool, approved);
    LeftOpenTill till;
    if (!approved) till.approver = std::nullopt;
    till.harness.click("left-open-void");
    QTRY_VERIFY(shown(till.harness, "left-open-void-reason-vr-changed"));
    // With reasons listed there is no confirm button, since tapping a reason is itself the choice.
    QVERIFY(!shown(till.harness, "left-open-void-confirm"));
    QVERIFY(!shown(till.harness, "left-open-panel"));
    QVERIFY(textOf(till.harness, "left-open-void-items")
                .startsWith(till.sale.basket()->lines.front()->product.displayName()));
    till.harness.saveScreen(approved ? "left-open-void-reasons" : "left-open-void-refused");
    till.harness.click("left-open-void-reason-vr-changed");
    // The tap alone must not ask for approval yet. The request follows a short pause on the fake
    // clock, which stands still until the case moves it on by 150 ms.
    QCOMPARE(till.approvals, 0);
    till.clock.advance(150ms);
    QTRY_COMPARE(till.approvals, 1);
    till.harness.settle();
    if (approved) {
      QVERIFY(!till.panel->shown());
      QVERIFY(till.sale.basket()->isEmpty());
      QCOMPARE(till.toasts, QStringList{"Sale voided"});
      QCOMPARE(till.changesQueued, 1);
    } else {
      // A refusal leads back to the panel itself, not to the list of reasons, with both lines
      // still live and no toast.
      QVERIFY(till.panel->shown());
      QVERIFY(shown(till.harness, "left-open-panel"));
      QVERIFY(!till.panel->voidShown());
      QCOMPARE(till.sale.basket()->liveLines().size(), size_t(2));
      QVERIFY(till.toasts.isEmpty());
    }
  }

  // A payment already taken towards the sale would go on to pay the next
  // customer's sale: the void is refused before anyone is asked to approve it.
  void aSaleWithAPaymentTakenIsNotVoided() {
    LeftOpenTill till;
    // Marks a payment as taken without going through one; the sale's lines stay as they were.
    till.sale.context.tenders = true;
    const int journalled = till.world.shop->journal.size();
    till.harness.click("left-open-void");
    QTRY_VERIFY(shown(till.harness, "left-open-void-reason-vr-changed"));
    till.harness.click("left-open-void-reason-vr-changed");
    till.clock.advance(150ms);
    QTRY_VERIFY(shown(till.harness, "left-open-error"));
    QCOMPARE(textOf(till.harness, "left-open-error"),
             QStringLiteral("A payment has been taken, so this sale can\u2019t be changed now."));
    // The error appears after the same pause as a normal void, but the approver is never asked and
    // neither the basket nor the journal changes.
    QCOMPARE(till.approvals, 0);
    QVERIFY(till.panel->shown());
    QCOMPARE(till.sale.basket()->liveLines().size(), size_t(2));
    QCOMPARE(till.world.shop->journal.size(), journalled);
    till.harness.saveScreen("left-open-void-tendered");

    // The open sale itself refuses too, whoever asks.
    QVERIFY_THROWS_EXCEPTION(TenderTakenException,
                             awaitTask(till.sale.notifier.voidLeftOpen(QStringLiteral("bob"), "Changed mind", {})));
    // The lines are counted again because a void that throws must also leave the basket whole.
    QCOMPARE(till.sale.basket()->liveLines().size(), size_t(2));
  }

  void withoutReasonsAVoidReasonIsTypedAndCloseGoesBack() {
    LeftOpenTill till(false);
    till.harness.click("left-open-void");
    QTRY_VERIFY(shown(till.harness, "left-open-void-reason-typed"));
    // Confirm does nothing while the reason is still empty; it acts once words are typed.
    QVERIFY(!acts(till.harness, "left-open-void-confirm"));
    // Closing only leaves the void step: the panel returns, no approval has been asked, and the
    // void can be opened afresh.
    till.harness.click("left-open-void-close");
    QVERIFY(shown(till.harness, "left-open-panel"));
    QCOMPARE(till.approvals, 0);

    till.harness.click("left-open-void");
    QTRY_VERIFY(shown(till.harness, "left-open-void-reason-typed"));
    // The box is tapped first so that it has the focus when the keys are typed.
    till.harness.click("left-open-void-reason-typed");
    till.harness.type("Till left on");
    till.harness.settle();
    QVERIFY(acts(till.harness, "left-open-void-confirm"));
    till.harness.saveScreen("left-open-void-typed");
    till.harness.click("left-open-void-confirm");
    // Unlike a tapped reason, Confirm is not followed by moving the fake clock on.
    QTRY_VERIFY(!till.panel->shown());
    const TillJournalEntry voided = till.sale.journal().last();
    QCOMPARE(voided.reason, "Till left on");
  }
};

QTEST_MAIN(TestLeftOpenPanel)
#include "tst_left_open_panel.moc"

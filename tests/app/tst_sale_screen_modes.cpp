// The sale screen's own modes and questions on the running demo till, through
// its real screen: a hold or a void asked with its reason and then confirmed,
// wastage recorded (with its slip) or stopped from the sale panel, and a receipt scanned into
// the product box opening the refund of its sale.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/session/till_actions.h"
#include "keelson/widgets/toasts.h"
#include "support/running_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");

QString textOf(const RunningTill& till, const QString& name) {
  QQuickItem* item = till.ui->find(name);
  return item ? item->property("text").toString() : QString();
}

// The words of the toast on screen, or "" when none shows.
QString toastOnScreen() {
  QQuickItem* toast = currentToast();
  return toast && toast->property("shown").toBool() ? toast->property("message").toString() : QString();
}

// The owner, who may hold, void, write off and refund without asking anyone.
StaffMember owner() { return demoStaff().at(0); }

}  // namespace

class TestSaleScreenModes : public QObject {
  Q_OBJECT

 private slots:
  // As the till runs: routine confirmations are quiet.
  void init() { setSilencedToastKinds({ToastKind::success, ToastKind::info}); }
  void cleanup() { setSilencedToastKinds({}); }

  // The demo shop asks a reason for a hold but none for a void.
  void holdAndVoidAreDoneOnlyOnTheConfirm_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("hold with a reason") << "bar-park"
                                        << "hold"
                                        << "hold-reason-hr-money"
                                        << "confirm-hold"
                                        << QStringLiteral("Sale on hold \u00b7 any till at this shop can Recall it")
                                        << "modes-hold-confirm";
    QTest::newRow("void") << "bar-void-transaction"
                          << "void-transaction" << QString() << "confirm-void-transaction"
                          << QStringLiteral("Sale voided") << "modes-void-confirm";
  }
  void holdAndVoidAreDoneOnlyOnTheConfirm() {
    QFETCH(QString, key);
    QFETCH(QString, prefix);
    QFETCH(QString, chip);
    QFETCH(QString, confirm);
    QFETCH(QString, words);
    QFETCH(QString, screenshot);
    RunningTill till(owner());
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    const auto ask = [&] {
      till.ui->click(key);
      QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(confirm)); }));
      till.ui->finishAnimations();
      if (chip.isEmpty()) return;
      // A reason tapped only picks it: the sale is still here a while later.
      till.ui->click(chip);
      till.pc.clock.advance(Millis(1000));
      till.ui->settle();
      QVERIFY(shown(till.ui->find(confirm)));
      QCOMPARE(till.lineCount(), 1);
    };

    // Asked, then Close: the sale is as it was.
    ask();
    till.ui->click(prefix + QStringLiteral("-close"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.ui->find(confirm)); }));
    QCOMPARE(till.lineCount(), 1);
    QVERIFY(till.shop->heldSales.isEmpty());

    // Asked and confirmed: done, and staff are told even where routine
    // confirmations are quiet.
    ask();
    till.ui->saveScreen(screenshot);
    till.ui->click(confirm);
    QVERIFY(till.pumpUntil([&] { return till.basket()->empty(); }));
    QVERIFY(till.pumpUntil([&] { return toastOnScreen() == words; }));
    QCOMPARE(till.shop->heldSales.size(), prefix == u"hold" ? 1 : 0);
  }

  void wastageIsRecordedOrStoppedFromThePanel() {
    RunningTill till(owner());
    // A shop that asks before printing its slips.
    till.shop->receiptPrint = ReceiptPrint::ask;
    QVERIFY(till.show());
    auto wastage = till.container->read(wastageProvider);
    const auto wasted = [&] {
      qsizetype moves = 0;
      for (const DemoStockMove& move : till.shop->stockMoves) moves += move.type == u"waste" ? 1 : 0;
      return moves;
    };
    const qsizetype before = wasted();
    const auto startWithMilk = [&] {
      QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("wastage")), till.parts(), [] {});
      QVERIFY(till.pumpUntil([&] { return wastage->value().has_value(); }));
      till.scan(kMilk);
      QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    };

    startWithMilk();
    till.basket()->setWaste(till.firstLine()->id, 1, QStringLiteral("wr-damaged"), QStringLiteral("Damaged"));
    till.ui->settle();
    QVERIFY(shown(till.find("record-wastage")));
    QSignalSpy told(till.screen(), &SaleScreenController::toastShown);
    till.ui->click(QStringLiteral("record-wastage"));
    QVERIFY2(till.pumpUntil([&] { return !wastage->value(); }), qPrintable(till.screen()->lastToast()));
    QCOMPARE(wasted(), before + 1);
    QVERIFY(till.basket()->empty());
    // Told even where routine confirmations are quiet.
    QVERIFY(std::any_of(told.cbegin(), told.cend(), [](const QList<QVariant>& toast) {
      return toast.at(0).toString() == QStringLiteral("Wastage recorded") && toast.at(2).toBool();
    }));
    // Then its slip: the products written off in large type, to print for the wastage log.
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(QStringLiteral("slip-amount"))); }));
    QCOMPARE(till.ui->find(QStringLiteral("slip-amount"))->property("text").toString(), QStringLiteral("1"));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("modes-wastage-slip"));
    till.ui->click(QStringLiteral("close-receipt"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.ui->find(QStringLiteral("slip-amount"))); }));

    // Stopped with goods collected: asked first, then nothing is written off.
    startWithMilk();
    till.ui->click(QStringLiteral("wastage-stop"));
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(QStringLiteral("wastage-stop-confirm"))); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("modes-wastage-stop-confirm"));
    till.ui->click(QStringLiteral("wastage-stop-confirm"));
    QVERIFY(till.pumpUntil([&] { return !wastage->value(); }));
    QVERIFY(till.basket()->empty());
    QCOMPARE(wasted(), before + 1);
  }

  void aScannedReceiptOpensTheRefundOfItsSale() {
    RunningTill till(owner());
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("note-500")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("note-500"));
    till.ui->click(QStringLiteral("pay-cash"));
    QVERIFY(till.pumpUntil([&] { return till.shop->sales.size() == 1; }));
    QVERIFY(till.pumpUntil([&] { return till.basket()->empty() && shown(till.find("search-field")); }));
    till.pc.clock.advance(Millis(10000));
    till.ui->settle();

    // A receipt this till never printed: staff are told where to look.
    till.scan(QStringLiteral("A1234T9RAB12CD"));
    QVERIFY(till.pumpUntil([&] {
      return toastOnScreen() == QStringLiteral(
                                    "We can\u2019t find this receipt on this till. Try Receipt search; older "
                                    "sales are in the back office.");
    }));
    QVERIFY(!shown(till.find("refund-dialog")));
    till.pc.clock.advance(Millis(10000));
    till.ui->settle();

    till.scan(till.shop->sales.first().receiptNumber);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("refund-receipt-total")); }));
    till.ui->finishAnimations();
    QCOMPARE(textOf(till, QStringLiteral("refund-receipt-total")).contains(QStringLiteral("£1.35")), true);
    till.ui->saveScreen(QStringLiteral("modes-receipt-refund"));
  }
};

QTEST_MAIN(TestSaleScreenModes)
#include "tst_sale_screen_modes.moc"

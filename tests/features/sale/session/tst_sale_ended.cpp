// The finished sale on screen and the values beside the open sale: the
// figures worked out from a stored sale, how long the sale panel shows them
// (on fake time), what clears the finished sale, the cash lines, and the
// switches that fall back when the person or the shift changes.
#include <QtTest>

#include "features/sale/session/sale_ended.h"
#include "open_sale_fixture.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// The amount is the part that pays for the sale and handed is what the customer gave, so handed
// must not be below amount: cash(400, 500) carries 100 change.
PaymentRecord cash(std::int64_t amount, std::int64_t handed) {
  return PaymentRecord{
      .method = PaymentMethod::cash, .amountPence = amount, .tenderedPence = handed, .changePence = handed - amount};
}

// Cashback sits beside the amount, not inside it: card(1000, 2000) pays 1000 of the sale and hands
// out a further 2000.
PaymentRecord card(std::int64_t amount, std::int64_t cashback = 0) {
  return PaymentRecord{.method = PaymentMethod::card, .amountPence = amount, .cashbackPence = cashback};
}

// Nothing here checks that the payments add up to totalPence, so a test paying another sum passes
// its own total, as the 980 sales do.
CompletedSale paidWith(const QList<PaymentRecord>& payments, std::int64_t totalPence = 1000) {
  SaleRecord record;
  record.id = QStringLiteral("sale-1");
  record.totalPence = totalPence;
  record.payments = payments;
  return CompletedSale{record};
}

// Members are built in this order and destroyed in reverse. The finished sale is built on the open
// sale's notifier and the shown figures on the finished sale, so neither may move above what it
// uses.
struct Ended {
  FakeClock clock;
  OpenSaleWorld world;
  OpenSale sale{world};
  SaleEndedNotifier ended{sale.notifier, QStringLiteral("ann"), false, true};
  SaleEndedOnShowNotifier shown{ended, true, 60s};
};

}  // namespace

class TstSaleEnded : public QObject {
  Q_OBJECT

 private slots:
  void figuresComeFromThePayments_data() {
    QTest::addColumn<QList<PaymentRecord>>("payments");
    QTest::addColumn<qint64>("paidOut");
    QTest::addColumn<qint64>("change");
    QTest::addColumn<qint64>("cashback");
    QTest::addColumn<qint64>("tendered");
    QTest::addColumn<QString>("method");
    // Tendered sums what was handed over, 500 + 600 = 1100, change is 500 - 400 = 100, and the
    // methods are joined in payment order.
    QTest::newRow("cash then card") << QList<PaymentRecord>{cash(400, 500), card(600)} << qint64(0) << qint64(100)
                                    << qint64(0) << qint64(1100) << "Cash + Card";
    // Two payments by the same method name it once.
    QTest::newRow("two cash") << QList<PaymentRecord>{cash(500, 500), cash(500, 1000)} << qint64(0) << qint64(500)
                              << qint64(0) << qint64(1500) << "Cash";
    QTest::newRow("card with cashback") << QList<PaymentRecord>{card(1000, 2000)} << qint64(0) << qint64(0)
                                        << qint64(2000) << qint64(1000) << "Card";
    QTest::newRow("voucher by the shop's name")
        << QList<PaymentRecord>{PaymentRecord{.method = PaymentMethod::voucher, .amountPence = 1000}} << qint64(0)
        << qint64(0) << qint64(0) << qint64(1000) << "Gift card";
    // A paid-out bigger than the sale hands the rest back from the drawer.
    QTest::newRow("paid-out over the total")
        << QList<PaymentRecord>{cash(1000, 1000)} << qint64(1500) << qint64(500) << qint64(0) << qint64(1000) << "Cash";
  }
  void figuresComeFromThePayments() {
    QFETCH(QList<PaymentRecord>, payments);
    QFETCH(qint64, paidOut);
    QFETCH(qint64, change);
    QFETCH(qint64, cashback);
    QFETCH(qint64, tendered);
    QFETCH(QString, method);
    CompletedSale sale = paidWith(payments);
    // With 1500 paid out against a total of 1000, the 500 left over is change even though the cash
    // payment itself gave none.
    if (paidOut > 0) sale.record.paidOuts << PaidOutRecord{paidOut, QStringLiteral("Milk")};
    QCOMPARE(sale.changePence(), change);
    QCOMPARE(sale.cashbackPence(), cashback);
    QCOMPARE(sale.tenderedPence(), tendered);
    // The shop's name is passed for every row but shows only where a voucher was used.
    QCOMPARE(sale.method(QStringLiteral("Gift card")), method);
  }

  void figuresShowForAMinuteAtMost() {
    Ended e;
    // The 20 change matters: a sale with neither change nor cashback would show no figures at all.
    e.ended.set(paidWith({cash(980, 1000)}, 980));
    QVERIFY(e.shown.sale().has_value());
    e.clock.advance(59s);
    QVERIFY(e.shown.sale().has_value());
    // This reaches exactly 60 seconds, so the limit itself already counts as over.
    e.clock.advance(1s);
    QVERIFY(!e.shown.sale().has_value());
    QVERIFY(e.ended.sale().has_value());  // the finished sale itself stays
  }

  void aSaleWithNoChangeOrCashbackShowsNoFigures() {
    Ended e;
    e.ended.set(paidWith({card(1000)}));
    QVERIFY(e.ended.sale().has_value());
    QVERIFY(!e.shown.sale().has_value());
    QCOMPARE(e.clock.pendingTimers(), 0u);
  }

  void theNextItemEndsTheFinishedSale() {
    Ended e;
    e.ended.set(paidWith({cash(980, 1000)}, 980));
    QCOMPARE(e.sale.notifier.add(item("a", 100)), AddOutcome::added);
    QVERIFY(!e.ended.sale().has_value());
    QVERIFY(!e.shown.sale().has_value());
    // The timer for the minute is cancelled along with the figures, not left to fire during a
    // later sale.
    QCOMPARE(e.clock.pendingTimers(), 0u);
  }

  void aChangeOfPersonEndsTheFinishedSale() {
    Ended e;
    e.ended.set(paidWith({cash(980, 1000)}, 980));
    e.ended.personIs(QStringLiteral("ann"));
    QVERIFY(e.ended.sale().has_value());
    // Having nobody signed in counts as a change of person.
    e.ended.personIs(std::nullopt);
    QVERIFY(!e.ended.sale().has_value());
  }

  void theDrawerClosingEndsTheFinishedSale_data() {
    QTest::addColumn<bool>("openWhenAsked");
    QTest::addColumn<QList<int>>("readings");  // 1 open, 0 closed, -1 unknown
    QTest::addColumn<bool>("stillShown");
    QTest::newRow("already open, then closed") << true << QList<int>{0} << false;
    QTest::newRow("closed before it opened") << false << QList<int>{0} << true;
    // The first closed reading is ignored because the drawer has not been seen open, the open
    // reading arms the check, and the second closed reading ends the sale.
    QTest::newRow("closed, open, closed") << false << QList<int>{0, 1, 0} << false;
    QTest::newRow("unknown changes nothing") << true << QList<int>{-1} << true;
  }
  void theDrawerClosingEndsTheFinishedSale() {
    QFETCH(bool, openWhenAsked);
    QFETCH(QList<int>, readings);
    QFETCH(bool, stillShown);
    Ended e;
    e.ended.set(paidWith({cash(980, 1000)}, 980));
    // Given before drawerOpened(), so a drawer already standing open counts as seen open and the
    // next closed reading is enough.
    e.ended.drawerStatusIs(openWhenAsked);
    e.ended.drawerOpened();
    for (int reading : readings) {
      e.ended.drawerStatusIs(reading < 0 ? std::nullopt : std::optional<bool>(reading == 1));
    }
    QCOMPARE(e.ended.sale().has_value(), stillShown);
  }

  void cashLinesClearTheSelectionEvenWhenNothingGoes() {
    CashLines lines;
    QSignalSpy cleared(&lines, &CashLines::selectionCleared);
    lines.add(CashLine{.amountPence = 100});
    // Index 1 is past the single line, so nothing is removed, yet the selection is still cleared.
    lines.removeAt(1);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(lines.lines().size(), 1);
    lines.removeAt(0);
    QVERIFY(lines.lines().isEmpty());
    lines.clear();
    // One signal each for the removal that found nothing, the real removal, and clear() on an
    // empty list; add() sends none.
    QCOMPARE(cleared.size(), 3);
  }

  void switchesFallBackWhenThePersonOrShiftChanges() {
    OpenByHandNotifier byHand(QStringLiteral("ann"));
    byHand.hold();
    byHand.personIs(QStringLiteral("ann"));
    QVERIFY(byHand.held());
    byHand.personIs(QStringLiteral("bob"));
    QVERIFY(!byHand.held());

    PrinterSwitch printer(QStringLiteral("ann"), QStringLiteral("shift-1"));
    printer.set(true);
    printer.personIs(QStringLiteral("ann"));
    QVERIFY(printer.on());
    // The person is unchanged here, so the new shift alone turns the switch off.
    printer.shiftIs(QStringLiteral("shift-2"));
    QVERIFY(!printer.on());
  }
};

QTEST_GUILESS_MAIN(TstSaleEnded)
#include "tst_sale_ended.moc"

// The steps still planned, each saying so in its own title's words, as a
// warning, and answering as a dialog closed at once would: a count that did
// not finish, a back office that does not open the Menu again.
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include "features/sale_screen/session/planned_steps.h"
#include "support/task_wait.h"

class TstPlannedSteps : public QObject {
  Q_OBJECT

 private slots:
  void eachStepSaysItIsPlanned_data() {
    using Step = std::function<void(PlannedSteps&)>;
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("words");
    const StaffMember approver;
    QTest::newRow("product check by scan")
        << Step([approver](PlannedSteps& p) { awaitTask(p.productCheck(ProductCheckWay::byScan, approver)); })
        << "Product check is planned \u2014 not in this build yet";
    QTest::newRow("back office") << Step([approver](PlannedSteps& p) {
      QVERIFY(!awaitTask(p.backOffice(true, approver)));
    }) << "Back office is planned \u2014 not in this build yet";
    QTest::newRow("contact support") << Step([](PlannedSteps& p) { awaitTask(p.contactSupport()); })
                                     << "Contact support is planned \u2014 not in this build yet";
    // The sale screen's keys and scans: a sell-again count that answers none
    // adds nothing to the sale.
    QTest::newRow("check product from a line")
        << Step([](PlannedSteps& p) { p.checkProduct("staff-1", "p-1", "5012345678900", ""); })
        << "Product check is planned \u2014 not in this build yet";
    QTest::newRow("sell a voided line again")
        << Step([](PlannedSteps& p) { QCOMPARE(awaitTask(p.sellAgainCount(BasketLine{})), std::nullopt); })
        << "Sell again is planned \u2014 not in this build yet";
  }
  void eachStepSaysItIsPlanned() {
    using Step = std::function<void(PlannedSteps&)>;
    QFETCH(Step, step);
    QFETCH(QString, words);
    PlannedSteps planned;
    QSignalSpy said(&planned, &PlannedSteps::said);
    step(planned);
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.first().at(0).toString(), words);
    QVERIFY(said.first().at(1).value<ToastKind>() == ToastKind::warning);
  }
};

QTEST_GUILESS_MAIN(TstPlannedSteps)
#include "tst_planned_steps.moc"

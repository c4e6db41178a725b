// A till action still planned says so in its own title's words, as a warning.
#include <QSignalSpy>
#include <QtTest>

#include "features/sale_screen/session/planned_steps.h"

class TstPlannedSteps : public QObject {
  Q_OBJECT

 private slots:
  void aPlannedStepSaysSoInItsTitlesWords() {
    PlannedSteps planned;
    QSignalSpy said(&planned, &PlannedSteps::said);
    planned.sayPlanned(QStringLiteral("Stock take"));
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.first().at(0).toString(), QStringLiteral("Stock take is planned \u2014 not in this build yet"));
    QVERIFY(said.first().at(1).value<ToastKind>() == ToastKind::warning);
  }
};

QTEST_GUILESS_MAIN(TstPlannedSteps)
#include "tst_planned_steps.moc"

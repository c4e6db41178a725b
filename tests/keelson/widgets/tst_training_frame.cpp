// The training frame of the full-screen dialogs: the content alone outside a
// training, the content over the training status bar while one runs, and
// back again when it ends, the bar telling its controller as it comes and goes.
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include "keelson/widgets/training_shown.h"
#include "support/qml_harness.h"

namespace {

// What the status bar reads of its controller.
class Bar : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString lead MEMBER lead CONSTANT)
  Q_PROPERTY(QStringList segments MEMBER segments CONSTANT)
  Q_PROPERTY(QVariant printer MEMBER printer CONSTANT)
  Q_PROPERTY(bool printerOn MEMBER printerOn CONSTANT)
  Q_PROPERTY(QString date MEMBER date CONSTANT)
  Q_PROPERTY(QString time MEMBER time CONSTANT)
  Q_PROPERTY(bool training MEMBER training CONSTANT)

 public:
  Q_INVOKABLE void shown() { ++shownCount; }
  Q_INVOKABLE void hidden() { ++hiddenCount; }

  QString lead = QStringLiteral("Hillside");
  QStringList segments{QStringLiteral("Sam Carter"), QStringLiteral("Till 2")};
  QVariant printer;
  bool printerOn = false;
  QString date = QStringLiteral("Sun 9 Mar");
  QString time = QStringLiteral("12:00");
  bool training = true;
  int shownCount = 0;
  int hiddenCount = 0;
};

const QByteArray kFramed =
    "import QtQuick\nimport Vantrel\n"
    "TrainingFrame { anchors.fill: parent\n"
    "  Rectangle { objectName: \"framed-content\"; anchors.fill: parent; color: \"#EEE\" } }\n";

}  // namespace

class TestTrainingFrame : public QObject {
  Q_OBJECT
 private slots:
  void theBarStandsUnderTheContentOnlyWhileATrainingRuns() {
    QmlHarness harness;
    QVERIFY2(harness.load(kFramed, {}, QSize(1280, 800)), qPrintable(harness.errors()));
    auto* shown = harness.engine().singletonInstance<TrainingShown*>(qmlTypeId("Vantrel", 1, 0, "TrainingShown"));
    QVERIFY(shown);
    QQuickItem* content = harness.find(QStringLiteral("framed-content"));
    QVERIFY(content);
    QVERIFY(!harness.find(QStringLiteral("training-bar")));
    QCOMPARE(content->height(), 800.0);

    Bar bar;
    shown->setBar(&bar);
    harness.settle();
    QQuickItem* line = harness.find(QStringLiteral("training-bar"));
    QVERIFY(line && line->isVisible());
    QCOMPARE(content->height(), 800.0 - line->height());
    QCOMPARE(line->mapToScene(QPointF(0, 0)).y(), content->height());
    QCOMPARE(bar.shownCount, 1);
    QCOMPARE(bar.hiddenCount, 0);
    harness.saveScreen(QStringLiteral("training-frame"));

    shown->setBar(nullptr);
    harness.settle();
    QVERIFY(!harness.find(QStringLiteral("training-bar")));
    QCOMPARE(content->height(), 800.0);
    // The bar going tells its controller, so the shop clock stops with it.
    QCOMPARE(bar.shownCount, 1);
    QCOMPARE(bar.hiddenCount, 1);
  }
};

QTEST_MAIN(TestTrainingFrame)
#include "tst_training_frame.moc"

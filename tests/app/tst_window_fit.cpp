// The till window: its title, its design-size stage and how the stage scales
// to the window.
#include <QFile>
#include <QTest>

#include "app/start/till_start.h"
#include "app/window_fit.h"
#include "support/qml_harness.h"

// Checks the window scale twice: first as a bare function over a table of window sizes, then on
// the real Main.qml loaded in a demo till. The second test resizes the window to 1080 by 900, a
// size the table also holds, so the function and the drawn stage must both give 0.75.
class TestWindowFit : public QObject {
  Q_OBJECT
 private slots:
  void scaleFitsTheWindow_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scale");
    QTest::newRow("design size") << 1440.0 << 900.0 << 1.0;
    QTest::newRow("larger never scales up") << 2560.0 << 1440.0 << 1.0;
    QTest::newRow("narrow window") << 1080.0 << 900.0 << 0.75;
    QTest::newRow("short window") << 1440.0 << 450.0 << 0.5;
    // The width alone would allow 1280 / 1440 = 0.89 and the height 720 / 900 = 0.8; the smaller
    // is taken, so the stage fits both ways.
    QTest::newRow("both smaller, the tighter wins") << 1280.0 << 720.0 << 0.8;
    // 400 / 1440 = 0.28 and 300 / 900 = 0.33 are both under the floor, so 0.4 is returned and the
    // stage is then larger than the window.
    QTest::newRow("floor at 0.4") << 400.0 << 300.0 << 0.4;
    QTest::newRow("window without a size yet") << 0.0 << 0.0 << 1.0;
    // One zero side is enough to give 1.0; without that case 0 / 900 would end at the 0.4 floor.
    QTest::newRow("no height yet") << 1440.0 << 0.0 << 1.0;
  }
  void scaleFitsTheWindow() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scale);
    QCOMPARE(windowFitScale(width, height), scale);
  }

  void tillWindowShowsTheStageInTheBackgroundColour() {
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    TillStart start(StartOptions{.demo = true});
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));
    QQuickWindow* window = harness.window();
    QCOMPARE(window->title(), QStringLiteral("Vantrel"));
    window->resize(1080, 900);
    harness.settle();
    QQuickItem* stage = harness.find(QStringLiteral("stage"));
    QVERIFY(stage);
    // The stage keeps its design size in a smaller window and only its scale changes, so layout
    // inside it still works in 1440 by 900 units.
    QCOMPARE(stage->width(), 1440.0);
    QCOMPARE(stage->height(), 900.0);
    QCOMPARE(stage->scale(), 0.75);
    const QImage screen = window->grabWindow();
    QCOMPARE(screen.pixelColor(5, 5), QColor(0xEC, 0xEA, 0xE6));
    harness.saveScreen(QStringLiteral("app-window"));
  }
};

QTEST_MAIN(TestWindowFit)
#include "tst_window_fit.moc"

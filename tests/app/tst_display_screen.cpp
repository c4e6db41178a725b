// The customer display's monitor among the real screens of the platform: this
// test runs on an offscreen platform with three monitors, "A TILL" the
// primary one.
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/start/display_window.h"
#include "support/offscreen_screens.h"

// Runs displayScreenFor over rows of arguments and compares the name of the screen it picks with
// the expected one. The rows rely on the three monitors that main sets up before the application
// starts.
class TestDisplayScreen : public QObject {
  Q_OBJECT
 private slots:
  void theDisplayMonitorIsChosenFromTheScreenSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("screen");
    const QStringList display{"--customer-display", "--port=4100"};
    // The value matches without regard to case and without the leading letter: "hdmi-2" finds "C
    // HDMI-2".
    QTest::newRow("named, other case") << display + QStringList{"--screen=hdmi-2"} << "C HDMI-2";
    QTest::newRow("name with a space") << display + QStringList{"--screen=B DELL U2415", "--x=1440.0"}
                                       << "B DELL U2415";
    // Cut at its space, this value would name the third monitor.
    QTest::newRow("the whole value counts") << display + QStringList{"--screen=HDMI-2 X"} << "B DELL U2415";
    // "TILL" fits only "A TILL", the primary, so the expected result is the same as with no
    // switch.
    QTest::newRow("naming the primary") << display + QStringList{"--screen=TILL"} << "B DELL U2415";
    QTest::newRow("no switch") << display << "B DELL U2415";
  }
  void theDisplayMonitorIsChosenFromTheScreenSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, screen);
    // The expected fallback to the second monitor holds only while "A TILL" is primary.
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("A TILL"));
    QScreen* chosen = displayScreenFor(arguments);
    QVERIFY(chosen);
    QCOMPARE(chosen->name(), screen);
  }
};

int main(int argc, char** argv) {
  // Declared before the application, so the folder is removed only after the application is
  // destroyed.
  QTemporaryDir folder;
  // Must be set before QGuiApplication is constructed, because its constructor loads the platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", offscreenPlatform(folder.path(), {{QStringLiteral("A TILL"), QSize(1440, 900)},
                                                               {QStringLiteral("B DELL U2415"), QSize(1920, 1200)},
                                                               {QStringLiteral("C HDMI-2"), QSize(1280, 720)}})
                                 .toUtf8());
  QGuiApplication application(argc, argv);
  TestDisplayScreen test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_display_screen.moc"

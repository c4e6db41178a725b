#include "app/app_main.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include "app/termination.h"
#include "keelson/theme/pos_fonts.h"
#include "keelson/theme/pos_theme.h"
#include "keelson/widgets/toasts.h"

AppOptions parseAppOptions(const QStringList& arguments) {
  AppOptions options;
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--demo")) options.demo = true;
    // Only an argument that is exactly the switch selects the display.
    if (argument == QLatin1String("--customer-display")) options.customerDisplay = true;
  }
  return options;
}

int runApp(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  QApplication::setOrganizationName(QStringLiteral("Vantrel"));
  QApplication::setApplicationVersion(QStringLiteral(TILL_VERSION "+" TILL_BUILD_NUMBER));
  QApplication application(argc, argv);
  const AppOptions options = parseAppOptions(application.arguments().mid(1));
  // The application's own faces and theme, before anything is drawn. The till
  // shows no tap ripple and keeps routine confirmations quiet; the customer
  // display keeps the standard ripple and shows every toast.
  useBundledFonts();
  installPosTheme(buildPosTheme(options.customerDisplay));
  if (!options.customerDisplay) setSilencedToastKinds({ToastKind::success, ToastKind::info});

  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;

  if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())) {
    // Said once the first frame is drawn, so a supervising process (or a test)
    // knows the till is on screen.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, once] {
      QObject::disconnect(*once);
      qInfo("till window shown: %s %dx%d", qPrintable(window->title()), window->width(), window->height());
    });
  }

  closeWindowsOnTermination();
  return application.exec();
}

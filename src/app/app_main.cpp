#include "app/app_main.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include "app/start/till_start.h"
#include "app/termination.h"
#include "keelson/storage/memory_secret_store.h"
#include "keelson/theme/pos_fonts.h"
#include "keelson/theme/pos_theme.h"
#include "keelson/widgets/toasts.h"

namespace {

StartOptions startOptions(const AppOptions& app) {
  StartOptions options;
  options.demo = app.demo;
#ifdef TILL_TEST_SWITCHES
  // Builds made with the tests let the end-to-end tests aim a live till at
  // their loopback backend and keep its secrets in memory (no keyring there).
  options.backendUrl = qEnvironmentVariable("TILL_TEST_BACKEND_URL");
  if (qEnvironmentVariableIsSet("TILL_TEST_MEMORY_SECRETS")) {
    options.secrets = [] { return std::make_unique<MemorySecretStore>(); };
  }
#endif
  return options;
}

}  // namespace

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

  TillStart start(startOptions(options));
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.setInitialProperties({{QStringLiteral("start"), QVariant::fromValue(&start)}});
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
    // And the first frame that shows a screen of the running till (after
    // each start, so also after "Try again").
    QObject::connect(&start, &TillStart::phaseChanged, window, [window, &start] {
      if (!start.running()) return;
      auto next = std::make_shared<QMetaObject::Connection>();
      *next = QObject::connect(window, &QQuickWindow::frameSwapped, window, [next, &start] {
        QObject::disconnect(*next);
        if (start.app()) qInfo("till screen shown: %s", qPrintable(start.app()->location()));
      });
      window->requestUpdate();
    });
  }

  // The start routine runs inside the event loop, over the window already
  // shown, so its error screen has a window to show in.
  QCoro::connect(start.start(), &start, [] {});
  closeWindowsOnTermination();
  const int code = application.exec();
  // The session's services stop before the engine and the application go.
  start.shutDown();
  return code;
}

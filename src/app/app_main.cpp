#include "app/app_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>

#include "app/crash/crash_reporting.h"
#include "app/crash/error_hooks.h"
#include "app/exit/exit_till.h"
#include "app/exit/till_close_guard.h"
#include "app/session/idle_providers.h"
#include "app/session/session_providers.h"
#include "app/start/runner_command_line.h"
#include "app/start/single_till.h"
#include "app/start/till_instance_lock.h"
#include "app/start/till_raise_link.h"
#include "app/start/customer_display_start.h"
#include "app/start/quick_renderer.h"
#include "app/start/till_start.h"
#include "app/start/till_window.h"
#include "app/start/title_bar_theme.h"
#ifdef TILL_TEST_SWITCHES
#include "app/test_driver/test_disk.h"
#include "app/test_driver/test_driver.h"
#include "app/test_driver/test_secret_file.h"
#endif
#include "app/termination.h"
#include "features/auth/data/demo_sign_in.h"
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
  // Or in a file of the test's own, to outlive a restart of the process.
  if (const QString file = qEnvironmentVariable("TILL_TEST_SECRETS_FILE"); !file.isEmpty()) {
    options.secrets = [file] { return std::make_unique<TestSecretFile>(file); };
  }
#endif
  return options;
}

// Leaving the till from a screen that may close: the question, then the
// person signed out of the running session and the window closed.
void exitFromScreen(TillStart& start, QQuickItem* screen) {
  ProviderContainer* container = start.container();
  if (!container) return;
  QCoro::connect(exitRunningTill(screen, *container), screen, [] {});
}

}  // namespace

bool wantsCustomerDisplay(const QStringList& arguments) {
  // Only an argument that is exactly the switch selects the display.
  return arguments.contains(QStringLiteral("--customer-display"));
}

AppOptions parseAppOptions(const QStringList& arguments) {
  AppOptions options;
  options.demo = arguments.contains(QStringLiteral("--demo"));
  options.customerDisplay = wantsCustomerDisplay(arguments);
  options.demoSignIn = arguments.contains(QStringLiteral("--demo-sign-in"));
  return options;
}

int runApp(int argc, char** argv) {
  // Asked before the demo starts, with no window: the demo's made-up
  // accounts, printed for the person trying it.
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  if (parseAppOptions(given).demoSignIn) {
    std::fputs(qPrintable(demoSignInWords(demoSignIn()).join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
  }
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  QApplication::setOrganizationName(QStringLiteral("Vantrel"));
  QApplication::setApplicationVersion(QStringLiteral(TILL_VERSION "+" TILL_BUILD_NUMBER));
  GuardedApplication application(argc, argv);
  const QStringList arguments = application.arguments().mid(1);
  const AppOptions options = parseAppOptions(arguments);
  // One till per PC and user, before anything of the till starts; the
  // customer's screen is started by the till itself and takes no lock. The
  // lock is held until this function returns.
  std::unique_ptr<TillInstanceLock> lock;
  const QString appFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!runsAsCustomerDisplay(argumentTextOf(arguments))) {
    QDir().mkpath(appFolder);
    lock = makeTillInstanceLock(QFile::encodeName(appFolder).toStdString());
    RunningTillLink running(tillRaiseServerName(appFolder));
    if (claimSingleTill(*lock, running) == SingleTillOutcome::leave) {
      qInfo("another till is running here");
      return 0;
    }
  }
  // Before the first window of either process.
  chooseQuickRenderer();
  // The customer's screen is a process of its own and never a till: no crash
  // reporting, no window guard, no till database or services here.
  if (options.customerDisplay) return runCustomerDisplay(application, application.arguments().mid(1));
  // Crash reports only from the till; failing to start them leaves the till
  // running without.
  CrashReporting::instance().start(builtInCrashReportDsn());
  // The application's own faces and theme, before anything is drawn. The till
  // shows no tap ripple and keeps routine confirmations quiet.
  useBundledFonts();
  installPosTheme(buildPosTheme(false));
  setSilencedToastKinds({ToastKind::success, ToastKind::info});

#ifdef TILL_TEST_SWITCHES
  // A disk the tests can fill, under the databases the start opens.
  if (qEnvironmentVariableIsSet("TILL_TEST_DISK") && !installTestDisk()) qWarning("test disk: not installed");
#endif
  TillStart start(startOptions(options));
  QQmlApplicationEngine engine;
  reportQmlErrors(engine);
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.setInitialProperties({{QStringLiteral("start"), QVariant::fromValue(&start)}});
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;

  TillRaiseServer raiseServer;
  if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())) {
    showTillWindow(*window);
    applyTitleBarTheme(static_cast<std::uintptr_t>(window->winId()));
    answerWindowMessages(*window, TillWindowRole::till);
    // A second start of the till brings this window forward instead.
    QObject::connect(&raiseServer, &TillRaiseServer::raiseRequested, window, [window] {
      bringTillToFront(*window);
      qInfo("till window raised");
    });
    if (lock && !raiseServer.listen(tillRaiseServerName(appFolder))) qWarning("till raise link: not listening");
    // The close button asks to exit on a screen that may close, and only
    // warns on one that may not.
    TillCloseGuard::instance().setExitTill([&start](QQuickItem* screen) { exitFromScreen(start, screen); });
    TillCloseGuard::instance().start(std::make_shared<QtWindowControls>(window));
#ifdef TILL_TEST_SWITCHES
    if (const QString driver = qEnvironmentVariable("TILL_TEST_DRIVER"); !driver.isEmpty()) {
      startTestDriver(driver, *window, &start);
    }
#endif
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
      if (start.root()) start.root()->setWindow(window);
      auto next = std::make_shared<QMetaObject::Connection>();
      *next = QObject::connect(window, &QQuickWindow::frameSwapped, window, [next, &start] {
        QObject::disconnect(*next);
        if (start.app()) qInfo("till screen shown: %s", qPrintable(start.app()->location()));
        start.firstFrameShown();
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
  TillCloseGuard::instance().reset();
  return code;
}

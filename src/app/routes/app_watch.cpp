/*
 * Ties app-wide signals to the session while the till is shown. An event filter on the application
 * turns presses into staff activity and idle-lock use, and dialog signals keep the open-dialog
 * count. Each change of till identity starts a shop code lookup whose result goes to crash
 * reporting, with a run number deciding which lookup may still report.
 */
#include "app/routes/app_watch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include "app/crash/crash_reporting.h"
#include "app/session/device_providers.h"
#include "app/session/idle_providers.h"
#include "app/session/session_providers.h"
#include "keelson/widgets/dialog_watch.h"

namespace {

// The till's own window: the first Quick window shown.
QQuickWindow* tillWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) return quick;
  }
  return nullptr;
}

bool isPress(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::TabletPress;
}

// `latest` points into the AppWatch itself, so after the wait `self` must be tested before it is
// read. If the identity changes during run 1, run 2 starts, and the late answer of run 1 finds 2
// and is dropped. The repository and identity are held by value because the caller returns before
// the lookup ends.
QCoro::Task<> tellTill(QPointer<AppWatch> self, quint64 run, const quint64* latest,
                       std::shared_ptr<ShopRepository> shops, TillIdentity identity) {
  std::optional<QString> shopCode;
  try {
    shopCode = co_await shops->shopCode(identity.site.id);
  } catch (...) {
    // A failed lookup is reported but does not stop the rest: the till's name and number are still
    // told, without a shop code.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("sentry shop code"));
  }
  // A newer identity has been told meanwhile.
  if (!self || run != *latest) co_return;
  CrashReporting::instance().tellTill(shopCode, identity.tillName, identity.tillNumber);
}

}  // namespace

AppWatch::AppWatch(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      _container(container),
      _idle(container.read(idleLockProvider)),
      _removed(container.read(removedStaffLockProvider)),
      _dialogs(container.read(openDialogsProvider)),
      _activity(container.read(staffActivityProvider)) {
  _watch = std::make_unique<IdleWatch>(*_idle, *_removed, [activity = _activity] {
    if (*activity) (*activity)();
  });
  connect(DialogWatch::instance(), &DialogWatch::shown, this, [dialogs = _dialogs] { dialogs->dialogPushed(); });
  connect(DialogWatch::instance(), &DialogWatch::hidden, this, [dialogs = _dialogs] { dialogs->dialogPopped(); });
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  connect(container.read(tillIdentityProvider).get(), &ValueNotifier::changed, this, &AppWatch::tellCrashReports);
  // The signal only covers later changes, so an identity that is already there is told here.
  tellCrashReports();
  // Both follow the till for as long as the session's container lives.
  _taps = container.read(tapTraceProvider);
  _frames = container.read(slowFrameWatchProvider);
  _frames->start(tillWindow());
}

AppWatch::~AppWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool AppWatch::eventFilter(QObject* watched, QEvent* event) {
  // Seen once per press, at the window, before any control has it.
  if (isPress(event->type()) && watched->isWindowType()) {
    if (*_activity) (*_activity)();
    _idle->used();
  }
  return QObject::eventFilter(watched, event);
}

void AppWatch::tellCrashReports() {
  // Raised before the identity is looked at, so that losing the identity also outdates a lookup
  // still under way, which would otherwise put the old till back.
  const quint64 run = ++_tagsRun;
  const std::optional<TillIdentity> identity = _container.read(tillIdentityProvider)->value();
  if (!identity) {
    CrashReporting::instance().tellTill(std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  QCoro::connect(tellTill(this, run, &_tagsRun, _container.read(shopRepositoryProvider), *identity), this, [] {});
}

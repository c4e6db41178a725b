/*
 * Builds a toast from a QML component, lays it over a window's content and removes it by timer. A
 * request passes the visibility and silencing checks, clears the toast already up, finds a QML
 * engine and hands the new item to an entry that owns it from then on. The single process-wide
 * pointer to that entry is what keeps toasts to one at a time. Calls from QML arrive with the kind
 * as text and join the same path.
 */
#include "keelson/widgets/toasts.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <utility>

#include "keelson/theme/pos_color.h"

namespace {
Q_LOGGING_CATEGORY(lcToast, "till.toast")

constexpr std::array<std::pair<ToastKind, const char*>, 4> kNames{{
    {ToastKind::info, "info"},
    {ToastKind::success, "success"},
    {ToastKind::warning, "warning"},
    {ToastKind::error, "error"},
}};

constexpr double kMargin = 16;
constexpr double kWidth = 360;
constexpr double kNarrowWindow = 600;
// Above every screen and dialog of the window.
constexpr double kToastZ = 2e6;

// Returned by reference, so the setter assigns straight into the one process-wide set.
QSet<ToastKind>& silenced() {
  static QSet<ToastKind> kinds;
  return kinds;
}

// One toast on screen: its item and the two timers of its life (showing, then
// fading out). Removing it stops both, so a replaced toast never acts again.
class ToastEntry : public QObject {
 public:
  ToastEntry(QQuickItem* item, ToastKind kind) : _item(item) {
    _shown.setSingleShot(true);
    _fade.setSingleShot(true);
    // A toast whose item is gone, has no window or is hidden by now is removed without a fade,
    // since nobody would see it. Otherwise "shown" turns false and the item stays for kToastFade,
    // 180 ms, before it is deleted. An error thus lives 5000 + 180 ms.
    connect(&_shown, &SeamTimer::timeout, this, [this] {
      if (!_item || !_item->window() || !_item->isVisible()) return remove();
      _item->setProperty("shown", false);
      _fade.start(kToastFade);
    });
    connect(&_fade, &SeamTimer::timeout, this, [this] { remove(); });
    _item->setProperty("shown", true);
    _shown.start(toastDuration(kind));
  }
  // After remove() the pointer is already null and this deletes nothing; it matters when the entry
  // is destroyed some other way.
  ~ToastEntry() override { delete _item.data(); }

  [[nodiscard]] QQuickItem* item() const { return _item; }
  // Takes the toast off screen at once, without fading.
  void remove();

 private:
  QPointer<QQuickItem> _item;
  SeamTimer _shown;
  SeamTimer _fade;
};

// A QPointer, so it reads as null once the entry is destroyed.
QPointer<ToastEntry>& current() {
  static QPointer<ToastEntry> entry;
  return entry;
}

// The item goes at once, but the entry itself waits for the event loop, because this also runs
// inside its own timers' handlers. The slot is cleared only if it still names this entry, so a
// newer toast is not forgotten.
void ToastEntry::remove() {
  _shown.stop();
  _fade.stop();
  if (current() == this) current() = nullptr;
  delete _item.data();
  deleteLater();
}

// A window made from C++ may have no engine of its own, so its items are searched breadth first
// for one that does. Null when none is found.
QQmlEngine* engineFor(QQuickWindow* window) {
  if (QQmlEngine* engine = qmlEngine(window)) return engine;
  QList<QQuickItem*> pending{window->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (QQmlEngine* engine = qmlEngine(item)) return engine;
    pending.append(item->childItems());
  }
  return nullptr;
}
}  // namespace

QString toString(ToastKind kind) {
  for (const auto& [member, name] : kNames) {
    if (member == kind) return QLatin1String(name);
  }
  return {};
}

// The match is exact and case-sensitive: "Error" gives none, which the QML entry points turn into
// info.
std::optional<ToastKind> toastKindFromString(const QString& text) {
  for (const auto& [member, name] : kNames) {
    if (text == QLatin1String(name)) return member;
  }
  return std::nullopt;
}

ToastLook toastLook(ToastKind kind) {
  switch (kind) {
    case ToastKind::success:
      return {QColor::fromRgba(0xFF15803D), QStringLiteral("check_circle"), QColor::fromRgba(0xFF0F5C2C),
              QColor::fromRgba(0xFFE7F6EC)};
    case ToastKind::error:
      return {PosColor::alert, QStringLiteral("cancel"), PosColor::failureInk, PosColor::badTint};
    case ToastKind::warning:
      return {QColor::fromRgba(0xFFB9791A), QStringLiteral("warning"), QColor::fromRgba(0xFF6F4700),
              PosColor::warnTint};
    case ToastKind::info:
      return {QColor::fromRgba(0xFF1F62DC), QStringLiteral("info"), QColor::fromRgba(0xFF17479F),
              QColor::fromRgba(0xFFE6EEFC)};
  }
  // Reached only by a value outside the enum; the info case returns, so the call goes one level
  // deep.
  return toastLook(ToastKind::info);
}

Millis toastDuration(ToastKind kind) { return kind == ToastKind::error ? Millis(5000) : Millis(3000); }

QRectF toastPlacement(double windowWidth, double safeTop) {
  const double top = safeTop + kMargin;
  // Narrow windows get the full width less both margins: 400 wide gives x 16 and width 368, and
  // below 32 the width stops at 0. From 600 up the toast is centred: 1000 wide gives x 320. The
  // height is left at 0 in both cases.
  if (windowWidth < kNarrowWindow) return {kMargin, top, std::max(0.0, windowWidth - 2 * kMargin), 0};
  return {(windowWidth - kWidth) / 2, top, kWidth, 0};
}

QSet<ToastKind> silencedToastKinds() { return silenced(); }

void setSilencedToastKinds(const QSet<ToastKind>& kinds) { silenced() = kinds; }

QQuickItem* currentToast() { return current() ? current()->item() : nullptr; }

void showToast(QQuickItem* context, const QString& message, ToastKind kind, bool always) {
  showToastOn(context ? context->window() : nullptr, message, kind, always);
}

void showToastOn(QQuickWindow* overlay, const QString& message, ToastKind kind, bool always) {
  if (!overlay || !overlay->isVisible()) return;
  if (!always && silenced().contains(kind)) return;
  // The old toast goes before the new one is built, so a failure further down leaves none on
  // screen.
  if (current()) current()->remove();

  QQmlEngine* engine = engineFor(overlay);
  if (!engine) {
    qCWarning(lcToast, "show a toast: the window has no QML engine");
    return;
  }
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/widgets/PosToast.qml")));
  QObject* object = component.createWithInitialProperties(
      {{QStringLiteral("message"), message}, {QStringLiteral("kind"), toString(kind)}});
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    qCWarning(lcToast, "show a toast: %s", qPrintable(component.errorString()));
    // Creation may have failed, leaving null, or the root object may not be an item and must be
    // freed here.
    delete object;
    return;
  }
  // The entry deletes the item, so the QML engine must not collect it as garbage.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParentItem(overlay->contentItem());
  item->setZ(kToastZ);
  current() = new ToastEntry(item, kind);
}

void Toasts::show(QQuickItem* context, const QString& message, const QString& kind, bool always) const {
  showToast(context, message, toastKindFromString(kind).value_or(ToastKind::info), always);
}

ToastLook Toasts::look(const QString& kind) const {
  return toastLook(toastKindFromString(kind).value_or(ToastKind::info));
}

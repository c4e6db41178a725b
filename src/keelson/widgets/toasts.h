// Toasts: short messages near the top of the window that stay a few seconds
// and fade, never taking taps. At most one shows in the whole process; a new
// one replaces it at once. Kinds in the silenced set show only when the caller
// insists (the till silences routine confirmations).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

class QQuickItem;
class QQuickWindow;

enum class ToastKind { info, success, warning, error };

QString toString(ToastKind kind);
std::optional<ToastKind> toastKindFromString(const QString& text);

// The colours and icon a toast of a kind is drawn with.
struct ToastLook {
  Q_GADGET
  QML_VALUE_TYPE(toastLook)
  Q_PROPERTY(QColor edge MEMBER edge CONSTANT)
  Q_PROPERTY(QString icon MEMBER icon CONSTANT)
  Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
  Q_PROPERTY(QColor tint MEMBER tint CONSTANT)

 public:
  QColor edge;
  QString icon;  // an outlined glyph of the icon font
  QColor ink;
  QColor tint;
  bool operator==(const ToastLook&) const = default;
};

ToastLook toastLook(ToastKind kind);
// How long a toast of the kind stays before it fades out.
Millis toastDuration(ToastKind kind);
inline constexpr Millis kToastFade{180};
// Where a toast stands in a window of the given width, below the safe top inset.
QRectF toastPlacement(double windowWidth, double safeTop = 0);

// The kinds not shown unless the caller insists; empty until start-up sets it.
QSet<ToastKind> silencedToastKinds();
void setSilencedToastKinds(const QSet<ToastKind>& kinds);

// Shows a toast over the window that `context` is in; nothing when it is in
// none. Never fails.
void showToast(QQuickItem* context, const QString& message, ToastKind kind = ToastKind::info, bool always = false);
// Shows a toast over the given window; nothing when it is absent or hidden.
void showToastOn(QQuickWindow* overlay, const QString& message, ToastKind kind = ToastKind::info, bool always = false);
// The toast on screen now, or nullptr.
QQuickItem* currentToast();

// Toasts as QML sees them: `Toasts.show(this, "Saved", "success", true)`.
class Toasts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // An unknown kind shows as info.
  Q_INVOKABLE void show(QQuickItem* context, const QString& message, const QString& kind = QStringLiteral("info"),
                        bool always = false) const;
  Q_INVOKABLE ToastLook look(const QString& kind) const;
  Q_INVOKABLE QRectF placement(double windowWidth) const { return toastPlacement(windowWidth); }
};

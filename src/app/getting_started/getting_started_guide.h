// The getting-started guide's view: a checklist of the till's devices
// (receipt printer, cash drawer, card machine, barcode scanner, customer
// display), each with its live status and a button that opens System
// diagnostics on it, and one main button. It also notices a barcode scanner:
// four or more characters, each within 100 ms of the last, then Enter.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_status.h"
#include "core/hardware/status_lights.h"
#include "keelson/platform/clock.h"

// One checklist row as drawn.
struct GuideRow {
  DeviceKind kind = DeviceKind::printer;
  QString name;
  QString status;
  QString tone;  // "green", "amber" or "neutral"
  QString chipIcon;
  QString button;  // "Check" or "Set up"

  bool operator==(const GuideRow&) const = default;
};

// Opening System diagnostics on a device from the guide, over `over`, the
// guide's view (none while no view shows the guide).
class GuideDiagnostics {
 public:
  virtual ~GuideDiagnostics() = default;
  // Asks the permission gate for System diagnostics.
  virtual QCoro::Task<bool> allowAdmin(QQuickItem* over) = 0;
  // Opens them on the device's tab; completes when they close.
  virtual QCoro::Task<void> showHardwareCheck(DeviceKind kind, QQuickItem* over) = 0;
};

class GettingStartedGuide : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the getting-started screen and dialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString tillLabel READ tillLabel NOTIFY tillChanged)
  Q_PROPERTY(QString mainLabel READ mainLabel CONSTANT)
  // Each row: kind, key, name, status, tone, chipIcon, deviceIcon, button.
  Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY rowsChanged)

 public:
  static constexpr Millis kFastKey{100};
  static constexpr int kScanRun = 4;

  // The main button's step follows `mainPressed`. `diagnostics` outlives the guide.
  GettingStartedGuide(QString mainLabel, GuideDiagnostics& diagnostics, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return QStringLiteral("Getting started"); }
  [[nodiscard]] QString tillLabel() const;
  [[nodiscard]] QString mainLabel() const { return _mainLabel; }
  [[nodiscard]] QList<GuideRow> rows() const;
  [[nodiscard]] QVariantList rowsForView() const;
  [[nodiscard]] bool scannerSeen() const { return _scannerSeen; }

  // The shop's name and the till's number; none without a till identity.
  void setTill(std::optional<QString> shopName, std::optional<int> tillNumber);
  // A light not yet read is none.
  void setLight(DeviceKind kind, std::optional<DeviceLight> light);
  void setCardMachineLinked(bool linked);

  // A key press on the view; true when it is consumed (a scanner's Enter).
  Q_INVOKABLE bool keyPressed(int key, const QString& text);
  // The view that shows the guide, which diagnostics open over.
  Q_INVOKABLE void attach(QQuickItem* view);
  // A row's "Check" or "Set up".
  Q_INVOKABLE void openDevice(int kind);
  Q_INVOKABLE void pressMain();
  // The dialog form closed.
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void tillChanged();
  void rowsChanged();
  void mainPressed();
  void dialogClosed();

 private:
  QCoro::Task<void> open(DeviceKind kind);

  QString _mainLabel;
  GuideDiagnostics& _diagnostics;
  QPointer<QQuickItem> _view;
  std::optional<QString> _shopName;
  std::optional<int> _tillNumber;
  std::array<std::optional<DeviceLight>, 5> _lights{};
  bool _cardLinked = false;
  bool _scannerSeen = false;
  int _run = 0;
  std::optional<std::chrono::steady_clock::time_point> _lastKey;
};

// Opens the guide over the screen as a full-screen dialog that a tap outside
// does not close, with "Done" to close it; the pending flag is left as it is.
// `feed` gets the guide before it opens, to keep its till and lights current.
// `diagnostics` outlives the dialog.
QCoro::Task<void> showGettingStarted(QQuickItem* over, GuideDiagnostics& diagnostics,
                                     std::function<void(GettingStartedGuide&)> feed);

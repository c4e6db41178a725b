// The small set-up forms of the System diagnostics dialog: how the cash drawer
// is connected, which card machine the till uses and which monitor the
// customer display opens on. Choosing only changes the form; "Save" stores
// the whole settings, which rebuilds the device. Saving the practice card
// machine in place of another takes an approval first.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/hardware_config.h"
#include "core/hardware/till_devices.h"
#include "features/hardware/domain/monitor_info.h"
#include "features/hardware/presentation/hardware_check_session.h"

class DeviceSetupForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the diagnostics dialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString fieldLabel READ fieldLabel CONSTANT)
  Q_PROPERTY(QString fieldKey READ fieldKey CONSTANT)
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  Q_PROPERTY(int chosen READ chosen NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)

 public:
  enum class Kind { drawer, terminal, display };

  // Starts from the settings as they are now; "Back" and a save return to
  // `host`. Only the card machine form asks `practice`. Only the display
  // form uses `monitors`, this PC's monitors as it opens (none while they
  // cannot be had).
  DeviceSetupForm(Kind kind, std::shared_ptr<TillDevices> devices, SetUpFormHost& host,
                  std::shared_ptr<PracticeMachineApproval> practice,
                  const std::optional<QList<MonitorInfo>>& monitors = std::nullopt, QObject* parent = nullptr);
  ~DeviceSetupForm() override;

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString fieldLabel() const;
  [[nodiscard]] QString fieldKey() const;
  // {value, label} in the order offered; the display form's values are
  // positions: 0 "Automatic", then the monitors other than the till's own.
  [[nodiscard]] QVariantList choices() const;
  [[nodiscard]] int chosen() const { return _chosen; }
  [[nodiscard]] QString note() const;
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] QString failure() const { return _failure; }

  Q_INVOKABLE void choose(int value);
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void save();
  QCoro::Task<> saveNow();

 signals:
  void changed();

 private:
  [[nodiscard]] HardwareConfig edited() const;

  Kind _kind;
  std::shared_ptr<TillDevices> _devices;
  SetUpFormHost& _host;
  std::shared_ptr<PracticeMachineApproval> _practice;
  HardwareConfig _start;
  int _chosen = 0;
  // The display form's monitors and its choice: none for automatic.
  QList<MonitorInfo> _monitors;
  std::optional<QString> _screen;
  QString _failure;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

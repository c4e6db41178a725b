// The small lights of the status strip, one per device, each a colour and a
// few words; the readings behind them, polled on the clock seam with one
// reading at a time; and the drawer watch, which notices the drawer opened
// without the till having opened it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_status.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/till_devices.h"
#include "keelson/errors.h"
#include "keelson/platform/clock.h"

enum class Light { active, problem, inactive };

[[nodiscard]] QString name(Light light);

struct DeviceLight {
  Light light = Light::inactive;
  std::optional<QString> words{};

  // "problem: Out of paper", "active".
  [[nodiscard]] QString toString() const;
  friend bool operator==(const DeviceLight&, const DeviceLight&) = default;
};

// Ready, busy and unknown are working; paper out, lid open and offline are
// problems; not set up is inactive.
[[nodiscard]] DeviceLight lightOf(const DeviceStatus& status);
// The print window shows as not set up; otherwise the latest printer status
// (none yet: not connected; unknown: not known).
[[nodiscard]] DeviceLight printerLight(const HardwareConfig& config, const std::optional<DeviceStatus>& latest);
// An open drawer shows even while the printer is in trouble.
[[nodiscard]] DeviceLight tillLight(const HardwareConfig& config, std::optional<bool> drawerOpen,
                                    const DeviceLight& printer);
// A scanner that was seen and is gone is a problem; one never seen is simply
// not connected.
[[nodiscard]] DeviceLight scannerLight(bool present, bool seenBefore);
// The customer display: `monitorsKnown` false while the monitor list is none,
// `delivered` whether it has been read at all.
[[nodiscard]] DeviceLight displayLight(bool delivered, bool monitorsKnown, bool hasScreen, bool seenBefore);

// The USB vendor ids of the scanner makers the till knows.
[[nodiscard]] bool isScannerVendor(int vendorId);

// A reading taken at once and then every interval. A tick while a reading is
// under way is dropped; a failed reading is reported under the phrase and
// keeps the previous value; an equal value is not passed on again.
class PolledReadingBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void changed();
};

template <typename T>
class PolledReading final : public PolledReadingBase {
 public:
  using Read = std::function<QCoro::Task<T>()>;

  PolledReading(Millis every, QString phrase, Read read, QObject* parent = nullptr)
      : PolledReadingBase(parent), _phrase(std::move(phrase)), _read(std::move(read)) {
    _timer.setInterval(every);
    connect(&_timer, &SeamTimer::timeout, this, &PolledReading::tick);
    _timer.start();
    tick();
  }

  [[nodiscard]] const std::optional<T>& value() const { return _value; }

  void tick() {
    if (_busy) return;
    auto detached = take();
  }

 private:
  QCoro::Task<> take() {
    _busy = true;
    QPointer<PolledReadingBase> self(this);
    // The reading can end after this poll is gone: nothing of it is read then.
    const QString phrase = _phrase;
    std::optional<T> reading;
    try {
      reading = co_await _read();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, phrase);
    }
    if (!self) co_return;
    _busy = false;
    if (reading && reading != _value) {
      _value = std::move(reading);
      emit changed();
    }
  }

  QString _phrase;
  Read _read;
  SeamTimer _timer;
  bool _busy = false;
  std::optional<T> _value;
};

// Reads the USB vendor ids present on this PC.
using UsbVendorReader = std::function<QCoro::Task<QList<int>>()>;

// The printer, till (drawer), scanner and card machine lights, rebuilt when
// the devices are.
class StatusLights final : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kDrawerEvery{3000};
  static constexpr Millis kScannerEvery{5000};
  static constexpr Millis kCardEvery{60000};

  // Without a USB reader the scanner light stays "Not connected".
  StatusLights(std::shared_ptr<TillDevices> devices, std::shared_ptr<PrinterStatusWatch> printerStatus,
               UsbVendorReader usbVendors = {}, QObject* parent = nullptr);

  [[nodiscard]] DeviceLight printer() const;
  [[nodiscard]] DeviceLight till() const;
  [[nodiscard]] DeviceLight scanner() const;
  [[nodiscard]] DeviceLight card() const;
  // Open, shut, or none when it cannot be read or there is no sensor.
  [[nodiscard]] std::optional<bool> drawerOpen() const;

 signals:
  void changed();

 private:
  void rebuild();

  std::shared_ptr<TillDevices> _devices;
  std::shared_ptr<PrinterStatusWatch> _printerStatus;
  UsbVendorReader _usbVendors;
  std::unique_ptr<PolledReading<std::optional<bool>>> _drawer;
  std::unique_ptr<PolledReading<bool>> _scanner;
  std::unique_ptr<PolledReading<DeviceLight>> _card;
  bool _scannerSeen = false;
};

// Notices the drawer opened without the till having opened it: logs the
// opening once ("opened without a sale") and tells the on-opened callback,
// which journals it when a shift is open.
class DrawerWatch final : public QObject {
  Q_OBJECT
 public:
  using DrawerSource = std::function<std::shared_ptr<CashDrawer>()>;
  using OnOpened = std::function<QCoro::Task<>(Instant at)>;

  static constexpr Millis kEvery{3000};
  // How far back an opening by the till itself is looked for.
  static constexpr std::chrono::seconds kWithin{15};

  // The drawer source is asked at every reading, so changed settings are followed at once.
  DrawerWatch(DrawerSource drawer, std::shared_ptr<DeviceLog> log, OnOpened onOpened, QObject* parent = nullptr);

  void start();
  // Forgets the last reading: the first reading after a new start never counts.
  void stop();
  [[nodiscard]] bool running() const { return _timer.isActive(); }
  // One reading, unless one is under way.
  QCoro::Task<> check();

 private:
  [[nodiscard]] bool openedByTheTill() const;

  DrawerSource _drawer;
  std::shared_ptr<DeviceLog> _log;
  OnOpened _onOpened;
  SeamTimer _timer;
  bool _busy = false;
  std::optional<bool> _last;
};

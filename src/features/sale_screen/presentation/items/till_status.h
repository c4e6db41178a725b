// What the till status row shows: one icon per device with its light, the
// customer display's only while one is present, and the link to the cloud.
// It follows the status lights; the display and the sync state are told to
// it by the screen that owns them.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "core/hardware/status_lights.h"

class TillStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
  Q_PROPERTY(QVariantMap cloud READ cloud NOTIFY changed)

 public:
  // `lights` must outlive the status.
  explicit TillStatus(StatusLights* lights, QObject* parent = nullptr);

  [[nodiscard]] QVariantList devices() const;
  [[nodiscard]] QVariantMap cloud() const;

  void setDisplay(bool present, const DeviceLight& light);
  void setCloud(bool online, bool problem);

  Q_INVOKABLE void tapCloud() { emit cloudTapped(); }

 signals:
  void changed();
  // Opens the list of sales not sent, in every state.
  void cloudTapped();

 private:
  QPointer<StatusLights> _lights;
  bool _displayPresent = false;
  DeviceLight _display{};
  bool _online = true;
  bool _problem = false;
};

// What the training status bar shows: the shop, who is serving, the till
// number, the printer switch, the shop's date and time and the training
// pill, as the training container knows them. The bar moves the shop clock
// on itself, once it is up and then every 20 seconds, so its time goes on
// even on a screen that ticks no clock of its own.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "keelson/platform/clock.h"

class ProviderContainer;

class TrainingBar : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's root while a training runs")
  Q_PROPERTY(QString lead READ lead NOTIFY changed)
  Q_PROPERTY(QStringList segments READ segments NOTIFY changed)
  // "Printer On" or "Printer Off", or nothing when the switch is not shown.
  Q_PROPERTY(QVariant printer READ printer NOTIFY changed)
  Q_PROPERTY(bool printerOn READ printerOn NOTIFY changed)
  Q_PROPERTY(QString date READ date NOTIFY changed)
  Q_PROPERTY(QString time READ time NOTIFY changed)
  Q_PROPERTY(bool training READ training NOTIFY changed)

 public:
  static constexpr Millis kClockTick{20'000};

  // `container` must outlive the bar.
  explicit TrainingBar(ProviderContainer& container, QObject* parent = nullptr);

  [[nodiscard]] QString lead() const;
  [[nodiscard]] QStringList segments() const;
  [[nodiscard]] QVariant printer() const;
  [[nodiscard]] bool printerOn() const;
  [[nodiscard]] QString date() const;
  [[nodiscard]] QString time() const;
  [[nodiscard]] bool training() const;

  // The bar is on screen: the clock moves now and every tick while it is.
  Q_INVOKABLE void shown();

 signals:
  void changed();

 private:
  void _pushClock();

  ProviderContainer& _container;
  SeamTimer _tick;
};

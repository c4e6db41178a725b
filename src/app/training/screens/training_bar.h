// What the training status bar shows: the shop, who is serving, the till
// number, the printer switch, the shop's date and time and the training
// pill, as the training container knows them. While a bar is on screen it
// moves the shop clock on itself, once it is up and then every 20 seconds,
// so its time goes on even on a screen that ticks no clock of its own; with
// no bar shown (a sale screen whose layout has its own status line) the
// clock is left alone.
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

  // A bar over this controller came on screen: the clock moves now and
  // every tick while one is. Several bars may show at once (a full-screen
  // dialog's over the screen's).
  Q_INVOKABLE void shown();
  // A bar over this controller left the screen; the clock stops with the last.
  Q_INVOKABLE void hidden();
  // Whether the clock is being moved on.
  [[nodiscard]] bool ticking() const { return _tick.isActive(); }

 signals:
  void changed();

 private:
  void _pushClock();

  ProviderContainer& _container;
  SeamTimer _tick;
  int _shown = 0;
};

// The clock in the sale screen's top bar and status box: the time in the
// shop's time zone and, when asked, the date and when the shift started. It
// reads the till's time when first shown and every 15 seconds after; the
// shift line follows the open shift at once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

class TillClockFace : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Set by the view: 24-hour figures ("15:05") or 12-hour ("3:05 pm").
  Q_PROPERTY(bool use24Hour READ use24Hour WRITE setUse24Hour NOTIFY textsChanged)
  // When the open shift began; an invalid time while no shift is open.
  Q_PROPERTY(QDateTime shiftOpenedAt READ shiftOpenedAtTime WRITE setShiftOpenedAtTime NOTIFY shiftChanged)
  Q_PROPERTY(QString timeText READ timeText NOTIFY textsChanged)
  Q_PROPERTY(QString dateText READ dateText NOTIFY textsChanged)
  // "Shift started …", or empty while no shift is open.
  Q_PROPERTY(QString shiftText READ shiftText NOTIFY shiftChanged)

 public:
  static constexpr Millis kRefresh{15'000};

  explicit TillClockFace(QObject* parent = nullptr);

  [[nodiscard]] bool use24Hour() const { return _use24Hour; }
  void setUse24Hour(bool use24Hour);
  void setShiftOpenedAt(std::optional<Instant> openedAt);
  [[nodiscard]] QDateTime shiftOpenedAtTime() const;
  void setShiftOpenedAtTime(const QDateTime& openedAt);

  [[nodiscard]] Instant shown() const { return _shown; }
  [[nodiscard]] QString timeText() const;
  [[nodiscard]] QString dateText() const;
  [[nodiscard]] QString shiftText() const;

 signals:
  void textsChanged();
  void shiftChanged();

 private:
  void refresh();
  [[nodiscard]] QString timeOf(Instant instant) const;

  bool _use24Hour = false;
  Instant _shown;
  std::optional<Instant> _shiftOpenedAt;
  SeamTimer _timer;
};

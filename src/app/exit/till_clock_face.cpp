// The top bar's clock texts, refreshed on the clock seam.
#include "app/exit/till_clock_face.h"

#include <QLocale>
#include <QTimeZone>

#include "keelson/format/shop_time.h"

namespace {
// Formats one remembered instant, _shown, as time and date, and the shift's opening time as a line
// of its own. A timer moves _shown on and signals the texts; the setters signal only on a real
// change. The locale is fixed, so day names and am/pm do not follow the PC's language.
const QLocale& english() {
  static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
  return locale;
}
}  // namespace

TillClockFace::TillClockFace(QObject* parent) : QObject(parent), _shown(tillNow()) {
  _timer.setInterval(kRefresh);
  connect(&_timer, &SeamTimer::timeout, this, &TillClockFace::refresh);
  _timer.start();
}

void TillClockFace::refresh() {
  _shown = tillNow();
  emit textsChanged();
}

void TillClockFace::setUse24Hour(bool use24Hour) {
  if (_use24Hour == use24Hour) return;
  _use24Hour = use24Hour;
  // The format affects both the clock and the shift line, which have separate notify signals, so
  // both are emitted.
  emit textsChanged();
  emit shiftChanged();
}

void TillClockFace::setShiftOpenedAt(std::optional<Instant> openedAt) {
  if (_shiftOpenedAt == openedAt) return;
  _shiftOpenedAt = openedAt;
  emit shiftChanged();
}

QDateTime TillClockFace::shiftOpenedAtTime() const {
  if (!_shiftOpenedAt) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(_shiftOpenedAt->time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

void TillClockFace::setShiftOpenedAtTime(const QDateTime& openedAt) {
  // An invalid time is how QML says that no shift is open; shiftOpenedAtTime returns an invalid
  // time for the same case.
  if (!openedAt.isValid()) {
    setShiftOpenedAt(std::nullopt);
    return;
  }
  setShiftOpenedAt(Instant(std::chrono::milliseconds(openedAt.toMSecsSinceEpoch())));
}

QString TillClockFace::timeOf(Instant instant) const {
  const QDateTime wall = shopTime(instant).toQDateTime();
  // The instant 15:05 gives "15:05" or "3:05 pm"; lower-casing keeps am/pm small whatever case the
  // locale uses.
  return english().toString(wall, _use24Hour ? QStringLiteral("HH:mm") : QStringLiteral("h:mm ap")).toLower();
}

QString TillClockFace::timeText() const { return timeOf(_shown); }

QString TillClockFace::dateText() const {
  return english().toString(shopTime(_shown).toQDateTime(), QStringLiteral("ddd d MMM yyyy"));
}

QString TillClockFace::shiftText() const {
  if (!_shiftOpenedAt) return {};
  return QStringLiteral("Shift started ") + timeOf(*_shiftOpenedAt);
}

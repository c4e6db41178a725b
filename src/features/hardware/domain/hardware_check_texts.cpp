/*
 * Turns a device's status, test result and log entry into the words and chips shown for it. The
 * text functions keep no state and take the current time as an argument where they need it. The
 * tap counter alone remembers something between calls.
 */
#include "features/hardware/domain/hardware_check_texts.h"

#include <QDateTime>
#include <QLocale>

std::optional<StatusChip> statusPill(const std::optional<DeviceStatus>& status, bool unknownIsGrey) {
  if (!status) return std::nullopt;
  switch (status->state) {
    case DeviceState::unknown:
      if (unknownIsGrey)
        return StatusChip{QStringLiteral("Not known"), QStringLiteral("neutral"), QStringLiteral("help")};
      return activeChip();
    case DeviceState::ready:
      return activeChip();
    case DeviceState::offline:
      return StatusChip{QStringLiteral("Not answering"), QStringLiteral("amber"), QStringLiteral("warning")};
    case DeviceState::paperOut:
      return StatusChip{QStringLiteral("Out of paper"), QStringLiteral("amber"), QStringLiteral("warning")};
    case DeviceState::coverOpen:
      return StatusChip{QStringLiteral("Lid open"), QStringLiteral("amber"), QStringLiteral("warning")};
    case DeviceState::busy:
    case DeviceState::notSetUp:
      break;
  }
  return std::nullopt;
}

StatusChip activeChip() { return {QStringLiteral("Active"), QStringLiteral("green"), QStringLiteral("check")}; }

StatusChip fallbackChip(const QString& text) {
  return {text, QStringLiteral("neutral"), QStringLiteral("do_not_disturb_on")};
}

QString resultText(const TestResult& result) {
  // A failure hides the time and the note, even when they are set.
  if (result.failure) return *result.failure;
  QString text = QStringLiteral("It works");
  if (result.took) {
    // Milliseconds become seconds with one decimal: 1240 ms reads "1.2 s".
    const double seconds = static_cast<double>(result.took->count()) / 1000.0;
    text += QStringLiteral(" · ") + QString::number(seconds, 'f', 1) + QStringLiteral(" s");
  }
  if (result.note) text += QStringLiteral(" · ") + *result.note;
  return text;
}

QString whenText(Instant at, Instant now, const LogTimeZone& zone) {
  const QLocale locale;
  const QDate day = zone.dateOf(at);
  // The log's own local form carries the shop's wall time.
  const QDateTime local = QDateTime::fromString(zone.format(at), Qt::ISODateWithMs);
  // Both dates come from `zone`, so "today" changes at that zone's midnight and not at the PC's.
  const QString pattern = day == zone.dateOf(now) ? QStringLiteral("HH:mm") : QStringLiteral("d MMM HH:mm");
  return locale.toString(local, pattern);
}

QString lastProblemText(const DeviceLogEntry& entry, Instant now, const LogTimeZone& zone) {
  return QStringLiteral("Last problem ") + whenText(entry.at, now, zone) + QStringLiteral(": ") +
         entry.message.value_or(entry.op);
}

QString versionLabel(const QString& versionText) {
  // A text without a plus sign is a single section and is kept whole.
  return QStringLiteral("Version ") + versionText.section(QLatin1Char('+'), 0, 0);
}

bool VersionTaps::tap(Instant at) {
  // Taps at 0, 1 and 2 s complete a series. With the third at 2.5 s, the first is dropped here and
  // two remain, so the next tap can still complete one.
  _taps.removeIf([at](Instant earlier) { return at - earlier > kWindow; });
  _taps.append(at);
  if (_taps.size() < kTaps) return false;
  // Without this the last taps would count twice: a fourth quick tap has to return false.
  _taps.clear();
  return true;
}

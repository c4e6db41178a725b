// Reading the opening-hours texts into the slots of a day.
#include "keelson/cash/opening_hours.h"

#include <QRegularExpression>

#include <array>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// "9:00" or "24:00" as minutes of the day; anything else gives none. The day
// ends at 24:00: "24:30" is no time of it.
std::optional<int> minutesOf(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  static const QRegularExpression shape(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
  const QRegularExpressionMatch match = shape.match(QString::fromStdString(value.get<std::string>()).trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const int hours = match.captured(1).toInt();
  const int minutes = match.captured(2).toInt();
  const int total = hours * 60 + minutes;
  if (minutes > 59 || total > 24 * 60) return std::nullopt;
  return total;
}

// A list of {"open", "close"} slots; a slot closing at or before its opening
// runs to the end of the day. Unreadable entries are skipped; a list of only
// unreadable entries tells nothing.
std::optional<QList<OpeningSlot>> slotsOf(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  if (value.empty()) return QList<OpeningSlot>{};
  QList<OpeningSlot> read;
  for (const Json& entry : value) {
    if (!entry.is_object()) continue;
    const std::optional<int> open = entry.contains("open") ? minutesOf(entry["open"]) : std::nullopt;
    const std::optional<int> close = entry.contains("close") ? minutesOf(entry["close"]) : std::nullopt;
    if (!open || !close) continue;
    const int opens = open.value();
    const int closes = close.value();
    read.append(OpeningSlot{opens, closes > opens ? closes : 24 * 60});
  }
  if (read.isEmpty()) return std::nullopt;
  return read;
}

std::optional<Json> parsed(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  Json value = Json::parse(text->toStdString(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<QList<OpeningSlot>> hoursOfDay(const std::optional<QString>& special, int weekday,
                                             const std::optional<QString>& weekly) {
  if (const std::optional<Json> value = parsed(special)) {
    if (auto day = slotsOf(*value)) return day;
  }
  const std::optional<Json> timetable = parsed(weekly);
  if (!timetable || !timetable->is_object() || weekday < 1 || weekday > 7) return std::nullopt;
  static const std::array<const char*, 7> days{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  const auto day = timetable->find(days.at(static_cast<std::size_t>(weekday - 1)));
  if (day == timetable->end()) return std::nullopt;
  return slotsOf(*day);
}

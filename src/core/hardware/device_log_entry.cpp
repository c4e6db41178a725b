// The device log's entry, its JSON line and the card-number redaction.
#include "core/hardware/device_log_entry.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// Turns log entries into the JSON lines of the day files and back, and takes card numbers out of
// texts. toJson writes the time through LogTimeZone::format and the source by name; tryParse
// reverses both and gives nothing when a required field is missing or a field is spoiled, so no
// half-filled entry comes back. A line has to be read in the zone it was written in, because its
// time names none. redact hands each digit run to holdsCardNumber, while holdsWholeCardNumber
// looks at unbroken runs only; both rest on the same Luhn check.
QString toString(LogSource source) {
  switch (source) {
    case LogSource::printer:
      return QStringLiteral("printer");
    case LogSource::drawer:
      return QStringLiteral("drawer");
    case LogSource::scanner:
      return QStringLiteral("scanner");
    case LogSource::terminal:
      return QStringLiteral("terminal");
    case LogSource::app:
      return QStringLiteral("app");
  }
  // Serves only a value outside the enumerators. The switch has no default, so a compiler can warn
  // when a new source is left out.
  return QStringLiteral("app");
}

std::optional<LogSource> logSourceFromString(const QString& name) {
  // Compares with toString's own names, so the two directions cannot drift apart. A new source
  // must join this list too, or tryParse refuses the lines written for it.
  for (LogSource source :
       {LogSource::printer, LogSource::drawer, LogSource::scanner, LogSource::terminal, LogSource::app}) {
    if (toString(source) == name) return source;
  }
  return std::nullopt;
}

LogTimeZone LogTimeZone::current() {
  const QString name = shopTimeZoneName();
  if (!name.isEmpty()) {
    QTimeZone zone(name.toUtf8());
    // A name that Qt does not know falls through to the PC's zone, just as an empty one does.
    if (zone.isValid()) return LogTimeZone(zone);
  }
  return LogTimeZone(QTimeZone::systemTimeZone());
}

QString LogTimeZone::format(Instant at) const {
  // format and dateOf cut an instant to the same millisecond, so the day in a line's time is also
  // the day that names its file.
  const qint64 millis = floor<milliseconds>(at).time_since_epoch().count();
  return QDateTime::fromMSecsSinceEpoch(millis, _zone).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<Instant> LogTimeZone::parse(const QString& text) const {
  // Only a text that parseIso refuses is matched as a wall time in _zone.
  if (auto stored = parseIso(text)) return stored;
  static const QRegularExpression local(
      QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?$"));
  const QRegularExpressionMatch match = local.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto number = [&](int group) { return match.capturedView(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  const int second = match.hasCaptured(6) ? number(6) : 0;
  QString fraction = match.captured(7);
  // Pads or cuts the fraction to milliseconds: "5" becomes "500", "1234567" becomes "123" and an
  // absent fraction "000".
  fraction = (fraction + QStringLiteral("000")).left(3);
  const QTime time(number(4), number(5), second, fraction.toInt());
  // The pattern checks digits, not ranges: 2025-02-30 or 25:00 matches it and is stopped here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  const QDateTime wall(date, time, _zone);
  if (!wall.isValid()) return std::nullopt;
  return Instant(milliseconds(wall.toMSecsSinceEpoch()));
}

QDate LogTimeZone::dateOf(Instant at) const {
  const qint64 millis = floor<milliseconds>(at).time_since_epoch().count();
  return QDateTime::fromMSecsSinceEpoch(millis, _zone).date();
}

Json DeviceLogEntry::toJson(const LogTimeZone& zone) const {
  Json json = Json::object();
  json["id"] = jsonText(id);
  json["at"] = jsonText(zone.format(at));
  json["source"] = jsonText(toString(source));
  json["op"] = jsonText(op);
  json["ok"] = ok;
  // Zero is a real duration and is written; only an unset one is left out.
  if (ms) json["ms"] = *ms;
  putIfSet(json, "device", device);
  putIfSet(json, "code", code);
  putIfSet(json, "message", message);
  putIfSet(json, "detail", detail);
  putIfSet(json, "hex", hex);
  return json;
}

std::optional<DeviceLogEntry> DeviceLogEntry::tryParse(const Json& json, const LogTimeZone& zone) {
  if (!json.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> std::optional<QString> {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get_ref<const std::string&>());
  };
  // An optional text is absent, null or a text; anything else spoils the entry.
  const auto optionalField = [&](const char* key, std::optional<QString>& into) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    into = QString::fromStdString(found->get_ref<const std::string&>());
    return true;
  };

  DeviceLogEntry entry;
  const auto at = text("at");
  const auto source = text("source");
  const auto op = text("op");
  const auto ok = json.find("ok");
  // These four have no fallback: a fresh DeviceLogEntry starts as a successful app entry, and a
  // damaged line would otherwise pass for one.
  if (!at || !source || !op || ok == json.end() || !ok->is_boolean()) return std::nullopt;
  const auto when = zone.parse(*at);
  const auto from = logSourceFromString(*source);
  if (!when || !from) return std::nullopt;
  entry.at = *when;
  entry.source = *from;
  entry.op = *op;
  entry.ok = ok->get<bool>();

  std::optional<QString> id;
  if (!optionalField("id", id)) return std::nullopt;
  // A line without an id still counts as an entry, but the uploader passes over it.
  entry.id = id.value_or(QString());
  const auto ms = json.find("ms");
  if (ms != json.end() && !ms->is_null()) {
    if (!isWhole(*ms)) return std::nullopt;
    entry.ms = ms->get<qint64>();
  }
  if (!optionalField("device", entry.device) || !optionalField("code", entry.code) ||
      !optionalField("message", entry.message) || !optionalField("detail", entry.detail) ||
      !optionalField("hex", entry.hex)) {
    return std::nullopt;
  }
  return entry;
}

namespace {

// Walks from the last digit and doubles every second one, taking 9 off a two-digit product. For
// "67": 7, then 6 doubled is 12, less 9 is 3; the sum of 10 divides by ten, so it passes.
bool passesLuhn(QStringView digits) {
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.crbegin(); it != digits.crend(); ++it) {
    int digit = it->digitValue();
    if (doubled) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

constexpr qsizetype kShortestCard = 12;
constexpr qsizetype kLongestCard = 19;

// Whether a run of digits holds a card number: the whole run, or a number
// that starts or ends where the run or one of its groups does, so that digits
// written on either side of a card (an expiry, a count, a reference) do not
// hide it.
bool holdsCardNumber(QStringView run) {
  QString digits;
  // Positions count digits only, separators left out. "4111 1111 1111 1111 12" gives starts 0, 4,
  // 8, 12, 16 and ends 4, 8, 12, 16, 18, so the sixteen digits from 0 to 16 are a candidate
  // although the run has eighteen.
  std::vector<qsizetype> starts{0};
  std::vector<qsizetype> ends;
  for (const QChar c : run) {
    if (c.isDigit()) {
      digits += c;
    } else if (!digits.isEmpty()) {
      ends.push_back(digits.size());
      starts.push_back(digits.size());
    }
  }
  const qsizetype count = digits.size();
  ends.push_back(count);
  if (count < kShortestCard) return false;
  const QStringView all(digits);
  // Tries at most eight lengths at each boundary, and skips a candidate that would reach past
  // either end of the run.
  for (qsizetype length = kShortestCard; length <= std::min(kLongestCard, count); ++length) {
    for (const qsizetype start : starts) {
      if (start + length <= count && passesLuhn(all.mid(start, length))) return true;
    }
    for (const qsizetype end : ends) {
      if (end - length >= 0 && passesLuhn(all.mid(end - length, length))) return true;
    }
  }
  return false;
}

}  // namespace

// A space or hyphen ends a run here, so a number written in groups of four is not found. A run
// longer than 19 digits is not searched for a shorter number inside it.
bool holdsWholeCardNumber(QStringView text) {
  qsizetype start = 0;
  // Goes one step past the last character so that a run ending the text is tested too.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text.at(i).isDigit()) continue;
    const qsizetype length = i - start;
    if (length >= 13 && length <= kLongestCard && passesLuhn(text.mid(start, length))) return true;
    start = i + 1;
  }
  return false;
}

QString redact(const QString& text) {
  // Digits with at most one space or hyphen between any two: card numbers
  // are written in groups, and that is all that may stand between them.
  static const QRegularExpression run(QStringLiteral("\\d(?:[ -]?\\d)*"));
  QString result;
  qsizetype copied = 0;
  auto matches = run.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    if (!holdsCardNumber(match.capturedView())) continue;
    // Copies what lies between the previous replaced run and this one. Runs without a card number
    // are not copied on their own; they come along with the next piece.
    result += QStringView(text).mid(copied, match.capturedStart() - copied);
    result += QStringLiteral("[card number removed]");
    copied = match.capturedEnd();
  }
  // A match holds at least one digit, so copied is still 0 only when nothing was replaced.
  if (copied == 0) return text;
  result += QStringView(text).mid(copied);
  return result;
}

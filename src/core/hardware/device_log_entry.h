// One entry of the till's device log: which part of the till did what, when,
// whether it worked and how long it took, in the JSON form of the day files;
// and `redact`, which takes card-number-like digit runs out of logged texts.
#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

// Where an entry comes from; written by name.
enum class LogSource { printer, drawer, scanner, terminal, app };

// "printer", "drawer", "scanner", "terminal", "app".
QString toString(LogSource source);
std::optional<LogSource> logSourceFromString(const QString& name);

// The wall clock the log reads its times on: the shop's zone (the PC's own
// while no shop zone is set), taken once so that a worker thread can use it.
class LogTimeZone {
 public:
  // The shop's zone of the moment. UI thread only.
  [[nodiscard]] static LogTimeZone current();
  explicit LogTimeZone(QTimeZone zone) : _zone(std::move(zone)) {}

  // "2025-03-07T14:05:07.120": the local time to the millisecond, without a zone.
  [[nodiscard]] QString format(Instant at) const;
  // A local time as `format` writes it (seconds and fraction optional), or any
  // stored time with "Z" or an offset; none for any other text.
  [[nodiscard]] std::optional<Instant> parse(const QString& text) const;
  // The local calendar day of an instant.
  [[nodiscard]] QDate dateOf(Instant at) const;

 private:
  QTimeZone _zone;
};

struct DeviceLogEntry {
  // A new record id; "" for entries read back from files written without one.
  QString id;
  // When the operation started (the log keeps it to the millisecond).
  Instant at;
  LogSource source = LogSource::app;
  // What was done, in a few lower-case words ("till numbers", "logs sent").
  QString op;
  bool ok = true;
  std::optional<qint64> ms;
  std::optional<QString> device;
  // A stable code of the failure: "unexpected", "expected" or a device fault's code.
  std::optional<QString> code;
  // The sentence shown to staff.
  std::optional<QString> message;
  std::optional<QString> detail;
  // Bytes exchanged with a device, in hex.
  std::optional<QString> hex;

  bool operator==(const DeviceLogEntry&) const = default;

  // {"id", "at" (local, no zone), "source", "op", "ok"} and then "ms",
  // "device", "code", "message", "detail", "hex" when present.
  [[nodiscard]] nlohmann::ordered_json toJson(const LogTimeZone& zone) const;
  // The entry of a JSON line, or none when a required field is missing or a
  // field has the wrong type.
  [[nodiscard]] static std::optional<DeviceLogEntry> tryParse(const nlohmann::ordered_json& json,
                                                              const LogTimeZone& zone);
};

// Replaces each run of digits (single spaces or hyphens allowed between them)
// that holds a card number, 12 to 19 digits passing the Luhn check, with
// "[card number removed]": the whole run, or a number at its start or end or
// at the start or end of one of its groups.
[[nodiscard]] QString redact(const QString& text);

// Whether the text holds a card number written out whole: a run of 13 to 19
// digits, nothing else between them, that passes the Luhn check.
[[nodiscard]] bool holdsWholeCardNumber(QStringView text);

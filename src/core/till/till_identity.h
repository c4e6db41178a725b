// This PC's till as the cloud enrolled it: which till of which shop and
// organisation, the shop's country, currency and time zone, and the high-water
// marks of the till's numbers, with the JSON form kept on the PC.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "keelson/receipt/slip_numbering.h"

// A stored identity that lacks a required key or has one of the wrong type.
class TillIdentityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The highest number of any of the till's series: a receipt, refund or slip
// number has to fit its slip code, and the journal, X and Z numbers keep to the
// same bound, so no series runs past what the till can write down.
inline constexpr qint64 kLastTillNumber = kMaxSlipSerial;

// The highest counter the till takes from outside its database (the cloud's
// heartbeat answer, the copy kept on the PC). A till selling every second, day
// and night, would need 17 years to use this many numbers; one raised this far
// still has as many again before it runs out.
inline constexpr qint64 kMaxTillCounter = kLastTillNumber / 2;

// A counter the till would not take: its key and its value as it came.
struct RefusedCounter {
  QString key;
  QString value;

  bool operator==(const RefusedCounter&) const = default;
};

// The last number the till has used of each kind. They are raised, never
// lowered, so a number once used is never offered again.
struct TillCounters {
  qint64 seq = 0;
  qint64 receiptSeq = 0;
  qint64 returnSeq = 0;
  qint64 zNumber = 0;
  qint64 xNumber = 0;
  qint64 slipSeq = 0;

  // A missing key reads as 0; so does every key of a missing object, and a
  // value the till cannot use (see readTillCounters).
  [[nodiscard]] static TillCounters fromJson(const std::optional<nlohmann::ordered_json>& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // The larger of the two values, field by field.
  [[nodiscard]] TillCounters atLeast(const TillCounters& other) const;

  bool operator==(const TillCounters&) const = default;
};

[[nodiscard]] size_t qHash(const TillCounters& counters, size_t seed = 0) noexcept;

// Counters read from outside the database, with those refused.
struct TillCountersRead {
  TillCounters counters;
  // Each value that is there but is no whole number from 0 to kMaxTillCounter,
  // in key order. It reads as 0, so it raises nothing: a till raised past what
  // it can number could take no number again.
  QList<RefusedCounter> refused;
};

[[nodiscard]] TillCountersRead readTillCounters(const std::optional<nlohmann::ordered_json>& json);
// "receiptSeq 9223372036854775807, seq -4": for a log line.
[[nodiscard]] QString describeRefused(const QList<RefusedCounter>& refused);

// A shop. The workspace fields are only known during enrolment and are never stored.
struct SiteSummary {
  QString id;
  QString name;
  QString address;
  QString workspaceId;
  QString workspaceName;

  // Throws TillIdentityError when "id" or "name" is not text.
  [[nodiscard]] static SiteSummary fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  bool operator==(const SiteSummary&) const = default;
};

struct TillLocale {
  QString country = QStringLiteral("GB");
  QString currency = QStringLiteral("GBP");
  QString timezone = QStringLiteral("Europe/London");

  // Each absent (or null) key keeps its default; so does all of a missing object.
  [[nodiscard]] static TillLocale fromJson(const std::optional<nlohmann::ordered_json>& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  bool operator==(const TillLocale&) const = default;
};

struct TillIdentity {
  QString tillId;
  int tillNumber = 0;
  QString tillName;
  QString organisationId;
  QString organisationName;
  QString organisationSlug;
  SiteSummary site;
  TillLocale locale;
  TillCounters counters;
  // Set only on the copy training mode works with; never stored.
  bool training = false;

  // Throws TillIdentityError when a required key is missing or of the wrong type.
  [[nodiscard]] static TillIdentity fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  [[nodiscard]] TillIdentity withCounters(const TillCounters& other) const;
  // The same till with every counter at 0, for training mode.
  [[nodiscard]] TillIdentity forTraining() const;

  bool operator==(const TillIdentity&) const = default;
};

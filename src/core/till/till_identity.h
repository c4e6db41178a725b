// This PC's till as the cloud enrolled it: which till of which shop and
// organisation, the shop's country, currency and time zone, and the high-water
// marks of the till's numbers, with the JSON form kept on the PC.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

// A stored identity that lacks a required key or has one of the wrong type.
class TillIdentityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

  // A missing key (or a value that is not a whole number) reads as 0; so does
  // every key of a missing object.
  [[nodiscard]] static TillCounters fromJson(const std::optional<nlohmann::ordered_json>& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // The larger of the two values, field by field.
  [[nodiscard]] TillCounters atLeast(const TillCounters& other) const;

  bool operator==(const TillCounters&) const = default;
};

[[nodiscard]] size_t qHash(const TillCounters& counters, size_t seed = 0) noexcept;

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

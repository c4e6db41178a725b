// What the till hands to the crash-report service: errors with their stack
// and the phrase of what the till was doing, messages with their fingerprint,
// the till's tags and a trail of breadcrumbs (scans and taps) sent with each
// event. Every text goes through the scrubber of what leaves the till
// (redactForOutside), so no card number, credential, PIN or token goes.
#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

enum class CrashLevel { info, warning, error };
QString toText(CrashLevel level);

struct Breadcrumb {
  QString category;
  QString message;
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  CrashLevel level = CrashLevel::info;
};

// One report: an error (with its type and stack) or a message.
struct CrashEvent {
  CrashLevel level = CrashLevel::error;
  QString message;
  std::optional<QString> errorType{};  // set for an error, none for a message
  std::optional<QString> stack{};
  std::map<QString, QString> tags{};  // besides the scope's tags
  nlohmann::ordered_json context = nlohmann::ordered_json::object();
  QList<QString> fingerprint{};
};

// The crash-report client, as the till uses it.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // Tags kept on the scope and sent with every later event.
  virtual void setTag(const QString& key, const QString& value) = 0;
  virtual void removeTag(const QString& key) = 0;
  virtual void addBreadcrumb(Breadcrumb breadcrumb) = 0;
  virtual void capture(CrashEvent event) = 0;
};

// The reporter that sends nothing: crash reporting is off in this build.
class NoCrashReporter final : public CrashReporter {
 public:
  void setTag(const QString&, const QString&) override {}
  void removeTag(const QString&) override {}
  void addBreadcrumb(Breadcrumb) override {}
  void capture(CrashEvent) override {}
};

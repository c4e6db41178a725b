/*
 * Builds the JSON document on the till's state that goes with a support request. Device problems,
 * app errors and refused uploads are each cut to the same limit, then joined with the caller's
 * facts and the hardware settings and redacted as a whole.
 */
#include "core/hardware/support_diagnostics.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/net/outgoing_redaction.h"

namespace {

// A missing key and a value that is not a string both become null, so a malformed row still yields
// an entry.
OrderedJson textOrNull(const OrderedJson& row, const char* key) {
  const auto found = row.find(key);
  if (found == row.end() || !found->is_string()) return nullptr;
  return found->get<std::string>();
}

// The upload's operation, from the refused write kept with the error: its
// text begins with the operation.
OrderedJson operationOf(const OrderedJson& row) {
  // Text starting {"op":"PUT" gives PUT. The match is anchored and allows no spaces, so any other
  // layout gives null; nothing else of the record is passed on.
  static const QRegularExpression leading(QStringLiteral("^\\{\"op\":\"([A-Z]+)\""));
  const auto data = row.find("data");
  if (data == row.end() || !data->is_string()) return nullptr;
  const QRegularExpressionMatch match = leading.match(QString::fromStdString(data->get<std::string>()));
  return match.hasMatch() ? OrderedJson(match.captured(1).toStdString()) : OrderedJson(nullptr);
}

}  // namespace

OrderedJson buildDiagnostics(OrderedJson about, const HardwareConfig& hardware, const std::deque<DeviceLogEntry>& log,
                             const QStringList& appErrors, const std::vector<OrderedJson>& uploadErrors,
                             const LogTimeZone& zone) {
  OrderedJson problems = OrderedJson::array();
  // Walks backwards to put the newest first. Only failures count towards the limit, so a run of
  // successes does not crowd them out.
  for (auto entry = log.rbegin(); entry != log.rend() && problems.size() < kDiagnosticsEach; ++entry) {
    if (!entry->ok) problems.push_back(entry->toJson(zone));
  }
  OrderedJson errors = OrderedJson::array();
  // With 120 errors this is 70, and entries 119 down to 70 are taken; with 30 or fewer than the
  // limit it is 0 and all are.
  const qsizetype from = std::max<qsizetype>(0, appErrors.size() - kDiagnosticsEach);
  for (qsizetype i = appErrors.size() - 1; i >= from; --i) errors.push_back(appErrors.at(i).toStdString());
  OrderedJson refused = OrderedJson::array();
  for (const OrderedJson& row : uploadErrors) {
    if (refused.size() >= kDiagnosticsEach) break;
    if (!row.is_object()) continue;
    refused.push_back(OrderedJson{{"table_name", textOrNull(row, "table_name")},
                                  {"op", operationOf(row)},
                                  {"row_id", textOrNull(row, "row_id")},
                                  {"code", textOrNull(row, "code")}});
  }
  // The document leaves the till: every text in it goes through the one scrubber.
  return redactForOutside(OrderedJson{{"about", std::move(about)},
                                      {"hardware", hardware.toJson()},
                                      {"deviceProblems", std::move(problems)},
                                      {"appErrors", std::move(errors)},
                                      {"uploadErrors", std::move(refused)}});
}

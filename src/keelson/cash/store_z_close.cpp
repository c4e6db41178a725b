/*
 * Turns a till's count into its entry of the close request, and the cloud's answer into two lists
 * of shift ids and back. Reading and writing the answer share the keys "closed" and "skipped",
 * which have to stay the same for a kept answer to read back.
 */
#include "keelson/cash/store_z_close.h"

#include "keelson/json_fields.h"

namespace {
QStringList shiftIds(const nlohmann::ordered_json& json, const char* key) {
  QStringList ids;
  const auto* list = fieldOf(json, key);
  if (!list) return ids;
  if (!list->is_array()) throw JsonTypeError(std::string("\"") + key + "\" should be a list");
  for (const auto& id : *list) ids << textOf(id);
  return ids;
}
}  // namespace

nlohmann::ordered_json StoreZClose::toJson() const {
  nlohmann::ordered_json count;  // null without a count
  // A count holding only zeros still sends an empty object, so it stays distinct from no count,
  // which sends null. Keys are the pence as text: 2000 → 3 and 500 → 0 give {"2000": 3}.
  if (cashCount) {
    count = nlohmann::ordered_json::object();
    for (auto it = cashCount->begin(); it != cashCount->end(); ++it)
      if (it.value() > 0) count[std::to_string(it.key())] = it.value();
  }
  return nlohmann::ordered_json{{"shiftId", jsonText(shiftId)},
                                {"countedCashPence", countedCashPence},
                                {"cashCount", count},
                                {"floatLeftPence", floatLeftPence},
                                {"floatLeftCount", nullptr}};
}

StoreZCloseAnswer StoreZCloseAnswer::fromJson(const nlohmann::ordered_json& json) {
  return StoreZCloseAnswer{.closed = shiftIds(json, "closed"), .skipped = shiftIds(json, "skipped")};
}

nlohmann::ordered_json StoreZCloseAnswer::toJson() const {
  // Made an array up front, so an empty list is written as [] and not as null.
  nlohmann::ordered_json closedIds = nlohmann::ordered_json::array();
  for (const QString& id : closed) closedIds.push_back(jsonText(id));
  nlohmann::ordered_json skippedIds = nlohmann::ordered_json::array();
  for (const QString& id : skipped) skippedIds.push_back(jsonText(id));
  return nlohmann::ordered_json{{"closed", closedIds}, {"skipped", skippedIds}};
}

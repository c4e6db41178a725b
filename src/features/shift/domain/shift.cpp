#include "features/shift/domain/shift.h"

#include <nlohmann/json.hpp>

std::optional<QString> countJson(const std::optional<CashCount>& count) {
  if (!count) return std::nullopt;
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // Largest first, the order the drawer is counted in.
  for (auto it = count->constEnd(); it != count->constBegin();) {
    --it;
    if (it.value() > 0) object[std::to_string(it.key())] = it.value();
  }
  return QString::fromStdString(object.dump());
}

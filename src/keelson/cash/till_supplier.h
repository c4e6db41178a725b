// A supplier that the till can pay out to from the drawer.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

struct TillSupplier {
  QString id{};
  QString name{};

  bool operator==(const TillSupplier&) const = default;

  // From the cloud's answer to a new supplier ("id" and "name", both text);
  // anything else throws JsonTypeError.
  [[nodiscard]] static TillSupplier fromJson(const nlohmann::ordered_json& json);
};

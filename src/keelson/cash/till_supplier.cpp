/*
 * Reads a supplier from the cloud's answer; both fields are required.
 */
#include "keelson/cash/till_supplier.h"

#include "keelson/json_fields.h"

TillSupplier TillSupplier::fromJson(const nlohmann::ordered_json& json) {
  return TillSupplier{.id = requiredText(json, "id"), .name = requiredText(json, "name")};
}

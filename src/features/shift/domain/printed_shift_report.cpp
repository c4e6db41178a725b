/*
 * Reduces a stored receipt line to its short form, reading a missing or wrongly typed field as its
 * plain value.
 */
#include "features/shift/domain/printed_shift_report.h"

namespace {

std::string textField(const nlohmann::ordered_json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

nlohmann::ordered_json shortLine(const nlohmann::ordered_json& stored) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["text"] = textField(stored, "text");
  const auto bold = stored.find("bold");
  if (bold != stored.end() && bold->is_boolean() && bold->get<bool>()) line["bold"] = true;
  const std::string align = textField(stored, "align");
  // The two alignments are written differently: "center" becomes a flag of its own, "right" stays
  // under "align", and any other value leaves no trace.
  if (align == "center") line["center"] = true;
  if (align == "right") line["align"] = "right";
  const std::string size = textField(stored, "size");
  if (!size.empty() && size != "normal") line["size"] = size;
  return line;
}

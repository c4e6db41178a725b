/*
 * Turns journal entries into the lines of a voided sale and carries those lines to and from JSON,
 * using the same defaults for missing values both ways in.
 */
#include "keelson/receipt/void_sale_record.h"

QList<VoidSaleLine> VoidSaleLine::fromEntries(const QList<TillJournalEntry>& entries) {
  QList<VoidSaleLine> lines;
  for (const TillJournalEntry& entry : entries) {
    // A quantity of 1000 thousandths is one unit.
    lines << VoidSaleLine{entry.name.value_or(QString()), entry.quantityMilli.value_or(1000),
                          entry.amountPence.value_or(0)};
  }
  return lines;
}

OrderedJson VoidSaleLine::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["name"] = name.toStdString();
  json["quantityMilli"] = quantityMilli;
  json["amountPence"] = amountPence;
  return json;
}

// Throws JsonTypeError for anything but an object; absent fields take defaults.
VoidSaleLine VoidSaleLine::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("a void sale line is not an object");
  return VoidSaleLine{optionalText(json, "name").value_or(QString()),
                      optionalWhole(json, "quantityMilli").value_or(1000),
                      optionalWhole(json, "amountPence").value_or(0)};
}

/*
 * Copies, names and serialises the cash taken in or paid out beside an open sale. heldCashLines
 * writes a list through toJson, and listFromHeld reads that list back out of the whole held
 * document, so the keys used by the two must stay the same.
 */
#include "features/sale/domain/cash_line.h"

#include "keelson/copy_with.h"

CashLine CashLine::copyWith(const Changes& c) const {
  CashLine line = *this;
  takeChange(line.type, c.type);
  takeChange(line.amountPence, c.amountPence);
  // Optional fields come with a clear flag, because an empty change cannot also mean "remove the
  // value".
  takeChange(line.reasonId, c.reasonId, c.clearReasonId);
  takeChange(line.categoryId, c.categoryId, c.clearCategoryId);
  takeChange(line.reason, c.reason, c.clearReason);
  takeChange(line.approvedById, c.approvedById, c.clearApprovedById);
  return line;
}

QString CashLine::name() const {
  const QString label = labelOf(type);
  if (!reason || reason->isEmpty()) return label;
  return label + QStringLiteral(" · ") + *reason;
}

OrderedJson CashLine::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["type"] = type == CashMovementType::paidIn ? "paid_in" : "paid_out";
  json["amountPence"] = amountPence;
  putIfSet(json, "reasonId", reasonId);
  putIfSet(json, "categoryId", categoryId);
  putIfSet(json, "reason", reason);
  putIfSet(json, "approvedById", approvedById);
  return json;
}

QList<CashLine> CashLine::listFromHeld(const OrderedJson& held) {
  QList<CashLine> lines;
  const OrderedJson* list = fieldOf(held, "cashLines");
  // No key means no cash lines, which matches heldCashLines giving no value for an empty list.
  if (!list) return lines;
  if (!list->is_array()) throw JsonTypeError("\"cashLines\" should be a list");
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    const auto amount = element.find("amountPence");
    // Checked before the text keys are read, so a skipped element cannot throw over one of them.
    if (amount == element.end() || !isWhole(*amount)) continue;
    CashLine line;
    const auto type = element.find("type");
    // Anything but "paid_in", a missing type included, is read as a paid out.
    line.type = type != element.end() && *type == "paid_in" ? CashMovementType::paidIn : CashMovementType::paidOut;
    line.amountPence = amount->get<std::int64_t>();
    line.reasonId = optionalText(element, "reasonId");
    line.categoryId = optionalText(element, "categoryId");
    line.reason = optionalText(element, "reason");
    line.approvedById = optionalText(element, "approvedById");
    lines << line;
  }
  return lines;
}

std::optional<OrderedJson> heldCashLines(const QList<CashLine>& lines) {
  if (lines.isEmpty()) return std::nullopt;
  OrderedJson list = OrderedJson::array();
  for (const auto& line : lines) list.push_back(line.toJson());
  return list;
}

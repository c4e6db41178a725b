// A paid in or paid out taken while a sale is open: it stays beside the sale
// until the sale ends, and travels with it when the sale is parked.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/cash/cash_movement_type.h"
#include "keelson/json_fields.h"

struct CashLine {
  CashMovementType type = CashMovementType::paidIn;  // paidIn or paidOut
  std::int64_t amountPence = 0;
  std::optional<QString> reasonId{};
  std::optional<QString> categoryId{};  // the expense category of a paid out
  std::optional<QString> reason{};      // as typed or chosen
  std::optional<QString> approvedById{};

  bool operator==(const CashLine&) const = default;

  struct Changes {
    std::optional<CashMovementType> type{};
    std::optional<std::int64_t> amountPence{};
    std::optional<QString> reasonId{};
    bool clearReasonId = false;
    std::optional<QString> categoryId{};
    bool clearCategoryId = false;
    std::optional<QString> reason{};
    bool clearReason = false;
    std::optional<QString> approvedById{};
    bool clearApprovedById = false;
  };
  [[nodiscard]] CashLine copyWith(const Changes& changes) const;

  // "Paid in" or "Paid out", then " · " and the reason when there is one.
  [[nodiscard]] QString name() const;

  // One element of a held sale's "cashLines"; a type other than paid in is written as a paid out.
  [[nodiscard]] OrderedJson toJson() const;
  // The cash lines of a decoded held-sale document, in order. Elements that
  // are not objects or lack a whole "amountPence" are skipped; "cashLines"
  // that is not a list, or a text key of another type, throws JsonTypeError.
  static QList<CashLine> listFromHeld(const OrderedJson& held);
};

// The held sale's "cashLines" for the open sale's lines; none when there are none.
std::optional<OrderedJson> heldCashLines(const QList<CashLine>& lines);

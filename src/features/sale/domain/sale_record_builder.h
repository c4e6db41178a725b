// Turns a paid basket into the sale record that is stored: the money, buyer
// and loyalty facts of the sale, one stored line per basket line (a line
// priced by several promotions split into one line per promotion, a kit
// followed by a line per part), and one payment per tender.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/cash_line.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/slip_numbering.h"
#include "keelson/receipt/tender.h"

// The sale record of a paid basket. The receipt number comes from the slip
// numbering when the shop has one, else it is the older "3-00042" shape.
// Throws std::invalid_argument for an empty basket, no tenders, a negative
// payment or tenders that do not pay the total exactly: the payment screens
// never let these through.
[[nodiscard]] SaleRecord buildSaleRecord(const Basket& basket, const std::optional<SlipNumbering>& numbering,
                                         Instant soldAt, std::int64_t receiptSeq, const QString& shiftId,
                                         const QString& staffId, const QList<Tender>& tenders, int tillNumber,
                                         const std::optional<QString>& receiptToken = std::nullopt);

// The stored lines of one live basket line, each with a new id.
[[nodiscard]] QList<SaleLineRecord> saleLinesOf(const BasketLine& line);

// Units of a line and the promotion that priced them (none for the rest).
struct PromotionPart {
  int units = 0;
  std::optional<LinePromotion> promotion{};

  bool operator==(const PromotionPart&) const = default;
};
// A line's promotions that cover units, in the line's order, then the units
// no promotion covered.
[[nodiscard]] QList<PromotionPart> _promotionParts(const BasketLine& line);

// The paid-outs to record with a sale, one per paid-out cash line, in order.
[[nodiscard]] QList<SalePaidOut> salePaidOutsOf(const QList<CashLine>& cashLines);

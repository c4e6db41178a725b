// The rules of a refund: what is still refundable of a sale, the check that a
// refund takes no more than is left, the refund's reason text, the age of a
// sale against the shop's refund limit, and turning the refund lines into the
// refund record that is stored.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/slip_numbering.h"

// What is left to refund of every line of the sale, kit parts included, given
// what was refunded already: never below 0 or above what was sold, and always
// 0 for the cashback charge.
[[nodiscard]] MilliByLine refundable(const SaleRecord& sale, const MilliByLine& refunded);
// True when there are lines and none has anything left.
[[nodiscard]] bool nothingLeftToRefund(const MilliByLine& refundable);
// What the refunds took of each sale line, kit parts under their own lines.
[[nodiscard]] MilliByLine refundedMilliOf(const QList<ReturnRecord>& returns);

// Refuses, with a SaleException staff can read, a refund of a voided sale or
// one that takes more of a sale line than is left of it. Everything the
// refund takes of one sale line is added up first, so two lines of the same
// refund cannot each pass on their own.
void checkRefundLimits(const SaleRecord& sale, bool saleVoided, const MilliByLine& refundedBefore,
                       const QList<RefundLine>& lines);

// The lines' reasons, trimmed, each once in first-seen order, joined by ", ";
// cut to 200 characters with "…". Empty when no line has a reason.
[[nodiscard]] QString refundReasonOf(const QList<RefundLine>& lines);

// Whole shop days from the sale's date to today's: 0 on the day of the sale.
[[nodiscard]] int saleAgeInDays(Instant now, Instant soldAt);
// The sale is older than the shop's refund limit; never without a limit.
[[nodiscard]] bool pastRefundLimit(Instant now, Instant soldAt, std::optional<int> refundDays);

// The refund record of the lines with a quantity: a sale-wide discount of the
// refunded sale is passed on in proportion, and without payments the money
// goes back as one cash payment. Throws std::invalid_argument for nothing to
// refund, a blank reason, receipt lines that do not name their sale line, the
// cashback charge, or payments that do not come to the total: the refund
// screens never let these through.
[[nodiscard]] ReturnRecord buildReturnRecord(const QList<RefundLine>& lines,
                                             const std::optional<SlipNumbering>& numbering, Instant at,
                                             const std::optional<SaleRecord>& sale,
                                             const std::optional<QList<PaymentRecord>>& payments, const QString& reason,
                                             std::int64_t returnSeq, const QString& shiftId, const QString& staffId,
                                             int tillNumber);

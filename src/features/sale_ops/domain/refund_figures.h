// The figures and words of a refund being chosen: the sale-wide discount
// shared out over what comes back, quantities as staff read them, the found
// sale's caption and how it was paid, the refund limit's sentence, and the
// keypad that asks how many of a line come back.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"
#include "keelson/receipt/sale_record.h"

// `pence` × the sale's total ÷ its subtotal, to the nearest penny with halves
// away from zero; unchanged without a sale or with a zero subtotal.
[[nodiscard]] std::int64_t afterSaleDiscount(std::int64_t pence, const std::optional<SaleRecord>& sale);

// Whole units of a counted line (a part unit dropped), or a weight with three decimals.
[[nodiscard]] QString refundQuantityText(std::int64_t milli, bool weighed);

// "09:05 3/7" in the shop's time, with " · voided" for a voided sale.
[[nodiscard]] QString refundSaleCaption(Instant soldAt, bool voided);

// Each way the sale was paid once, in order of first use, joined by " + ".
[[nodiscard]] QString paidWith(const SaleRecord& sale, const QString& voucherName);

// "1 day" or "n days".
[[nodiscard]] QString dayCount(int days);
[[nodiscard]] QString refundLimitMessage(int limitDays, int ageDays);

// "1 item", otherwise the count and " items".
[[nodiscard]] QString itemCountText(std::int64_t count);

// The digits keyed on the "How many come back?" keypad: at most four, no
// leading zeros, shown and answered never above the most that may come back.
class RefundCountPad {
 public:
  RefundCountPad(int current, int most);

  void key(const QString& key);
  [[nodiscard]] int keyed() const { return _digits.isEmpty() ? 0 : _digits.toInt(); }
  [[nodiscard]] int shown() const { return qMin(keyed(), _most); }
  // More was keyed than may come back: the display warns.
  [[nodiscard]] bool over() const { return keyed() > _most; }
  [[nodiscard]] int most() const { return _most; }

 private:
  QString _digits;
  int _most = 0;
};

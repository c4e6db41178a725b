#include "keelson/receipt/sale_lookup.h"

#include <chrono>

#include "keelson/format/shop_time.h"
#include "keelson/receipt/sale_record.h"

namespace {

WallTime midnightOf(QDate day) {
  const std::chrono::year_month_day date{std::chrono::year(day.year()), std::chrono::month(unsigned(day.month())),
                                         std::chrono::day(unsigned(day.day()))};
  return WallTime(std::chrono::local_days(date).time_since_epoch());
}

}  // namespace

SaleLookup SaleLookup::forSearch(QDate day, std::optional<int> minute, std::optional<std::int64_t> pence) {
  const WallTime midnight = midnightOf(day);
  const Instant dayStart = shopInstant(midnight);
  const Instant dayEnd = shopInstant(midnight + std::chrono::days(1));
  SaleLookup lookup;
  lookup.amountPence = pence;
  lookup.from = dayStart;
  lookup.to = dayEnd;
  if (minute) {
    const Instant at = shopInstant(midnight + std::chrono::minutes(*minute));
    lookup.at = at;
    lookup.from = std::max(at - std::chrono::hours(1), dayStart);
    lookup.to = std::min(at + std::chrono::hours(1), dayEnd);
  }
  return lookup;
}

bool SaleLookup::matches(const SaleRecord& sale) const {
  if (sale.soldAt < from || sale.soldAt >= to) return false;
  return !amountPence || sale.totalPence == *amountPence;
}

int SaleLookup::compare(const SaleRecord& a, const SaleRecord& b) const {
  if (!at) {
    if (a.soldAt == b.soldAt) return 0;
    return b.soldAt < a.soldAt ? -1 : 1;
  }
  const auto distance = [this](Instant time) { return time < *at ? *at - time : time - *at; };
  const Micros da = distance(a.soldAt);
  const Micros db = distance(b.soldAt);
  if (da == db) return 0;
  return da < db ? -1 : 1;
}

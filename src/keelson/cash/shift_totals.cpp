/*
 * Works out the derived figures of a shift from its stored amounts: sums over departments and
 * suppliers, the cash the drawer should hold, and the paid-out lines, which are added up per name
 * and then sorted. Nothing is cached, so each call reads the totals as they stand.
 */
#include "keelson/cash/shift_totals.h"

#include <algorithm>

#include "keelson/format/shop_time.h"
#include "keelson/receipt/slip_numbering.h"

std::optional<Pence> ShiftHandover::variancePence() const {
  if (!countedPence) return std::nullopt;
  return cashVariance(*countedPence, expectedPence);
}

QList<PaidOutTotal> PaidOutTotal::addUp(const QList<std::pair<QString, Pence>>& paidOuts) {
  QList<PaidOutTotal> totals;
  for (const auto& [name, pence] : paidOuts) {
    // Names are kept in first-seen order until the sort: Milk 200, milk 100, Milk 50 gives Milk
    // twice for 250, then milk once for 100.
    auto found = std::find_if(totals.begin(), totals.end(), [&](const auto& total) { return total.name == name; });
    if (found == totals.end()) {
      totals << PaidOutTotal{.name = name, .count = 1, .pence = pence};
    } else {
      ++found->count;
      found->pence += pence;
    }
  }
  return sorted(std::move(totals));
}

QList<PaidOutTotal> PaidOutTotal::sorted(QList<PaidOutTotal> totals) {
  std::stable_sort(totals.begin(), totals.end(),
                   // Compared in place: lower-casing copies of both names on every
                   // comparison was most of the time a Z report took.
                   [](const auto& a, const auto& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
  return totals;
}

Pence ShiftTotals::agencyPence() const {
  Pence sum = 0;
  for (const auto& department : departments)
    if (department.agency) sum += department.pence;
  return sum;
}

Pence ShiftTotals::suppliersPaidPence() const {
  Pence sum = 0;
  for (const auto& paid : suppliersPaid) sum += paid.pence;
  return sum;
}

Pence ShiftTotals::expectedCashPence() const {
  // For example, a float of 10000, cash sales of 25000, 1000 refunded in cash, 2000 paid out and a
  // safe drop of 5000 leave 27000.
  return floatPence + cashPence + paidInPence + floatTopUpPence - cashRefundedPence - voidedCashPence - paidOutPence -
         safeDropPence - cashbackPence;
}

QString ShiftTotals::voucherWord() const {
  const QString word = voucherName.trimmed();
  // A blank name or "Voucher" in any case gives the lower-case word; "Gift card" keeps its own
  // capitals.
  if (word.isEmpty() || word.compare(QLatin1String("voucher"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("voucher");
  return word;
}

QList<PaidOutTotal> ShiftTotals::paidOutRows() const {
  QList<std::pair<QString, Pence>> expenses;
  for (const auto& move : moneyMoves)
    if (!move.paidIn && !move.safeDrop) expenses.append({move.what, move.pence});
  QList<std::pair<QString, Pence>> suppliers;
  for (const auto& paid : suppliersPaid) suppliers.append({paid.supplier, paid.pence});
  // Adding up the two lists apart keeps a shared name as two lines. Joined, they need sorting
  // again, and the stable sort leaves the expense before the supplier.
  return PaidOutTotal::sorted(PaidOutTotal::addUp(expenses) + PaidOutTotal::addUp(suppliers));
}

QString readNumber(Instant at, int tillNumber, const std::optional<QString>& shopCode,
                   std::optional<std::int64_t> xNumber, std::optional<std::int64_t> zNumber, bool training) {
  return reportNumberFor(shopTime(at), shopCode, tillNumber, training, xNumber, zNumber);
}

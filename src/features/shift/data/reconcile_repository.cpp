/*
 * Sorts money lines by their kind, once to add them up and once to pick those a tab of the page
 * shows. The functions keep no state and read only the lines they are given, so totals cover
 * exactly the list passed in, filtered or not.
 */
#include "features/shift/data/reconcile_repository.h"

MoneyTotals MoneyTotals::of(const QList<MoneyLine>& lines) {
  MoneyTotals totals;
  for (const MoneyLine& line : lines) {
    switch (line.kind) {
      case MoneyKind::sale:
        // The sign is kept: lines of 1250 and 500 with a refund of -300 give salesPence 1750 and
        // refundsPence -300, not a net 1450.
        totals.salesPence += line.totalPence;
        break;
      case MoneyKind::refund:
        totals.refundsPence += line.totalPence;
        break;
      case MoneyKind::voided:
        totals.voidedPence += line.totalPence;
        break;
      case MoneyKind::paidIn:
      case MoneyKind::floatTopUp:
        totals.moneyInPence += line.totalPence;
        break;
      case MoneyKind::paidOut:
        totals.paidOutPence += line.totalPence;
        break;
      case MoneyKind::cashLift:
        totals.cashLiftsPence += line.totalPence;
        break;
      case MoneyKind::noSale:
        break;
    }
  }
  return totals;
}

QString labelOf(MoneyFilter filter) {
  switch (filter) {
    case MoneyFilter::everything:
      return QStringLiteral("Everything");
    case MoneyFilter::needsALook:
      return QStringLiteral("Needs a look");
    case MoneyFilter::sales:
      return QStringLiteral("Sales");
    case MoneyFilter::refundsAndVoids:
      return QStringLiteral("Refunds and voids");
    case MoneyFilter::cashInAndOut:
      return QStringLiteral("Cash in and out");
  }
  return QStringLiteral("Everything");
}

bool keeps(MoneyFilter filter, const MoneyLine& line) {
  switch (filter) {
    case MoneyFilter::everything:
      return true;
    case MoneyFilter::needsALook:
      // Goes by the flag and not the kind, so a flagged sale is kept here and under the sales
      // filter.
      return line.flag.has_value();
    case MoneyFilter::sales:
      return line.kind == MoneyKind::sale;
    case MoneyFilter::refundsAndVoids:
      return line.kind == MoneyKind::refund || line.kind == MoneyKind::voided;
    case MoneyFilter::cashInAndOut:
      // No-sale openings are listed here although they add nothing to the totals.
      return line.kind == MoneyKind::paidIn || line.kind == MoneyKind::paidOut || line.kind == MoneyKind::cashLift ||
             line.kind == MoneyKind::floatTopUp || line.kind == MoneyKind::noSale;
  }
  return false;
}

/*
 * Works out one set of whole-pence figures from three cases, tried in order: a cash line alone, a
 * finished sale, then the sale in progress. A finished sale returns before the figures of a
 * running payment are filled in, so the two do not mix.
 */
#include "features/sale_screen/domain/classic/orvik_totals.h"

OrvikTotalsFigures orvikTotals(const OrvikTotalsInputs& in) {
  const std::optional<std::int64_t> winnings = in.winnings;
  // A paid in, or paid outs with no goods: the cash line alone.
  if (in.firstCashLine && !winnings) {
    const CashLine& line = *in.firstCashLine;
    const bool paidIn = line.type == CashMovementType::paidIn;
    return {paidIn ? line.amountPence : 0, paidIn ? 0 : line.amountPence, 1, 0, std::nullopt};
  }
  const QList<Tender>& taken = in.payment.tenders;
  std::optional<CompletedSale> shown;
  // Goods in the basket bring back the live figures at once. The payment's own finished sale comes
  // before endedOnShow.
  if (in.basketEmpty) shown = in.payment.done ? in.payment.done : in.endedOnShow;
  const bool paying = !in.payment.done && (!taken.isEmpty() || winnings);
  const std::int64_t credit = shown ? 0 : in.winningsCredit;
  const std::int64_t netWinnings = !shown && winnings ? *winnings - credit : 0;
  std::int64_t handed = 0;
  for (const Tender& tender : taken) handed += tender.tenderedPence.value_or(tender.amountPence);
  const std::int64_t keyed = shown ? 0 : in.payment.keyed().value_or(0);
  const std::int64_t left = leftToPay(in.goodsPence - credit, taken);
  std::int64_t changeDue = 0;
  // Change counts only once nothing is left to pay: 2000 tendered in cash for 1500 adds 500.
  if (left <= 0) {
    for (const Tender& tender : taken) {
      if (tender.method == PaymentMethod::cash)
        changeDue += tender.tenderedPence.value_or(tender.amountPence) - tender.amountPence;
      changeDue += tender.cashbackPence;
    }
  }

  OrvikTotalsFigures figures;
  if (shown) {
    figures.totalPence = shown->record.totalPence;
    figures.changePence = shown->changePence() + shown->cashbackPence();
    figures.items = static_cast<int>(shown->record.topLines().size());
    figures.tenderedPence = shown->tenderedPence();
    return figures;
  }
  figures.totalPence = in.goodsPence;
  figures.changePence = keyed > left ? keyed - left + netWinnings : netWinnings + changeDue;
  figures.items = in.itemCount;
  figures.tenderedPence = paying || keyed > 0 ? credit + handed + keyed : 0;
  // With 1000 left and 400 keyed, 600 is still owed; keying exactly 1000 leaves the field empty.
  if (keyed > 0 && keyed < left)
    figures.leftPence = left - keyed;
  else if (paying && keyed == 0 && left > 0)
    figures.leftPence = left;
  return figures;
}

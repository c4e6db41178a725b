// The figures of one shift, of a till's day since its last Z, or of the whole
// shop's day: sales, refunds and voids, takings per method, department, hour,
// VAT rate and member of staff, cash in and out of the drawer, and the checks
// the X and Z reports print. The expected cash in the drawer, which every
// count is compared with, is worked out here.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

#include "keelson/cash/handover_kind.h"
#include "keelson/platform/clock.h"

using Pence = std::int64_t;

// Payments of one method, for the printed report.
struct PaymentTaken {
  QString method{};
  int count = 0;
  Pence pence = 0;
  Pence splitPence = 0;  // the part of pence paid in sales with more than one payment

  bool operator==(const PaymentTaken&) const = default;
};

struct HourTakings {
  int hour = 0;  // 0 to 23
  int items = 0;
  Pence pence = 0;
  Pence refundPence = 0;

  bool operator==(const HourTakings&) const = default;
};

struct ReportTallies {
  std::optional<int> xCount{};  // number of X counts
  int promotionSales = 0;       // sales with a promotion saving
  Pence promotionPence = 0;     // the savings

  bool operator==(const ReportTallies&) const = default;
};

// Loyalty-scheme figures.
struct PrkShiftTotals {
  int customers = 0;
  int sales = 0;
  Pence pence = 0;
  Pence colleaguePence = 0;  // savings per tier
  Pence vipPence = 0;
  Pence memberPence = 0;

  bool operator==(const PrkShiftTotals&) const = default;

  [[nodiscard]] Pence discountPence() const { return colleaguePence + vipPence + memberPence; }
};

struct DepartmentTakings {
  QString name{};
  int items = 0;
  Pence pence = 0;
  Pence refundPence = 0;
  bool agency = false;  // sold on behalf of someone else

  bool operator==(const DepartmentTakings&) const = default;
};

// A paid out to a supplier.
struct SupplierPaid {
  Instant at{};
  QString supplier{};
  Pence pence = 0;
  std::optional<QString> reference{};
  QList<QString> invoices{};
  std::optional<QString> staffId{};

  bool operator==(const SupplierPaid&) const = default;
};

// A paid in, a safe drop or a paid out without a supplier.
struct MoneyMove {
  Instant at{};
  std::optional<QString> reference{};
  bool paidIn = false;
  QString what{};  // description
  Pence pence = 0;
  bool safeDrop = false;

  bool operator==(const MoneyMove&) const = default;
};

struct StaffFigures {
  QString staffId{};
  int sales = 0;
  Pence netPence = 0;  // sales less refunds with and without a receipt
  int lineVoids = 0;
  Pence lineVoidPence = 0;
  int voids = 0;  // voided plus cancelled sales
  Pence voidPence = 0;
  int receipt = 0;  // refunds with a receipt
  Pence receiptPence = 0;
  int none = 0;  // refunds without a receipt
  Pence nonePence = 0;
  int discounts = 0;
  Pence discountPence = 0;
  int noSales = 0;
  int wastage = 0;  // quantity
  Pence wastagePence = 0;
  int typed = 0;
  Pence typedPence = 0;
  int reduced = 0;
  Pence reducedPence = 0;
  int raised = 0;
  Pence raisedPence = 0;

  bool operator==(const StaffFigures&) const = default;
};

// Prices keyed for one product at one price.
struct PriceTyped {
  QString name{};
  std::optional<QString> barcode{};
  Pence unitPricePence = 0;
  int items = 0;
  Pence pence = 0;
  std::optional<QString> staffId{};
  Instant first{};  // the first such sale

  bool operator==(const PriceTyped&) const = default;
};

// Takings of one till in a shop-wide Z.
struct TillTakings {
  int number = 0;
  QString staffId{};
  std::optional<QString> staffName{};
  int sales = 0;
  Pence pence = 0;  // sales less refunds

  bool operator==(const TillTakings&) const = default;
};

struct VatTakings {
  int rate = 0;  // percent
  Pence grossPence = 0;
  Pence vatPence = 0;
  Pence refundedPence = 0;

  bool operator==(const VatTakings&) const = default;

  [[nodiscard]] Pence netPence() const { return grossPence - vatPence; }
};

// A cash count of one of this till's shifts.
struct ShiftHandover {
  Instant at{};
  HandoverKind kind = HandoverKind::handover;
  QString staffId{};
  std::optional<QString> nextStaffId{};  // who sold next
  Pence expectedPence = 0;
  std::optional<Pence> countedPence{};

  bool operator==(const ShiftHandover&) const = default;

  // Counted less expected (over is positive); none when nothing was counted.
  [[nodiscard]] std::optional<Pence> variancePence() const;
};

// One line of paid outs on the report: a name with how many and how much.
struct PaidOutTotal {
  QString name{};
  int count = 0;
  Pence pence = 0;

  bool operator==(const PaidOutTotal&) const = default;

  // One total per distinct name (exact text), sorted.
  [[nodiscard]] static QList<PaidOutTotal> addUp(const QList<std::pair<QString, Pence>>& paidOuts);
  // Sorted by name ignoring case; totals whose names differ only in case keep their order.
  [[nodiscard]] static QList<PaidOutTotal> sorted(QList<PaidOutTotal> totals);
};

struct ShiftTotals {
  std::optional<QList<PaymentTaken>> paymentsTaken{};  // none when not worked out
  QList<HourTakings> hours{};
  int hourDays = 1;  // shop days the hours cover
  std::optional<ReportTallies> tallies{};
  std::optional<PrkShiftTotals> prk{};  // none when no member sale is in the figures
  Pence floatPence = 0;                 // the first shift's, plus the other tills' in a shop-wide Z
  std::optional<Instant> openedAt{};    // the first shift's, when earlier shifts are covered
  int salesCount = 0;                   // voided sales included
  Pence salesPence = 0;
  Pence cashPence = 0;
  Pence cardPence = 0;
  Pence voucherPence = 0;
  QString voucherName{};
  int refundsCount = 0;
  Pence refundsPence = 0;
  Pence cashRefundedPence = 0;
  int cashRefundsCount = 0;  // refunds paid at least partly in cash
  Pence cardRefundedPence = 0;
  Pence voucherRefundedPence = 0;
  int voidsCount = 0;  // sales voided after completion
  Pence voidedPence = 0;
  Pence voidedCashPence = 0;
  Pence voidedCardPence = 0;
  Pence voidedVoucherPence = 0;
  int cancelledSalesCount = 0;  // open sales voided before payment
  Pence cancelledSalesPence = 0;
  Pence paidInPence = 0;
  Pence paidOutPence = 0;
  Pence safeDropPence = 0;
  Pence floatTopUpPence = 0;
  int safeDropCount = 0;
  int noSaleCount = 0;
  QList<DepartmentTakings> departments{};
  QList<SupplierPaid> suppliersPaid{};  // in time order
  QList<MoneyMove> moneyMoves{};        // in time order
  QList<StaffFigures> staff{};
  QList<PriceTyped> pricesTyped{};
  QList<VatTakings> vat{};  // highest rate first
  int heldCount = 0;        // parked sales still open on this till
  int unsentCount = 0;      // sales and refunds not yet uploaded
  int uploadErrorCount = 0;
  Pence cashbackPence = 0;  // handed out with card payments
  int cashbackCount = 0;
  QList<ShiftHandover> handovers{};  // in time order
  QList<TillTakings> tills{};        // per till of a shop-wide Z

  bool operator==(const ShiftTotals&) const = default;

  // Sales less refunds, and less sales voided after completion: a voided sale
  // stays in the sales figures, so it is taken out here once.
  [[nodiscard]] Pence netSalesPence() const { return salesPence - refundsPence - voidedPence; }
  [[nodiscard]] Pence netCashPence() const { return cashPence - cashRefundedPence - voidedCashPence; }
  [[nodiscard]] Pence netCardPence() const { return cardPence - cardRefundedPence - voidedCardPence; }
  [[nodiscard]] Pence netVoucherPence() const { return voucherPence - voucherRefundedPence - voidedVoucherPence; }
  // Takings of departments that sell on behalf of someone else.
  [[nodiscard]] Pence agencyPence() const;
  [[nodiscard]] Pence shopSalesPence() const { return salesPence - voidedPence - agencyPence(); }
  [[nodiscard]] Pence suppliersPaidPence() const;
  [[nodiscard]] int cancelledCount() const { return voidsCount + cancelledSalesCount; }
  [[nodiscard]] Pence cancelledPence() const { return voidedPence + cancelledSalesPence; }
  // What the drawer should hold: the float, plus cash taken and put in, less
  // cash given back, taken out or handed over as cashback on card payments.
  [[nodiscard]] Pence expectedCashPence() const;
  // The shop's word for vouchers in report texts: its own name, or "voucher".
  [[nodiscard]] QString voucherWord() const;
  // The paid-out lines of the report: paid outs without a supplier by their
  // description, then suppliers by name, all sorted by name ignoring case. A
  // description and a supplier of the same name stay two lines.
  [[nodiscard]] QList<PaidOutTotal> paidOutRows() const;
};

// Counted less expected: positive is over, negative short.
[[nodiscard]] inline Pence cashVariance(Pence countedPence, Pence expectedPence) {
  return countedPence - expectedPence;
}

// The number printed on an X or Z report taken at `at`: a Z report's when a
// Z number is given, else an X report's; dated by the shop's calendar.
[[nodiscard]] QString readNumber(Instant at, int tillNumber, const std::optional<QString>& shopCode,
                                 std::optional<std::int64_t> xNumber, std::optional<std::int64_t> zNumber,
                                 bool training = false);

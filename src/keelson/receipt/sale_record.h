// A completed sale as it is stored and read back: its lines (a kit's line
// followed by the lines of its parts), payments and the paid-outs taken from
// the drawer with it, with the figures worked out from them. Receipts, the
// shift figures and refunds all read sales in this form.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/payment_record.h"

// A paid-out taken from the drawer together with a sale, as handed to the
// recording of the sale.
struct SalePaidOut {
  std::int64_t amountPence = 0;
  std::optional<QString> reasonId{};
  std::optional<QString> categoryId{};  // the expense category
  std::optional<QString> reason{};
  std::optional<QString> approvedById{};

  bool operator==(const SalePaidOut&) const = default;
};

// A paid-out as carried on the stored sale.
struct PaidOutRecord {
  std::int64_t amountPence = 0;
  std::optional<QString> reason{};

  bool operator==(const PaidOutRecord&) const = default;
};

// How one paid-out is met: the part taken out of the sale's total, and the
// part handed back from the drawer beyond it.
struct PaidOutShare {
  std::int64_t creditPence = 0;
  std::int64_t givenBackPence = 0;
  PaidOutRecord paidOut{};

  bool operator==(const PaidOutShare&) const = default;
};

// One stored line of a sale.
struct SaleLineRecord {
  QString id{};
  QString productId{};                   // for a kit's part, the part's product
  QString name{};                        // as printed on the receipt
  std::optional<QString> description{};  // the product's own description text
  std::optional<QString> barcode{};
  std::optional<QString> departmentId{};
  bool isKit = false;                     // the header line of a kit
  std::optional<QString> parentLineId{};  // a kit part's kit line
  bool tracksStock = false;
  std::optional<std::int64_t> costPence{};      // only as read back from the database
  int quantity = 0;                             // whole units
  std::optional<std::int64_t> quantityMilli{};  // measured goods only
  std::int64_t unitPricePence = 0;              // of one unit, kilogram or litre
  // Kept only when below the unit price: the cashier raised the price.
  std::optional<std::int64_t> listPricePence{};
  int vatRate = 0;  // whole percent
  std::optional<QString> taxRateId{};
  SaleUnit saleUnit = SaleUnit::each;
  std::int64_t totalPence = 0;  // after the line's discount
  std::int64_t vatPence = 0;    // inside totalPence
  bool openPrice = false;       // keyed at the till or a day price
  std::int64_t discountPence = 0;
  // "none", "manual", "price", "reduction", "tier" or "promotion".
  QString discountSource = QStringLiteral("none");
  std::optional<int> discountPercent{};  // the keyed percent of a manual percent discount
  std::optional<QString> discountReasonId{};
  std::optional<QString> discountReason{};
  std::optional<QString> promotionId{};
  std::optional<QString> promotionName{};
  std::optional<QString> reductionId{};  // the reduced-price label
  std::optional<QString> scannedCode{};
  std::optional<QString> priceGroup{};     // the customer-group price used
  std::optional<QString> memberPriceId{};  // the loyalty member price used
  std::optional<QString> approvedBy{};     // who approved a cashier's price change
  bool cashbackCharge = false;

  bool operator==(const SaleLineRecord&) const = default;

  // The same line with a new cashback-charge flag and cost: the only things
  // of a stored line that are ever set after it is made.
  [[nodiscard]] SaleLineRecord _copyWith(bool newCashbackCharge, std::optional<std::int64_t> newCostPence) const;
};

struct SaleRecord {
  QString id{};
  QString shiftId{};
  QString staffId{};
  std::int64_t receiptSeq = 0;
  QString receiptNumber{};
  std::int64_t subtotalPence = 0;  // the lines' totals before the sale-wide discount
  int discountPercent = 0;
  std::int64_t discountPence = 0;
  std::int64_t vatPence = 0;
  std::int64_t totalPence = 0;  // subtotal less discount
  Instant soldAt{};
  // In basket order, each kit line followed by its parts.
  QList<SaleLineRecord> lines{};
  QList<PaymentRecord> payments{};                  // in tender order
  bool voided = false;                              // set only on read-back
  std::optional<QString> customerId{};              // the shop customer's person id
  std::optional<QString> organisationCustomerId{};  // the shop's customer record id
  std::optional<QString> staffPurchaseFor{};
  std::optional<QString> loyaltyMemberCode{};
  std::optional<QString> loyaltyMemberRef{};
  std::optional<Instant> loyaltyScannedAt{};
  std::optional<QString> loyaltyTier{};
  std::optional<QString> loyaltyGroup{};  // the sale's highest customer group
  std::optional<QString> receiptToken{};  // of the receipt link
  QList<PaidOutRecord> paidOuts{};

  bool operator==(const SaleRecord&) const = default;

  // The lines that are not a kit's parts.
  [[nodiscard]] QList<SaleLineRecord> topLines() const;
  // The parts of a kit line, in order.
  [[nodiscard]] QList<SaleLineRecord> componentsOf(const QString& kitLineId) const;
  // Units over the top lines; a measured line counts its whole quantity.
  [[nodiscard]] std::int64_t itemCount() const;
  [[nodiscard]] std::int64_t paidOutPence() const;
  // What the paid-outs take out of the sale's total.
  [[nodiscard]] std::int64_t paidOutCreditPence() const;
  // Paid-outs first use up the sale's total, in order; what goes beyond it
  // is cash handed back.
  [[nodiscard]] QList<PaidOutShare> paidOutShares() const;

  [[nodiscard]] SaleRecord withLines(QList<SaleLineRecord> newLines) const;
  [[nodiscard]] SaleRecord withPaidOuts(QList<PaidOutRecord> newPaidOuts) const;
  // Marks the lines sold from the shop's cashback-charge departments, keeping
  // their cost; the record itself when none is.
  [[nodiscard]] SaleRecord markCashbackCharge(const QSet<QString>& departmentIds) const;
};

// What one sale, refund or voided sale puts on paper, already worked out and
// worded where the wording depends on the record, and the shop's details that
// head every receipt, slip and report. The renderer only lays these out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

struct ReceiptSaving {
  QString label{};
  std::int64_t pence = 0;

  bool operator==(const ReceiptSaving&) const = default;
};

struct ReceiptItem {
  QString name{};
  std::optional<QString> description{};  // printed instead of the name when the design asks
  std::int64_t amountPence = 0;          // before any line saving
  int quantity = 1;                      // 1 for weighed and measured lines
  QStringList details{};                 // quantity and price, indented under the item
  QList<ReceiptSaving> savings{};
  QStringList parts{};  // a kit's components
  std::optional<QString> barcode{};
  std::optional<QString> reason{};  // refunds: why this item came back

  bool operator==(const ReceiptItem&) const = default;
};

struct ReceiptPayment {
  QString label{};
  std::int64_t amountPence = 0;  // tendered (else taken) plus cashback
  std::int64_t cashbackPence = 0;
  std::int64_t changePence = 0;
  bool mergeable = true;  // false for cards and paid-out shares

  bool operator==(const ReceiptPayment&) const = default;
};

struct ReceiptVat {
  int rate = 0;  // whole percent; 0 for the exempt row
  std::int64_t grossPence = 0;
  std::int64_t vatPence = 0;
  bool exempt = false;

  bool operator==(const ReceiptVat&) const = default;
};

struct ReceiptDoc {
  bool refund = false;
  QString number{};  // empty for a voided sale
  Instant time{};
  int tillNumber = 0;
  std::optional<QString> cashier{};
  std::optional<int> staffNumber{};
  std::optional<QString> originalReceipt{};
  std::optional<QString> reason{};
  QList<ReceiptItem> items{};
  std::int64_t subtotalPence = 0;
  int discountPercent = 0;
  std::int64_t totalPence = 0;
  std::int64_t savingsPence = 0;
  QList<ReceiptPayment> payments{};
  QList<ReceiptVat> vat{};
  std::int64_t vatPence = 0;
  std::optional<QString> receiptUrl{};
  bool voided = false;    // voided after it was completed
  bool voidSale = false;  // the record of a sale voided before payment
  std::optional<QString> approvedBy{};

  bool operator==(const ReceiptDoc&) const = default;
};

struct ReceiptShop {
  QString name{};
  std::optional<QString> logoUrl{};
  std::optional<QString> code{};
  std::optional<QString> shopCode{};
  QString legalName{};
  QString address{};  // lines separated by commas or line breaks
  std::optional<QString> phone{};
  std::optional<QString> vatNumber{};
  std::optional<QString> receiptHeader{};
  std::optional<QString> receiptFooter{};
  std::optional<QString> companyNumber{};
  std::optional<QString> email{};
  std::optional<QString> website{};
  std::optional<QString> openingHours{};  // already worded, one line per group of days
  std::optional<int> refundDays{};

  bool operator==(const ReceiptShop&) const = default;

  [[nodiscard]] ReceiptShop withLogo(std::optional<QString> newLogoUrl) const;
};

// The address cut at commas and line breaks, then "Tel " and the phone.
[[nodiscard]] QStringList shopAddressParts(const ReceiptShop& shop, bool includePhone = true);
// Like payments added together at the place of the first, in order of first
// appearance; card payments and paid-out shares always stay apart.
[[nodiscard]] QList<ReceiptPayment> mergePayments(const QList<ReceiptPayment>& payments);

// The shop's details printed on receipts, slips and reports, and the shop's
// rule for printing a receipt after a sale.
#pragma once

#include <QString>

#include <optional>

struct ReceiptShop {
  QString name{};
  std::optional<QString> logoUrl{};
  std::optional<QString> siteCode{};
  std::optional<QString> shopCode{};
  QString legalName{};
  std::optional<QString> address{};
  std::optional<QString> phone{};
  std::optional<QString> vatNumber{};
  std::optional<QString> receiptHeader{};
  std::optional<QString> receiptFooter{};
  std::optional<QString> companyNumber{};
  std::optional<QString> email{};
  std::optional<QString> website{};
  std::optional<int> refundDays{};

  bool operator==(const ReceiptShop&) const = default;
};

// Stored by name.
enum class ReceiptPrint { always, ask, never, list };

// "always", "ask", "never", "list".
QString toText(ReceiptPrint print);
// The setting of that name; never for none or an unknown code.
ReceiptPrint receiptPrintFromCode(const std::optional<QString>& code);

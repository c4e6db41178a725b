/*
 * Small helpers that copy a shop with another logo, split its address into lines and add like
 * payments together.
 */
#include "keelson/receipt/receipt_doc.h"

#include <QRegularExpression>

ReceiptShop ReceiptShop::withLogo(std::optional<QString> newLogoUrl) const {
  ReceiptShop copy = *this;
  copy.logoUrl = std::move(newLogoUrl);
  return copy;
}

QStringList shopAddressParts(const ReceiptShop& shop, bool includePhone) {
  // Takes the spaces around a separator with it, and empty pieces are skipped: "1 High St, ,
  // Leeds" gives "1 High St" and "Leeds".
  static const QRegularExpression separator(QStringLiteral("\\s*[,\\n]\\s*"));
  QStringList parts = shop.address.split(separator, Qt::SkipEmptyParts);
  if (includePhone && shop.phone && !shop.phone->trimmed().isEmpty())
    parts.append(QStringLiteral("Tel ") + *shop.phone);
  return parts;
}

QList<ReceiptPayment> mergePayments(const QList<ReceiptPayment>& payments) {
  QList<ReceiptPayment> merged;
  for (const ReceiptPayment& payment : payments) {
    bool added = false;
    // Both sides must be mergeable and share a label: Cash 500, an unmergeable Card 300 and Cash
    // 200 become Cash 700, Card 300.
    if (payment.mergeable) {
      for (ReceiptPayment& line : merged) {
        if (line.mergeable && line.label == payment.label) {
          line.amountPence += payment.amountPence;
          line.cashbackPence += payment.cashbackPence;
          line.changePence += payment.changePence;
          added = true;
          break;
        }
      }
    }
    if (!added) merged.append(payment);
  }
  return merged;
}

/*
 * Converts the print setting to its stored name and back; receiptPrintFromCode compares against
 * toText, so both directions share one set of names.
 */
#include "keelson/receipt/receipt_shop.h"

QString toText(ReceiptPrint print) {
  switch (print) {
    case ReceiptPrint::always:
      return QStringLiteral("always");
    case ReceiptPrint::ask:
      return QStringLiteral("ask");
    case ReceiptPrint::never:
      return QStringLiteral("never");
    case ReceiptPrint::list:
      return QStringLiteral("list");
  }
  // Reached only by a value outside the enum.
  return QStringLiteral("never");
}

ReceiptPrint receiptPrintFromCode(const std::optional<QString>& code) {
  if (!code) return ReceiptPrint::never;
  for (const ReceiptPrint print : {ReceiptPrint::always, ReceiptPrint::ask, ReceiptPrint::never, ReceiptPrint::list})
    if (toText(print) == *code) return print;
  return ReceiptPrint::never;
}

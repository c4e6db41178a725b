// The till's actions that a layout's action keys run, stored by their own ids.
#pragma once

#include <QString>

#include <optional>

enum class TillAction {
  noSale,
  refund,
  priceCheck,
  productCheck,
  recall,
  park,
  voidLine,
  voidTransaction,
  lock,
  paidIn,
  paidOut,
  safeDrop,
  floatTopUp,
  reprint,
  findReceipt,
  receiptHistory,
  wastage,
  xRead,
  zRead,
  backOffice,
  hardware,
  contactSupport,
  remoteSupport,
  printerToggle,
  menu,
  lineUp,
  lineDown,
  holdRecall,
  lineDiscount,
  exit,
};

// The stored id ("no-sale", "void-line", …).
QString toString(TillAction action);
std::optional<TillAction> tillActionFromString(const QString& storedId);
// The words of the action's key when its layout item has none.
QString tillActionLabel(TillAction action);

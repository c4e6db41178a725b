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

// The stored id ("no-sale", "void-line", …); back office is stored as "reconcile".
QString toText(TillAction action);
std::optional<TillAction> tillActionFromText(const QString& storedId);
// The words of the action's key when its layout item has none.
QString labelOf(TillAction action);
// Whether the fixed buttons of the classic looks may be set to run the action:
// every action but recall, hold and the menu, which have their own keys there.
bool isAssignableToButton(TillAction action);

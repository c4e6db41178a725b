/*
 * Maps till actions to their stored ids and key labels through one table, which serves the lookups
 * in both directions. A new action needs a row in it to have an id and a label.
 */
#include "keelson/pos_template/till_action.h"

#include <array>

#include "keelson/pos_template/layout_names.h"

namespace {
// Saved layouts hold the ids, so changing one stops saved keys from being recognised. Labels are
// display text and not unique: two actions share "Product check". The size must match the rows, as
// a missing row would leave an empty entry at the end without a compile error.
constexpr std::array<EnumName<TillAction>, 30> kActions{{
    {TillAction::noSale, "no-sale", "No sale"},
    {TillAction::refund, "refund", "Refund"},
    {TillAction::priceCheck, "price-check", "Product check"},
    {TillAction::productCheck, "product-check", "Product check"},
    {TillAction::recall, "recall", "Recall"},
    {TillAction::park, "park", "Hold"},
    {TillAction::voidLine, "void-line", "Void line"},
    {TillAction::voidTransaction, "void-transaction", "Void sale"},
    {TillAction::lock, "lock", "Lock till"},
    {TillAction::paidIn, "paid-in", "Paid in"},
    {TillAction::paidOut, "paid-out", "Paid out"},
    {TillAction::safeDrop, "safe-drop", "Safe drop"},
    {TillAction::floatTopUp, "float-top-up", "Float top-up"},
    {TillAction::reprint, "reprint", "Reprint receipt"},
    {TillAction::findReceipt, "find-receipt", "Receipt search"},
    {TillAction::receiptHistory, "receipt-history", "Transaction history"},
    {TillAction::wastage, "wastage", "Wastage"},
    {TillAction::xRead, "x-read", "X report"},
    {TillAction::zRead, "z-read", "Z report"},
    {TillAction::backOffice, "reconcile", "Back office"},
    {TillAction::hardware, "hardware", "System diagnostics"},
    {TillAction::contactSupport, "contact-support", "Contact support"},
    {TillAction::remoteSupport, "remote-support", "Remote support"},
    {TillAction::printerToggle, "printer-toggle", "Printer On/Off"},
    {TillAction::menu, "menu", "Menu"},
    {TillAction::lineUp, "line-up", "Line up"},
    {TillAction::lineDown, "line-down", "Line down"},
    {TillAction::holdRecall, "hold-recall", "Hold / Recall"},
    {TillAction::lineDiscount, "line-discount", "Discount"},
    {TillAction::exit, "exit", "Exit"},
}};

}  // namespace

QString toText(TillAction action) { return storedNameOf<TillAction>(kActions, action); }

// Recognises every id in the table; QuickKey::action then narrows the result to paid in and paid
// out.
std::optional<TillAction> tillActionFromText(const QString& storedId) {
  return memberNamed<TillAction>(kActions, storedId);
}

QString labelOf(TillAction action) { return labelIn<TillAction>(kActions, action); }

// Lists the exceptions, so a newly added action is assignable unless it is named here.
bool isAssignableToButton(TillAction action) {
  return action != TillAction::recall && action != TillAction::park && action != TillAction::menu;
}

// The guarded till steps, their permissions, labels and approver sentences.
#include "app/permissions/pos_action.h"

#include <array>

namespace {
// One row per step. `permission` is empty for a step that anyone signed in may take, and `name` is
// the text that toText and posActionFromText share, so changing it changes what both accept and
// return.
struct ActionFacts {
  PosAction action;
  const char* name;
  std::optional<TillPermission> permission;
  const char* label;
  const char* why;  // nullptr: none
};

using P = TillPermission;
using A = PosAction;

// Rows must stand in the declared order of PosAction, because factsOf finds a row by its position
// and never compares its `action`. Swapping two rows would compile and give each step the other's
// permission, label and sentence. A new step needs its enumerator, its row at the same place and a
// higher array size.
const std::array<ActionFacts, 35> kActions{{
    {A::voidTransaction, "voidTransaction", P::voidLine, "Voiding a transaction", nullptr},
    {A::shortChange, "shortChange", std::nullopt, "Taking cash short", "The drawer is short of change."},
    {A::lineDiscount, "lineDiscount", P::itemDiscount, "A discount", "This is more than you are allowed to give."},
    {A::priceOverride, "priceOverride", P::priceOverride, "A price override", nullptr},
    {A::priceReduce, "priceReduce", P::priceReduce, "Reducing a price", nullptr},
    {A::priceRaise, "priceRaise", P::priceRaise, "Raising a price", nullptr},
    {A::departmentSale, "departmentSale", P::departmentSale, "A department sale", nullptr},
    {A::enterPrice, "enterPrice", P::enterPrice, "Entering a price", nullptr},
    {A::reconcile, "reconcile", P::reconcile, "Opening Reconcile", nullptr},
    {A::backOffice, "backOffice", P::tillSettings, "Opening Back office", "Back office needs permission"},
    {A::seeCustomers, "seeCustomers", P::boCustomers, "Seeing customers", nullptr},
    {A::editCustomers, "editCustomers", P::boCustomersEdit, "Changing a customer", nullptr},
    {A::approveVariance, "approveVariance", P::approveVariance, "A cash difference",
     "The count is out by more than you can approve."},
    {A::reopenTill, "reopenTill", P::reopenTill, "Reopening the till", "The day\u2019s Z has been run."},
    {A::signInAfterShiftEnd, "signInAfterShiftEnd", P::closeTill, "Signing in after the shift ended",
     "Your shift has ended."},
    {A::refund, "refund", P::refunds, "A refund", nullptr},
    {A::refundAfterLimit, "refundAfterLimit", P::refundAfterLimit, "Refunding after the time limit", nullptr},
    {A::refundWithoutReceipt, "refundWithoutReceipt", P::refundWithoutReceipt, "Refunding without a receipt", nullptr},
    {A::closeTill, "closeTill", P::closeTill, "Closing the till", nullptr},
    {A::paidOut, "paidOut", P::pettyCash, "Paying money out", nullptr},
    {A::floatTopUp, "floatTopUp", P::floatAdjust, "Adding to the float", nullptr},
    {A::noSale, "noSale", P::noSale, "Opening the drawer", nullptr},
    {A::saleLeftOpen, "saleLeftOpen", P::saleLeftOpen, "A sale left open", nullptr},
    {A::remoteSupport, "remoteSupport", P::remoteSupport, "Allowing remote support", nullptr},
    {A::priceCheck, "priceCheck", P::priceCheck, "A price check", nullptr},
    {A::editProduct, "editProduct", P::boProductsEdit, "Changing a product", nullptr},
    {A::findReceipt, "findReceipt", P::findReceipt, "Finding a receipt", nullptr},
    {A::reprint, "reprint", P::findReceipt, "Reprinting a receipt", nullptr},
    {A::paidIn, "paidIn", P::floatAdjust, "Paying money in", nullptr},
    {A::safeDrop, "safeDrop", P::safeDrop, "A safe drop", nullptr},
    {A::wastage, "wastage", P::wastage, "Recording wastage", nullptr},
    {A::quickAdd, "quickAdd", P::quickAdd, "Adding a product", nullptr},
    {A::trainingMode, "trainingMode", P::trainingMode, "Training mode", nullptr},
    {A::adminMenu, "adminMenu", P::tillAdmin, "Opening System diagnostics", nullptr},
    {A::cardByHand, "cardByHand", P::cardByHand, "Taking a card by hand", nullptr},
}};

// The enumerator's value is the index: voidTransaction is 0 and reads the first row, cardByHand is
// 34 and reads the last. There is no bounds check, so only declared enumerators may be passed.
const ActionFacts& factsOf(PosAction action) { return kActions[static_cast<std::size_t>(action)]; }
}  // namespace

QString toText(PosAction action) { return QString::fromLatin1(factsOf(action).name); }

// Walks the table for an exact, case-sensitive match: "refund" gives PosAction::refund, while
// "Refund" or an empty text gives none. Callers must handle none; the customer pages' approval
// throws on it.
std::optional<PosAction> posActionFromText(const QString& name) {
  for (const ActionFacts& facts : kActions) {
    if (name == QLatin1String(facts.name)) return facts.action;
  }
  return std::nullopt;
}

// Built from the table on the first call and kept for the rest of the run, so the returned
// reference stays valid.
const QList<PosAction>& allPosActions() {
  static const QList<PosAction> all = [] {
    QList<PosAction> list;
    for (const ActionFacts& facts : kActions) list.append(facts.action);
    return list;
  }();
  return all;
}

std::optional<TillPermission> permissionOf(PosAction action) { return factsOf(action).permission; }

// Read as UTF-8, as the sentences in `why` are: the one for reopenTill holds a curly apostrophe
// that Latin-1 would turn into wrong characters.
QString labelOf(PosAction action) { return QString::fromUtf8(factsOf(action).label); }

// A step without a sentence gives none rather than an empty text, so the caller can tell that
// there is nothing to show.
std::optional<QString> why(PosAction action) {
  const char* text = factsOf(action).why;
  if (text == nullptr) return std::nullopt;
  return QString::fromUtf8(text);
}

// Two kinds of step are settled before the table's permission counts: editProduct, which has extra
// conditions, and departmentSale and enterPrice, which are open to all. For those two,
// permissionOf still names a permission, so it can't stand in for this check.
bool mayDo(const StaffMember& member, PosAction action) {
  if (action == PosAction::editProduct) {
    // Someone who may change products at the till always may; otherwise it
    // takes a manager who may set prices and edit products in the back office.
    if (member.may(TillPermission::changeProduct)) return true;
    // A cashier without changeProduct is refused here even when holding both boPrices and
    // boProductsEdit.
    if (member.role == StaffRole::cashier) return false;
    // Passing this is not yet a yes: the step goes on to the table's check below, which asks for
    // boProductsEdit as well.
    if (!member.may(TillPermission::boPrices)) return false;
  }
  // Anyone signed in may ring up a department or key a price; the permissions
  // of the same names are left to the back office.
  if (action == PosAction::departmentSale || action == PosAction::enterPrice) return true;
  // A step with no permission in the table, such as shortChange, falls through to true.
  if (const auto permission = permissionOf(action)) return member.may(*permission);
  return true;
}

// Separate from mayDo: neither calls the other, so a caller that needs both answers must ask both.
bool shopAllows(PosAction action, const TillSettings& settings) {
  if (action == PosAction::voidTransaction) return settings.transactionVoidEnabled;
  return true;
}

bool mayKeepPriceForToday(const StaffMember& member) { return member.may(TillPermission::priceOverride); }

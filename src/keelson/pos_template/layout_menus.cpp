/*
 * Holds the ids and labels of the action bar's buttons and the menu's entries, and reads both
 * lists from a layout document. The two readers treat poor input differently: a bar that breaks
 * its rules is replaced whole by the default bar, while a menu keeps every entry it recognises and
 * has the required ones added. Both drop unknown ids and repeats and keep the document's order.
 */
#include "keelson/pos_template/layout_menus.h"

#include <array>

#include "keelson/pos_template/layout_names.h"

namespace {
constexpr std::array<EnumName<BarAction>, 10> kBarActions{{
    {BarAction::voidLine, "void-line", "Void line"},
    {BarAction::priceCheck, "price-check", "Product check"},
    {BarAction::recall, "recall", "Recall"},
    {BarAction::refund, "refund", "Refund"},
    {BarAction::noSale, "no-sale", "No sale"},
    {BarAction::lock, "lock", "Lock till"},
    {BarAction::park, "park", "Hold"},
    {BarAction::profile, "profile", "Profile"},
    {BarAction::receiptHistory, "receipt-history", "Transaction history"},
    {BarAction::menu, "menu", "Menu"},
}};

// The row order is also the order of the default menu, and a row added here appears in that menu
// as well.
constexpr std::array<EnumName<MenuItem>, 18> kMenuItems{{
    {MenuItem::refund, "refund", "Refund"},
    {MenuItem::findReceipt, "find-receipt", "Receipt search"},
    {MenuItem::receiptHistory, "receipt-history", "Transaction history"},
    {MenuItem::paidIn, "paid-in", "Paid in"},
    {MenuItem::paidOut, "paid-out", "Paid out"},
    {MenuItem::safeDrop, "safe-drop", "Safe drop"},
    {MenuItem::floatTopUp, "float-top-up", "Float top-up"},
    {MenuItem::noSale, "no-sale", "No sale"},
    {MenuItem::priceCheck, "price-check", "Product check"},
    {MenuItem::wastage, "wastage", "Wastage"},
    {MenuItem::lock, "lock", "Lock till"},
    {MenuItem::changeCashier, "change-cashier", "Shift change"},
    {MenuItem::hardware, "hardware", "Hardware"},
    {MenuItem::xRead, "x-read", "X report"},
    {MenuItem::zRead, "z-read", "Z report"},
    {MenuItem::reconcile, "reconcile", "Reconcile"},
    {MenuItem::contactSupport, "contact-support", "Contact support"},
    {MenuItem::remoteSupport, "remote-support", "Remote support"},
}};
}  // namespace

QString toText(BarAction action) { return storedNameOf<BarAction>(kBarActions, action); }
std::optional<BarAction> barActionFromText(const QString& storedId) {
  return memberNamed<BarAction>(kBarActions, storedId);
}
QString labelOf(BarAction action) { return labelIn<BarAction>(kBarActions, action); }

QString toText(MenuItem item) { return storedNameOf<MenuItem>(kMenuItems, item); }
std::optional<MenuItem> menuItemFromText(const QString& storedId) {
  return memberNamed<MenuItem>(kMenuItems, storedId);
}
QString labelOf(MenuItem item) { return labelIn<MenuItem>(kMenuItems, item); }

// Must itself satisfy validActionBar, because parseActionBar returns it unchecked. It already has
// the full 8 buttons, so adding one means removing another.
QList<BarAction> defaultActionBar() {
  return {BarAction::voidLine, BarAction::priceCheck,     BarAction::park,    BarAction::recall,
          BarAction::refund,   BarAction::receiptHistory, BarAction::profile, BarAction::menu};
}

QList<MenuItem> defaultMenu() {
  QList<MenuItem> menu;
  for (const auto& name : kMenuItems) menu << name.member;
  return menu;
}

// Four to eight buttons, Menu among them, none repeated.
bool validActionBar(const QList<BarAction>& bar) {
  if (bar.size() < 4 || bar.size() > 8 || !bar.contains(BarAction::menu)) return false;
  // indexOf finds the first place a button stands, so a repeat shows as an index lower than its
  // own.
  for (qsizetype i = 0; i < bar.size(); ++i)
    if (bar.indexOf(bar[i]) != i) return false;
  return true;
}

// Works on its own copy of the list and leaves entries already present where they are.
QList<MenuItem> withRequired(QList<MenuItem> menu) {
  for (const MenuItem required : {MenuItem::xRead, MenuItem::zRead, MenuItem::remoteSupport})
    if (!menu.contains(required)) menu << required;
  // Has to follow the loop, which guarantees a Z report to stand behind; without one, indexOf
  // gives -1 and Reconcile would land at the front. A menu of only Refund becomes Refund, X
  // report, Z report, Reconcile, Remote support.
  if (!menu.contains(MenuItem::reconcile)) menu.insert(menu.indexOf(MenuItem::zRead) + 1, MenuItem::reconcile);
  return menu;
}

QList<BarAction> parseActionBar(const OrderedJson* value) {
  if (!value || !value->is_array()) return defaultActionBar();
  QList<BarAction> bar;
  for (const auto& element : *value) {
    const QString id = layout_json::readText(&element).value_or(QString());
    if (id == u"printer") continue;
    // The old Discount entry opened what is now the Hold key.
    const auto action = id == u"discount" ? BarAction::park : barActionFromText(id);
    // Repeats go before the bar is judged, so they can make it too short: discount, park, recall,
    // menu leaves three buttons, and the default bar is used.
    if (action && !bar.contains(*action)) bar << *action;
  }
  // A bar that is too long is not trimmed; nine different buttons also give the default.
  return validActionBar(bar) ? bar : defaultActionBar();
}

// Only a missing value or one that is not a list gives the default menu. An empty list gives just
// the four entries that withRequired adds.
QList<MenuItem> parseMenu(const OrderedJson* value) {
  if (!value || !value->is_array()) return defaultMenu();
  QList<MenuItem> menu;
  for (const auto& element : *value) {
    QString id = layout_json::readText(&element).value_or(QString());
    // Renamed before the lookup, so end-shift and x-read in one list count as the same entry and
    // appear once.
    if (id == u"end-shift")
      id = QStringLiteral("x-read");
    else if (id == u"close-till")
      id = QStringLiteral("z-read");
    else if (id == u"send-logs")
      id = QStringLiteral("contact-support");
    const auto item = menuItemFromText(id);
    if (item && !menu.contains(*item)) menu << *item;
  }
  return withRequired(menu);
}

/*
 * Holds the fixed tables of menu tiles and builds the list to show from a layout's menu. menuTiles
 * looks up each layout entry in the main table by id, adds the extras and stores the resulting
 * count. The size functions take that count by default, so menuTiles has to run before the menu is
 * sized by it.
 */
#include "features/sale_screen/domain/actions/menu_tiles.h"

#include <algorithm>

namespace {

MenuAction tile(const char* id, const char* title, const char* subtitle, const char* icon,
                std::optional<QString> action, bool own = false) {
  return MenuAction{QString::fromUtf8(id),   QString::fromUtf8(title), QString::fromUtf8(subtitle),
                    QString::fromUtf8(icon), std::move(action),        own};
}

// One count for the whole program, returned by reference so that menuTiles can write it and
// menuCount read it. It starts at the length of the main table, so keep the 19 in step when tiles
// are added or removed.
int& lastCount() {
  static int count = 19;
  return count;
}

}  // namespace

const QList<MenuAction>& menuActionTable() {
  static const QList<MenuAction> table{
      tile("x-read", "X Report (Shift End)", "Print, hand over", "summarize", std::nullopt),
      tile("z-read", "Z Report (Day End)", "Count cash, close till", "event_available", QStringLiteral("closeTill"),
           true),
      tile("reconcile", "Back office", "Reconcile, customers, users", "business_center", QStringLiteral("backOffice")),
      tile("paid-in", "Paid in", "Cash into drawer", "input", QStringLiteral("paidIn")),
      tile("paid-out", "Paid out", "Cash out with reason", "output", QStringLiteral("paidOut")),
      tile("safe-drop", "Safe drop", "Cash to the safe", "savings", QStringLiteral("safeDrop")),
      tile("float-top-up", "Float top-up", "Cash from the safe", "account_balance_wallet",
           QStringLiteral("floatTopUp")),
      tile("no-sale", "No sale", "Open drawer", "point_of_sale", QStringLiteral("noSale")),
      tile("reprint", "Reprint receipt", "Last receipt", "print", QStringLiteral("reprint")),
      tile("refund", "Refund", "From the receipt", "undo", QStringLiteral("refund")),
      tile("price-check", "Product check", "Scan without selling", "qr_code_scanner", QStringLiteral("priceCheck")),
      tile("wastage", "Wastage", "Scan what is thrown away", "delete_sweep", QStringLiteral("wastage")),
      tile("hardware", "System diagnostics", "Devices, updates", "build", QStringLiteral("adminMenu")),
      tile("find-receipt", "Receipt search", "By number, date, time", "search", QStringLiteral("findReceipt")),
      tile("receipt-history", "Transaction history", "Today\u2019s receipts", "receipt_long",
           QStringLiteral("findReceipt")),
      tile("lock", "Lock till", "Switch user", "lock", std::nullopt),
      tile("change-cashier", "Shift change", "Hand over the till", "swap_horiz", std::nullopt),
      tile("contact-support", "Contact support", "Report a problem", "support_agent", std::nullopt),
      tile("remote-support", "Remote support", "Let us connect", "cast_connected", std::nullopt),
  };
  return table;
}

// The order matters here: extraMenuTiles picks these entries by position.
const QList<MenuAction>& extraMenuActions() {
  static const QList<MenuAction> extras{
      tile("exit-training", "Exit training", "Back to real selling", "logout", std::nullopt),
      tile("getting-started", "Getting started", "Set up this till", "flag", std::nullopt),
      tile("training-mode", "Training mode", "Practise, nothing counts", "school", QStringLiteral("trainingMode")),
  };
  return extras;
}

// Searches the main table first, then the extras, and returns a copy of the entry.
std::optional<MenuAction> menuActionById(const QString& id) {
  for (const QList<MenuAction>* list : {&menuActionTable(), &extraMenuActions()}) {
    for (const MenuAction& action : *list) {
      if (action.id == id) return action;
    }
  }
  return std::nullopt;
}

QList<MenuAction> extraMenuTiles(bool training) {
  const QList<MenuAction>& extras = extraMenuActions();
  if (training) return {extras.at(0)};
  return {extras.at(1), extras.at(2)};
}

// The switched-off ids apply to the layout's entries alone; the extras are added unfiltered. An
// entry repeated in the layout gives a repeated tile.
QList<MenuAction> menuTiles(const QList<MenuAction>& extras, const QList<MenuItem>& menuItems,
                            const QSet<QString>& switchedOff) {
  QList<MenuAction> tiles;
  for (MenuItem item : menuItems) {
    const QString id = toText(item);
    if (switchedOff.contains(id)) continue;
    for (const MenuAction& action : menuActionTable()) {
      if (action.id == id) {
        tiles << action;
        break;
      }
    }
  }
  tiles << extras;
  // Counted after the extras are added, as they take up room in the grid too.
  lastCount() = static_cast<int>(tiles.size());
  return tiles;
}

int menuCount() { return lastCount(); }

MenuSize menuDialogSize(double screenHeight, int tileCount) {
  // Adding 3 rounds a part-filled row up: 19 tiles give 22 / 4 = 5 rows. No tiles still count as
  // one row, which keeps the division below from dividing by zero.
  const int rows = std::clamp((tileCount + 3) / 4, 1, 99);
  const double gaps = (rows - 1) * 10.0;
  // With five rows on a screen 768 high, the gaps take 40 and each tile gets (768 - 232 - 40) / 5
  // = 99.2, for a grid of 536. At 600 high the share would be 65.6, so the minimum of 88 is used
  // and the grid is 480.
  const double tileHeight = std::clamp((screenHeight - 232 - gaps) / rows, 88.0, 136.0);
  return MenuSize{tileHeight, rows * tileHeight + gaps};
}

// Both functions must be given the same count for the dialog to fit its grid: 19 tiles at 768 high
// give 536 + 170 = 706.
double menuDialogHeight(double screenHeight, int tileCount) {
  return menuDialogSize(screenHeight, tileCount).gridHeight + 170;
}

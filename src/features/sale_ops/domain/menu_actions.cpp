/*
 * Turns a shop's menu layout into tiles and works out how large a grid they need. menuTiles looks
 * up each layout id in one fixed table, adds the caller's extras and stores the resulting count in
 * a variable shared by the whole program. The size functions take that count as their default
 * argument, so a size asked for without a count fits the menu built last. Build the tiles before
 * asking for the size.
 */
#include "features/sale_ops/domain/menu_actions.h"

#include <algorithm>
#include <cmath>

namespace {

// Written by menuTiles and read through lastMenuTileCount. The starting value matches the 19 rows
// of the table below, so keep the two in step.
int gMenuCount = 19;

// The texts are read as UTF-8 because some hold characters beyond ASCII, such as the apostrophe in
// "Today’s receipts". A missing action stays none and does not become an empty string.
MenuTile tile(const char* id, const char* title, const char* subtitle, const char* icon,
                std::optional<const char*> action = std::nullopt, bool permissionOnly = false) {
  return MenuTile{QString::fromUtf8(id),
                    QString::fromUtf8(title),
                    QString::fromUtf8(subtitle),
                    QString::fromUtf8(icon),
                    action ? std::optional<QString>(QString::fromUtf8(*action)) : std::nullopt,
                    permissionOnly};
}

}  // namespace

const QList<MenuTile>& menuActions() {
  // Built on the first call and kept, so every call returns the same list. menuTiles relies on
  // this when it takes the begin and end of its search from separate calls.
  static const QList<MenuTile> table{
      tile("x-read", "X Report (Shift End)", "Print, hand over", "summarize"),
      tile("z-read", "Z Report (Day End)", "Count cash, close till", "lock_clock", "closeTill", true),
      tile("reconcile", "Back office", "Reconcile, customers, users", "storefront", "backOffice"),
      tile("paid-in", "Paid in", "Cash into drawer", "login", "paidIn"),
      tile("paid-out", "Paid out", "Cash out with reason", "logout", "paidOut"),
      tile("safe-drop", "Safe drop", "Cash to the safe", "savings", "safeDrop"),
      tile("float-top-up", "Float top-up", "Cash from the safe", "account_balance_wallet", "floatTopUp"),
      tile("no-sale", "No sale", "Open drawer", "point_of_sale", "noSale"),
      tile("reprint", "Reprint receipt", "Last receipt", "print", "reprint"),
      tile("refund", "Refund", "From the receipt", "undo", "refund"),
      tile("price-check", "Product check", "Scan without selling", "qr_code_scanner", "priceCheck"),
      tile("wastage", "Wastage", "Scan what is thrown away", "delete_sweep", "wastage"),
      tile("hardware", "System diagnostics", "Devices, updates", "build", "adminMenu"),
      tile("find-receipt", "Receipt search", "By number, date, time", "receipt_long", "findReceipt"),
      tile("receipt-history", "Transaction history", "Today’s receipts", "history", "findReceipt"),
      tile("lock", "Lock till", "Switch user", "lock"),
      tile("change-cashier", "Shift change", "Hand over the till", "swap_horiz"),
      tile("contact-support", "Contact support", "Report a problem", "support_agent"),
      tile("remote-support", "Remote support", "Let us connect", "screen_share"),
  };
  return table;
}

MenuTile gettingStartedTile() { return tile("getting-started", "Getting started", "Set up this till", "flag"); }
MenuTile trainingModeTile() {
  return tile("training-mode", "Training mode", "Practise, nothing counts", "school", "trainingMode");
}
MenuTile exitTrainingTile() { return tile("exit-training", "Exit training", "Back to real selling", "logout"); }

QList<MenuTile> menuTiles(const QList<QString>& layoutIds, const QSet<QString>& leftOut,
                            const QList<MenuTile>& extras) {
  QList<MenuTile> tiles;
  // Walking the layout, not the table, gives the layout's order; an id listed twice gives two
  // tiles.
  for (const QString& id : layoutIds) {
    if (leftOut.contains(id)) continue;
    const auto found = std::find_if(menuActions().cbegin(), menuActions().cend(),
                                    [&id](const MenuTile& action) { return action.id == id; });
    if (found != menuActions().cend()) tiles << *found;
  }
  // The extras are not checked against leftOut.
  tiles << extras;
  gMenuCount = int(tiles.size());
  return tiles;
}

int lastMenuTileCount() { return gMenuCount; }

MenuSize menuDialogSize(double screenHeight, int tileCount) {
  // Adding 3 before dividing rounds up: 19 tiles give 22 / 4 = 5 rows. The lower bound of one row
  // keeps an empty menu from dividing by zero below.
  const int rows = std::clamp((tileCount + 3) / 4, 1, 99);
  const double gaps = (rows - 1) * 10.0;
  // With 19 tiles on a screen 900 high, the gaps take 40 and each tile gets (900 - 232 - 40) / 5 =
  // 125.6, within the limits. The grid is then 5 × 125.6 + 40 = 668 high.
  const double tileHeight = std::clamp((screenHeight - 232 - gaps) / rows, 88.0, 136.0);
  return MenuSize{tileHeight, rows * tileHeight + gaps};
}

double menuDialogHeight(double screenHeight, int tileCount) {
  return menuDialogSize(screenHeight, tileCount).gridHeight + 170;
}

QString holdLimitText(qint64 held) {
  if (held == 1) return QStringLiteral("There is already a sale on hold.");
  return QStringLiteral("There are already ") + QString::number(held) + QStringLiteral(" sales on hold.");
}

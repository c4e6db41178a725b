// The entries of a layout's action bar and of the till's menu, the rules that
// keep both usable (a bar always holds Menu, the menu always offers the
// reports and remote support), and their reading from a layout document.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/json_fields.h"

// Stored by the ids below.
enum class BarAction { voidLine, priceCheck, recall, refund, noSale, lock, park, profile, receiptHistory, menu };
// "void-line", "price-check", "recall", "refund", "no-sale", "lock", "park",
// "profile", "receipt-history", "menu".
QString toText(BarAction action);
std::optional<BarAction> barActionFromText(const QString& storedId);
QString labelOf(BarAction action);

// Stored by the ids below.
enum class MenuItem {
  refund,
  findReceipt,
  receiptHistory,
  paidIn,
  paidOut,
  safeDrop,
  floatTopUp,
  noSale,
  priceCheck,
  wastage,
  lock,
  changeCashier,
  hardware,
  xRead,
  zRead,
  reconcile,
  contactSupport,
  remoteSupport,
};
// The stored ids are the words of the members in lower case joined by hyphens
// ("find-receipt", "change-cashier", "x-read", …).
QString toText(MenuItem item);
std::optional<MenuItem> menuItemFromText(const QString& storedId);
QString labelOf(MenuItem item);

// Void line, Product check, Hold, Recall, Refund, Transaction history, Profile, Menu.
QList<BarAction> defaultActionBar();
// Every menu entry in declaration order.
QList<MenuItem> defaultMenu();

// 4 to 8 entries, none repeated, Menu among them.
bool validActionBar(const QList<BarAction>& bar);
// The entries with X report, Z report and remote support added at the end when
// missing, and reconcile directly after the Z report when missing.
QList<MenuItem> withRequired(QList<MenuItem> menu);

// A document's "actionBar": unknown and repeated entries are skipped, an old
// "discount" entry is Hold; anything that is not a usable bar gives the default bar.
QList<BarAction> parseActionBar(const OrderedJson* value);
// A document's "menu": unknown and repeated entries are skipped, retired ids
// read as their successors, and the result is completed by withRequired.
QList<MenuItem> parseMenu(const OrderedJson* value);

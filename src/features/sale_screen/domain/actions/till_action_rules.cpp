/*
 * Decides, from settings and facts passed in, what the till's action keys, bar and menu offer and
 * what its messages say. Ids tie the parts together: switchedOffIds gathers what the settings and
 * training turn off, and menuHiddenIds adds what the menu need not repeat. The bar and the action
 * keys share one rule for wastage mode. The functions keep no state between calls, so the same
 * input gives the same result.
 */
#include "features/sale_screen/domain/actions/till_action_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

// Shared by the switched-off set and the bar's Void sale entry, so both use the same id.
const QString kVoidTransaction = QStringLiteral("void-transaction");

QString barIcon(BarAction action) {
  switch (action) {
    case BarAction::voidLine:
      return QStringLiteral("remove_circle_outline");
    case BarAction::priceCheck:
      return QStringLiteral("qr_code_scanner");
    case BarAction::recall:
      return QStringLiteral("restore");
    case BarAction::refund:
      return QStringLiteral("undo");
    case BarAction::noSale:
      return QStringLiteral("point_of_sale");
    case BarAction::lock:
      return QStringLiteral("lock");
    case BarAction::park:
      return QStringLiteral("pause_circle");
    case BarAction::profile:
      return QStringLiteral("account_circle");
    case BarAction::receiptHistory:
      return QStringLiteral("receipt_long");
    case BarAction::menu:
      return QStringLiteral("menu");
  }
  return QStringLiteral("circle");
}

bool isActionKey(const LayoutItem& item, TillAction action) {
  return item.kind == ItemKind::action && item.action == action;
}

}  // namespace

TillSettings settingsOrFallback(const std::optional<TillSettings>& settings) {
  return settings.value_or(TillSettings{});
}

QSet<QString> switchedOffIds(const TillSettings& settings, bool training) {
  QSet<QString> off;
  if (!settings.refundsEnabled) off << QStringLiteral("refund");
  if (!settings.paidInEnabled) off << QStringLiteral("paid-in");
  if (!settings.paidOutEnabled) off << QStringLiteral("paid-out");
  if (!settings.transactionVoidEnabled) off << kVoidTransaction;
  // Off whatever the settings say, although the menu's table has tiles for both.
  off << QStringLiteral("change-cashier") << QStringLiteral("float-top-up");
  if (training) {
    off << QStringLiteral("reconcile") << QStringLiteral("hardware") << QStringLiteral("contact-support")
        << QStringLiteral("remote-support");
  }
  return off;
}

// Finds which cash keys the screen already has, so that menuHiddenIds can leave their tiles out of
// the menu. A quick key counts on every look.
PaidKeysOnScreen paidKeysOnScreen(const PosTemplate& layout, const QList<TillAction>& quickKeyActions) {
  PaidKeysOnScreen keys;
  keys.paidOut = quickKeyActions.contains(TillAction::paidOut);
  keys.paidIn = quickKeyActions.contains(TillAction::paidIn);
  for (const LayoutItem& item : layout.items) {
    if (isActionKey(item, TillAction::paidOut)) keys.paidOut = true;
    // On the standard look a Paid in key among the layout's items does not count, so the menu
    // keeps its tile; a Paid out key counts on any look.
    if (isActionKey(item, TillAction::paidIn) && layout.look != LayoutLook::standard) keys.paidIn = true;
  }
  return keys;
}

QSet<QString> menuHiddenIds(const QSet<QString>& switchedOff, bool zOffered, PaidKeysOnScreen keys) {
  QSet<QString> hidden = switchedOff;
  if (!zOffered) hidden << QStringLiteral("z-read");
  // Hidden even when refunds are enabled, unlike the bar's refund entry, which follows the
  // setting.
  hidden << QStringLiteral("refund");
  if (keys.paidOut) hidden << QStringLiteral("paid-out");
  if (keys.paidIn) hidden << QStringLiteral("paid-in");
  return hidden;
}

// Compares ids rather than enum values because layout keys and bar entries come from different
// enums.
bool usableInWastage(const QString& id) { return id == u"void-line" || id == u"profile"; }

ActionKeyFace actionKeyFace(TillAction action, const std::optional<QString>& label, bool anyOnHold, bool wastage) {
  ActionKeyFace face;
  // A label of spaces alone counts as none, while one with words is used untrimmed.
  face.words = label && !label->trimmed().isEmpty() ? *label : labelOf(action);
  face.held =
      anyOnHold && (action == TillAction::park || action == TillAction::recall || action == TillAction::holdRecall);
  face.enabled = !wastage || usableInWastage(toText(action));
  return face;
}

// Keeps the bar's order, drops refund when refunds are off, and adds Void sale, which is not taken
// from the bar's own list.
QList<BarEntry> barEntries(const QList<BarAction>& bar, const TillSettings& settings, bool wastage,
                           const std::optional<QString>& personName, bool anyOnHold) {
  QList<BarEntry> entries;
  for (BarAction action : bar) {
    if (action == BarAction::refund && !settings.refundsEnabled) continue;
    BarEntry entry{toText(action), labelOf(action), barIcon(action)};
    if (action == BarAction::profile) entry.label = personName.value_or(QStringLiteral("Profile"));
    if (action == BarAction::recall) entry.heldDot = anyOnHold;
    entry.enabled = !wastage || usableInWastage(entry.id);
    entries << entry;
  }
  if (!settings.transactionVoidEnabled) return entries;

  const BarEntry voidSale{kVoidTransaction, QStringLiteral("Void sale"), QStringLiteral("delete_forever"), !wastage};
  auto at = [&](const QString& id) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
      if (entries.at(i).id == id) return i;
    }
    return qsizetype{-1};
  };
  // Void sale goes just before Void line, or failing that before Menu, or at the end: a bar of
  // recall and menu becomes recall, Void sale, menu. With an empty bar the place is 0, which
  // insert accepts.
  qsizetype place = at(QStringLiteral("void-line"));
  if (place < 0) place = at(QStringLiteral("menu"));
  if (place < 0) place = entries.size();
  entries.insert(place, voidSale);
  return entries;
}

// Digits alone are pence, but a point makes them pounds: "12" is 12, "12.50" is 1250 and ".5" is
// 50. Signs, "12." and empty text give none. The digit limits keep the result well within 64 bits.
std::optional<std::int64_t> keyedCashPence(const QString& typed) {
  static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}$"));
  static const QRegularExpression pointed(QStringLiteral("^([0-9]{0,7})\\.([0-9]{1,2})$"));
  if (plain.match(typed).hasMatch()) return typed.toLongLong();
  const QRegularExpressionMatch match = pointed.match(typed);
  if (!match.hasMatch()) return std::nullopt;
  QString pence = match.captured(2);
  // A single digit after the point is tens of pence, so "12.5" is 1250 and not 1205.
  if (pence.size() == 1) pence += u'0';
  return match.captured(1).toLongLong() * 100 + pence.toLongLong();
}

// Any one of these facts is enough, so an empty basket can still belong to an open sale.
bool saleOpen(const SaleOpenFacts& facts) {
  return !facts.basketEmpty || facts.cashLine || facts.tendersWithoutSale || facts.saving || facts.paying;
}

QString refundMessage(const QString& refundNumber, std::int64_t cardPence, std::int64_t voucherPence,
                      std::int64_t cashPence, const QString& voucherName, bool drawerOpened) {
  QStringList parts;
  // With a card or voucher share, each share above zero is named: 500 to the card and 200 in cash
  // read "£5.00 back to the card" and "give back £2.00 in cash". Otherwise the cash amount stands
  // alone, even when it is zero.
  if (cardPence != 0 || voucherPence != 0) {
    if (cardPence > 0) parts << formatPence(cardPence) + QStringLiteral(" back to the card");
    if (voucherPence > 0)
      parts << QStringLiteral("give back ") + formatPence(voucherPence) + QStringLiteral(" in ") + voucherName;
    if (cashPence > 0) parts << QStringLiteral("give back ") + formatPence(cashPence) + QStringLiteral(" in cash");
  } else {
    parts << QStringLiteral("give back ") + formatPence(cashPence);
  }
  QString message = QStringLiteral("Refund ") + refundNumber + QStringLiteral(" \u00b7 ") + parts.join(u" \u00b7 ");
  if (!drawerOpened) message += QStringLiteral(" \u00b7 open the drawer with its key");
  return message;
}

QString afterCashMessage(CashMovementType type, std::int64_t amountPence, const std::optional<QString>& supplier,
                         bool drawerOpened) {
  QString message = labelOf(type) + QStringLiteral(" ") + formatPence(amountPence);
  message += supplier ? QStringLiteral(" to ") + *supplier : QStringLiteral(" \u00b7 logged");
  if (!drawerOpened) message += QStringLiteral(" \u00b7 open the drawer with its key");
  return message;
}

// Each pass covers the whole list before the next begins, so a shared key late in the list beats
// an id or name near its start. Names are compared last, ignoring case and outer spaces.
std::optional<CashReason> keyReason(const QList<CashReason>& reasons, const QString& reasonKey,
                                    const std::optional<QString>& keyLabel) {
  for (const CashReason& reason : reasons) {
    if (reason.sharedKey == reasonKey) return reason;
  }
  for (const CashReason& reason : reasons) {
    if (reason.id == reasonKey) return reason;
  }
  const QString label = keyLabel.value_or(QString()).trimmed().toLower();
  // Stops here so that a key without a label cannot match a reason whose name is blank.
  if (label.isEmpty()) return std::nullopt;
  for (const CashReason& reason : reasons) {
    if (reason.name.trimmed().toLower() == label) return reason;
  }
  return std::nullopt;
}

QString cashbackKeyLabel(const std::optional<QString>& ownLabel, std::int64_t pendingPence) {
  // The key's own label wins even while cashback is pending, so the amount is then not shown.
  if (ownLabel && !ownLabel->isEmpty()) return *ownLabel;
  if (pendingPence <= 0) return QStringLiteral("Cashback");
  return QStringLiteral("Cashback ") + formatPence(pendingPence);
}

// Slot 0 has no number in its key; slot 2 gives "reminded-2".
QString zReminderKey(int slot) {
  return slot == 0 ? QStringLiteral("reminded") : QStringLiteral("reminded-%1").arg(slot);
}

// The value stays the same through one shop day and changes on the next. For a shift opened on
// Monday, Monday gives the shift id alone and Tuesday gives the id followed by Tuesday's date.
QString zReminderValue(const QString& shiftId, Instant openedAt, Instant now) {
  const QDate today = shopTime(now).date();
  // Days are compared in shop time, so the change comes at the shop's midnight. A clock that reads
  // earlier than the opening day also gives the id alone.
  if (today <= shopTime(openedAt).date()) return shiftId;
  return shiftId + QStringLiteral(" ") + today.toString(Qt::ISODate);
}

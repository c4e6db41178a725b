// The rules behind the sale screen's till actions, apart from any screen:
// which menu and bar entries the shop's settings, the layout, training and
// wastage mode leave, when a sale counts as open, the words of the refund and
// cash-movement toasts, how an action key finds the shop reason it stands
// for, and the keys under which Z reminders are remembered.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/cash/cash_movement_type.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/clock.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/till_action.h"

// The settings the till works with while the shop's have not arrived: paid in
// off, paid out on, transaction voids on, refunds on.
[[nodiscard]] TillSettings settingsOrFallback(const std::optional<TillSettings>& settings);

// Menu and key ids the shop's settings and training mode switch off.
[[nodiscard]] QSet<QString> switchedOffIds(const TillSettings& settings, bool training);

// Whether the layout already shows a paid-in or paid-out key, so that the
// menu need not offer the tile. `quickKeyActions` are the action keys of the
// first quick-key page. A paid-in layout item counts only outside the standard look.
struct PaidKeysOnScreen {
  bool paidIn = false;
  bool paidOut = false;
};
[[nodiscard]] PaidKeysOnScreen paidKeysOnScreen(const PosTemplate& layout, const QList<TillAction>& quickKeyActions);

// The ids the menu leaves out: the switched-off ones, the Z when it cannot be
// offered, refund always (it lives on the bar and keys), and the paid in and
// out that a key on screen already offers.
[[nodiscard]] QSet<QString> menuHiddenIds(const QSet<QString>& switchedOff, bool zOffered, PaidKeysOnScreen keys);

// Whether an action bar entry or action key stays usable in wastage mode.
[[nodiscard]] bool usableInWastage(const QString& id);

// An action key the layout places, as the standard look draws it: the
// item's own words, else the action's; the held-sale colours on the hold and
// recall keys while sales are on hold; in wastage mode usable only when the
// action is.
struct ActionKeyFace {
  QString words{};
  bool held = false;
  bool enabled = true;

  bool operator==(const ActionKeyFace&) const = default;
};
[[nodiscard]] ActionKeyFace actionKeyFace(TillAction action, const std::optional<QString>& label, bool anyOnHold,
                                          bool wastage);

// One entry of the action bar as drawn: a disabled entry keeps its words and icon.
struct BarEntry {
  QString id{};  // the bar action's id, or "void-transaction" for Void sale
  QString label{};
  QString icon{};
  bool enabled = true;
  bool heldDot = false;  // the recall entry while a sale is on hold

  bool operator==(const BarEntry&) const = default;
};

// The layout's bar with Refund left out when refunds are off, and Void sale
// placed before Void line (else before Menu, else at the end) when
// transaction voids are on. `personName` labels the profile entry.
[[nodiscard]] QList<BarEntry> barEntries(const QList<BarAction>& bar, const TillSettings& settings, bool wastage,
                                         const std::optional<QString>& personName, bool anyOnHold);

// What the open sale is made of when staff ask for a step that needs none.
struct SaleOpenFacts {
  bool basketEmpty = true;
  bool cashLine = false;
  bool tendersWithoutSale = false;  // tenders taken and no completed sale yet
  bool saving = false;
  bool paying = false;  // a payment window is open or a paid sale is being finished
};
[[nodiscard]] bool saleOpen(const SaleOpenFacts& facts);

// An amount keyed in the product box for a cash key: digits alone carry two
// implied decimals ("250" is £2.50), digits with a point and one or two
// decimals read as written ("2.5" is £2.50); anything else gives none.
[[nodiscard]] std::optional<std::int64_t> keyedCashPence(const QString& typed);

// The toast after a refund: "Refund R-1 · £2.00 back to the card · give back £3.50 in cash".
[[nodiscard]] QString refundMessage(const QString& refundNumber, std::int64_t cardPence, std::int64_t voucherPence,
                                    std::int64_t cashPence, const QString& voucherName, bool drawerOpened);
// The toast after a recorded cash movement: "Paid out £2.50 · logged", "Paid out £40.00 to Dairy Co".
[[nodiscard]] QString afterCashMessage(CashMovementType type, std::int64_t amountPence,
                                       const std::optional<QString>& supplier, bool drawerOpened);

// The shop reason an action key stands for: by shared key, else by id, else
// by name (trimmed, ignoring case) against the key's label.
[[nodiscard]] std::optional<CashReason> keyReason(const QList<CashReason>& reasons, const QString& reasonKey,
                                                  const std::optional<QString>& keyLabel);

// The cashback quick key's words: its own label when the layout gives one,
// else "Cashback", with the pending amount once cashback is asked for.
[[nodiscard]] QString cashbackKeyLabel(const std::optional<QString>& ownLabel, std::int64_t pendingPence);

// "reminded" for the first reminder, "reminded-1" … "reminded-3" after it.
[[nodiscard]] QString zReminderKey(int slot);
// The shift's id, with the shop date after a space once the shop day has
// moved on since the shift opened, so a shift running past midnight is
// reminded again on its new day.
[[nodiscard]] QString zReminderValue(const QString& shiftId, Instant openedAt, Instant now);

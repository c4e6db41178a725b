// The two slip areas of the back office: "X and Z reports", the reports this
// till printed, each printed again as a copy; and "Loss prevention", this
// till's cash movements, wastage slips and void sales, each shown as its slip
// copy and, except a void sale, printed again. Every tab reads this till's own
// rows since the start of the chosen period.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/till/till_identity.h"
#include "features/auth/data/staff_repository.h"
#include "features/back_office/presentation/back_office_state.h"
#include "features/back_office/presentation/slips/slip_area.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "features/sale/data/sale_repository.h"
#include "features/shift/data/shift_repository.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/value_notifier.h"

using SlipIdentityHolder = ValueNotifierOf<std::optional<TillIdentity>>;
using SlipSettingsHolder = ValueNotifierOf<std::optional<TillSettings>>;

// What the slip areas read and print with.
struct SlipAreaStores {
  std::shared_ptr<ShiftRepository> shifts;
  std::shared_ptr<SaleRepository> sales;
  std::shared_ptr<StaffRepository> staff;
  std::shared_ptr<ReceiptPrinting> printing;
  std::shared_ptr<SlipIdentityHolder> identity;  // none inside: the till is not enrolled
};

// The Staff cell of a void sale when the shop's staff list could not be read.
inline const QString kStaffNameUnread = QStringLiteral("Name unavailable");

// X reports, then Z reports.
[[nodiscard]] QList<SlipTab> xzReportTabs(const SlipAreaStores& stores);
// Paid in (only when the shop allows it), Paid out, Safe drop, Wastage, Void sales.
[[nodiscard]] QList<SlipTab> lossPreventionTabs(const SlipAreaStores& stores, bool paidInAllowed);

// A cash tab's empty words: "No paid outs".
[[nodiscard]] QString cashTabEmptyText(CashMovementType type);
// A wastage slip's Number, Product and Reason cells: each name and each
// reason given once, in the order they first occur.
[[nodiscard]] QStringList wastageCells(const WastageSlipRecord& slip);

[[nodiscard]] BoRoute xzReportsRoute(const SlipAreaStores& stores);
// Follows the shop's settings: the page is made afresh whenever paid in is
// switched on or off, so no tab moves under the one chosen. While the
// settings are not known paid in is not allowed.
[[nodiscard]] BoRoute lossPreventionRoute(const SlipAreaStores& stores, std::shared_ptr<SlipSettingsHolder> settings);

// The shop's data and the open sale's sums as the sale screen reads them: the
// layout in force, departments, tax rates, held sales, winnings and what the
// customer pays, the cash the drawer should hold. Each follows its source
// live, on the UI thread.
#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/cash_line.h"
#include "features/sale/domain/held_sale.h"
#include "features/sale/domain/tax_rate.h"
#include "features/sale_screen/presentation/items/button_look_cache.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/catalogue/department.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/pos_template/pos_template.h"

// The layout start-up read before the first screen, or none; training gives
// its own container the layout in force this way too.
extern const Provider<std::optional<PosTemplate>> initialPosTemplateProvider;
// The latest layout: the one given at start, then each the layout store
// gives; none until either has.
extern const Provider<ValueNotifierOf<std::optional<PosTemplate>>> posTemplateProvider;
// The layout in force: the latest, or the built-in classic layout until there
// is one, so a layout is always in force.
extern const Provider<ValueNotifierOf<PosTemplate>> activeTemplateProvider;
extern const Provider<ValueNotifierOf<InputMode>> inputModeProvider;
// Whether the layout in force offers the printer switch anywhere.
extern const Provider<ValueNotifierOf<bool>> printerSwitchShownProvider;

extern const Provider<ValueNotifierOf<QList<Department>>> departmentsProvider;
extern const Provider<ValueNotifierOf<QList<TaxRate>>> taxRatesProvider;

// Held sales, and how many there are (none while the count loads).
extern const Provider<ValueNotifierOf<QList<HeldSale>>> parkedSalesProvider;
extern const Provider<ValueNotifierOf<std::optional<std::int64_t>>> heldSalesCountProvider;
extern const Provider<ValueNotifierOf<bool>> anyOnHoldProvider;

// The sale's cash lines when they are all paid outs taken with shopping:
// winnings, credited against the goods.
extern const Provider<ValueNotifierOf<QList<CashLine>>> paidOutsOnSaleProvider;
extern const Provider<ValueNotifierOf<std::int64_t>> winningsProvider;
// The winnings credited: never more than the goods come to.
extern const Provider<ValueNotifierOf<std::int64_t>> winningsCreditProvider;
// What the customer pays for the goods after discounts and winnings.
extern const Provider<ValueNotifierOf<std::int64_t>> payableTotalProvider;

// The session's reason, tender and supplier lists, read once and kept live:
// also the voucher tender's name and the tenders hidden on this till.
extern const Provider<ShiftReasonLists> shiftReasonListsProvider;

// The look of the product keys (photo or colour) from the organisation's
// product fields setting: photo until read and when reading fails; the sale
// screen drops it as it opens, so a changed setting shows on the next sale.
extern const Provider<ButtonLookCache> buttonLookProvider;

// The cash the drawer should hold for the open shift, asked afresh at each
// call: none without an open shift or when the totals cannot be read.
using DrawerCash = std::function<QCoro::Task<std::optional<std::int64_t>>()>;
extern const Provider<DrawerCash> drawerCashProvider;

// The winnings credit of `winnings` against goods worth `goodsPence`.
std::int64_t winningsCredit(std::int64_t winnings, std::int64_t goodsPence);
// The lines that count as winnings: all paid outs, on a sale with goods.
QList<CashLine> paidOutsOnSale(const QList<CashLine>& lines, bool basketEmpty);

// The session's shared values: who the till is, who is signed in, the open
// shift, the repositories every screen works through, and the day flags the
// router follows. Each starts with an in-memory value or implementation that
// serves the demo; start-up puts the till's own in their place before any
// screen reads them.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/data/shop_repository.h"
#include "core/till/till_identity.h"
#include "features/auth/domain/staff_member.h"
#include "features/sale/data/basket_store.h"
#include "features/sale/data/receipt_link.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/left_open_sale.h"
#include "features/sale/session/session_operations.h"
#include "features/shift/data/reconcile_repository.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/data/z_due_store.h"
#include "features/shift/domain/shift.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/cash/opening_hours.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/receipt/sale_record.h"

using TillIdentityHolder = ValueNotifierOf<std::optional<TillIdentity>>;
using StaffHolder = ValueNotifierOf<std::optional<StaffMember>>;
using ShiftHolder = ValueNotifierOf<std::optional<Shift>>;
using FlagHolder = ValueNotifierOf<bool>;
using InstantHolder = ValueNotifierOf<Instant>;
using StaffIdHolder = ValueNotifierOf<std::optional<QString>>;
// The latest settings of the shop; none until the first arrive.
using TillSettingsHolder = ValueNotifierOf<std::optional<TillSettings>>;

// One sync pass now.
using SyncNow = std::function<QCoro::Task<>()>;
// Called on every touch and key while the till runs.
using StaffActivity = std::function<void()>;

// --- Session state ---

extern const Provider<TillIdentityHolder> tillIdentityProvider;
// The shop's country as the till's identity gives it; empty before the till
// knows its identity.
[[nodiscard]] QString shopCountry(ProviderContainer& container);
extern const Provider<StaffHolder> currentStaffProvider;
extern const Provider<ShiftHolder> currentShiftProvider;
// Whether the getting-started guide still waits to be shown.
extern const Provider<FlagHolder> gettingStartedProvider;

// A sale someone else left open on this till, found when the basket loads.
extern const Provider<ValueNotifierOf<std::optional<LeftOpenSale>>> leftOpenProvider;
// Who ended the shift and which shift it was, for the sign-in screen after a close.
extern const Provider<ValueNotifierOf<std::optional<ShiftEndedBy>>> shiftEndedByProvider;
// The last sale recorded on this till.
extern const Provider<ValueNotifierOf<std::optional<SaleRecord>>> lastSaleProvider;
// The cash line picked on the sale screen, by its place in the list.
extern const Provider<ValueNotifierOf<std::optional<int>>> cashLineSelectedProvider;

// Fixed switches of the session: no part of the till changes them.
// A completed sale with change or cashback stays on show, for this long.
extern const Provider<bool> saleEndedTotalsOnProvider;
extern const Provider<std::chrono::seconds> saleEndedTotalsTtlProvider;
// Cashback with shopping is offered, and its charge is in use.
extern const Provider<bool> cashbackWithSaleProvider;
extern const Provider<bool> cashbackChargeProvider;
// The payment step does not check the drawer's cash before giving change.
extern const Provider<bool> shortChangeWarningProvider;

// --- Repositories and services ---

extern const Provider<SaleRepository> saleRepositoryProvider;
extern const Provider<ShiftRepository> shiftRepositoryProvider;
// The in-memory one answers for the till "t" while the PC is no till.
extern const Provider<ReconcileRepository> reconcileRepositoryProvider;
extern const Provider<BasketStore> basketStoreProvider;
extern const Provider<ZDueStore> zDueStoreProvider;
extern const Provider<ReceiptLink> receiptLinkProvider;
extern const Provider<SyncStatusNotifier> syncStatusProvider;
extern const Provider<SyncNow> syncNowProvider;
// Exists for its effects: start-up's one runs the background services while
// the till has an identity. The default does nothing.
extern const Provider<QObject> syncControllerProvider;
extern const Provider<StaffActivity> staffActivityProvider;

// --- Shop data and the day's flags ---

// Without a till identity: the no-settings value at once; with one, the
// shop's settings as they change.
extern const Provider<TillSettingsHolder> tillSettingsProvider;
// The till's notion of now for the day flags; moved only by the screens that
// tick it, so the flags change at a tick and never in between.
extern const Provider<InstantHolder> tillClockProvider;
// The shop requires a Z before a new shop day.
extern const Provider<FlagHolder> zDueLockProvider;
// The open shift began on an earlier shop day while the Z lock is on.
extern const Provider<FlagHolder> zDueProvider;
// The shop's own rows: its code (for the crash reports' tags), its settings
// and its opening hours. The demo's knows no code and no hours; start-up
// binds the till database's.
extern const Provider<ShopRepository> shopRepositoryProvider;
// The minute of the shop day at which the shop closes today, or none; worked
// out again when the shop date or the shop changes.
extern const Provider<ValueNotifierOf<std::optional<int>>> zCloseMinuteProvider;
// The Z reminder now due (0 to 3), or none.
extern const Provider<ValueNotifierOf<std::optional<int>>> zReminderDueProvider;
// Who ran an X on the open shift that still waits for its float count.
extern const Provider<StaffIdHolder> xByProvider;
// A float count is due after an X.
extern const Provider<FlagHolder> floatDueProvider;
// An X count is being finished from the sale screen.
extern const Provider<FlagHolder> xFinishingProvider;

// The signed-in member's id and the open shift's id, as their holders have them now.
std::optional<QString> staffIdOf(const StaffHolder& staff);
std::optional<QString> shiftIdOf(const ShiftHolder& shift);

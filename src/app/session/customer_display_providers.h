// The customer display's side of the session: the one display of this run,
// the monitors it may go on and the one chosen, the sale as the customer sees
// it, the shop's display data, the keeping of the slides' media, and the
// runner that ties them together while the till app runs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/start/composition_root.h"
#include "core/db/sync/sync_database.h"
#include "core/demo/mock_store.h"
#include "app/session/session_providers.h"
#include "core/till/till_identity.h"
#include "features/customer_display/data/customer_display.h"
#include "features/customer_display/data/display_data_source.h"
#include "features/customer_display/data/display_media_keeper.h"
#include "features/customer_display/data/monitor_source.h"
#include "features/customer_display/session/chosen_display_monitor.h"
#include "features/customer_display/session/customer_display_runner.h"
#include "features/customer_display/session/display_snapshot_notifier.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"

// The display of this run, made once and closed when the session ends.
extern const Provider<CustomerDisplay> customerDisplayDriverProvider;
// How this PC's monitors are listed.
extern const Provider<MonitorSource> monitorSourceProvider;
// The monitor the display goes on: picked from the polled list and the
// display's screen setting; none while there is no list.
extern const Provider<ChosenDisplayMonitor> customerDisplayScreenProvider;
// The sale as the customer sees it, told only of real changes.
extern const Provider<DisplaySnapshotNotifier> displaySnapshotProvider;
// The shop's display data: the defaults until start-up binds the shop's own.
extern const Provider<ValueNotifierOf<DisplayData>> customerDisplayDataProvider;
// Keeps the slides' pictures and videos on this PC.
extern const Provider<DisplayMediaKeeper> displayMediaKeeperProvider;
// Built by the app root and kept for as long as the till app runs.
extern const Provider<CustomerDisplayRunner> customerDisplayRunnerProvider;

// Whether this run can list monitors at all: not in a headless run, where no
// monitor says nothing about the customer display.
[[nodiscard]] bool canListDisplayMonitors();

// The shop's display data from the till database, for the shop the till's
// identity names as it changes.
[[nodiscard]] std::shared_ptr<DisplayDataSource> databaseDisplayData(std::shared_ptr<SyncDatabase> db,
                                                                     std::shared_ptr<TillIdentityHolder> identity);
// The demo shop's display data, under the demo organisation's name.
[[nodiscard]] std::shared_ptr<DisplayDataSource> demoDisplayDataSource(std::shared_ptr<MockStore> store,
                                                                       QString businessName);
// Binds the shop's display data from `source`; its failed reads are reported
// and the last data kept.
void bindCustomerDisplayData(std::vector<ProviderOverride>& list,
                             std::function<std::shared_ptr<DisplayDataSource>(ProviderContainer&)> sourceOf);

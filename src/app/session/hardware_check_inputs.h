// The System diagnostics dialog over the session: its controller's inputs
// read from the provider container (the devices, the printer's status, the
// card machine's status and whether the linked one is still being looked up,
// this PC's monitors and the customer display's test, the test page's till
// line, the build's version, the Data tab's services), and the session's Data
// tab code gate, whose lock outlives any one dialog.
#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/start/composition_root.h"
#include "features/hardware/domain/data_code.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "keelson/platform/provider_container.h"
#include "keelson/storage/local_store.h"

// Keyed with the till's own secret, which start-up binds; until then (and in
// the demo) it has no key and never opens the Data tab.
extern const Provider<DataCodeGate> dataCodeGateProvider;

// A gate keyed with `key` that logs each try with who is signed in.
[[nodiscard]] std::shared_ptr<DataCodeGate> makeDataCodeGate(ProviderContainer& container, QByteArray key);

// The till's own key for the Data tab's code: made at random the first time
// it is asked for and kept in the store's secrets from then on. It is never
// logged or shown.
QCoro::Task<QByteArray> dataCodeKey(LocalStore& store);

// Binds the gate keyed with this till's key. A store that cannot give the key
// is reported and leaves the gate without one, so the tab stays shut.
QCoro::Task<> bindDataCodeGate(std::vector<ProviderOverride>& list, std::shared_ptr<LocalStore> store);

// The dialog's inputs, over the session, asking `drawerQuestion` whether the
// drawer opened when the till cannot tell.
[[nodiscard]] HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container,
                                                                  std::shared_ptr<DrawerQuestion> drawerQuestion);

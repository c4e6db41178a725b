// The System diagnostics dialog over the session: its controller's inputs
// read from the provider container (the devices, the printer's status, the
// card machine's status and whether the linked one is still being looked up,
// this PC's monitors and the customer display's test, the test page's till
// line, the build's version, the Data tab's services), and the session's Data
// tab code gate, whose lock outlives any one dialog, keyed with the build's key.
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

// The build's key for the Data tab's daily code (the CMake setting
// TILL_DATA_CODE_KEY). It is the same on every till of the build, so support
// can work out the day's code and tell staff; empty, no code opens the tab.
// It is never logged or shown.
[[nodiscard]] QByteArray builtInDataCodeKey();
// The build's key, as the session's gate reads it.
extern const Provider<QByteArray> dataCodeKeyProvider;
// Keyed with `dataCodeKeyProvider`'s key.
extern const Provider<DataCodeGate> dataCodeGateProvider;

// A gate keyed with `key` that logs each try with who is signed in.
[[nodiscard]] std::shared_ptr<DataCodeGate> makeDataCodeGate(ProviderContainer& container, QByteArray key);

// The dialog's inputs, over the session, asking `drawerQuestion` whether the
// drawer opened when the till cannot tell.
[[nodiscard]] HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container,
                                                                  std::shared_ptr<DrawerQuestion> drawerQuestion);

class QQuickItem;

// Opens the dialog over `over` with `device` selected; completes when it closes.
QCoro::Task<void> showHardwareCheck(ProviderContainer& container, QQuickItem* over,
                                    std::shared_ptr<DrawerQuestion> drawerQuestion, DeviceKind device);

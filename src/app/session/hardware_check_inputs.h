// The System diagnostics dialog over the session: its controller's inputs
// read from the provider container (the devices, the printer's status, this
// PC's monitors, the test page's till line, the build's version), and the
// session's Data tab code gate, whose lock outlives any one dialog.
#pragma once

#include <QByteArray>

#include <memory>

#include "features/hardware/domain/data_code.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "keelson/platform/provider_container.h"

// Keyed with the till's own secret, which start-up binds; until then (and in
// the demo) it has no key and never opens the Data tab.
extern const Provider<DataCodeGate> dataCodeGateProvider;

// A gate keyed with `key` that logs each try with who is signed in.
[[nodiscard]] std::shared_ptr<DataCodeGate> makeDataCodeGate(ProviderContainer& container, QByteArray key);

// The dialog's inputs; the display test, the card machine's look-up state
// and the Data tab's services are left for the caller to add.
[[nodiscard]] HardwareCheckController::Inputs hardwareCheckInputs(ProviderContainer& container);

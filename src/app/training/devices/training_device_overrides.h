// What a training container puts in place of the till's devices and cloud
// services, read once from the till's own container when training starts:
// the hardware settings in force, the linked card machine, the devices (the
// printer and drawer in their training forms, the practice card machine and
// refunds when the till's machine is linked), the till's sounds and remote
// support (the same objects, so a support request can be answered during
// training and acts on the real till), and offline forms of the sync status,
// updates, the customer display, online price checks, the shared catalogue,
// the online caches and loyalty. The training's identity, staff, layout and
// repositories are the training container's own business.
#pragma once

#include <vector>

#include "app/start/composition_root.h"
#include "keelson/platform/provider_container.h"

// To be applied to the training container; `till` is read now and not kept.
[[nodiscard]] std::vector<ProviderOverride> trainingDeviceOverrides(ProviderContainer& till);

// This PC's monitors as the windowing system reports them, the till's own
// screen marked primary.
#pragma once

#include <QList>

#include "features/hardware/domain/monitor_info.h"

[[nodiscard]] QList<MonitorInfo> screenMonitors();

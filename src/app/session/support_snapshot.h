// What support sees of this till when the cloud asks for its logs: sync and
// PC facts gathered here, and the till's state read by the snapshot's own
// fixed queries. Nothing from the cloud's request reaches the database: the
// request only says that logs are wanted.
#pragma once

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

class StartContext;

// The snapshot of the till now. With the session container known, its sync
// status is included; before, only what the start made is.
QCoro::Task<nlohmann::ordered_json> supportSnapshot(StartContext& context);

// The sync facts: "mode", "online", "live", "syncedAt", "problem", "powerSync"
// and the REST fall-back's "restPullAt" and "restError".
nlohmann::ordered_json syncFacts(StartContext& context);

/*
 * Gathers what the till knows about its own state into one JSON answer for support. The sync facts
 * come from the session's status when there is a container, and from the sync client and the REST
 * fall-back when those have been made; the snapshot then adds the PC's facts and what the
 * repository reads from the database. It needs the store, clock, log and database of the start
 * context in place.
 */
#include "app/session/support_snapshot.h"

#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/data/powersync_till_snapshot_repository.h"
#include "core/hardware/till_snapshot.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

nlohmann::ordered_json syncFacts(StartContext& context) {
  nlohmann::ordered_json facts = nlohmann::ordered_json::object();
  std::optional<SyncStatus> status;
  if (context.container) status = context.container->read(syncStatusProvider)->status();
  // With no container the status is unknown: the mode reads "powersync", and "online" and "live"
  // are left out rather than given as false.
  facts["mode"] = status && status->fallback ? "rest" : "powersync";
  if (status) {
    facts["online"] = status->online;
    facts["live"] = status->live;
    if (const auto synced = status->lastSync()) facts["syncedAt"] = isoNow(*synced).toStdString();
    if (status->problem) facts["problem"] = status->problem->toStdString();
  }
  nlohmann::ordered_json powerSync = nlohmann::ordered_json::object();
  if (context.sync) {
    const SyncClientStatus client = context.sync->currentStatus();
    powerSync["connected"] = client.connected;
    if (client.lastSyncedAt) powerSync["lastSyncedAt"] = isoNow(*client.lastSyncedAt).toStdString();
    if (client.uploadError) powerSync["uploadError"] = errorText(client.uploadError).toStdString();
    if (client.downloadError) powerSync["downloadError"] = errorText(client.downloadError).toStdString();
  } else {
    // Without a sync client this key is still written, so "powerSync" has "connected" in either
    // case.
    powerSync["connected"] = false;
  }
  facts["powerSync"] = powerSync;
  if (context.fallback) {
    const FallbackState& rest = context.fallback->state();
    if (rest.lastPull) facts["restPullAt"] = isoNow(*rest.lastPull).toStdString();
    if (rest.error) facts["restError"] = rest.error->toStdString();
  }
  return facts;
}

QCoro::Task<nlohmann::ordered_json> supportSnapshot(StartContext& context) {
  // Taken before the first wait, so these facts show the moment of the request and not the time
  // after the staff list was read.
  const nlohmann::ordered_json sync = syncFacts(context);
  const QHash<QString, QString> staffNames = staffNamesOf(co_await context.store->readJson(QStringLiteral("staff")));
  SnapshotPc pc;
  if (const auto identity = currentIdentity(context)) pc.tillName = identity->tillName;
  pc.database = snapshotText(context.database.file);
  pc.clockReport = context.clock->report();
  const nlohmann::ordered_json pcFacts = snapshotPcMap(pc);
  PowerSyncTillSnapshotRepository facts(context.database.db);
  co_return co_await buildTillSnapshot(*context.log, pcFacts, facts, staffNames, sync);
}

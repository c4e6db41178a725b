// What support sees of a till when it asks for its logs: what waits to be
// uploaded and why it may be stuck, what the backend refused, when a journal
// row last got through, how big the database is, and the PC and sync facts
// the caller gathers. Each part is read on its own, so a failing read leaves
// a note among the problems instead of spoiling the rest.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/data/till_snapshot_repository.h"

class DeviceLog;

// {"waiting", "waitingTotal", "lastUploadProblem", "notAccepted", "sync",
// "pc"[, "problems"]}. Never fails because of a read.
QCoro::Task<nlohmann::ordered_json> buildTillSnapshot(DeviceLog& log, nlohmann::ordered_json pc,
                                                      TillSnapshotRepository& facts, QHash<QString, QString> staffNames,
                                                      nlohmann::ordered_json sync);

// Staff id to name from the device document "staff" (its "staff" list: the
// "displayName", else the "name", else "").
QHash<QString, QString> staffNamesOf(const std::optional<nlohmann::ordered_json>& staffDocument);

// The facts of the PC that the caller knows.
struct SnapshotPc {
  // The till's name, while the till has an identity.
  std::optional<QString> tillName;
  // How the database was found at opening, in the snapshot's words.
  QString database;
  // The till clock's report.
  nlohmann::ordered_json clockReport = nlohmann::ordered_json::object();
  // {"printer", "drawer", "terminal"} descriptions, while the devices exist.
  std::optional<nlohmann::ordered_json> devices;
};
// {"version", "os", "hostname"[, "till"], "database", clock report keys[, "devices"]}.
nlohmann::ordered_json snapshotPcMap(const SnapshotPc& pc);

// "Sale", "Refund", "Void", "Cash in or out", "Open or close till", "Hold",
// "Stock", "Till journal", or "Till record" for any other queued row type.
QString waitingLabel(const QString& type);

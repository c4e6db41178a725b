// What our sync client needs from the till to sync: credentials for the sync
// service, and the upload of the writes queued in the till database (uploads
// go to the backend, not to the sync service).
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class SyncDatabase;

struct SyncCredentials {
  // The sync service's address.
  QUrl endpoint;
  QString token;
  Instant expiresAt;
  bool operator==(const SyncCredentials&) const = default;
};

class SyncConnector {
 public:
  virtual ~SyncConnector() = default;
  // Fresh credentials, or none when this PC may not sync (the client then
  // stays unconnected). Called whenever the client needs a token.
  virtual QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() = 0;
  // Uploads the oldest queued write transaction; fails when it stays queued.
  virtual QCoro::Task<> uploadData(SyncDatabase& db) = 0;
};

// The sync service carries the shop's data and the till's token, so it is
// reached over https only; plain http is let through for the PC itself
// (a service on a loopback address), never for another host.
bool isAllowedSyncEndpoint(const QUrl& endpoint);

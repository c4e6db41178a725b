// Which sync service addresses the client may use.
#include "core/db/sync/sync_connector.h"

#include <QHostAddress>

bool isAllowedSyncEndpoint(const QUrl& endpoint) {
  if (!endpoint.isValid() || endpoint.host().isEmpty()) return false;
  const QString scheme = endpoint.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = endpoint.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

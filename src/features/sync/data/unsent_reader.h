// The money-bearing records of this till that have not reached the cloud yet:
// the newest sales, refunds, voids, cash movements and wastage still waiting
// in the sync client's upload queue, for staff to see and send by hand.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "keelson/format/shop_time.h"
#include "keelson/platform/provider_container.h"

class SyncDatabase;

struct UnsentItem {
  // When the record happened, in shop time; now when it does not say.
  ShopDateTime at;
  QString what;
  // The receipt or refund number.
  std::optional<QString> number;
  std::optional<qint64> pence;
  bool operator==(const UnsentItem&) const = default;
};

// The staff-facing kind of a waiting record, from its table and its `type`.
QString unsentLabel(const QString& table, const std::optional<QString>& type);

// Newest first, at most 500. Reads only.
QCoro::Task<std::vector<UnsentItem>> readUnsent(SyncDatabase& db);

// What screens call to read the waiting records. The default reads nothing;
// start-up hands screens one bound to the till database.
using UnsentReader = std::function<QCoro::Task<std::vector<UnsentItem>>()>;
UnsentReader emptyUnsentReader();
UnsentReader unsentReaderOf(std::shared_ptr<SyncDatabase> db);

// The reader screens use: none waiting until start-up puts one bound to the
// till database in its place, so a container without it shows everything sent.
inline const Provider<UnsentReader> unsentReaderProvider{
    "unsentReaderProvider", [](ProviderContainer&) { return std::make_shared<UnsentReader>(emptyUnsentReader()); }};

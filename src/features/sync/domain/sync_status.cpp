// The sync status value.
#include "features/sync/domain/sync_status.h"

#include "keelson/copy_with.h"
#include "keelson/format/shop_time.h"

// Works out the sync time to show and builds changed copies of the status, in which a field
// missing from the changes keeps its value.
std::optional<Instant> SyncStatus::lastSync() const {
  if (live) return tillNow();
  return storedLastSync;
}

SyncStatus SyncStatus::copyWith(const Changes& changes) const {
  SyncStatus next = *this;
  takeChange(next.online, changes.online);
  takeChange(next.fallback, changes.fallback);
  // An empty optional already means "unchanged", so emptying the problem takes a flag.
  takeChange(next.problem, changes.problem, changes.clearProblem);
  takeChange(next.unsent, changes.unsent);
  takeChange(next.rejected, changes.rejected);
  takeChange(next.live, changes.live);
  takeChange(next.storedLastSync, changes.storedLastSync, changes.clearStoredLastSync);
  return next;
}

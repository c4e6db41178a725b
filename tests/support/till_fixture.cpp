/*
 * Sets up the shared fixture in order: the store, the enrolled till, then the database. Each task
 * is awaited, so a test starts with everything in place and a failed step throws from the
 * constructor.
 */
#include "support/till_fixture.h"

#include "core/db/client_schema.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/task_wait.h"

TillIdentity sampleTillIdentity() {
  TillIdentity till;
  till.tillId = QStringLiteral("t1");
  till.tillNumber = 1;
  till.tillName = QStringLiteral("Till 1");
  till.organisationId = QStringLiteral("o1");
  till.organisationName = QStringLiteral("Corner Shop Ltd");
  till.site = SiteSummary{QStringLiteral("s1"), QStringLiteral("High Street"), {}, {}, {}};
  return till;
}

namespace {

std::unique_ptr<LocalStore> openStore(bool onDisk) {
  if (!onDisk) return std::make_unique<MemoryLocalStore>();
  return awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
}

}  // namespace

// `folder` is declared before `_store`, so the app folder is set by the time an on-disk store
// opens. The cast gives null for the in-memory store.
TillFixture::TillFixture(TillFixtureOptions options)
    : _store(openStore(options.documentsOnDisk)),
      store(*_store),
      deviceStore(dynamic_cast<DeviceLocalStore*>(_store.get())),
      till(store) {
  if (options.identity) awaitTask(till.save(*options.identity, options.credential));
  if (options.database) {
    db = awaitTask(SyncDatabase::open(
        SyncOpenOptions{folder.file(QStringLiteral("pos.db")), options.databaseKey, clientSchema(), {}}));
  }
}

TillFixture::~TillFixture() {
  // Skips a database the test has already closed itself.
  if (db && !db->isClosed()) awaitTask(db->close());
}

// The set-up that tests of the till's cloud-facing services share: a fresh
// app folder, fake time, the loopback backend and an API client aimed at it,
// the device-local store with its secrets, the till store holding an enrolled
// till, and the till database opened in the folder with its client schema. A
// test's own fixture builds on it:
//
//   struct Fixture : TillFixture {
//     PosConnector connector{api, [] {}, till};
//   };
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/temp_app_folder.h"

// Till 1 ("t1") of organisation "o1" ("Corner Shop Ltd"), at shop "s1" ("High Street").
TillIdentity sampleTillIdentity();

struct TillFixtureOptions {
  // The till this PC is enrolled as; none leaves the PC not set up.
  std::optional<TillIdentity> identity = sampleTillIdentity();
  QString credential = QStringLiteral("secret");
  // Whether the till database "pos.db" is opened, and with which raw key (x'…').
  bool database = true;
  std::optional<QString> databaseKey{};
  // The device-local store as files in the folder (secrets still in memory),
  // for tests of what the till keeps on disk; otherwise all of it in memory,
  // where every read and write is done by the time it returns.
  bool documentsOnDisk = false;
};

class TillFixture {
 public:
  explicit TillFixture(TillFixtureOptions options = {});
  // Closes the till database before the folder goes.
  ~TillFixture();
  TillFixture(const TillFixture&) = delete;
  TillFixture& operator=(const TillFixture&) = delete;

  TempAppFolder folder;
  FakeClock clock;
  FakeBackend backend;
  ApiClient api{backend.baseUrl()};

 private:
  std::unique_ptr<LocalStore> _store;  // opened before the members that use it

 public:
  LocalStore& store;
  // The same store when its documents are on disk, else none.
  DeviceLocalStore* const deviceStore;
  TillStore till;
  // None unless the options ask for the database.
  std::shared_ptr<SyncDatabase> db;
};

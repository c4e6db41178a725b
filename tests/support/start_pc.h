// One PC for tests that start the till: its app folder, its time, the cloud
// it talks to and its protected store, which lives on across starts like the
// real one.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "app/start/till_start.h"
#include "core/till/till_store.h"
#include "keelson/json_fields.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

// Each start opens its own secret store over the PC's one set of secrets.
class SharedSecrets final : public SecretStore {
 public:
  explicit SharedSecrets(std::shared_ptr<MemorySecretStore> secrets) : _secrets(std::move(secrets)) {}
  QCoro::Task<std::optional<QString>> read(QString name) override { return _secrets->read(std::move(name)); }
  QCoro::Task<> write(QString name, QString secret) override {
    return _secrets->write(std::move(name), std::move(secret));
  }
  QCoro::Task<> remove(QString name) override { return _secrets->remove(std::move(name)); }

 private:
  std::shared_ptr<MemorySecretStore> _secrets;
};

struct StartPc {
  TempAppFolder folder;
  FakeClock clock;
  FakeBackend backend;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  bool fakeTime;

  // With `fakeTime` the PC's clock is the fake one for as long as it lives.
  explicit StartPc(bool fakeTime = true) : fakeTime(fakeTime) {
    if (fakeTime) installClock(&clock);
    setAppSupportDir(folder.path());
  }
  ~StartPc() {
    setAppSupportDir({});
    if (fakeTime) installClock(nullptr);
  }

  [[nodiscard]] StartOptions options(bool demo = false) const {
    StartOptions options;
    options.demo = demo;
    options.backendUrl = backend.baseUrl();
    options.secrets = [secrets = secrets] { return std::make_unique<SharedSecrets>(secrets); };
    return options;
  }

  [[nodiscard]] std::unique_ptr<DeviceLocalStore> openStore() const {
    return awaitTask(DeviceLocalStore::open(std::make_unique<SharedSecrets>(secrets)));
  }

  // Enrols this PC as the sample till, as set-up would have, and stores the
  // device documents given.
  void enrol(const QList<std::pair<QString, OrderedJson>>& documents = {}) const {
    awaitTask(TillStore(*openStore()).save(sampleTillIdentity(), QStringLiteral("secret")));
    keep(documents);
  }

  void keep(const QList<std::pair<QString, OrderedJson>>& documents) const {
    auto store = openStore();
    for (const auto& [name, document] : documents) awaitTask(store->writeJson(name, document));
  }

  [[nodiscard]] std::optional<TillIdentity> storedIdentity() const {
    auto store = openStore();
    return awaitTask(TillStore(*store).readIdentity());
  }
};

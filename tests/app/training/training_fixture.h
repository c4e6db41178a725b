// A till in memory for the training tests: "s1" signed in on till 1 with
// the shift "shift-1" open, a journal to read back, a device store that can
// be made to fail, and training data that counts its opens and closes.
#pragma once

#include <stdexcept>

#include "app/session/session_providers.h"
#include "app/training/container/training_providers.h"
#include "app/training/mode/training_mode_providers.h"
#include "core/demo/mock_store.h"
#include "features/sale/data/mock_sale_repository.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace training_test {

// The training data the test opens: counts its opens and closes, and fails when told.
class CountedData final : public TrainingDataSource {
 public:
  int opened = 0;
  int closed = 0;
  bool openFails = false;

  QCoro::Task<TrainingData> open(TillIdentity) override {
    if (openFails) throw std::runtime_error("training database unreadable");
    ++opened;
    TrainingData data;
    data.close = std::make_shared<Closer>(*this);
    co_return data;
  }

 private:
  class Closer final : public TrainingDataClose {
   public:
    explicit Closer(CountedData& data) : _data(data) {}
    QCoro::Task<> close() override {
      ++_data.closed;
      co_return;
    }

   private:
    CountedData& _data;
  };
};

// A device store whose writes fail while `writesFail` is set, and whose
// deletes take `deleteTakes` on the clock.
class FailingStore final : public LocalStore {
 public:
  bool writesFail = false;
  Millis deleteTakes{0};
  MemoryLocalStore kept;

  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override { return kept.readJson(name); }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    if (writesFail) throw std::runtime_error("disk full");
    return kept.writeJson(name, std::move(document));
  }
  QCoro::Task<> deleteJson(QString name) override {
    co_await sleepFor(deleteTakes);
    co_await kept.deleteJson(name);
  }
  QCoro::Task<std::optional<QString>> readSecret(QString name) override { return kept.readSecret(name); }
  QCoro::Task<> writeSecret(QString name, QString secret) override { return kept.writeSecret(name, secret); }
  QCoro::Task<> deleteSecret(QString name) override { return kept.deleteSecret(name); }
};

StaffMember person(const QString& id) {
  StaffMember staff;
  staff.id = id;
  staff.name = QStringLiteral("Sam Till");
  return staff;
}

// A till with "s1" signed in and the shift "shift-1" open.
struct Till {
  FakeClock clock;
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<FailingStore> device = std::make_shared<FailingStore>();
  std::shared_ptr<CountedData> data = std::make_shared<CountedData>();
  ProviderContainer container;

  explicit Till(bool shiftOpen = true) {
    container.overrideWithValue<SaleRepository>(saleRepositoryProvider, std::make_shared<MockSaleRepository>(shop));
    container.overrideWithValue(trainingStoreProvider, std::make_shared<TrainingStore>(device));
    container.overrideWithValue<TrainingDataSource>(trainingDataProvider, data);
    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    container.read(currentStaffProvider)->set(person(QStringLiteral("s1")));
    if (shiftOpen) {
      Shift shift;
      shift.id = QStringLiteral("shift-1");
      container.read(currentShiftProvider)->set(shift);
    }
  }

  TrainingMode& mode() { return *container.read(trainingProvider); }
  std::optional<StaffMember> signedIn() { return container.read(currentStaffProvider)->value(); }

  // The journal as "event staff shift [approver] [reason]".
  QStringList journal() const {
    QStringList lines;
    for (const TillJournalEntry& entry : shop->journal) {
      QStringList line{toText(entry.event), entry.staffId.value_or("-"), entry.shiftId.value_or("-")};
      if (entry.approvedBy) line << *entry.approvedBy;
      if (entry.reason) line << *entry.reason;
      lines << line.join(' ');
    }
    return lines;
  }
  std::optional<LocalDocument> note() { return awaitTask(device->readJson(TrainingStore::kDocument)); }

  // Prepared and running, approved by "m9".
  std::shared_ptr<TrainingSession> train() {
    std::shared_ptr<TrainingSession> session = awaitTask(mode().prepare(person(QStringLiteral("m9"))));
    if (!awaitTask(mode().enter(session))) throw std::logic_error("training did not run");
    return session;
  }
};

}  // namespace training_test

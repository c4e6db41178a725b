// Opening the till database as every start after a PC's first does: the
// check that this PC's key opens the file, then the sync client's database
// with the till's schema, and closing it again; beside the same open made to
// apply the schema (its views and triggers made again), as every open did
// before the file kept a mark of the schema applied to it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/db/client_schema.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "support/task_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kHex = QStringLiteral("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");

void openAndClose(const QString& path) {
  if (!databaseOpens(path, kHex)) throw std::runtime_error("the key does not open the file");
  auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, sqlcipherRawKey(kHex), clientSchema(), {}}));
  awaitTask(db->close());
}

void forgetSchemaMark(const QString& path) {
  SqlConnection raw(path);
  applyCipher(raw, sqlcipherRawKey(kHex));
  raw.exec(QStringLiteral("PRAGMA user_version = 0"));
}

template <bool applyEveryTime>
void BM_ReopenTillDatabase(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pos.db"));
  auto first = awaitTask(SyncDatabase::open(SyncOpenOptions{path, sqlcipherRawKey(kHex), clientSchema(), {}}));
  awaitTask(first->close());
  std::vector<double> millis;
  for (auto _ : state) {
    if constexpr (applyEveryTime) {
      state.PauseTiming();
      forgetSchemaMark(path);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    openAndClose(path);
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_ReopenTillDatabase<false>)->Name("reopen_till_database")->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenTillDatabase<true>)
    ->Name("reopen_till_database_applying_schema")
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

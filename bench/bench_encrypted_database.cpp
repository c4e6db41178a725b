// Opening and keying the encrypted till database, and small write
// transactions against it: the fixed costs every start and every sale pay.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>

namespace {

const char* const kKey = "PRAGMA key = \"x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'\"";

sqlite3* openKeyed(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA cipher = 'sqlcipher'", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA legacy = 4", nullptr, nullptr, nullptr);
  sqlite3_exec(db, kKey, nullptr, nullptr, nullptr);
  return db;
}

void BM_OpenAndKey(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("pos.db")).toStdString();
  // A table is written before timing so that the file already holds an encrypted first page. With
  // an empty file the timed opens would have no stored page to decrypt.
  sqlite3* seed = openKeyed(path);
  sqlite3_exec(seed, "CREATE TABLE t (id TEXT PRIMARY KEY, data TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(seed);
  for (auto _ : state) {
    sqlite3* db = openKeyed(path);
    // The key is only checked when the first page is read.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Closing inside the loop makes each iteration open and key from scratch, so the close is part
    // of the measured time.
    sqlite3_close(db);
  }
}
BENCHMARK(BM_OpenAndKey)->Unit(benchmark::kMillisecond);

void BM_WriteTransaction(benchmark::State& state) {
  QTemporaryDir dir;
  sqlite3* db = openKeyed(dir.filePath(QStringLiteral("pos.db")).toStdString());
  sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, data TEXT)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // Prepared once outside the loop, so parsing the SQL is not timed.
  sqlite3_prepare_v2(db, "INSERT INTO t (data) VALUES (?)", -1, &insert, nullptr);
  const std::string row(200, 'x');
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < state.range(0); ++i) {
      // SQLITE_STATIC makes SQLite use the buffer without copying it, so row must stay alive and
      // unchanged through each step.
      sqlite3_bind_text(insert, 1, row.c_str(), static_cast<int>(row.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // The statement goes first: sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
// The argument is the number of rows per transaction, and the reported time is for the whole
// transaction, not for one row.
BENCHMARK(BM_WriteTransaction)->Arg(1)->Arg(13)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Cold start of the till program to the first frame of its sign-in screen,
// in demo mode and live (a PC that is no till yet, against the loopback fake
// backend and sync service, with a fresh app folder each time), and the
// process's resident memory once that frame is drawn.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>

#include "support/fake_backend.h"
#include "support/fake_sync_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// The resident memory of a running process, in MB.
double residentMegabytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}

void coldStart(benchmark::State& state, bool demo) {
  FakeBackend backend;
  FakeSyncService sync;
  double memory = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), backend.baseUrl());
    environment.insert(QStringLiteral("TILL_TEST_MEMORY_SECRETS"), QStringLiteral("1"));
    QProcess till;
    till.setProcessEnvironment(environment);
    till.setProcessChannelMode(QProcess::MergedChannels);
    const auto started = Clock::now();
    till.start(QStringLiteral(TILLFRONT_PATH), demo ? QStringList{QStringLiteral("--demo")} : QStringList{});
    QByteArray output;
    while (!output.contains("till screen shown: /login")) {
      if (!till.waitForReadyRead(30000)) {
        state.SkipWithError("the till never showed its sign-in screen");
        break;
      }
      output += till.readAll();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    memory = residentMegabytes(till.processId());
    till.terminate();
    till.waitForFinished(30000);
  }
  state.counters["resident_MB"] = memory;
}

void BM_ColdStartDemo(benchmark::State& state) { coldStart(state, true); }
void BM_ColdStartLive(benchmark::State& state) { coldStart(state, false); }

}  // namespace

BENCHMARK(BM_ColdStartDemo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartLive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

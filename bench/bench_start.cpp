// Cold start of the till program to the first frame of its sign-in screen,
// in demo mode and live (a PC that is no till yet, against the loopback fake
// backend and sync service, with a fresh app folder each time, and again with
// the app folder an earlier start left, as on every start of a PC after its
// first), and the process's resident memory once that frame is drawn.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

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

// One start to the sign-in screen's first frame and its time in seconds, or
// none when it never came.
std::optional<double> startOnce(const QString& home, const QString& backendUrl, bool demo, double& memory) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
  environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), backendUrl);
  environment.insert(QStringLiteral("TILL_TEST_MEMORY_SECRETS"), QStringLiteral("1"));
  QProcess till;
  till.setProcessEnvironment(environment);
  till.setProcessChannelMode(QProcess::MergedChannels);
  const auto started = Clock::now();
  till.start(QStringLiteral(TILLFRONT_PATH), demo ? QStringList{QStringLiteral("--demo")} : QStringList{});
  QByteArray output;
  bool shown = true;
  while (!output.contains("till screen shown: /login")) {
    if (!till.waitForReadyRead(30000)) {
      shown = false;
      break;
    }
    output += till.readAll();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  memory = residentMegabytes(till.processId());
  till.terminate();
  till.waitForFinished(30000);
  if (!shown) return std::nullopt;
  return seconds;
}

void coldStart(benchmark::State& state, bool demo) {
  FakeBackend backend;
  FakeSyncService sync;
  double memory = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    const std::optional<double> seconds = startOnce(home.path(), backend.baseUrl(), demo, memory);
    if (!seconds) {
      state.SkipWithError("the till never showed its sign-in screen");
      break;
    }
    state.SetIterationTime(*seconds);
  }
  state.counters["resident_MB"] = memory;
}

void BM_ColdStartDemo(benchmark::State& state) { coldStart(state, true); }
void BM_ColdStartLive(benchmark::State& state) { coldStart(state, false); }

// Live, in the app folder (and so the till database) of an earlier start.
void BM_StartLiveAgain(benchmark::State& state) {
  FakeBackend backend;
  FakeSyncService sync;
  QTemporaryDir home;
  double memory = 0;
  if (!startOnce(home.path(), backend.baseUrl(), false, memory)) {
    state.SkipWithError("the first start never showed its sign-in screen");
    return;
  }
  for (auto _ : state) {
    const std::optional<double> seconds = startOnce(home.path(), backend.baseUrl(), false, memory);
    if (!seconds) {
      state.SkipWithError("the till never showed its sign-in screen");
      break;
    }
    state.SetIterationTime(*seconds);
  }
  state.counters["resident_MB"] = memory;
}

}  // namespace

BENCHMARK(BM_ColdStartDemo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartLive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLiveAgain)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Cold start of the till program to the first frame of its sign-in screen,
// in demo mode and live (a PC that is no till yet, against the loopback fake
// backend and sync service, with a fresh app folder each time, and again with
// the app folder an earlier start left, as on every start of a PC after its
// first), and the process's resident memory once that frame is drawn. The
// same live start is also timed with a window on a real display server (the
// one in DISPLAY, else an Xvfb started for the bench), drawn with the
// renderer the till chooses there, and again forced through OpenGL.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>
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

// Where a start draws: offscreen with the software renderer, or on the
// display server `display` with the renderer the till picks, or through
// OpenGL as Qt Quick would by default.
struct Screen {
  QString display;
  bool forceOpenGl = false;
};

// One start to the sign-in screen's first frame and its time in seconds, or
// none when it never came.
std::optional<double> startOnce(const QString& home, const QString& backendUrl, bool demo, double& memory,
                                const Screen& screen = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
  environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
  if (screen.display.isEmpty()) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  } else {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), screen.display);
    if (screen.forceOpenGl) environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
  }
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

// A display server for the on-screen starts: the one this bench runs
// under, else an Xvfb of the till's design size on a free display number,
// stopped with the bench. Empty when there is neither.
class DisplayServer {
 public:
  DisplayServer() {
    _display = qEnvironmentVariable("DISPLAY");
    if (!_display.isEmpty()) return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    for (int number = 90; number < 110; ++number) {
      const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
      if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
      _server.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!_server.waitForStarted(5000)) return;
      for (int wait = 0; wait < 100 && !QFile::exists(socket); ++wait) QThread::msleep(50);
      if (QFile::exists(socket)) _display = QStringLiteral(":%1").arg(number);
      return;
    }
  }
  ~DisplayServer() {
    if (_server.state() == QProcess::NotRunning) return;
    _server.terminate();
    _server.waitForFinished(5000);
  }
  [[nodiscard]] const QString& display() const { return _display; }

 private:
  QProcess _server;
  QString _display;
};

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

// Live, over the folder of an earlier start, with a window on a display
// server: the frame the person at the till sees.
void startLiveOnDisplay(benchmark::State& state, bool forceOpenGl) {
  DisplayServer server;
  if (server.display().isEmpty()) {
    state.SkipWithError("no display server here (no DISPLAY and no Xvfb)");
    return;
  }
  FakeBackend backend;
  FakeSyncService sync;
  QTemporaryDir home;
  const Screen screen{server.display(), forceOpenGl};
  double memory = 0;
  if (!startOnce(home.path(), backend.baseUrl(), false, memory, screen)) {
    state.SkipWithError("the first start never showed its sign-in screen");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const std::optional<double> seconds = startOnce(home.path(), backend.baseUrl(), false, memory, screen);
    if (!seconds) {
      state.SkipWithError("the till never showed its sign-in screen");
      break;
    }
    state.SetIterationTime(*seconds);
    times.push_back(*seconds * 1000);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["slowest_ms"] = times.back();
    state.counters["fastest_ms"] = times.front();
  }
  state.counters["resident_MB"] = memory;
}

void BM_StartLiveOnDisplay(benchmark::State& state) { startLiveOnDisplay(state, false); }
void BM_StartLiveOnDisplayThroughOpenGl(benchmark::State& state) { startLiveOnDisplay(state, true); }

}  // namespace

BENCHMARK(BM_ColdStartDemo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartLive)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLiveAgain)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLiveOnDisplay)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLiveOnDisplayThroughOpenGl)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A change of the sale as the customer sees it: a sale of 200 lines on the
// customer display, drawn offscreen by the software renderer as the display
// process draws it. Each measured change alters one line's quantity on the
// till's side, encodes the whole message as the runner pushes it, sends it
// over a loopback WebSocket to the display's own link, which decodes it and
// hands it to the view, and stops at the first frame the display draws once
// it holds the change. Goal: p99 under 50 ms. Also reported: the encoding and
// decoding alone, and the frames a change took.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "features/customer_display/presentation/customer_display_view_controller.h"
#include "features/customer_display/presentation/display_link.h"
#include "keelson/customer_display/display_message.h"
#include "support/qml_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 200;
constexpr int kChanges = 300;
// A change that has not reached the screen by then is a failure, not a figure.
constexpr int kGiveUpMs = 10000;

const QByteArray kApp = "import QtQuick\nimport Vantrel.CustomerDisplay\nCustomerDisplayApp { anchors.fill: parent }\n";

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double millis(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

DisplaySnapshot saleOf(int lines) {
  DisplaySnapshot snapshot;
  snapshot.phase = DisplayPhase::sale;
  for (int i = 0; i < lines; ++i) {
    snapshot.lines.append({QStringLiteral("Product number %1, a name of ordinary length").arg(i), 1, 100 + i, false});
    if (i % 10 == 0) snapshot.lines.append({QStringLiteral("2 for £3"), 0, -50, true});
  }
  snapshot.payments.append({QStringLiteral("Cash"), 2000});
  return snapshot;
}

// The display's end: its link, its newest message and its view, on screen.
struct Display {
  CurrentDisplayMessage current;
  CustomerDisplayViewController view{current};
  DisplayLink link{current};
  QmlHarness harness;
};

void BM_DisplayFrame(benchmark::State& state) {
  QWebSocketServer server(QStringLiteral("till"), QWebSocketServer::NonSecureMode);
  if (!server.listen(QHostAddress::LocalHost, 0)) {
    state.SkipWithError("no loopback server");
    return;
  }
  QWebSocket* till = nullptr;
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] { till = server.nextPendingConnection(); });

  Display display;
  display.link.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
  DisplaySnapshot snapshot = saleOf(kLines);
  const DisplayData data;
  QEventLoop waiting;
  QTimer::singleShot(kGiveUpMs, &waiting, &QEventLoop::quit);
  QObject::connect(&server, &QWebSocketServer::newConnection, &waiting, &QEventLoop::quit);
  waiting.exec();
  if (!till) {
    state.SkipWithError("the display did not connect");
    return;
  }
  // The first message puts the sale on screen.
  till->sendTextMessage(encodeDisplayMessage(snapshot, data));
  QEventLoop first;
  QObject::connect(&display.current, &CurrentDisplayMessage::changed, &first, &QEventLoop::quit);
  QTimer::singleShot(kGiveUpMs, &first, &QEventLoop::quit);
  first.exec();
  if (!display.harness.load(kApp, {{QStringLiteral("view"), QVariant::fromValue(&display.view)}}, QSize(1920, 1080))) {
    state.SkipWithError(qPrintable(display.harness.errors()));
    return;
  }
  display.harness.settle();
  QQuickWindow* window = display.harness.window();

  std::vector<double> whole;
  std::vector<double> coding;
  int frames = 0;
  for (auto _ : state) {
    for (int change = 0; change < kChanges; ++change) {
      // The newest line's quantity goes up and down, as staff key it.
      DisplayLine& line = snapshot.lines.last();
      line.qty = 1 + change % 3;
      const Clock::time_point start = Clock::now();
      const QString text = encodeDisplayMessage(snapshot, data);
      const Clock::time_point encoded = Clock::now();
      (void)decodeDisplayMessage(text);
      const Clock::time_point decoded = Clock::now();
      coding.push_back(millis(decoded - start));

      bool arrived = false;
      bool drawn = false;
      QEventLoop loop;
      const auto onMessage = QObject::connect(&display.current, &CurrentDisplayMessage::changed, [&] { arrived = true; });
      const auto onFrame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        ++frames;
        if (!arrived) return;
        drawn = true;
        loop.quit();
      });
      QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
      const Clock::time_point sent = Clock::now();
      till->sendTextMessage(text);
      window->update();
      loop.exec();
      QObject::disconnect(onMessage);
      QObject::disconnect(onFrame);
      if (!drawn) {
        state.SkipWithError("a change never reached the screen");
        return;
      }
      // The measured span counts the encoding once, then the trip and the frame.
      whole.push_back(millis(encoded - start) + millis(Clock::now() - sent));
    }
  }
  state.counters["change_to_frame_p50_ms"] = percentile(whole, 0.50);
  state.counters["change_to_frame_p99_ms"] = percentile(whole, 0.99);
  state.counters["encode_decode_p50_ms"] = percentile(coding, 0.50);
  state.counters["encode_decode_p99_ms"] = percentile(coding, 0.99);
  state.counters["frames_per_change"] = double(frames) / double(whole.size());
  state.counters["rows"] = double(snapshot.lines.size());
}
BENCHMARK(BM_DisplayFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Drawn as the tests draw screens: offscreen, by the software renderer.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

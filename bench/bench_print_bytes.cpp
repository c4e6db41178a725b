// A long receipt (a logo, 100 lines and a QR code) turned into its ESC/POS bytes, and
// the whole print: those bytes built and handed to a network printer on
// loopback (the tests' fake printer, in this process), connection opened,
// flushed and closed.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <utility>

#include "core/hardware/printer/logo_cache.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/hardware/transport/network_printer_transport.h"
#include "keelson/receipt/receipt_line.h"
#include "support/fake_printer.h"

namespace {

const QString kLogo = QStringLiteral("https://example.invalid/logo.png");

// The shop's logo as an 80 mm printer gets it: a 600 × 300 picture cut down
// to its raster once, as the logo cache keeps it.
QHash<QString, Raster> logoRasters() {
  QImage image(600, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < image.height(); ++y)
    for (int x = (y / 10) % 2 * 10; x < image.width(); x += 20) image.setPixel(x, y, qRgb(0, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {{kLogo, *toRaster(png, 576)}};
}

QList<ReceiptLine> longReceipt() {
  QList<ReceiptLine> lines;
  lines.append(ReceiptLine::logo(kLogo));
  lines.append(ReceiptLine(QStringLiteral("CORNER SHOP"),
                           {.bold = true, .align = ReceiptAlign::center, .size = ReceiptSize::large}));
  for (int i = 0; i < 100; ++i) {
    const QString name = QStringLiteral("Item number %1").arg(i + 1, 3, 10, QLatin1Char('0'));
    const QString price = QStringLiteral("£%1.%2").arg(1 + i % 9).arg(i % 100, 2, 10, QLatin1Char('0'));
    lines.append(ReceiptLine(name.leftJustified(42 - price.size(), QLatin1Char(' ')) + price));
  }
  lines.append(ReceiptLine::qr(QStringLiteral("https://example.invalid/r/9f3c2a7b41d84e0c"), ReceiptAlign::center));
  return lines;
}

void BM_ReceiptBytes(benchmark::State& state) {
  const QList<ReceiptLine> lines = longReceipt();
  const PrinterProfile profile;
  const QHash<QString, Raster> logos = logoRasters();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray bytes = receiptBytes(lines, profile, logos);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ReceiptBytes)->Unit(benchmark::kMicrosecond);

void BM_PrintToLoopbackPrinter(benchmark::State& state) {
  FakePrinter printer;
  NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), printer.port());
  const QList<ReceiptLine> lines = longReceipt();
  const PrinterProfile profile;
  const QHash<QString, Raster> logos = logoRasters();
  for (auto _ : state) {
    QCoro::waitFor(transport.send(receiptBytes(lines, profile, logos), QStringLiteral("receipt")));
  }
}
BENCHMARK(BM_PrintToLoopbackPrinter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A sale of 100 lines laid out as printable receipt lines at both paper
// widths: the shop's heading, every item with its price, VAT, payment and the
// footer, through the same road as every printed receipt.
#include <benchmark/benchmark.h>

#include <chrono>

#include "keelson/receipt/sale_receipt.h"

namespace {

SaleRecord hundredLineSale() {
  SaleRecord sale;
  sale.id = QStringLiteral("sale-1");
  sale.receiptNumber = QStringLiteral("0001-000042");
  sale.soldAt = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + std::chrono::hours(14);
  for (int i = 0; i < 100; ++i) {
    SaleLineRecord line;
    line.id = QStringLiteral("line-%1").arg(i);
    // Every tenth name runs past 50 characters, so the layout meets long names as well as short
    // ones.
    line.name = i % 10 == 0 ? QStringLiteral("Extra large family pack of assorted biscuits number %1").arg(i)
                            : QStringLiteral("Item number %1").arg(i + 1, 3, 10, QLatin1Char('0'));
    line.quantity = 1 + i % 3;
    line.unitPricePence = 99 + i * 7;
    line.totalPence = line.unitPricePence * line.quantity;
    line.vatRate = i % 4 == 0 ? 0 : 20;
    // Totals include VAT, so at 20 % the tax is 20/120, or one sixth, of the total. Integer
    // division drops the fraction: 212 / 6 gives 35. Zero-rated lines carry none.
    line.vatPence = line.vatRate ? line.totalPence / 6 : 0;
    sale.subtotalPence += line.totalPence;
    sale.vatPence += line.vatPence;
    sale.lines.append(line);
  }
  sale.totalPence = sale.subtotalPence;
  PaymentRecord cash;
  cash.id = QStringLiteral("pay-1");
  cash.amountPence = sale.totalPence;
  // Tendered less change must equal the amount paid, so the same 500p is added here and given back
  // as change.
  cash.tenderedPence = sale.totalPence + 500;
  cash.changePence = 500;
  sale.payments.append(cash);
  return sale;
}

ReceiptShop shop() {
  ReceiptShop shop;
  shop.name = QStringLiteral("Harbour Stores");
  shop.address = QStringLiteral("12 Quay Street, Anytown\nAB1 2CD");
  shop.phone = QStringLiteral("01234 567890");
  shop.vatNumber = QStringLiteral("GB 123 4567 89");
  shop.receiptFooter = QStringLiteral("Thank you for shopping with us");
  return shop;
}

void BM_RenderHundredLineReceipt(benchmark::State& state) {
  const SaleRecord sale = hundredLineSale();
  const ReceiptShop receiptShop = shop();
  ReceiptDesign design;
  // The benchmark's argument is the paper width, 58 or 80.
  design.paperWidth = int(state.range(0));
  SaleDocOptions options;
  options.cashier = QStringLiteral("Priya");
  qsizetype printed = 0;
  for (auto _ : state) {
    const ReceiptLines lines = saleReceipt(sale, 1, false, design, receiptShop, options);
    printed = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  // Counts the laid-out lines, not the items sold, so it can differ between the two widths.
  state.counters["lines"] = double(printed);
}
BENCHMARK(BM_RenderHundredLineReceipt)->Arg(58)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

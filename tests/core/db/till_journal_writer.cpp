// A till that records sales as fast as it can, for the crash test: each sale
// goes through the sale store (a receipt number, the sale with its lines,
// stock movements and payments, its digest and its journal row, in one write
// transaction), and the number of each committed sale is printed once it is
// committed.
#include <QCoreApplication>

#include <cstdio>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "support/task_wait.h"

namespace {

BasketLine lineOf(const QString& productId, std::int64_t price, int quantity, std::optional<std::int64_t> milli) {
  BasketLine line;
  line.id = productId;
  line.product.id = productId;
  line.product.name = productId;
  line.product.pricePence = price;
  line.product.active = true;
  line.quantity = quantity;
  line.quantityMilli = milli;
  line.unitPricePence = price;
  return line;
}

// Three lines (one weighed) paid part in cash and part by card.
BasketPtr nextBasket() {
  auto basket = std::make_shared<Basket>();
  for (const BasketLine& line :
       {lineOf("tea", 250, 2, std::nullopt), lineOf("cheese", 1200, 1, 345), lineOf("bread", 110, 1, std::nullopt)}) {
    basket->lines.push_back(std::make_shared<const BasketLine>(line));
  }
  return basket;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString rawKey = QStringLiteral("x'%1'").arg(QString::fromLatin1(argv[2]));
  auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{path, rawKey, clientSchema(), {}}));
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 1;
  identity.site.id = QStringLiteral("site-1");
  PowerSyncSaleRepository sales(db, [identity] { return std::optional<TillIdentity>(identity); });
  for (;;) {
    const BasketPtr basket = nextBasket();
    const QList<Tender> tenders{Tender::cash(500, 500),
                                Tender::byCard(basket->totalPence() - 500, CardDetails{QStringLiteral("dojo")})};
    const SaleRecord sale = awaitTask(
        sales.recordSale(basket, std::nullopt, {}, QStringLiteral("shift-1"), QStringLiteral("staff-1"), tenders));
    std::printf("%lld\n", static_cast<long long>(sale.receiptSeq));
    std::fflush(stdout);
  }
}

// A till selling as fast as it can, for the restart test: it brings back the
// open sale kept on the PC, then adds items one at a time and completes each
// sale after a few, printing "add <sale id> <items>" after each item and
// "sold <sale id>" after each stored sale, until it is killed. It is a
// separate program, not a test, so it paces itself on the real clock.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "open_sale_fixture.h"
#include "restart_shop.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  setAppSupportDir(folder);
  auto db = awaitTask(SyncDatabase::open(SyncOpenOptions{folder + QStringLiteral("/pos.db"),
                                                         QStringLiteral("x'%1'").arg(QString::fromLatin1(argv[2])),
                                                         clientSchema(),
                                                         {}}));
  auto device = awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
  auto shop = restartShop();
  auto sales = std::make_shared<PowerSyncSaleRepository>(db, [] { return std::optional(restartTill()); });
  FakeOpenSaleContext context;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  BasketNotifier notifier(
      context, {sales, std::make_shared<MockCatalogueRepository>(shop), std::make_shared<BasketStore>(*device)},
      cashLines, leftOpen);
  awaitTask(notifier.restore());
  for (int n = 0;; ++n) {
    notifier.add(shop->products.value(QStringLiteral("p%1").arg(n % kRestartProducts)));
    std::printf("add %s %d\n", qPrintable(*notifier.basket()->id), notifier.basket()->itemCount());
    std::fflush(stdout);
    // A few milliseconds before the next scan, as at a real till, so the
    // kept copy usually catches up with the sale.
    QDeadlineTimer nextScan(4 + 4 * (n % 3));
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    } while (!nextScan.hasExpired());
    if (notifier.basket()->itemCount() >= 1 + n % 4) {
      const QString id = *notifier.basket()->id;
      const std::int64_t total = notifier.basket()->totalPence();
      awaitTask(notifier.complete({Tender::cash(total, total)}, {}));
      std::printf("sold %s\n", qPrintable(id));
      std::fflush(stdout);
      QCoreApplication::processEvents();
    }
  }
}

// A till killed at any moment while it sells: after each restart the open
// sale comes back whole (every line it had when last kept), or, when the till
// died after storing the sale but before dropping its kept copy, the stored
// sale is not brought back to be sold a second time.
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <signal.h>

#include <chrono>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "open_sale_fixture.h"
#include "restart_shop.h"
#include "support/temp_app_folder.h"

namespace {

// The child till is given this value as an argument and pos.db is opened here with the same value,
// so the two must stay identical.
const QString kHex = QStringLiteral("6a4dcc3b5aa765d61d8327deb882cf995f4dcc3b5aa765d61d8327deb882cf91");
constexpr int kKills = 100;

}  // namespace

// Each round runs a real child process, kills it, then opens the stores in this process and
// restores the sale as a restarted till would.
class TstOpenSaleRestart : public QObject {
  Q_OBJECT

 private slots:
  void aKilledTillBringsBackItsSaleWholeAndNeverTwice() {
    // One folder serves all the rounds, so each child starts from what the earlier kills and
    // restores left behind, and sold and itemsSeen grow along with it.
    TempAppFolder folder;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    QSet<QString> sold;
    QHash<QString, int> itemsSeen;
    int restored = 0;
    int storedNotRestored = 0;

    for (int kill = 0; kill < kKills; ++kill) {
      QProcess till;
      till.start(QStringLiteral(OPEN_SALE_CHILD), {folder.path(), kHex});
      QVERIFY(till.waitForStarted());
      const int lines = 1 + static_cast<int>(random.bounded(25));
      QList<QByteArray> output;
      while (output.size() < lines) {
        QVERIFY2(till.waitForReadyRead(10000), "the till stopped selling");
        while (till.canReadLine()) output << till.readLine().trimmed();
      }
      // Then kill it a random moment later, wherever it is.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random.bounded(3000));
      while (std::chrono::steady_clock::now() < until) {
      }
      ::kill(static_cast<pid_t>(till.processId()), SIGKILL);
      // The child must be gone before its database is opened again, and only then is the rest of
      // its output complete.
      QVERIFY(till.waitForFinished());
      output << till.readAll().split('\n');
      for (const QByteArray& line : output) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // The word counts skip the empty piece that split leaves after the last newline. A later
        // add for the same sale overwrites the earlier count.
        if (words.size() == 3 && words[0] == "add") itemsSeen[QString::fromLatin1(words[1])] = words[2].toInt();
        if (words.size() == 2 && words[0] == "sold") sold.insert(QString::fromLatin1(words[1]));
      }

      auto db = awaitTask(SyncDatabase::open(
          SyncOpenOptions{folder.file(QStringLiteral("pos.db")), "x'" + kHex + "'", clientSchema(), {}}));
      {
        auto device = awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
        auto kept = std::make_shared<BasketStore>(*device);
        auto sales = std::make_shared<PowerSyncSaleRepository>(db, [] { return std::optional(restartTill()); });
        {
          // Read before restore(), which drops the kept copy when its sale is already stored and
          // would leave the checks below nothing to compare with.
          const std::optional<SavedBasket> saved = awaitTask(kept->read());
          FakeOpenSaleContext context;
          CashLines cashLines;
          LeftOpenHolder leftOpen{std::nullopt};
          BasketNotifier notifier(context, {sales, std::make_shared<MockCatalogueRepository>(restartShop()), kept},
                                  cashLines, leftOpen);
          const QList<QString> missing = awaitTask(notifier.restore());
          QVERIFY(missing.isEmpty());
          // Covers the sales of all rounds so far, not just this one: a sale reported as sold must
          // survive the later kills too.
          for (const QString& id : sold) QVERIFY2(awaitTask(sales->saleById(id)).has_value(), qPrintable(id));
          if (saved) {
            const QString id = QString::fromStdString(saved->basket["id"].get<std::string>());
            if (awaitTask(sales->saleById(id))) {
              QVERIFY(notifier.basket()->lines.empty());
              QVERIFY(!awaitTask(kept->read()).has_value());
              ++storedNotRestored;
            } else {
              QCOMPARE(notifier.basket()->id, id);
              const int items = notifier.basket()->itemCount();
              QCOMPARE(std::int64_t(items), heldItemCount(saved->basket));
              // A kill can land after a line was kept but before it was printed, so the kept sale
              // may be one item ahead: after a printed count of 4, 5 passes and 6 fails. Fewer
              // also pass, down to 1, because only what was last kept is promised.
              QVERIFY(items >= 1 && items <= itemsSeen.value(id) + 1);
              ++restored;
            }
          } else {
            QVERIFY(notifier.basket()->lines.empty());
          }
        }
        // What the notifier still had queued for the device store is written
        // before the store goes.
        awaitTask(kept->read());
      }
      awaitTask(db->close());
    }
    qInfo("%d kills: %d open sales restored, %d stored sales not restored again, %d sales stored", kKills, restored,
          storedNotRestored, int(sold.size()));
    // Without one restored sale the comparison above would never have run. The
    // stored-but-not-dropped case is only reported, since no random kill is sure to hit it.
    QVERIFY(restored > 0);
  }
};

QTEST_GUILESS_MAIN(TstOpenSaleRestart)
#include "tst_open_sale_restart.moc"

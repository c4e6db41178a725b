// The shared catalogue as the till reaches it: its own synced copy for
// findShared, and the backend's price-check calls, sent with the till's
// credential. Rows the backend sends with an answer are kept in the till's
// synced tables at once, so a product can be sold before the next sync.
#pragma once

#include <functional>
#include <memory>

#include "features/sale/data/local_shared_catalogue.h"
#include "features/sale/data/shared_catalogue_repository.h"

class ApiClient;
class SyncDatabase;
class TillStore;

// Keeps rows that came with an answer (table name to a list of rows) in the
// till's synced tables; errors reach the caller.
using RowKeeper = std::function<QCoro::Task<void>(OrderedJson tables)>;

// `keepSyncedRows` over the till database.
RowKeeper rowKeeperOver(std::shared_ptr<SyncDatabase> db);

// "/tills/me/price-check/" and the code as one path segment, then `tail`
// ("", "/product", "/community" or "/category"). Only a barcode of 8 to 14
// digits (0 to 9) is ever put in the path; any other text gives none, and the
// call it was meant for is answered without asking the backend.
std::optional<QString> priceCheckPath(const QString& code, const QString& tail = {});

class ApiSharedCatalogueRepository final : public SharedCatalogueRepository {
 public:
  // The client and the till store must outlive the repository.
  ApiSharedCatalogueRepository(ApiClient& client, RowKeeper keepRows, std::shared_ptr<LocalSharedCatalogue> local,
                               TillStore& tills);

  QCoro::Task<std::optional<SharedItem>> findShared(QString code) override;
  QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString code) override;
  QCoro::Task<OnlinePrice> checkPriceOnline(QString code) override;
  QCoro::Task<OnlinePrice> checkCommunity(QString code) override;
  QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd request) override;
  QCoro::Task<QString> makeCategory(QString code, QString actorId, QString categoryName,
                                    QString departmentName) override;

  // The body of the add request.
  static OrderedJson addBody(const PriceCheckAdd& request);

 private:
  // The till's Authorization value; CatalogueException when the till is not enrolled.
  QCoro::Task<QString> authorization();
  // A code that cannot be sent is answered as if the backend knew nothing of
  // it, before anything else is done for the call.
  QCoro::Task<OrderedJson> get(std::optional<QString> path, Millis limit);
  QCoro::Task<OrderedJson> post(std::optional<QString> path, OrderedJson body, Millis limit);
  // Posts and waits for the request itself to end, by its answer or by the
  // client's own connect and receive limits: a request left running past a
  // limit of ours could still add to the cloud after the till moved on.
  QCoro::Task<OrderedJson> postToTheEnd(std::optional<QString> path, OrderedJson body);
  // Keeps the answer's "rows"; a failure is reported under `what` and goes no further.
  QCoro::Task<void> keepRowsOf(const OrderedJson& answer, QString what);

  ApiClient& _client;
  RowKeeper _keepRows;
  std::shared_ptr<LocalSharedCatalogue> _local;
  TillStore& _tills;
};

// The price-check calls of the backend under "/tills/me/price-check/".
#include "features/sale/data/api_shared_catalogue_repository.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/db/connector/cloud_fallback.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "features/sale/data/time_limit.h"
#include "features/sale/domain/catalogue_exception.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"

namespace {

// A missing value, or one that is not a JSON boolean such as "true" in quotes or 1, counts as
// false instead of making get<bool>() throw.
bool isTrue(const OrderedJson& answer, const char* key) {
  const OrderedJson* value = fieldOf(answer, key);
  return value && value->is_boolean() && value->get<bool>();
}

// A missing value is written as JSON null, so the key is present either way: an unset rate is sent
// as "rate": null.
void putOrNull(OrderedJson& object, const char* key, const std::optional<int>& value) {
  object[key] = value ? OrderedJson(*value) : OrderedJson();
}

}  // namespace

RowKeeper rowKeeperOver(std::shared_ptr<SyncDatabase> db) {
  return [db](OrderedJson tables) -> QCoro::Task<void> {
    // Copied into the frame: the keeper may be gone before the rows are kept.
    const std::shared_ptr<SyncDatabase> database = db;
    auto keeping = keepSyncedRows(*database, std::move(tables));
    co_await keeping;
  };
}

std::optional<QString> priceCheckPath(const QString& code, const QString& tail) {
  // ASCII digits only: a pattern of \d would also pass the digits of other scripts.
  static const QRegularExpression barcode(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8,14}")));
  // The pattern is anchored, so the whole text must match: "1234567" is too short and "12345678/x"
  // has a stray tail, and both give none. "50123456" with the tail "/product" gives
  // "/tills/me/price-check/50123456/product".
  if (!barcode.match(code).hasMatch()) return std::nullopt;
  const QByteArray segment = QUrl::toPercentEncoding(code);
  return QStringLiteral("/tills/me/price-check/") + QString::fromLatin1(segment) + tail;
}

ApiSharedCatalogueRepository::ApiSharedCatalogueRepository(ApiClient& client, RowKeeper keepRows,
                                                           std::shared_ptr<LocalSharedCatalogue> local,
                                                           TillStore& tills)
    : _client(client), _keepRows(std::move(keepRows)), _local(std::move(local)), _tills(tills) {}

QCoro::Task<std::optional<SharedItem>> ApiSharedCatalogueRepository::findShared(QString code) {
  // An own copy of the pointer, so the catalogue outlives the wait even if the repository does
  // not.
  const std::shared_ptr<LocalSharedCatalogue> local = _local;
  if (!local) co_return std::nullopt;
  try {
    std::optional<SharedItem> item = co_await local->find(code);
    co_return item;
  } catch (...) {
    // A failed local look-up is reported and then answered like an item that was not found, so
    // callers cannot tell the two apart.
    reportError(std::current_exception(), currentStack(), QStringLiteral("look for a shared item on this till"));
  }
  co_return std::nullopt;
}

// The result takes one of three shapes: a product of ours, a shared item with online details, or
// none. A code such as "123" gives no path, so get() returns a null document with neither "found"
// nor "item", and the result is none.
QCoro::Task<std::optional<PriceCheckLookup>> ApiSharedCatalogueRepository::lookUpForPriceCheck(QString code) {
  const std::optional<QString> path = priceCheckPath(code, QStringLiteral("/product"));
  const OrderedJson answer = co_await get(path, kLookUpLimit);
  const bool found = isTrue(answer, "found");
  if (found) {
    const QString what = QStringLiteral("keep a scanned product on this till");
    // Kept before the product is returned, so the rows are in place when the caller uses it; a
    // failure to keep them does not withhold the product.
    co_await keepRowsOf(answer, what);
    const CloudProduct cloud = CloudProduct::fromAnswer(answer);
    co_return PriceCheckLookup(OursInTheCloud{cloud.product, cloud.packQty});
  }
  const OrderedJson* item = fieldOf(answer, "item");
  if (!item || !item->is_object()) co_return std::nullopt;
  FoundOnline details = foundOnlineFromJson(*item);
  // The answer's own "catalogue" and "online" replace the item's only when present, while
  // suggestedPence below is set from the answer in every case, even to none.
  if (fieldOf(answer, "catalogue")) details.catalogue = optionalText(answer, "catalogue");
  if (const OrderedJson* online = fieldOf(answer, "online"); online && online->is_object()) {
    details.online = onlinePriceFromJson(*online);
  }
  details.suggestedPence = optionalWhole(answer, "suggestedPence");
  co_return PriceCheckLookup(std::move(details));
}

QCoro::Task<OnlinePrice> ApiSharedCatalogueRepository::checkPriceOnline(QString code) {
  const std::optional<QString> path = priceCheckPath(code);
  const OrderedJson answer = co_await get(path, kOnlineLimit);
  co_return onlinePriceFromJson(answer);
}

QCoro::Task<OnlinePrice> ApiSharedCatalogueRepository::checkCommunity(QString code) {
  const std::optional<QString> path = priceCheckPath(code, QStringLiteral("/community"));
  const OrderedJson answer = co_await get(path, kCommunityLimit);
  co_return onlinePriceFromJson(answer);
}

OrderedJson ApiSharedCatalogueRepository::addBody(const PriceCheckAdd& request) {
  OrderedJson body = OrderedJson::object();
  body["actorId"] = jsonText(request.actorId);
  body["pricePence"] = request.pricePence;
  putIfSet(body, "categoryId", request.categoryId);
  // Without a VAT choice the whole "vat" object is left out, whereas a choice with no rate sends
  // the object with nulls. The ID check follows the same pattern.
  if (request.vat) {
    OrderedJson vat = OrderedJson::object();
    vat["followsCategory"] = request.vat->followsCategory;
    putOrNull(vat, "rate", request.vat->rate);
    putOrNull(vat, "taxRateId", request.vat->taxRateId);
    body["vat"] = std::move(vat);
  }
  if (request.ageRule) {
    OrderedJson idCheck = OrderedJson::object();
    idCheck["followsCategory"] = request.ageRule->followsCategory;
    putOrNull(idCheck, "minAge", request.ageRule->minAge);
    if (request.ageRule->bornBan) idCheck["bornBan"] = true;
    body["idCheck"] = std::move(idCheck);
  }
  putIfSet(body, "name", request.name);
  putIfSet(body, "barcode", request.barcode);
  // Tests whether a choice was made, not what it was: false still sends "item", and only an unset
  // value leaves "sold" out.
  if (request.soldByWeight) body["sold"] = *request.soldByWeight ? "weight" : "item";
  if (request.pluCode) {
    body["pluCode"] = jsonText(*request.pluCode);
    // The flag goes out only together with a PLU code; set on a request without one, it is
    // dropped.
    if (request.movePlu) body["movePlu"] = true;
  }
  return body;
}

QCoro::Task<AddedProduct> ApiSharedCatalogueRepository::addFromPriceCheck(PriceCheckAdd request) {
  const std::optional<QString> path = priceCheckPath(request.code, QStringLiteral("/product"));
  OrderedJson body = addBody(request);
  // Not cut off at the change limit: once the request is out, only its own
  // end says whether the cloud added the product, and the till adds its own
  // only when it did not.
  const OrderedJson answer = co_await postToTheEnd(path, std::move(body));
  // A code that gave no path also ends here, since its null document has no "found".
  if (!isTrue(answer, "found")) throw CatalogueException(QStringLiteral("Couldn’t save that. Try again."));
  const QString what = QStringLiteral("keep a scanned product on this till");
  co_await keepRowsOf(answer, what);
  const CloudProduct cloud = CloudProduct::fromAnswer(answer);
  // A product can come back found but not added, and the result still carries it, so callers must
  // read the flag to tell the two apart.
  co_return AddedProduct{isTrue(answer, "added"), cloud.packQty, cloud.product};
}

QCoro::Task<QString> ApiSharedCatalogueRepository::makeCategory(QString code, QString actorId, QString categoryName,
                                                                QString departmentName) {
  OrderedJson body = OrderedJson::object();
  body["actorId"] = jsonText(actorId);
  body["department"] = jsonText(departmentName);
  body["category"] = jsonText(categoryName);
  const std::optional<QString> path = priceCheckPath(code, QStringLiteral("/category"));
  const OrderedJson answer = co_await post(path, std::move(body), kChangeLimit);
  const QString what = QStringLiteral("keep a new category on this till");
  // The rows are kept before the id is checked, so they stay on the till even if the call then
  // throws.
  co_await keepRowsOf(answer, what);
  const OrderedJson* categoryId = fieldOf(answer, "categoryId");
  if (!categoryId || !categoryId->is_string()) {
    throw CatalogueException(QStringLiteral("Couldn’t add that category. Try again."));
  }
  co_return textOf(*categoryId);
}

QCoro::Task<QString> ApiSharedCatalogueRepository::authorization() {
  // Asked again for each request rather than remembered here, so a changed credential is picked up
  // by the next call.
  const std::optional<QString> value = co_await _tills.authorization();
  if (!value) throw CatalogueException(QStringLiteral("This till isn’t enrolled"));
  co_return *value;
}

QCoro::Task<OrderedJson> ApiSharedCatalogueRepository::get(std::optional<QString> path, Millis limit) {
  // Checked before the credential, so an unusable code is answered quietly even on a till that is
  // not enrolled.
  if (!path) co_return OrderedJson();
  const QString auth = co_await authorization();
  auto request = _client.get(*path, auth);
  auto limited = withinLimit(std::move(request), limit);
  OrderedJson answer = co_await limited;
  co_return answer;
}

QCoro::Task<OrderedJson> ApiSharedCatalogueRepository::post(std::optional<QString> path, OrderedJson body,
                                                            Millis limit) {
  if (!path) co_return OrderedJson();
  const QString auth = co_await authorization();
  ApiPostOptions options;
  options.body = std::move(body);
  auto request = _client.post(*path, auth, std::move(options));
  auto limited = withinLimit(std::move(request), limit);
  OrderedJson answer = co_await limited;
  co_return answer;
}

QCoro::Task<OrderedJson> ApiSharedCatalogueRepository::postToTheEnd(std::optional<QString> path, OrderedJson body) {
  if (!path) co_return OrderedJson();
  const QString auth = co_await authorization();
  ApiPostOptions options;
  options.body = std::move(body);
  auto request = _client.post(*path, auth, std::move(options));
  OrderedJson answer = co_await request;
  co_return answer;
}

QCoro::Task<void> ApiSharedCatalogueRepository::keepRowsOf(const OrderedJson& answer, QString what) {
  const OrderedJson* rows = fieldOf(answer, "rows");
  // An answer without rows, or a repository made without a keeper, leaves nothing to do; calling
  // an empty std::function would throw.
  if (!rows || !_keepRows) co_return;
  try {
    // The rows are copied into the call, so the answer stays whole for the caller, which goes on
    // to read the product or category id from it.
    auto keeping = _keepRows(*rows);
    co_await keeping;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), what);
  }
}

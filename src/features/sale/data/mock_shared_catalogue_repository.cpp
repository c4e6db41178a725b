/*
 * Answers from fixed values in coroutines that await nothing; the one thing a call changes is the
 * list of category requests, which categoryRequests() reads back.
 */
#include "features/sale/data/mock_shared_catalogue_repository.h"

#include "features/sale/domain/catalogue_exception.h"

QCoro::Task<std::optional<SharedItem>> MockSharedCatalogueRepository::findShared(QString) { co_return std::nullopt; }

QCoro::Task<std::optional<PriceCheckLookup>> MockSharedCatalogueRepository::lookUpForPriceCheck(QString) {
  co_return std::nullopt;
}

QCoro::Task<OnlinePrice> MockSharedCatalogueRepository::checkPriceOnline(QString code) {
  OnlinePrice price;
  // An unknown code is an ordinary answer, a default-built price, and throws nothing.
  if (code != kKnownBarcode) co_return price;
  price.rrpPence = 189;
  price.confidence = 100;
  price.lastSeen = QDate(2025, 3, 1);
  price.level = PriceRating::high;
  price.reason = QStringLiteral("Seen at this price in most shops nearby");
  co_return price;
}

QCoro::Task<OnlinePrice> MockSharedCatalogueRepository::checkCommunity(QString) { co_return OnlinePrice{}; }

QCoro::Task<AddedProduct> MockSharedCatalogueRepository::addFromPriceCheck(PriceCheckAdd) {
  throw CatalogueException(QStringLiteral("Couldn’t save that. Try again."));
  // Never reached, but it makes this a coroutine: the exception is then held in the task and
  // rethrown when awaited, not thrown at the call.
  co_return AddedProduct{};
}

QCoro::Task<QString> MockSharedCatalogueRepository::makeCategory(QString code, QString actorId, QString categoryName,
                                                                 QString departmentName) {
  // Repeated requests are kept too, in call order.
  _categoryRequests << CategoryRequest{code, actorId, categoryName, departmentName};
  // The result depends on the category name alone: "Snacks" gives "made-Snacks" under every
  // department.
  co_return QStringLiteral("made-") + categoryName;
}

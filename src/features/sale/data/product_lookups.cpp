/*
 * Answers a barcode look-up as a stream of up to two prices, the kept one and the backend's. Both
 * public look-ups open a stream and run the same coroutine, which reads the kept answer, asks the
 * backend if needed, and stores the new answer before giving it.
 */
#include "features/sale/data/product_lookups.h"

#include <stdexcept>

#include "features/sale/data/time_limit.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

using Sink = AnswerStream<OnlinePrice>::Sink;

// Passed by value into the coroutine, so a look-up under way holds all it needs and does not
// depend on the ProductLookups that began it.
struct Check {
  std::shared_ptr<SharedCatalogueRepository> catalogue;
  std::shared_ptr<OnlineChecks> checks;
  std::function<Instant()> now;
  QString code;
  bool community = false;

  [[nodiscard]] Instant time() const { return now ? now() : tillNow(); }
};

QCoro::Task<void> lookUpInto(Check check, Sink sink) {
  const std::optional<SavedOnlineCheck> kept = co_await check.checks->saved(check.code, check.community, check.time());
  bool gaveKept = false;
  if (kept) {
    try {
      sink.give(onlinePriceFromJson(kept->answer));
      gaveKept = true;
    } catch (...) {
      // A kept answer that cannot be read counts as none: gaveKept stays false, so the backend is
      // asked even if the entry is fresh.
      reportError(std::current_exception(), currentStack(), QStringLiteral("read a kept online price"));
    }
    if (gaveKept && kept->fresh) co_return;
  }
  // Spares the backend a request when the listener has gone away during the read.
  if (sink.cancelled()) co_return;

  OnlinePrice answer;
  try {
    auto asking =
        check.community ? check.catalogue->checkCommunity(check.code) : check.catalogue->checkPriceOnline(check.code);
    answer = co_await asking;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // After a kept answer the listener already has something to show, so the stream just ends, and
    // only errors other than a time-out or being offline are reported.
    if (!gaveKept) {
      sink.fail(error);
      co_return;
    }
    if (!isTimeOutOrOffline(error)) reportError(error, currentStack(), QStringLiteral("check a barcode again"));
    co_return;
  }
  // The JSON is made before the answer is moved into the sink, which would leave nothing
  // dependable to store.
  const OrderedJson stored = toJson(answer);
  co_await check.checks->keep(check.code, stored, check.community, check.time());
  sink.give(std::move(answer));
}

}  // namespace

ProductLookups::ProductLookups(std::shared_ptr<SharedCatalogueRepository> catalogue,
                               std::shared_ptr<OnlineChecks> checks, std::function<Instant()> now)
    : _catalogue(std::move(catalogue)), _checks(std::move(checks)), _now(std::move(now)) {
  if (!_catalogue) throw std::invalid_argument("product look-ups need a shared catalogue");
  if (!_checks) _checks = std::make_shared<OnlineChecks>();
}

AnswerStream<OnlinePrice> ProductLookups::online(QString code) const { return lookUp(std::move(code), false); }

AnswerStream<OnlinePrice> ProductLookups::community(QString code) const { return lookUp(std::move(code), true); }

AnswerStream<OnlinePrice> ProductLookups::lookUp(QString code, bool community) const {
  auto [stream, sink] = AnswerStream<OnlinePrice>::open();
  Check check{_catalogue, _checks, _now, std::move(code), community};
  AnswerStream<OnlinePrice>::run(lookUpInto(std::move(check), sink), sink);
  return std::move(stream);
}

std::shared_ptr<ProductLookups> tillProductLookups(ProviderContainer& container) {
  return std::make_shared<ProductLookups>(container.read(sharedCatalogueRepositoryProvider),
                                          container.read(onlineChecksProvider), [] { return tillNow(); });
}

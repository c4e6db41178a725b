// The steps of resolving one code, run on their own behind the answer stream.
#include "features/sale/data/not_found_resolver.h"

#include <stdexcept>

#include "features/sale/data/time_limit.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/stopwatch.h"

namespace {

using Sink = AnswerStream<FillIn>::Sink;

// One resolve: what it works with and how long it has taken so far.
struct Run {
  NotFoundResolver::Parts parts;
  QString code;
  Stopwatch watch;

  [[nodiscard]] Instant now() const { return parts.now ? parts.now() : tillNow(); }

  // Counts where the scan was answered, without waiting for the write.
  void count(ScanSource source) const { auto counting = parts.stats->record(source, watch.elapsedMs()); }
};

// Details kept for the code, else its item in the shared copy. Kept details
// older than a day lose their price: only the product facts still hold.
QCoro::Task<std::optional<FoundOnline>> lookLocally(const Run& run) {
  const std::optional<OrderedJson> kept = co_await run.parts.foundItems->get(run.code);
  if (kept) {
    std::optional<FoundOnline> found;
    try {
      found = foundOnlineFromStored(*kept);
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("read a found item"));
    }
    if (found) {
      const bool recent =
          co_await run.parts.foundItems->keptWithin(run.code, NotFoundResolver::kKeptPriceFor, run.now());
      if (!recent) {
        found->online = OnlinePrice{};
        found->suggestedPence.reset();
      }
      co_return found;
    }
  }
  try {
    const std::optional<SharedItem> shared = co_await run.parts.catalogue->findShared(run.code);
    if (shared) co_return foundFromShared(*shared);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the shared copy"));
  }
  co_return std::nullopt;
}

// Whether details the till holds are worth asking the backend about.
QCoro::Task<bool> worthAsking(const Run& run, const FoundOnline& local) {
  if (!local.soldByWeight && !local.startPence()) co_return true;
  const bool fresh = co_await run.parts.foundItems->keptWithin(run.code, NotFoundResolver::kKeptFreshFor, run.now());
  if (!fresh) co_return true;
  if (isComplete(local)) co_return false;
  const bool waiting = co_await run.parts.misses->waiting(run.code, run.now());
  co_return !waiting;
}

// The backend's product look-up within its limit; a failure passes on, and
// is reported unless the backend was merely slow or out of reach.
QCoro::Task<std::optional<PriceCheckLookup>> askLookUp(const Run& run) {
  try {
    auto asking = run.parts.catalogue->lookUpForPriceCheck(run.code);
    auto limited = withinLimit(std::move(asking), run.parts.lookUpLimit);
    std::optional<PriceCheckLookup> lookup = co_await limited;
    co_return lookup;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!isTimeOutOrOffline(error)) {
      reportError(error, currentStack(), QStringLiteral("ask the cloud about a barcode"));
    }
    throw;
  }
}

// The community catalogue's details with its rated price; none when it knows
// no name for the code or could not be asked.
QCoro::Task<std::optional<FoundOnline>> askCommunity(const Run& run) {
  OnlinePrice answer;
  try {
    auto asking = run.parts.catalogue->checkCommunity(run.code);
    auto limited = withinLimit(std::move(asking), run.parts.communityLimit);
    answer = co_await limited;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!isTimeOutOrOffline(error)) {
      reportError(error, currentStack(), QStringLiteral("ask the community about a barcode"));
    }
    co_return std::nullopt;
  }
  if (!answer.details || answer.details->name.trimmed().isEmpty()) co_return std::nullopt;
  FoundOnline::Changes changes;
  changes.catalogue = kCommunityCatalogue;
  changes.online = answer.priceFacts();
  co_return answer.details->copyWith(changes);
}

// Keeps found details; incomplete ones count as a miss, so the code is asked
// about again on the miss schedule.
QCoro::Task<void> keepFound(const Run& run, const FoundOnline& found) {
  if (isComplete(found)) {
    co_await run.parts.misses->found(run.code);
  } else {
    co_await run.parts.misses->missed(run.code, run.now());
  }
  const OrderedJson stored = toStoredJson(found);
  co_await run.parts.foundItems->put(run.code, stored, run.now());
}

// The second answer after one from the till's own details.
QCoro::Task<FillIn> askTheRest(const Run& run, const FoundOnline& local) {
  std::optional<PriceCheckLookup> lookup;
  try {
    lookup = co_await askLookUp(run);
  } catch (...) {
    co_return FillInNothing{true};
  }
  if (lookup) {
    if (const auto* found = std::get_if<FoundOnline>(&*lookup)) {
      const FoundOnline filled = fillGaps(*found, local);
      co_await keepFound(run, filled);
      co_return FillInOnline{filled};
    }
    const auto& ours = std::get<OursInTheCloud>(*lookup);
    co_await run.parts.misses->found(run.code);
    co_return FillInOurs{ours.product, ours.packQty};
  }
  std::optional<FoundOnline> community;
  if (local.catalogue == kCommunityCatalogue) community = co_await askCommunity(run);
  if (!community) {
    co_await run.parts.misses->missed(run.code, run.now());
    co_return FillInNothing{false};
  }
  co_await keepFound(run, *community);
  co_return FillInOnline{*community};
}

QCoro::Task<void> resolveInto(NotFoundResolver::Parts parts, QString code, bool askAgain, Sink sink) {
  Run run{std::move(parts), std::move(code), {}};
  run.watch.start();

  const std::optional<FoundOnline> local = co_await lookLocally(run);
  if (sink.cancelled()) co_return;

  if (local) {
    run.count(ScanSource::sharedCopy);
    bool worth = false;
    if (canCheckOnline(run.code)) worth = co_await worthAsking(run, *local);
    if (local->online.hasRatedPrice()) {
      sink.give(FillInOnline{*local});
    } else {
      sink.give(FillInLocal{*local});
    }
    if (!worth || sink.cancelled()) co_return;
    FillIn better = co_await askTheRest(run, *local);
    sink.give(std::move(better));
    co_return;
  }

  bool pointless = !canCheckOnline(run.code);
  if (!pointless && !askAgain) pointless = co_await run.parts.misses->waiting(run.code, run.now());
  if (pointless) {
    run.count(ScanSource::notFound);
    sink.give(FillInNothing{false});
    co_return;
  }
  if (sink.cancelled()) co_return;

  std::optional<PriceCheckLookup> lookup;
  bool unanswered = false;
  try {
    lookup = co_await askLookUp(run);
  } catch (...) {
    unanswered = true;
  }
  if (unanswered) {
    run.count(ScanSource::noAnswer);
    sink.give(FillInNothing{true});
    co_return;
  }
  if (lookup) {
    if (const auto* found = std::get_if<FoundOnline>(&*lookup)) {
      co_await keepFound(run, *found);
      run.count(ScanSource::cloud);
      sink.give(FillInOnline{*found});
      co_return;
    }
    const auto& ours = std::get<OursInTheCloud>(*lookup);
    co_await run.parts.misses->found(run.code);
    run.count(ScanSource::cloud);
    sink.give(FillInOurs{ours.product, ours.packQty});
    co_return;
  }
  if (sink.cancelled()) co_return;
  const std::optional<FoundOnline> community = co_await askCommunity(run);
  if (!community) {
    co_await run.parts.misses->missed(run.code, run.now());
    run.count(ScanSource::notFound);
    sink.give(FillInNothing{false});
    co_return;
  }
  co_await keepFound(run, *community);
  run.count(ScanSource::cloud);
  sink.give(FillInOnline{*community});
}

}  // namespace

NotFoundResolver::NotFoundResolver(Parts parts) : _parts(std::move(parts)) {
  if (!_parts.catalogue) throw std::invalid_argument("a not-found resolver needs a shared catalogue");
  // Missing caches behave as empty ones.
  if (!_parts.foundItems) _parts.foundItems = std::make_shared<FoundItems>();
  if (!_parts.misses) _parts.misses = std::make_shared<ScanMisses>();
  if (!_parts.stats) _parts.stats = std::make_shared<ScanStats>();
}

AnswerStream<FillIn> NotFoundResolver::resolve(QString code, bool askAgain) const {
  auto [stream, sink] = AnswerStream<FillIn>::open();
  AnswerStream<FillIn>::run(resolveInto(_parts, std::move(code), askAgain, sink), sink);
  return std::move(stream);
}

std::shared_ptr<NotFoundResolver> tillNotFoundResolver(ProviderContainer& container) {
  NotFoundResolver::Parts parts;
  parts.catalogue = container.read(sharedCatalogueRepositoryProvider);
  parts.foundItems = container.read(foundItemsProvider);
  parts.misses = container.read(scanMissesProvider);
  parts.stats = container.read(scanStatsProvider);
  parts.now = [] { return tillNow(); };
  parts.lookUpLimit = Millis(5000);
  parts.communityLimit = Millis(12000);
  return std::make_shared<NotFoundResolver>(std::move(parts));
}

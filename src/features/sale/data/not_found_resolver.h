// Says what a barcode the shop lacks is, so that staff can add it, sell it or
// price it: a quick answer from what the till holds (items found before, its
// copy of the shared catalogue), then, when worth it, a better one from the
// backend. It remembers what it found, which codes found nothing and when to
// ask about them again, and counts where each scan was answered.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/db/local/found_items.h"
#include "core/db/local/scan_misses.h"
#include "core/db/local/scan_stats.h"
#include "features/sale/data/answer_stream.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/domain/fill_in.h"
#include "keelson/platform/provider_container.h"

class NotFoundResolver {
 public:
  static constexpr std::chrono::seconds kKeptPriceFor{86'400};
  static constexpr std::chrono::seconds kKeptFreshFor{600};

  struct Parts {
    std::shared_ptr<SharedCatalogueRepository> catalogue;
    std::shared_ptr<FoundItems> foundItems;
    std::shared_ptr<ScanMisses> misses;
    std::shared_ptr<ScanStats> stats;
    std::function<Instant()> now;
    Millis lookUpLimit{5000};
    Millis communityLimit{12000};
  };

  // The catalogue is required; missing caches act as empty ones.
  explicit NotFoundResolver(Parts parts);

  // One or two answers, then the end; never an error. Without `askAgain` a
  // code that found nothing lately and has nothing kept is not asked about
  // again before its next try.
  [[nodiscard]] AnswerStream<FillIn> resolve(QString code, bool askAgain = false) const;

 private:
  Parts _parts;
};

std::shared_ptr<NotFoundResolver> tillNotFoundResolver(ProviderContainer& container);

inline const Provider<NotFoundResolver> notFoundResolverProvider{"notFoundResolverProvider", tillNotFoundResolver};

// The promotion engine: which running promotions take which units of a sale,
// and what each saves on each line. Promotions compete for units; the engine
// takes them greedily, largest saving first, searches every order when two to
// six are in play, and gives single units left outside deals their each price.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "keelson/catalogue/promotion.h"

// Savings by line id, in the order the promotions were applied. Lines that
// save nothing are absent.
using LineSavings = QHash<QString, QList<LinePromotion>>;

// Pure and synchronous; lines in basket order, promotions in the order given.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions);

// The same over a list the caller has already indexed: `covering[i]` holds
// the positions in `promotions` (ascending) of those covering line i, as
// PromotionCover finds them. The promotions covering some line take part in
// list order, then every one of `extra` that covers a line. Nothing of the
// lists is copied, so a sale priced against hundreds of promotions pays only
// for those its lines touch.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions,
                                          const std::vector<std::vector<int>>& covering,
                                          const QList<Promotion>& extra);

// What the engine did on this thread since the counters were last reset:
// claim evaluations asked for by the greedy pass and the search, and how many
// of them had to be worked out rather than recalled. For measurement and
// checking only: with `recallClaims` off every evaluation is worked out
// afresh from the quantities and the claims taken so far, which must give
// the same savings.
struct PromotionEngineCounters {
  std::int64_t evaluations = 0;
  std::int64_t computed = 0;
  bool recallClaims = true;
};
PromotionEngineCounters& promotionEngineCounters();

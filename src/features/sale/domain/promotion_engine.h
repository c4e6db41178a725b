// The promotion engine: which running promotions take which units of a sale,
// and what each saves on each line. Promotions compete for units; the engine
// takes them greedily, largest saving first, searches every order when two to
// six are in play, and gives single units left outside deals their each price.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

#include "keelson/catalogue/promotion.h"

// Savings by line id, in the order the promotions were applied. Lines that
// save nothing are absent.
using LineSavings = QHash<QString, QList<LinePromotion>>;

// Pure and synchronous; lines in basket order, promotions in the order given.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions);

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

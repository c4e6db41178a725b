// The promotion engine: which running promotions take which units of a sale,
// and what each saves on each line. Promotions compete for units; the engine
// takes them greedily, largest saving first, searches every order when two to
// six are in play, and gives single units left outside deals their each price.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "keelson/catalogue/promotion.h"

// Savings by line id, in the order the promotions were applied. Lines that
// save nothing are absent.
using LineSavings = QHash<QString, QList<LinePromotion>>;

// Pure and synchronous; lines in basket order, promotions in the order given.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions);

// The promotions covering each line of a sale, flat, so a sale's lists cost
// no allocation per line: line i's positions (ascending) run from at[start[i]]
// up to at[start[i + 1]].
struct CoveringLists {
  std::vector<int> start{0};
  std::vector<int> at;

  void clear() {
    start.assign(1, 0);
    at.clear();
  }
  // Closes the list of the line whose positions were appended last.
  void endLine() { start.push_back(int(at.size())); }
  [[nodiscard]] std::size_t lines() const { return start.size() - 1; }
  [[nodiscard]] std::span<const int> of(std::size_t line) const {
    return {at.data() + start[line], std::size_t(start[line + 1] - start[line])};
  }
};

// Whether the engine searches every order of the promotions in play when two
// to six are, or takes them greedily whatever their number. Pricing part of a
// sale alone, the caller says what the whole sale calls for.
enum class OrderSearch { whenFew, never };

// The same over a list the caller has already indexed: `covering.of(i)`
// holds the positions in `promotions` (ascending) of those covering line i,
// as PromotionCover finds them. The promotions covering some line take part
// in list order, then every one of `extra` that covers a line. Nothing of the
// lists is copied, so a sale priced against hundreds of promotions pays only
// for those its lines touch.
//
// Promotions that share no line never meet in the greedy pass: taking one's
// claims leaves every other's as they were. So when no search runs, the
// lines of a group of promotions that share lines only among themselves can
// be priced apart from the rest of the sale, to the same savings.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions,
                                          const CoveringLists& covering, const QList<Promotion>& extra,
                                          OrderSearch search = OrderSearch::whenFew);

// What the engine worked out over one promotion list, kept for its next run
// over the same list: each promotion's claims for every set of unclaimed
// units it met, with the lines it met them on. A promotion whose lines are
// all the same as last time (the same product id and department at the same
// unit price, and for a weighed line the same price and quantity, wherever
// they now stand in the list) recalls its claims rather than working them
// out, so a scan works out again only the promotions on the lines it
// changed and those whose units their new claims change. One run uses it at
// a time; a run that finds it in use works without it.
struct PromotionMemory;
[[nodiscard]] std::shared_ptr<PromotionMemory> newPromotionMemory();

// The same, with no extra promotions, recalling what `memory` holds of
// earlier runs over this list and keeping what this one works out.
[[nodiscard]] LineSavings applyPromotions(const QList<PromotionLine>& lines, const QList<Promotion>& promotions,
                                          const CoveringLists& covering, OrderSearch search,
                                          PromotionMemory& memory);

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

// Moving the selection through the rows of the sale with the arrow keys and
// the line up and line down keys: the live basket lines, then the cash lines
// (paid in or out) shown below them. And which units of a line a cashier
// re-priced one by one.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The row a move lands on: a basket line by id, or a cash line by its index.
struct LineRow {
  std::optional<QString> lineId{};
  std::optional<int> cashIndex{};

  bool operator==(const LineRow&) const = default;
};

// None when there are no live lines (nothing to move through).
[[nodiscard]] std::optional<LineRow> movedRow(const QList<QString>& liveIds, const std::optional<QString>& selectedId,
                                              int cashLines, std::optional<int> selectedCash, int step);

// The prices that differ both from the unit's present price and from the
// normal price, position by position over the shorter list.
[[nodiscard]] QList<std::int64_t> changedUnitPrices(const QList<std::int64_t>& answered,
                                                    const QList<std::int64_t>& present, std::int64_t normalPence);

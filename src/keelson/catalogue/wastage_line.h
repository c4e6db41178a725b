// Wastage: the lines of a wastage basket as stock movements, one per product
// and reason, kits replaced by their stock-tracked parts, and those lines
// priced for the printed wastage slip.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct WastageLine {
  // The wasted product; for a kit, the part.
  QString productId;
  // Thousandths wasted (1,000 per counted unit).
  std::int64_t milli = 0;
  std::optional<QString> reasonId;
  std::optional<QString> reason;
  QString name;
  // Selling price of one unit, or of one whole kilogram, litre or unit of measure.
  std::optional<std::int64_t> sellingPence;
  // Units wasted: a counted line's quantity, 1 for each weighed line.
  std::int64_t count = 0;

  bool operator==(const WastageLine&) const = default;
};

// One printed line of a wastage slip.
struct WastageSlipLine {
  std::int64_t milli = 0;
  QString name;
  std::optional<QString> reason;
  std::optional<std::int64_t> costPence;
  std::optional<std::int64_t> sellingPence;

  bool operator==(const WastageSlipLine&) const = default;
};

// One slip line per wastage line; costs (of one unit, by product id) only when
// the shop prints costs.
[[nodiscard]] QList<WastageSlipLine> wastageSlipLines(const QList<WastageLine>& lines,
                                                      const std::optional<QHash<QString, std::int64_t>>& costs);

/*
 * Turns wastage lines into slip lines one for one and in order, pricing thousandths by rounded
 * division.
 */
#include "keelson/catalogue/wastage_line.h"

#include "keelson/rounding.h"

QList<WastageSlipLine> wastageSlipLines(const QList<WastageLine>& lines,
                                        const std::optional<QHash<QString, std::int64_t>>& costs) {
  QList<WastageSlipLine> slip;
  for (const auto& line : lines) {
    WastageSlipLine printed{line.milli, line.name, line.reason, std::nullopt, std::nullopt};
    if (line.sellingPence) printed.sellingPence = roundedDiv(WideInt(line.milli) * *line.sellingPence, 1000);
    if (costs) {
      const auto cost = costs->constFind(line.productId);
      // A product without an entry in the costs keeps an empty cost, not a zero.
      if (cost != costs->cend()) printed.costPence = roundedDiv(WideInt(line.milli) * *cost, 1000);
    }
    slip.append(printed);
  }
  return slip;
}

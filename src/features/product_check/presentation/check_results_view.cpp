/*
 * Turns check results into plain maps for the view, routes taps back to a CheckAnswerTaker and
 * works out heights for the rows. The view names a tapped cell by side and row key, the same
 * strings resultsForView() put into the maps, and takeCell() looks the cell up again in the
 * results it is given. A tap that no longer matches a takeable cell returns false.
 */
#include "features/product_check/presentation/check_results_view.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace {

// The pointer leads into `results` and is valid only as long as they are.
const BothColumn* columnOf(const CheckBothResults& results, const QString& side) {
  for (const BothColumn& column : results.columns) {
    if (column.side == side) return &column;
  }
  return nullptr;
}

QString useAllLabel(const QString& side) {
  if (side == kOnlineSide) return QStringLiteral("Use all online");
  if (side == kCommunitySide) return QStringLiteral("Use all community");
  return {};
}

}  // namespace

QVariantMap resultsForView(const std::optional<CheckBothResults>& results) {
  if (!results) return {};
  QVariantList rows;
  for (const BothRow row : results->rows) {
    rows << QVariantMap{{QStringLiteral("key"), keyOf(row)}, {QStringLiteral("label"), labelOf(row)}};
  }
  QVariantList columns;
  for (const BothColumn& column : results->columns) {
    QVariantList cells;
    for (const BothRow row : results->rows) {
      const std::optional<BothCell>& cell = column.cell(row);
      QString text;
      // Busy is tested first, so a column being checked says so whatever cell it already holds.
      if (column.busy) {
        text = QStringLiteral("Checking…");
      } else if (!cell) {
        text = CheckBothResults::missing(row, column.side);
      } else {
        text = cell->text;
      }
      const bool quiet = !cell || !cell->take;
      cells << QVariantMap{{QStringLiteral("key"), keyOf(row)},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("used"), !column.busy && cell && cell->used},
                           {QStringLiteral("quiet"), quiet},
                           {QStringLiteral("tappable"), !column.busy && !quiet}};
    }
    columns << QVariantMap{
        {QStringLiteral("side"), column.side},
        {QStringLiteral("title"), column.title},
        {QStringLiteral("heading"), column.busy ? column.title + QStringLiteral(" · checking") : column.title},
        {QStringLiteral("busy"), column.busy},
        {QStringLiteral("hasUseAll"), column.side != kMineSide},
        {QStringLiteral("useAllLabel"), useAllLabel(column.side)},
        {QStringLiteral("useAllEnabled"), column.takesSomething(results->rows)},
        {QStringLiteral("cells"), cells}};
  }
  return {{QStringLiteral("rows"), rows}, {QStringLiteral("columns"), columns}};
}

bool takeCell(const std::optional<CheckBothResults>& results, const QString& side, const QString& rowKey,
              CheckAnswerTaker& taker) {
  if (!results) return false;
  const BothColumn* column = columnOf(*results, side);
  if (!column || column->busy) return false;
  for (const BothRow row : results->rows) {
    if (keyOf(row) != rowKey) continue;
    const std::optional<BothCell>& cell = column->cell(row);
    if (!cell || !cell->take) return false;
    // Taking may rebuild the grid that holds the cell.
    const CellTake take = *cell->take;
    const QString from = column->side;
    std::visit(
        [&](const auto& value) {
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, TakeName>) {
            taker.takeName(value.name);
          } else if constexpr (std::is_same_v<Value, TakeCategory>) {
            taker.takeCategory(value.category);
          } else if constexpr (std::is_same_v<Value, TakePrice>) {
            taker.takePrice(value.pence);
          } else {
            // The remaining case carries only a row, so the side goes along for the taker to find
            // the answer by.
            taker.takeRule(from, value.row);
          }
        },
        take);
    return true;
  }
  return false;
}

bool takeColumn(const std::optional<CheckBothResults>& results, const QString& side, CheckAnswerTaker& taker) {
  if (!results) return false;
  const BothColumn* column = columnOf(*results, side);
  if (!column || !column->takesSomething(results->rows)) return false;
  // Copied because takeAll() may replace the results that own the column.
  const QString from = column->side;
  taker.takeAll(from);
  return true;
}

int resultsLineHeight(double canvasHeight, int rows) {
  // With a height of 768 and 6 rows, (768 - 453) / 7 - 4 gives 41. With 600 the share is 17, which
  // the clamp raises to 34.
  const double share = (canvasHeight - 453) / (rows + 1) - 4;
  return std::clamp(static_cast<int>(std::floor(share)), 34, 46);
}

double scrollingRowsHeight(double canvasHeight, double reserve, double minimum, double natural) {
  // std::clamp needs a lower bound that is not above the upper one: a single detail row needs 50
  // against a minimum of 100, so the lower bound becomes 50.
  const double lower = std::min(minimum, natural);
  return std::clamp(canvasHeight - reserve, lower, natural);
}

double CheckResultsSizes::gridRowsHeight(double canvasHeight, int line, int rows) const {
  // The header and "Use all" are lines too: shorter lines leave the rows more room.
  return scrollingRowsHeight(canvasHeight, 503 - (46 - line), 2 * line + 4, rows * (line + 4));
}

double CheckResultsSizes::detailRowsHeight(double canvasHeight, int rows) const {
  return scrollingRowsHeight(canvasHeight, 560, 100, rows * 50);
}

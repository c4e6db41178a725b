#include "features/product_check/presentation/check_results_view.h"

#include <QVariantList>

#include <type_traits>
#include <variant>

namespace {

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
  const QString from = column->side;
  taker.takeAll(from);
  return true;
}

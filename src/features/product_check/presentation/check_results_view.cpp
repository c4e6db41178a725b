#include "features/product_check/presentation/check_results_view.h"

#include <QVariantList>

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
      const bool quiet = !cell || !cell->use;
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

bool takeCell(const std::optional<CheckBothResults>& results, const QString& side, const QString& rowKey) {
  if (!results) return false;
  const BothColumn* column = columnOf(*results, side);
  if (!column || column->busy) return false;
  for (const BothRow row : results->rows) {
    if (keyOf(row) != rowKey) continue;
    const std::optional<BothCell>& cell = column->cell(row);
    if (!cell || !cell->use) return false;
    // The action may rebuild the grid that holds it.
    const std::function<void()> use = cell->use;
    use();
    return true;
  }
  return false;
}

bool takeColumn(const std::optional<CheckBothResults>& results, const QString& side) {
  if (!results) return false;
  const BothColumn* column = columnOf(*results, side);
  if (!column || !column->takesSomething(results->rows)) return false;
  const std::function<void()> useAll = column->useAll;
  useAll();
  return true;
}

// The results grid as its view draws it, and the taps it passes back: the
// words of every cell already chosen (busy and missing cells included), which
// cells may be tapped, and whether each column's "Use all" takes anything.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "features/product_check/domain/check_results.h"

// Empty when there is no grid. Otherwise "rows" (key, label) and "columns"
// (side, title, heading (the title, marked while checking), busy, useAllLabel,
// useAllEnabled, and "cells" in row order:
// key, text, used, quiet, tappable).
QVariantMap resultsForView(const std::optional<CheckBothResults>& results);

// Runs the take action of the cell, unless its column is checking or the
// cell is a placeholder; true when it ran.
bool takeCell(const std::optional<CheckBothResults>& results, const QString& side, const QString& rowKey);
// Runs the column's "Use all" when it would take something; true when it ran.
bool takeColumn(const std::optional<CheckBothResults>& results, const QString& side);

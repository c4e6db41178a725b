#include "keelson/widgets/reason_chips.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kGap = 12;
constexpr double kUnboundedColumn = 200;
constexpr double kFadeLength = 28;
constexpr double kArrowStep = 230;
// Within this of an end, the row counts as at that end.
constexpr double kEndSlack = 1;
}  // namespace

QVariant reasonChipChoice(const QVariant& selected, const QVariant& tapped) {
  if (selected.isValid() && !selected.isNull() && selected == tapped) return {};
  return tapped;
}

int reasonGridChipWidth(std::optional<double> width, int columns) {
  const int count = std::max(1, columns);
  const double room = width && std::isfinite(*width) ? *width : count * kUnboundedColumn;
  return static_cast<int>(std::floor((room - (count - 1) * kGap) / count));
}

double reasonRowFade(double stripWidth) {
  if (stripWidth <= 0) return 0;
  return std::clamp(kFadeLength / stripWidth, 0.0, 0.5);
}

bool reasonRowCanScrollLeft(double offset) { return offset > kEndSlack; }

bool reasonRowCanScrollRight(double offset, double maxOffset) { return offset < maxOffset - kEndSlack; }

double reasonRowScrollTarget(double offset, double maxOffset, bool forward) {
  return std::clamp(offset + (forward ? kArrowStep : -kArrowStep), 0.0, std::max(0.0, maxOffset));
}

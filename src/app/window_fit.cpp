#include "app/window_fit.h"

#include <algorithm>

double windowFitScale(double width, double height) {
  // A window not laid out yet has no size to fit to.
  if (width <= 0 || height <= 0) return 1.0;
  const double fit = std::min({1.0, width / kDesignWidth, height / kDesignHeight});
  return std::max(kMinimumScale, fit);
}

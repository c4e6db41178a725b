#include "app/window_fit.h"

#include <algorithm>

double windowFitScale(double width, double height) {
  const double fit = std::min({1.0, width / kDesignWidth, height / kDesignHeight});
  return std::max(kMinimumScale, fit);
}

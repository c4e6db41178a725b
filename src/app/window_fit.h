// How the till's screens fit their window: everything is laid out for
// 1440 × 900 logical pixels and scaled down to the window, never up.
#pragma once

inline constexpr double kDesignWidth = 1440.0;
inline constexpr double kDesignHeight = 900.0;
inline constexpr double kMinimumScale = 0.4;

// scale = min(1, width ÷ 1440, height ÷ 900), never below 0.4; 1 for a
// window without a size yet.
double windowFitScale(double width, double height);

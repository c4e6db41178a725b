// The till window's title bar follows the user's light or dark apps setting
// where the system draws title bars in both (Windows); elsewhere the window
// manager decides and this does nothing. Written against the platform and the
// standard library only.
#pragma once

#include <cstdint>

// `nativeWindow` is the window's system handle (QWindow::winId()).
void applyTitleBarTheme(std::uintptr_t nativeWindow);

// How the till's two windows answer the system's messages about moving and
// sizing them, the work area, the monitors and the theme, where the system
// sends such messages (Windows): the till window stays maximised over the
// work area and cannot be moved or sized, the display window stays pinned
// over its monitor, and both title bars follow the theme as it changes.
// Elsewhere the window manager decides and nothing is answered. Written
// against the platform and the standard library only.
#pragma once

#include <cstdint>

// The system handles (QWindow::winId()) of the windows the answers are for;
// 0 where a process has no such window.
struct TillWindowHandles {
  std::uintptr_t till = 0;
  std::uintptr_t display = 0;
};

// Answers one native message when it is one of these windows' and one they
// answer themselves: true with `*result` set; false leaves it to the default
// handling.
bool answerTillWindowMessage(const TillWindowHandles& windows, void* message, std::intptr_t* result);

// The till's windows on Windows. The till window fills the work area of its
// monitor with its frame just outside it, so the taskbar stays in sight; the
// system menu cannot move, size or maximise it (it is shown maximised once),
// and a changed work area fits it again. The display window is pinned over
// its own monitor whenever the monitors change.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include "app/start/till_window_messages.h"

#include <windows.h>

#include "app/start/title_bar_theme.h"

#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

namespace {

// The padded border and the sizing frame at the window's DPI: how far the
// maximised frame lies outside the work area.
int frameBorder(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  return GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi) + GetSystemMetricsForDpi(SM_CXFRAME, dpi);
}

bool nearestMonitor(HWND window, MONITORINFO& info) {
  info = MONITORINFO{};
  info.cbSize = sizeof(info);
  return GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info) != 0;
}

bool writeWorkAreaLimits(HWND window, LPARAM lParam) {
  MONITORINFO monitor;
  if (!nearestMonitor(window, monitor)) return false;
  auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
  const int b = frameBorder(window);
  const RECT& work = monitor.rcWork;
  const RECT& whole = monitor.rcMonitor;
  limits->ptMaxPosition.x = work.left - b - whole.left;
  limits->ptMaxPosition.y = work.top - b - whole.top;
  limits->ptMaxSize.x = (work.right - work.left) + 2 * b;
  limits->ptMaxSize.y = (work.bottom - work.top) + 2 * b;
  if (limits->ptMaxTrackSize.x < limits->ptMaxSize.x) limits->ptMaxTrackSize.x = limits->ptMaxSize.x;
  if (limits->ptMaxTrackSize.y < limits->ptMaxSize.y) limits->ptMaxTrackSize.y = limits->ptMaxSize.y;
  return true;
}

// Over the whole of its monitor, above every window that is not topmost,
// unless the monitors changed so that it now stands on the primary one.
void pinDisplayWindow(HWND window) {
  MONITORINFO monitor;
  if (!nearestMonitor(window, monitor) || (monitor.dwFlags & MONITORINFOF_PRIMARY) != 0) return;
  const RECT& whole = monitor.rcMonitor;
  SetWindowPos(window, HWND_TOPMOST, whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

bool answerTill(HWND window, const MSG& msg, std::intptr_t* result) {
  switch (msg.message) {
    case WM_SYSCOMMAND: {
      const WPARAM command = msg.wParam & 0xFFF0;
      const bool blocked = command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE ||
                           (command == SC_RESTORE && !IsIconic(window));
      if (!blocked) return false;
      *result = 0;
      return true;
    }
    case WM_GETMINMAXINFO:
      if (!writeWorkAreaLimits(window, msg.lParam)) return false;
      *result = 0;
      return true;
    case WM_SETTINGCHANGE:
      if (msg.wParam != SPI_SETWORKAREA) return false;
      [[fallthrough]];
    case WM_DISPLAYCHANGE:
      if (IsZoomed(window) && !IsIconic(window)) ShowWindow(window, SW_SHOWMAXIMIZED);
      return false;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applyTitleBarTheme(reinterpret_cast<std::uintptr_t>(window));
      *result = 0;
      return true;
    default:
      return false;
  }
}

bool answerDisplay(HWND window, const MSG& msg, std::intptr_t* result) {
  switch (msg.message) {
    case WM_SETTINGCHANGE:
      if (msg.wParam != SPI_SETWORKAREA) return false;
      [[fallthrough]];
    case WM_DISPLAYCHANGE:
      pinDisplayWindow(window);
      return false;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applyTitleBarTheme(reinterpret_cast<std::uintptr_t>(window));
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool answerTillWindowMessage(const TillWindowHandles& windows, void* message, std::intptr_t* result) {
  const MSG& msg = *static_cast<const MSG*>(message);
  const auto handle = reinterpret_cast<std::uintptr_t>(msg.hwnd);
  if (handle == 0) return false;
  if (handle == windows.till) return answerTill(msg.hwnd, msg, result);
  if (handle == windows.display) return answerDisplay(msg.hwnd, msg, result);
  return false;
}

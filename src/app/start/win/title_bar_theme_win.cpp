// The dark title bar on Windows: dark when the user's apps use the dark
// theme, light otherwise; left as it is when the setting cannot be read.
#include "app/start/title_bar_theme.h"

#include <windows.h>

#include <dwmapi.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

void applyTitleBarTheme(std::uintptr_t nativeWindow) {
  DWORD light = 1;
  DWORD size = sizeof(light);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return;
  }
  const BOOL dark = light == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(reinterpret_cast<HWND>(nativeWindow), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

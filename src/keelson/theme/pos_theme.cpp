/*
 * Builds the theme, keeps the one installed copy of the process, and passes it on to Qt's
 * application palette and to QML. buildPosTheme fills a plain value; installPosTheme copies it
 * over the installed one, derives the palette from it and emits changed(). The QML getters hold
 * nothing themselves: they read the installed theme again on each call, so that signal is what
 * refreshes bindings.
 */
#include "keelson/theme/pos_theme.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include "keelson/theme/pos_color.h"

PosTheme buildPosTheme(bool tapEffect) {
  PosTheme theme;
  theme.primary = PosColor::ink;
  theme.onPrimary = PosColor::onInk;
  theme.secondary = PosColor::good;
  theme.surface = PosColor::surface;
  theme.onSurface = PosColor::ink;
  theme.error = PosColor::warn;
  theme.bodyText = PosColor::inkSoft;
  theme.headingText = PosColor::ink;
  theme.background = PosColor::canvas;
  theme.divider = PosColor::divider;
  theme.tapEffect = tapEffect;
  // The standard ink ripple: a light wash of the primary ink.
  theme.highlight = tapEffect ? QColor::fromRgba(0x1F0A0A0A) : QColor(Qt::transparent);
  // The leading byte is alpha: 0x29 is 41 of 255, about 16 %, a little stronger than the
  // highlight's 0x1F at about 12 %.
  theme.splash = tapEffect ? QColor::fromRgba(0x290A0A0A) : QColor(Qt::transparent);
  theme.menuShadow = QColor::fromRgba(0x14000000);
  theme.menuBorder = PosColor::line;
  theme.fieldFill = PosColor::surface;
  theme.fieldHint = PosColor::faint;
  theme.fieldIcon = PosColor::muted;
  theme.fieldEnabled = {1, PosColor::lineStrong};
  theme.fieldFocused = {1.5, PosColor::ink};
  theme.fieldError = {1, PosColor::badLine};
  theme.fieldFocusedError = {1.5, PosColor::bad};
  theme.fieldDisabled = {1, PosColor::line};
  return theme;
}

QPalette PosTheme::palette() const {
  QPalette result;
  result.setColor(QPalette::Window, background);
  result.setColor(QPalette::WindowText, bodyText);
  result.setColor(QPalette::Base, surface);
  result.setColor(QPalette::AlternateBase, PosColor::surfaceSoft);
  result.setColor(QPalette::Text, onSurface);
  result.setColor(QPalette::PlaceholderText, fieldHint);
  result.setColor(QPalette::Button, surface);
  result.setColor(QPalette::ButtonText, onSurface);
  result.setColor(QPalette::Highlight, primary);
  result.setColor(QPalette::HighlightedText, onPrimary);
  result.setColor(QPalette::Mid, divider);
  result.setColor(QPalette::ToolTipBase, primary);
  result.setColor(QPalette::ToolTipText, onPrimary);
  // setColor without a group sets the role for all groups, so these Disabled overrides must come
  // after the general roles or they would be overwritten.
  result.setColor(QPalette::Disabled, QPalette::Text, PosColor::disabled);
  result.setColor(QPalette::Disabled, QPalette::ButtonText, PosColor::disabled);
  result.setColor(QPalette::Disabled, QPalette::WindowText, PosColor::disabled);
  return result;
}

namespace {
// Built on first use, so reading the theme before any install gives the default one. Installing
// assigns into this same object: references from currentPosTheme() stay valid but see the new
// values.
PosTheme& installed() {
  static PosTheme theme = buildPosTheme();
  return theme;
}
}  // namespace

void installPosTheme(const PosTheme& theme) {
  // Store first: handlers of changed() read the theme back through installed().
  installed() = theme;
  // Without a GUI application the palette step is skipped, while the theme is still stored and
  // announced.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setPalette(theme.palette());
  emit PosThemeValues::instance()->changed();
}

const PosTheme& currentPosTheme() { return installed(); }

PosThemeValues* PosThemeValues::instance() {
  static PosThemeValues* values = new PosThemeValues;
  return values;
}

PosThemeValues* PosThemeValues::create(QQmlEngine*, QJSEngine*) {
  PosThemeValues* values = instance();
  // One object shared by every engine of the process; no engine owns it.
  QQmlEngine::setObjectOwnership(values, QQmlEngine::CppOwnership);
  return values;
}

// The application theme: the palette roles, tap feedback and the shapes of the
// stock surfaces (dialogs, menus, text fields) that the till's controls draw
// with. The till installs it once at start-up.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPalette>

class QJSEngine;
class QQmlEngine;

struct PosTheme {
  // Colour roles.
  QColor primary, onPrimary, secondary, surface, onSurface, error;
  QColor bodyText, headingText, background, divider;
  // Tap feedback: with it off, controls show no ripple and no highlight.
  bool tapEffect = true;
  QColor highlight, splash;
  // Dialogs.
  double dialogRadius = 14;
  // Menus and drop-down menus.
  QColor menuShadow;
  double menuElevation = 3, menuPadding = 4, menuRadius = 10;
  QColor menuBorder;
  // Text fields: padding, hint and icon colours, and the outline of each state.
  double fieldPaddingX = 12, fieldPaddingY = 17, fieldRadius = 10, fieldLabelGap = 4;
  QColor fieldFill, fieldHint, fieldIcon;
  struct Outline {
    double width;
    QColor color;
    bool operator==(const Outline&) const = default;
  };
  Outline fieldEnabled, fieldFocused, fieldError, fieldFocusedError, fieldDisabled;

  // The palette that stock widgets and controls pick up.
  [[nodiscard]] QPalette palette() const;
  bool operator==(const PosTheme&) const = default;
};

PosTheme buildPosTheme(bool tapEffect = true);

// Makes `theme` the process's theme: the application palette and the values
// QML reads through `PosTheme`.
void installPosTheme(const PosTheme& theme);
const PosTheme& currentPosTheme();

// The installed theme as QML sees it (one instance for the whole process).
class PosThemeValues : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PosTheme)
  QML_SINGLETON
  Q_PROPERTY(bool tapEffect READ tapEffect NOTIFY changed)
  Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)
  Q_PROPERTY(double dialogRadius READ dialogRadius NOTIFY changed)
  Q_PROPERTY(double menuRadius READ menuRadius NOTIFY changed)
  Q_PROPERTY(double menuPadding READ menuPadding NOTIFY changed)
  Q_PROPERTY(QColor menuShadow READ menuShadow NOTIFY changed)
  Q_PROPERTY(double fieldRadius READ fieldRadius NOTIFY changed)

 public:
  static PosThemeValues* instance();
  static PosThemeValues* create(QQmlEngine*, QJSEngine*);

  [[nodiscard]] bool tapEffect() const { return currentPosTheme().tapEffect; }
  [[nodiscard]] QColor highlight() const { return currentPosTheme().highlight; }
  [[nodiscard]] double dialogRadius() const { return currentPosTheme().dialogRadius; }
  [[nodiscard]] double menuRadius() const { return currentPosTheme().menuRadius; }
  [[nodiscard]] double menuPadding() const { return currentPosTheme().menuPadding; }
  [[nodiscard]] QColor menuShadow() const { return currentPosTheme().menuShadow; }
  [[nodiscard]] double fieldRadius() const { return currentPosTheme().fieldRadius; }

 signals:
  void changed();

 private:
  // Only instance() makes one, so QML shares it rather than making its own.
  explicit PosThemeValues(QObject* parent = nullptr) : QObject(parent) {}
};

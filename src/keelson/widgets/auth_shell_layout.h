// The frame of every step of the sign-in screen: on a wide screen a card of
// fixed height with the brand panel (or the staff keypad) beside the form,
// on a narrow one a card as tall as its content.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantMap>
#include "keelson/theme/orvik_style.h"

inline constexpr double kAuthWideFrom = 860;

struct AuthCard {
  bool wide = false;
  double width = 0;
  double height = 0;  // 0 on a narrow screen: as high as the content
  // Shares of the card's width: form and side panel (brand or keypad).
  double formWidth = 0;
  double sideWidth = 0;

  bool operator==(const AuthCard&) const = default;
};

// The card for the room the screen offers. `cardHeight` is the greatest
// height on a wide screen (never below 440).
[[nodiscard]] AuthCard authCard(double availableWidth, double availableHeight, double cardHeight);

class AuthShellLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // {wide, width, height, formWidth, sideWidth}
  Q_INVOKABLE QVariantMap card(double availableWidth, double availableHeight, double cardHeight) const;
  // The white card with its soft shadow, and the dark brand panel's gradient.
  Q_INVOKABLE OrvikBox cardBox() const;
  Q_INVOKABLE OrvikGradient brandGradient() const;
  // The staff PIN box's input rule.
  Q_INVOKABLE QString loginCode(const QString& text) const;
};

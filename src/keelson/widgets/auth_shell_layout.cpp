/*
 * Works out the sign-in card's size from the room available and supplies its box, gradient and PIN
 * filter to QML. authCard() does the arithmetic, and card() repackages its result as a map whose
 * keys QML reads by name.
 */
#include "keelson/widgets/auth_shell_layout.h"

#include <QVariantMap>

#include <algorithm>

#include "keelson/theme/pos_color.h"
#include "keelson/widgets/code_entry.h"

AuthCard authCard(double availableWidth, double availableHeight, double cardHeight) {
  AuthCard card;
  card.wide = availableWidth >= kAuthWideFrom;
  if (!card.wide) {
    // A width of 400 gives a card of 368. Height and sideWidth keep their defaults of 0 here.
    card.width = std::clamp(availableWidth - 32, 0.0, 520.0);
    card.formWidth = card.width;
    return card;
  }
  card.width = std::clamp(availableWidth - 48, 0.0, 880.0);
  // With cardHeight 600, a room of 700 gives 600 and a room of 400 gives 440, since the minimum
  // wins over the room. The max keeps clamp's bounds in order.
  card.height = std::clamp(availableHeight - 48, 440.0, std::max(cardHeight, 440.0));
  // The form takes 5 parts of the width, the brand or keypad panel 4.
  card.formWidth = card.width * 5 / 9;
  // Taking the remainder makes both parts add up to the card's width.
  card.sideWidth = card.width - card.formWidth;
  return card;
}

QVariantMap AuthShellLayout::card(double availableWidth, double availableHeight, double cardHeight) const {
  const AuthCard card = authCard(availableWidth, availableHeight, cardHeight);
  return {{QStringLiteral("wide"), card.wide},
          {QStringLiteral("width"), card.width},
          {QStringLiteral("height"), card.height},
          {QStringLiteral("formWidth"), card.formWidth},
          {QStringLiteral("sideWidth"), card.sideWidth}};
}

OrvikBox AuthShellLayout::cardBox() const {
  OrvikBox box;
  box.fills = {PosColor::surface.color()};
  box.stops = {0};
  box.radius = 24;
  box.shadows = {{QColor::fromRgba(0x0F0A0A0A), QPointF(0, 12), 32}};
  return box;
}

OrvikGradient AuthShellLayout::brandGradient() const {
  return {{QColor(0x1C, 0x1C, 0x1A), QColor(0x0A, 0x0A, 0x0A)}, QPointF(-1, -1), QPointF(1, 1)};
}

QString AuthShellLayout::loginCode(const QString& text) const { return loginCodeText(text); }

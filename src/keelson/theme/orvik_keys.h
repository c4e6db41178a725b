// The keys the orvik sale screen places for its keypad, pay, cash-note and
// action items: their ids, kinds, words, icons and sizes in each look.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

#include "keelson/pos_template/layout_item.h"
#include "keelson/theme/key_colours.h"
#include "keelson/theme/orvik_key_face.h"
#include "keelson/theme/orvik_style.h"

struct OrvikPadKey {
  QString id;    // what the keypad reports: "0".."9", "00", ".", "back", "clear", "times"
  QString face;  // the words; empty where the key shows the backspace icon
  OrvikKeyKind kind = OrvikKeyKind::blue;

  bool operator==(const OrvikPadKey&) const = default;
};

// Five rows of three: digits, then ".", "0", "00", then the red keys.
[[nodiscard]] QList<QList<OrvikPadKey>> orvikKeypadRows(const OrvikStyle& style);

// A pay key's face, sized from the height the key gives it.
struct OrvikPayFaceSizes {
  QString icon;  // glyph name
  double iconSize = 0;
  double gap = 0;
  double textSize = 0;
  bool wordsFit = false;  // the label fits its room as `OrvikWords`; the voucher row scales as a whole

  bool operator==(const OrvikPayFaceSizes&) const = default;
};
[[nodiscard]] OrvikPayFaceSizes orvikPayFaceSizes(TenderKind kind, double height);

// A cash-note key's words: the label, else the amount with every ".00" dropped.
[[nodiscard]] QString orvikNoteWords(qint64 amountPence, const std::optional<QString>& label);

enum class OrvikActionFace {
  topIcon,   // a top-row key: the action's icon over its words
  topExit,   // a top-row exit key: a red circle with a cross over its words
  arrow,     // line up and line down: the action's icon alone
  discount,  // a circle holding "%"
  words,
};

struct OrvikActionKeyLook {
  OrvikActionFace face = OrvikActionFace::words;
  OrvikKeyKind kind = OrvikKeyKind::olive;
  std::optional<KeyColours> colours;
  QString words;
  QColor wordsColour;
  int wordsWeight = 700;
  std::optional<ActionIcon> icon;
  QColor iconColour;  // invalid: the key's ink
  bool held = false;

  bool operator==(const OrvikActionKeyLook&) const = default;
};

// An action key: a top key on the layout's first row; below it olive, or red
// (held colours in the modern look) while parked sales wait.
[[nodiscard]] OrvikActionKeyLook orvikActionKeyLook(const OrvikStyle& style, const LayoutItem& item, bool heldSales);
// The words of a lower action key on at most two lines: "Hold/" over
// "Recall", "Paid" over "out".
[[nodiscard]] QString orvikActionWords(const QString& words);

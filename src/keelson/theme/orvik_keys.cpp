/*
 * Describes the keypad, pay, cash-note and action keys as plain values: ids, words, icons, kinds
 * and sizes, with no painting. The kinds and optional colours chosen here are of the types
 * `orvikKeyFace` takes to produce the actual face. Nothing is kept between calls, so each result
 * depends only on the arguments.
 */
#include "keelson/theme/orvik_keys.h"

#include <algorithm>

#include "keelson/format/money.h"
#include "keelson/pos_template/till_action.h"

// The ids are the same in every look and only the faces of "back" and "times" vary, so code that
// handles a key press can go by the id alone.
QList<QList<OrvikPadKey>> orvikKeypadRows(const OrvikStyle& style) {
  const auto blue = [](const char* id) {
    return OrvikPadKey{QString::fromLatin1(id), QString::fromLatin1(id), OrvikKeyKind::blue};
  };
  return {
      {blue("7"), blue("8"), blue("9")},
      {blue("4"), blue("5"), blue("6")},
      {blue("1"), blue("2"), blue("3")},
      {blue("."), blue("0"), blue("00")},
      {{QStringLiteral("back"), style.classic ? QStringLiteral("Del") : QString(), OrvikKeyKind::red},
       {QStringLiteral("clear"), QStringLiteral("Clear"), OrvikKeyKind::red},
       {QStringLiteral("times"), style.classic ? QStringLiteral("X") : QStringLiteral("\u00D7"), OrvikKeyKind::red}},
  };
}

OrvikPayFaceSizes orvikPayFaceSizes(TenderKind kind, double height) {
  OrvikPayFaceSizes sizes;
  switch (kind) {
    case TenderKind::voucher:
      // The voucher key returns early with a fixed text size and `wordsFit` off. At a height of 50
      // its icon is 20 and its gap 6.
      sizes.icon = QStringLiteral("confirmation_number");
      sizes.iconSize = std::clamp(0.4 * height, 16.0, 26.0);
      sizes.gap = 0.3 * sizes.iconSize;
      sizes.textSize = 20;
      return sizes;
    case TenderKind::cash:
      sizes.icon = QStringLiteral("payments");
      break;
    case TenderKind::card:
      sizes.icon = QStringLiteral("credit_card");
      break;
  }
  // At a height of 100 the icon and text are both 42 and the gap 15. At 200 the limits hold them
  // to 72 and 64, while the gap goes on growing to 30.
  sizes.iconSize = std::clamp(0.42 * height, 20.0, 72.0);
  sizes.gap = 0.15 * height;
  sizes.textSize = std::clamp(0.42 * height, 18.0, 64.0);
  sizes.wordsFit = true;
  return sizes;
}

QString orvikNoteWords(qint64 amountPence, const std::optional<QString>& label) {
  // A label that is set but empty still wins and leaves the key without words.
  if (label) return *label;
  return formatPence(amountPence).remove(QStringLiteral(".00"));
}

QString orvikActionWords(const QString& words) {
  QString result = words;
  // The slash goes first because its replacement also removes the spaces round it. "Hold / Recall"
  // becomes "Hold/" over "Recall"; splitting at the first space beforehand would put the slash on
  // the second line.
  const qsizetype slash = result.indexOf(QStringLiteral(" / "));
  if (slash >= 0) result.replace(slash, 3, QStringLiteral("/\n"));
  const qsizetype space = result.indexOf(QLatin1Char(' '));
  if (space >= 0) result.replace(space, 1, QLatin1Char('\n'));
  return result;
}

OrvikActionKeyLook orvikActionKeyLook(const OrvikStyle& style, const LayoutItem& item, bool heldSales) {
  OrvikActionKeyLook look;
  const std::optional<TillAction> action = item.action;
  const QString words = item.label ? *item.label : action ? labelOf(*action) : QString();
  const QColor navy(0x0F, 0x1B, 0x2E);

  // First-row keys return here, so waiting sales never change their look and `held` stays false.
  if (item.y == 0) {
    look.kind = OrvikKeyKind::top;
    look.words = words;
    look.wordsColour = navy;
    look.wordsWeight = style.classic ? 700 : 600;
    if (action == TillAction::exit) {
      look.face = OrvikActionFace::topExit;
    } else {
      look.face = OrvikActionFace::topIcon;
      look.icon = tillActionIcon(action);
      look.iconColour = style.modern ? navy : QColor(0x1F, 0x62, 0xDC);
    }
    return look;
  }

  look.held =
      heldSales && (action == TillAction::park || action == TillAction::recall || action == TillAction::holdRecall);
  if (style.modern) {
    look.kind = OrvikKeyKind::olive;
    look.colours = look.held ? heldKeyColours() : keyTintColors(standardActionTint(action));
  } else {
    look.kind = look.held ? OrvikKeyKind::red : OrvikKeyKind::olive;
  }
  // The arrow keys leave `words` empty and `iconColour` invalid, which stands for the key's own
  // ink.
  if (action == TillAction::lineUp || action == TillAction::lineDown) {
    look.face = OrvikActionFace::arrow;
    look.icon = tillActionIcon(action);
  } else if (action == TillAction::lineDiscount) {
    look.face = OrvikActionFace::discount;
    look.words = QStringLiteral("%");
    look.wordsColour = Qt::white;
  } else {
    look.face = OrvikActionFace::words;
    look.words = orvikActionWords(words);
    look.wordsColour = look.held ? QColor(Qt::white) : navy;
  }
  return look;
}

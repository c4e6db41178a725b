/*
 * Lays out the number pad and hands it to QML as plain maps. actionPadKeys() works out every key's
 * place, colours and way of acting from the pad's width, the tall key and the extra key;
 * PosActionPadLogic::keys() only translates that list. Nothing is kept between calls, so a change
 * of width or tall key means asking for the whole list again. Pressing a key is not handled here:
 * the list only says when a key acts and what it types.
 */
#include "keelson/widgets/pad_key.h"

#include <QVariantMap>

QString toString(PadKeyTone tone) {
  switch (tone) {
    case PadKeyTone::go:
      return QStringLiteral("go");
    case PadKeyTone::save:
      return QStringLiteral("save");
    case PadKeyTone::next:
      return QStringLiteral("next");
  }
  // Reached only by a value outside the enum.
  return {};
}

// Searches through toString(), so the spelling of each tone stands in one place. A new tone must
// be added to this list too, or its name will not be recognised.
std::optional<PadKeyTone> padKeyToneFromString(const QString& text) {
  for (PadKeyTone tone : {PadKeyTone::go, PadKeyTone::save, PadKeyTone::next})
    if (toString(tone) == text) return tone;
  return std::nullopt;
}

// No other key counts as a different look.
bool PadKey::looksLike(const std::optional<PadKey>& other) const {
  return other && other->label == label && other->tone == tone && other->enabled == enabled &&
         other->withDone == withDone;
}

namespace {
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kNavy(0x14, 0x26, 0x4A);

// Places keys on columns of a given width and rows of 56, with gaps of 8, so a row starts every
// 64. A key that spans several cells also takes in the gaps between them: 3 rows make 3 × 56 + 2 ×
// 8 = 184. Four rows end at 3 × 64 + 56 = 248, which is kActionPadHeight, so the two must change
// together.
struct Grid {
  double column;
  QRectF at(int c, int r, int columns = 1, int rows = 1) const {
    return {c * (column + 8), r * 64.0, columns * column + (columns - 1) * 8, rows * 56.0 + (rows - 1) * 8};
  }
};

// A key that types exactly what it shows. Its id comes from the text as well, so an extra key "."
// becomes "pad-.".
ActionPadKey typing(const QString& text, QRectF rect) {
  return {QStringLiteral("pad-") + text, text, text, rect, kWhite, kNavy, true, PadKeyActs::onTouch, 20, 500};
}
}  // namespace

QList<ActionPadKey> actionPadKeys(double width, const PadKey& tall, const std::optional<QString>& extraKey) {
  // Three gaps of 8 come off before the width is shared: 324 wide gives columns of 75, and the
  // last one starts at 249 and ends at 324. The width must be above 24 for the columns to have any
  // size.
  const Grid grid{(width - 24) / 4};
  QList<ActionPadKey> keys;
  const char* digits[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) keys.append(typing(QString::fromLatin1(digits[r][c]), grid.at(c, r)));

  // Both texts are empty: no face means the icon is shown, and there is nothing to type.
  keys.append({QStringLiteral("pad-back"),
               {},
               {},
               grid.at(3, 0),
               QColor(0xAA, 0xB3, 0xC2),
               kNavy,
               true,
               PadKeyActs::onTouch,
               20,
               500});

  // Starts out in its disabled form, flat and never acting; an enabled key then overrides those
  // parts. It fills the last column below backspace, from 64 down to 248, or only to 184 when
  // "Done" needs the bottom row.
  ActionPadKey tallKey{QStringLiteral("pad-tall"),
                       tall.label,
                       {},
                       grid.at(3, 1, 1, tall.withDone ? 2 : 3),
                       QColor(0xDF, 0xE3, 0xEA),
                       QColor(0x5B, 0x66, 0x78),
                       false,
                       PadKeyActs::never,
                       16,
                       700};
  if (tall.enabled) {
    tallKey.raised = true;
    // Acts when the finger lifts, unlike the typing keys, which act on touch.
    tallKey.acts = PadKeyActs::onTap;
    switch (tall.tone) {
      case PadKeyTone::go:
        tallKey.fill = QColor(0x1F, 0x5F, 0xE0), tallKey.ink = kWhite;
        break;
      case PadKeyTone::save:
        tallKey.fill = QColor(0x0B, 0x7A, 0x43), tallKey.ink = kWhite;
        break;
      case PadKeyTone::next:
        tallKey.fill = QColor(0xAA, 0xB3, 0xC2), tallKey.ink = kNavy;
        break;
    }
  }
  keys.append(tallKey);

  // "0" covers two columns and their gap, so the extra key lands in the third column.
  keys.append(typing(QStringLiteral("0"), grid.at(0, 3, 2)));
  // An empty text is treated like no extra key, as it would leave a key with nothing to show or
  // type.
  if (extraKey && !extraKey->isEmpty()) {
    keys.append(typing(*extraKey, grid.at(2, 3)));
  } else {
    // An idle "00" keeps the pad's shape where the box has no extra key.
    keys.append({QStringLiteral("pad-extra"),
                 QStringLiteral("00"),
                 {},
                 grid.at(2, 3),
                 QColor(0xE3, 0xE7, 0xEE),
                 QColor(0x6B, 0x75, 0x87),
                 false,
                 PadKeyActs::never,
                 20,
                 500});
  }
  if (tall.withDone) {
    keys.append({QStringLiteral("pad-done"),
                 QStringLiteral("Done"),
                 {},
                 grid.at(3, 3),
                 QColor(0x1F, 0x5F, 0xE0),
                 kWhite,
                 true,
                 PadKeyActs::onTap,
                 17,
                 700});
  }
  return keys;
}

// The map's names and the words "touch", "tap" and "never" are what QML has to read, so renaming
// one here means changing its readers as well. An empty `extraKey` stands for none.
QVariantList PosActionPadLogic::keys(double width, const PadKey& tall, const QString& extraKey) const {
  QVariantList list;
  for (const ActionPadKey& key :
       actionPadKeys(width, tall, extraKey.isEmpty() ? std::nullopt : std::optional(extraKey))) {
    const char* acts = key.acts == PadKeyActs::onTouch ? "touch" : key.acts == PadKeyActs::onTap ? "tap" : "never";
    list.append(QVariantMap{{QStringLiteral("id"), key.id},
                            {QStringLiteral("face"), key.face},
                            {QStringLiteral("types"), key.types},
                            {QStringLiteral("x"), key.rect.x()},
                            {QStringLiteral("y"), key.rect.y()},
                            {QStringLiteral("width"), key.rect.width()},
                            {QStringLiteral("height"), key.rect.height()},
                            {QStringLiteral("fill"), key.fill},
                            {QStringLiteral("ink"), key.ink},
                            {QStringLiteral("raised"), key.raised},
                            {QStringLiteral("acts"), QString::fromLatin1(acts)},
                            {QStringLiteral("textSize"), key.textSize},
                            {QStringLiteral("textWeight"), key.textWeight}});
  }
  return list;
}

// An unknown tone falls back to `go`. onPressed stays unset in a key made here.
PadKey PosActionPadLogic::padKey(const QString& label, const QString& tone, bool enabled, bool withDone) const {
  PadKey key;
  key.label = label;
  key.tone = padKeyToneFromString(tone).value_or(PadKeyTone::go);
  key.enabled = enabled;
  key.withDone = withDone;
  return key;
}

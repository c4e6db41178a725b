/*
 * Lays out number pads as rows of role and text, then turns them into lists of maps for QML. Both
 * layouts start from the same three digit rows and differ in what surrounds the zero. The free
 * functions hold the rules; the PosKeypadLayout methods only convert arguments and results, and
 * keep nothing between calls.
 */
#include "keelson/widgets/pos_keypad_layout.h"

#include <QVariantMap>

#include <algorithm>

namespace {
PadPlace character(const QString& text) { return {PadKeyRole::character, text}; }

QList<QList<PadPlace>> digitRows() {
  QList<QList<PadPlace>> rows;
  for (const char* row : {"789", "456", "123"}) {
    QList<PadPlace> keys;
    for (const char* c = row; *c; ++c) keys.append(character(QString(QLatin1Char(*c))));
    rows.append(keys);
  }
  return rows;
}

QString roleName(PadKeyRole role) {
  switch (role) {
    case PadKeyRole::character:
      return QStringLiteral("character");
    case PadKeyRole::clear:
      return QStringLiteral("clear");
    case PadKeyRole::backspace:
      return QStringLiteral("backspace");
    case PadKeyRole::enter:
      return QStringLiteral("enter");
    case PadKeyRole::empty:
      return QStringLiteral("empty");
  }
  return {};
}

QVariantList toVariant(const QList<QList<PadPlace>>& rows) {
  QVariantList list;
  for (const auto& row : rows) {
    QVariantList keys;
    for (const PadPlace& place : row)
      keys.append(QVariantMap{{QStringLiteral("role"), roleName(place.role)}, {QStringLiteral("text"), place.text}});
    list.append(QVariant(keys));
  }
  return list;
}

std::optional<QString> given(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); }
}  // namespace

QList<QList<PadPlace>> keypadRows(const KeypadOptions& options) {
  QList<QList<PadPlace>> rows = digitRows();
  PadPlace left;
  // The first match takes the one place left of the zero: with both money and decimal set it is
  // "00", not a point.
  if (options.doubleZero || options.money) {
    left = character(QStringLiteral("00"));
  } else if (options.decimal) {
    left = character(QStringLiteral("."));
  } else if (options.hasClear) {
    left = {PadKeyRole::clear, QStringLiteral("C")};
  }
  rows.append({left, character(QStringLiteral("0")), {PadKeyRole::backspace, {}}});
  // Gives clear a row of its own when "00" or the point took its place: money with hasClear makes
  // five rows, while hasClear alone puts "C" beside the zero and stays at four.
  if ((options.money || options.decimal) && options.hasClear && !options.doubleZero)
    rows.append({{PadKeyRole::clear, QStringLiteral("Clear")}});
  return rows;
}

QList<QList<PadPlace>> numberPadRows(const std::optional<QString>& leftKey, const std::optional<QString>& rightKey) {
  QList<QList<PadPlace>> rows = digitRows();
  const auto place = [](const std::optional<QString>& key) { return key ? character(*key) : PadPlace{}; };
  rows.append({place(leftKey), character(QStringLiteral("0")), place(rightKey)});
  return rows;
}

// A height of 60 gives 27; up to 40 the size stays at 18, and from about 76 at 34.
double orvikPadTextSize(double keyHeight) { return std::clamp(keyHeight * 0.45, 18.0, 34.0); }

QVariantList PosKeypadLayout::keypadRows(bool decimal, bool money, bool doubleZero, bool hasClear) const {
  // The four bools fill KeypadOptions by position, so their order must match its fields; a swap
  // would still compile. The :: reaches the free function, which this method's name hides.
  return toVariant(::keypadRows({decimal, money, doubleZero, hasClear}));
}

QVariantList PosKeypadLayout::numberPadRows(const QString& leftKey, const QString& rightKey) const {
  return toVariant(::numberPadRows(given(leftKey), given(rightKey)));
}

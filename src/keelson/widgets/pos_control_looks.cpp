/*
 * Turns a control's state into colours, text styles, border widths and spacing, drawing on the
 * palette and the current theme. The functions can be called in any order, as none leaves anything
 * behind for another. Where states overlap, the first test that holds decides, so the order of the
 * tests is their priority. The text forms of PosTone come from one table that serves both
 * directions.
 */
#include "keelson/widgets/pos_control_looks.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <array>
#include <utility>

#include "keelson/theme/pos_color.h"
#include "keelson/theme/pos_theme.h"

namespace {
// Both conversions walk this table, so a new tone needs an entry here; without one toString gives
// an empty string and posToneFromString cannot return it.
constexpr std::array<std::pair<PosTone, const char*>, 3> kTones{{
    {PosTone::neutral, "neutral"},
    {PosTone::amber, "amber"},
    {PosTone::green, "green"},
}};

// The first user-perceived character of a word, so an accented initial or an
// emoji is never split.
QString firstCharacter(const QString& word) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
  const qsizetype end = finder.toNextBoundary();
  // toNextBoundary gives -1 when there is no further boundary; the whole word is then used.
  return word.left(end > 0 ? end : word.size());
}
}  // namespace

QString toString(PosTone tone) {
  for (const auto& [member, name] : kTones) {
    if (member == tone) return QLatin1String(name);
  }
  return {};
}

std::optional<PosTone> posToneFromString(const QString& text) {
  for (const auto& [member, name] : kTones) {
    // The match is exact and case counts: "Amber" finds nothing.
    if (text == QLatin1String(name)) return member;
  }
  return std::nullopt;
}

ControlColours statusChipColours(PosTone tone) {
  switch (tone) {
    case PosTone::neutral:
      return {PosColor::surface, PosColor::muted, PosColor::line};
    case PosTone::amber:
      return {PosColor::warnWash, PosColor::warn, PosColor::warnLine};
    case PosTone::green:
      return {PosColor::goodWash, PosColor::good, PosColor::divider};
  }
  // Reached only by a value outside the enumeration, which is drawn as neutral.
  return {PosColor::surface, PosColor::muted, PosColor::line};
}

ControlColours choiceChipColours(bool selected) {
  if (selected) return {PosColor::ink, PosColor::onInk, PosColor::ink};
  return {PosColor::surface, PosColor::inkSoft, PosColor::line};
}

ControlColours reasonChipColours(bool selected, bool canChoose, std::optional<QColor> selectedColour) {
  // Selection is tested first, so a selected chip keeps its chosen colour even when canChoose is
  // false.
  if (selected) {
    const QColor chosen = selectedColour.value_or(PosColor::ink.color());
    return {chosen, PosColor::onInk, chosen};
  }
  return {PosColor::surface, canChoose ? PosColor::inkSoft : PosColor::muted, PosColor::lineStrong};
}

QString avatarInitials(const QString& name) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
  QString initials;
  // A name of nothing but spaces has no words and gives an empty string; "anna maria lee" gives
  // "AM".
  for (qsizetype i = 0; i < words.size() && i < 2; ++i) initials += firstCharacter(words[i]).toUpper();
  return initials;
}

PosTextStyle amountRowLabelStyle(bool total, std::optional<QColor> colour) {
  const PosTextStyle style = total ? PosText::h3() : PosText::muted();
  return colour ? style.withColor(*colour) : style;
}

PosTextStyle amountRowAmountStyle(bool total, std::optional<QColor> colour) {
  if (total) return PosText::mono(colour.value_or(PosColor::ink.color()), 18, 700);
  return PosText::mono(colour.value_or(PosColor::muted.color()), 14);
}

BorderLook textBoxBorder(bool enabled, bool focused, bool error) {
  const PosTheme& theme = currentPosTheme();
  // Disabled outranks the other states, and the focused error must be tested before the plain
  // error, which would otherwise take its place.
  const PosTheme::Outline outline = !enabled           ? theme.fieldDisabled
                                    : error && focused ? theme.fieldFocusedError
                                    : error            ? theme.fieldError
                                    : focused          ? theme.fieldFocused
                                                       : theme.fieldEnabled;
  return {outline.width, outline.color};
}

BorderLook selectFieldBorder(bool enabled, bool open) {
  if (!enabled) return {1, PosColor::line};
  if (open) return {1.5, PosColor::ink};
  return {1, PosColor::lineStrong};
}

// Splits what is left after 20 evenly above and below: a height of 48 gives 14.
double textBoxPaddingY(double height) { return (height - 20) / 2; }

double textBoxHintSize(double height) { return height < 50 ? 14 : PosText::body().pixelSize(); }

QString repeatedKey(const QString& prefix, const QVariant& value) {
  const QMetaType type = value.metaType();
  if (type.flags().testFlag(QMetaType::IsEnumeration)) {
    if (const QMetaObject* scope = type.metaObject()) {
      // The enumeration's own name is the last part of the type's name.
      QString typeName = QString::fromLatin1(type.name());
      // lastIndexOf gives -1 for a name without a scope, so mid(0) keeps it whole.
      typeName = typeName.mid(typeName.lastIndexOf(QLatin1Char(':')) + 1);
      const int index = scope->indexOfEnumerator(typeName.toLatin1().constData());
      if (index >= 0) {
        const QMetaEnum meta = scope->enumerator(index);
        const char* key = meta.valueToKey(value.toInt());
        // A number that matches no member has no key and falls through to the plain text form
        // below.
        if (key) return prefix + QLatin1Char('-') + typeName + QLatin1Char('.') + QLatin1String(key);
      }
    }
  }
  return prefix + QLatin1Char('-') + value.toString();
}

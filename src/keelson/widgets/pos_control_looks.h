// The small rules of the till's shared controls: the colours of status and
// choice chips, a person's initials on an avatar, the styles of amount rows,
// the inner spacing of text boxes, and the key a repeated control is given.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

#include "keelson/theme/pos_text.h"

// Fill, words and border of a chip or box.
struct ControlColours {
  Q_GADGET
  QML_VALUE_TYPE(controlColours)
  Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
  Q_PROPERTY(QColor words MEMBER words CONSTANT)
  Q_PROPERTY(QColor border MEMBER border CONSTANT)

 public:
  QColor fill, words, border;
  bool operator==(const ControlColours&) const = default;
};

// A border: its width and colour.
struct BorderLook {
  Q_GADGET
  QML_VALUE_TYPE(borderLook)
  Q_PROPERTY(double width MEMBER width CONSTANT)
  Q_PROPERTY(QColor color MEMBER color CONSTANT)

 public:
  double width = 1;
  QColor color;
  bool operator==(const BorderLook&) const = default;
};

enum class PosTone { neutral, amber, green };
QString toString(PosTone tone);
std::optional<PosTone> posToneFromString(const QString& text);

ControlColours statusChipColours(PosTone tone);
ControlColours choiceChipColours(bool selected);
// A reason chip: chosen in `selectedColour` (ink when none), others white;
// words muted when it cannot be chosen.
ControlColours reasonChipColours(bool selected, bool canChoose, std::optional<QColor> selectedColour = {});

// Up to two initials, upper case, from the first two words of a name.
QString avatarInitials(const QString& name);

// A total row or an ordinary one, optionally coloured.
PosTextStyle amountRowLabelStyle(bool total, std::optional<QColor> colour = {});
PosTextStyle amountRowAmountStyle(bool total, std::optional<QColor> colour = {});

// A text box of the given height: its vertical inner padding and hint size.
double textBoxPaddingY(double height);
double textBoxHintSize(double height);

// The outline of a text box in each of its states.
BorderLook textBoxBorder(bool enabled, bool focused, bool error);
// The outline of a select's field: dark while its menu is open.
BorderLook selectFieldBorder(bool enabled, bool open);

// The key of one of a set of repeated controls: the prefix, "-" and the value
// as text (an enumeration value as its type name, a dot and its member name).
QString repeatedKey(const QString& prefix, const QVariant& value);

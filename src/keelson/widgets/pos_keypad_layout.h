// The two number pads that the till's dialogs and its on-screen keyboard are
// built from: which keys stand where, and how large an orvik key's figures
// are. The pads hold no value: they only report keys to their owner.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

// What a pad key is: it types its text, it is a muted clear key, the
// backspace key, the enter key of the number page, or an empty place.
enum class PadKeyRole { character, clear, backspace, enter, empty };

struct PadPlace {
  PadKeyRole role = PadKeyRole::empty;
  QString text;

  bool operator==(const PadPlace&) const = default;
};

struct KeypadOptions {
  bool decimal = false;
  bool money = false;
  bool doubleZero = false;
  bool hasClear = false;
};

// The rows of a `PosKeypad`: three keys to a row, and a fifth row holding
// only the full-width "Clear" key when a money or decimal pad can clear.
[[nodiscard]] QList<QList<PadPlace>> keypadRows(const KeypadOptions& options);

// The digit block of a `PosNumberPad`; its side column is fixed (backspace,
// "C", enter).
[[nodiscard]] QList<QList<PadPlace>> numberPadRows(const std::optional<QString>& leftKey,
                                                   const std::optional<QString>& rightKey);

// The figures of an orvik keypad key: 0.45 of its height, kept to 18..34.
[[nodiscard]] double orvikPadTextSize(double keyHeight);

class PosKeypadLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  // Rows of maps {role, text}; role is "character", "clear", "backspace",
  // "enter" or "empty".
  Q_INVOKABLE QVariantList keypadRows(bool decimal, bool money, bool doubleZero, bool hasClear) const;
  // An empty text leaves the place empty.
  Q_INVOKABLE QVariantList numberPadRows(const QString& leftKey, const QString& rightKey) const;
  Q_INVOKABLE double orvikTextSize(double keyHeight) const { return orvikPadTextSize(keyHeight); }
};

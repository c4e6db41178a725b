// The letters page of the till's own on-screen keyboard: which keys it has,
// when a letter comes out as a capital, and how the one-letter shift behaves.
// The keyboard types nothing itself; its owner inserts what a key reports.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

// What a key of the letters page is.
enum class KeyboardKeyRole { digit, letter, shift, backspace, numbers, symbol, space, enter, gap };

struct KeyboardKey {
  KeyboardKeyRole role = KeyboardKeyRole::gap;
  QString text;  // the character a digit, letter or symbol key types
  int weight = 2;

  bool operator==(const KeyboardKey&) const = default;
};

// The five rows of the letters page, each key with its share of the row.
[[nodiscard]] QList<QList<KeyboardKey>> keyboardRows();

// The settings the keyboard is given and the shift it keeps.
struct KeyboardCase {
  bool autoCapitalise = false;
  QString textBefore;  // the box's text before the caret
  bool capsOnly = false;
  bool shift = false;
};

// An automatic capital starts every word: the box is empty or its text
// before the caret ends in a space.
[[nodiscard]] bool automaticCapital(const KeyboardCase& state);
[[nodiscard]] bool upperCase(const KeyboardCase& state);

struct LetterPress {
  QString typed;
  bool shiftAfter = false;

  bool operator==(const LetterPress&) const = default;
};
// A letter key: typed as a capital when upper case is in effect; a shift
// lasts for one letter only, while an automatic capital leaves it alone.
[[nodiscard]] LetterPress pressLetter(const KeyboardCase& state, const QString& letter);

// Whether a key can be used with these settings.
[[nodiscard]] bool keyboardKeyOn(KeyboardKeyRole role, bool lettersOff, bool capsOnly);

// The keyboard's one piece of state and its rules, for the QML keyboard.
class PosKeyboardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool autoCapitalise READ autoCapitalise WRITE setAutoCapitalise NOTIFY caseChanged)
  Q_PROPERTY(QString textBefore READ textBefore WRITE setTextBefore NOTIFY caseChanged)
  Q_PROPERTY(bool capsOnly READ capsOnly WRITE setCapsOnly NOTIFY caseChanged)
  Q_PROPERTY(bool lettersOff READ lettersOff WRITE setLettersOff NOTIFY caseChanged)
  Q_PROPERTY(bool shift READ shift NOTIFY caseChanged)
  Q_PROPERTY(bool upperCase READ upperCase NOTIFY caseChanged)
  Q_PROPERTY(bool shiftSelected READ shiftSelected NOTIFY caseChanged)
  // Rows of keys: each key a map of role, text, weight and whether it is on.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY caseChanged)
 public:
  using QObject::QObject;

  [[nodiscard]] bool autoCapitalise() const { return _case.autoCapitalise; }
  void setAutoCapitalise(bool on);
  [[nodiscard]] QString textBefore() const { return _case.textBefore; }
  void setTextBefore(const QString& text);
  [[nodiscard]] bool capsOnly() const { return _case.capsOnly; }
  void setCapsOnly(bool on);
  [[nodiscard]] bool lettersOff() const { return _lettersOff; }
  void setLettersOff(bool on);
  [[nodiscard]] bool shift() const { return _case.shift; }
  [[nodiscard]] bool upperCase() const { return ::upperCase(_case); }
  [[nodiscard]] bool shiftSelected() const { return upperCase() && !_case.capsOnly; }
  [[nodiscard]] QVariantList rows() const;

  // The text a letter key types now; turns a one-letter shift off.
  Q_INVOKABLE QString letter(const QString& letter);
  Q_INVOKABLE void toggleShift();

 signals:
  void caseChanged();

 private:
  KeyboardCase _case;
  bool _lettersOff = false;
};

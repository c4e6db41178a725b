/*
 * Builds the fixed key rows, decides the case of letters from a KeyboardCase and offers both to
 * QML. PosKeyboardLogic holds that case and the letters-off switch; a setter that changes one
 * emits caseChanged, which tells QML to read rows() again for new faces and on-flags. Presses come
 * back through letter() and toggleShift(). Since letter() only returns text, the owner has to set
 * textBefore after inserting it, or the next automatic capital is judged on old text.
 */
#include "keelson/widgets/pos_keyboard_logic.h"

#include <QVariantMap>

namespace {
QString roleName(KeyboardKeyRole role) {
  switch (role) {
    case KeyboardKeyRole::digit:
      return QStringLiteral("digit");
    case KeyboardKeyRole::letter:
      return QStringLiteral("letter");
    case KeyboardKeyRole::shift:
      return QStringLiteral("shift");
    case KeyboardKeyRole::backspace:
      return QStringLiteral("backspace");
    case KeyboardKeyRole::numbers:
      return QStringLiteral("numbers");
    case KeyboardKeyRole::symbol:
      return QStringLiteral("symbol");
    case KeyboardKeyRole::space:
      return QStringLiteral("space");
    case KeyboardKeyRole::enter:
      return QStringLiteral("enter");
    case KeyboardKeyRole::gap:
      return QStringLiteral("gap");
  }
  return {};
}

QList<KeyboardKey> charactersOf(const QString& characters, KeyboardKeyRole role) {
  QList<KeyboardKey> keys;
  for (const QChar c : characters) keys.append({role, QString(c), 2});
  return keys;
}
}  // namespace

QList<QList<KeyboardKey>> keyboardRows() {
  using R = KeyboardKeyRole;
  QList<QList<KeyboardKey>> rows;
  rows.append(charactersOf(QStringLiteral("1234567890"), R::digit));
  rows.append(charactersOf(QStringLiteral("qwertyuiop"), R::letter));
  // The gaps bring nine letters up to the weight of ten, 1 + 9 * 2 + 1 = 20, so a letter gets the
  // same share as in the row above. Shift and backspace do this for the seven letters below: 3 + 7
  // * 2 + 3.
  QList<KeyboardKey> home{{R::gap, {}, 1}};
  home += charactersOf(QStringLiteral("asdfghjkl"), R::letter);
  home.append({R::gap, {}, 1});
  rows.append(home);
  QList<KeyboardKey> bottom{{R::shift, {}, 3}};
  bottom += charactersOf(QStringLiteral("zxcvbnm"), R::letter);
  bottom.append({R::backspace, {}, 3});
  rows.append(bottom);
  rows.append({{R::numbers, QStringLiteral("123"), 3},
               {R::symbol, QStringLiteral("@"), 2},
               {R::space, QStringLiteral(" "), 8},
               {R::symbol, QStringLiteral("."), 2},
               {R::symbol, QStringLiteral("-"), 2},
               {R::symbol, QStringLiteral("_"), 2},
               {R::enter, {}, 4}});
  return rows;
}

bool automaticCapital(const KeyboardCase& state) {
  return state.autoCapitalise && (state.textBefore.isEmpty() || state.textBefore.endsWith(QLatin1Char(' ')));
}

bool upperCase(const KeyboardCase& state) { return state.capsOnly || state.shift || automaticCapital(state); }

LetterPress pressLetter(const KeyboardCase& state, const QString& letter) {
  // Shift is reported off in every case: with shift on, "a" gives "A", and the next "b" stays "b"
  // unless another rule asks for a capital.
  return {upperCase(state) ? letter.toUpper() : letter, false};
}

bool keyboardKeyOn(KeyboardKeyRole role, bool lettersOff, bool capsOnly) {
  switch (role) {
    case KeyboardKeyRole::digit:
    case KeyboardKeyRole::backspace:
    case KeyboardKeyRole::enter:
      return true;
    case KeyboardKeyRole::shift:
      // With capsOnly on, letters are capitals anyway, so shift would change nothing.
      return !lettersOff && !capsOnly;
    case KeyboardKeyRole::gap:
      return false;
    default:
      // Letters, numbers, symbols and space land here, as would a role added later.
      return !lettersOff;
  }
}

void PosKeyboardLogic::setAutoCapitalise(bool on) {
  // Setting the same value emits nothing, which spares QML a rebuild of rows(); the other setters
  // do the same.
  if (_case.autoCapitalise == on) return;
  _case.autoCapitalise = on;
  emit caseChanged();
}

void PosKeyboardLogic::setTextBefore(const QString& text) {
  if (_case.textBefore == text) return;
  _case.textBefore = text;
  emit caseChanged();
}

void PosKeyboardLogic::setCapsOnly(bool on) {
  if (_case.capsOnly == on) return;
  _case.capsOnly = on;
  emit caseChanged();
}

void PosKeyboardLogic::setLettersOff(bool on) {
  if (_lettersOff == on) return;
  _lettersOff = on;
  emit caseChanged();
}

QVariantList PosKeyboardLogic::rows() const {
  const bool upper = upperCase();
  QVariantList rows;
  for (const auto& row : keyboardRows()) {
    QVariantList keys;
    for (const KeyboardKey& key : row) {
      // Only the face follows the case; "text" stays lower case, and letter() works out the case
      // when the key is pressed.
      QString face = key.text;
      if (key.role == KeyboardKeyRole::letter && upper) face = face.toUpper();
      keys.append(QVariantMap{{QStringLiteral("role"), roleName(key.role)},
                              {QStringLiteral("text"), key.text},
                              {QStringLiteral("face"), face},
                              {QStringLiteral("weight"), key.weight},
                              {QStringLiteral("on"), keyboardKeyOn(key.role, _lettersOff, _case.capsOnly)}});
    }
    // Wrapped in a QVariant so that the row is added as one element; append() with a bare list
    // would join its keys onto the outer list.
    rows.append(QVariant(keys));
  }
  return rows;
}

QString PosKeyboardLogic::letter(const QString& letter) {
  // A blocked press returns an empty string and leaves shift as it was.
  if (!keyboardKeyOn(KeyboardKeyRole::letter, _lettersOff, _case.capsOnly)) return {};
  const LetterPress press = pressLetter(_case, letter);
  if (_case.shift != press.shiftAfter) {
    _case.shift = press.shiftAfter;
    emit caseChanged();
  }
  return press.typed;
}

void PosKeyboardLogic::toggleShift() {
  if (!keyboardKeyOn(KeyboardKeyRole::shift, _lettersOff, _case.capsOnly)) return;
  _case.shift = !_case.shift;
  emit caseChanged();
}

/*
 * Filters what is typed into a code field, hands the code to the shared gate once it has six
 * digits and keeps the answer as flags for the warning.
 */
#include "features/hardware/presentation/data_code_entry.h"

DataCodeEntry::DataCodeEntry(std::shared_ptr<DataCodeGate> gate, std::function<QDate()> shopDate, QObject* parent)
    : QObject(parent), _gate(std::move(gate)), _shopDate(std::move(shopDate)) {}

QString DataCodeEntry::warning() const {
  if (!_gate->keyed()) return QStringLiteral("This till was built without a Data tab code.");
  // Tested before `_refused`, because a locked answer sets both flags.
  if (_locked) return QStringLiteral("Too many wrong codes. Wait a minute, then try again.");
  if (_refused) return QStringLiteral("That code isn’t right. Try again.");
  return {};
}

void DataCodeEntry::type(const QString& text) {
  QString digits;
  for (QChar c : text) {
    // `isDigit` also accepts digits of other scripts, hence the ASCII limit. "12a3" becomes "123".
    if (c.isDigit() && c.unicode() < 128 && digits.size() < 6) digits += c;
  }
  // Typing again clears the last warning, even that of a shut gate; the next full code asks the
  // gate anew.
  _refused = false;
  _locked = false;
  // Without a key no code is right, so none is checked or logged.
  _text = _gate->keyed() ? digits : QString();
  if (_text.size() == 6) {
    switch (_gate->check(_text, _shopDate())) {
      case DataCodeGate::Answer::right:
        // Comes first so that bindings have the sixth digit before `accepted` is handled.
        emit changed();
        emit accepted();
        return;
      case DataCodeGate::Answer::locked:
        _locked = true;
        [[fallthrough]];
      case DataCodeGate::Answer::wrong:
        _refused = true;
        _text.clear();
        break;
    }
  }
  emit changed();
}

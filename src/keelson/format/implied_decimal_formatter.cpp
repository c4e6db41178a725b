// The money field's input rule and its attachment to QML text fields.
#include "keelson/format/implied_decimal_formatter.h"

#include <QMetaMethod>

#include "keelson/format/money.h"

MoneyFieldEdit impliedDecimalEdit(const QString& edited) {
  const QString text = moneyFromDigits(edited);
  return {text, static_cast<int>(text.size())};
}

ImpliedDecimalFormatter::ImpliedDecimalFormatter(QObject* parent) : QObject(parent) {}

void ImpliedDecimalFormatter::setTarget(QObject* target) {
  if (_target == target) return;
  disconnect(_edits);
  _target = target;
  if (target) {
    // TextInput and TextField announce user edits by textEdited; listening to
    // textChanged instead would also rewrite text that the owner sets.
    const QMetaObject* meta = target->metaObject();
    const int signal = meta->indexOfSignal("textEdited()");
    if (signal < 0) {
      qWarning("ImpliedDecimalFormatter: %s has no textEdited signal", meta->className());
    } else {
      const int slot = metaObject()->indexOfSlot("reformat()");
      _edits = connect(target, meta->method(signal), this, metaObject()->method(slot));
    }
  }
  emit targetChanged();
}

void ImpliedDecimalFormatter::reformat() {
  if (!_target) return;
  const MoneyFieldEdit edit = impliedDecimalEdit(_target->property("text").toString());
  if (_target->property("text").toString() != edit.text) _target->setProperty("text", edit.text);
  _target->setProperty("cursorPosition", edit.caret);
}

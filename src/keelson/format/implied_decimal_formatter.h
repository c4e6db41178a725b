// The money field's input rule: whatever is typed or pasted is reduced to its
// digits and shown with two implied decimals, the caret kept at the end, so a
// field fills from the right like a till's keypad ("1", "0.12", "1.23").
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

// What a money field shows after an edit: its text and a collapsed caret.
struct MoneyFieldEdit {
  QString text;
  int caret = 0;

  bool operator==(const MoneyFieldEdit&) const = default;
};

// The rule applied to the field's text after every edit.
[[nodiscard]] MoneyFieldEdit impliedDecimalEdit(const QString& edited);

// Attached to a QML text field (`ImpliedDecimalFormatter { target: amountField }`):
// on every edit by the user it rewrites the field's text and puts the caret
// at the end. Text set by code is left as it is.
class ImpliedDecimalFormatter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
 public:
  explicit ImpliedDecimalFormatter(QObject* parent = nullptr);

  [[nodiscard]] QObject* target() const { return _target; }
  void setTarget(QObject* target);

 signals:
  void targetChanged();

 private slots:
  void reformat();

 private:
  QPointer<QObject> _target;
  QMetaObject::Connection _edits;
};

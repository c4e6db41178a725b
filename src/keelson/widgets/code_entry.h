// Entry of short digit codes at sign-in: the staff PIN box's input rule and
// the six-box two-step code, which reports a completed code once each time
// an edit completes it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

inline constexpr int kCodeLength = 6;

// Digits only, at most six: a code pasted with a space between its halves
// arrives as its six digits, and anything past the sixth digit is cut off.
[[nodiscard]] QString loginCodeText(const QString& text);

// Side of one code box: the six boxes and their five 10-wide gaps share the
// width, each box at most 52 square.
[[nodiscard]] double codeBoxSide(double availableWidth);

// The code typed so far behind the six boxes.
class CodeEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(int current READ current NOTIFY textChanged)
 public:
  using QObject::QObject;

  [[nodiscard]] QString text() const { return _text; }
  // The owner's own change (clearing after a refused code): never completes.
  void setText(const QString& text);
  // The box that takes the next digit, or the last one when all are filled.
  [[nodiscard]] int current() const;

  // The user's edit, through the input rule. A change that leaves exactly
  // six digits completes the code.
  Q_INVOKABLE QString edit(const QString& typed);
  Q_INVOKABLE QString characterAt(int index) const {
    return index < _text.size() ? QString(_text.at(index)) : QString();
  }
  Q_INVOKABLE double boxSide(double availableWidth) const { return codeBoxSide(availableWidth); }

 signals:
  void textChanged();
  void completed(const QString& code);

 private:
  QString _text;
};

// What a card window shows while a card run follows the card machine: its
// title, words and icon, the amount, the face it is on (a failure, the
// signature check, the question whether the machine took the money, or the
// machine's progress) and the words of its buttons. The card payment window
// and the card refund window are two of these, drawn by one view.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class CardRunWindow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the card windows' runners")
  // The view's objectName, which tells the two windows apart on screen.
  Q_PROPERTY(QString windowName READ windowName CONSTANT)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString text READ text NOTIFY stateChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
  Q_PROPERTY(QString amountText READ amountText NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(Face face READ face NOTIFY stateChanged)
  Q_PROPERTY(bool stillWaiting READ stillWaiting NOTIFY stateChanged)
  Q_PROPERTY(bool cancelShown READ cancelShown NOTIFY stateChanged)
  Q_PROPERTY(bool cancelling READ cancelling NOTIFY stateChanged)
  Q_PROPERTY(QString noLabel READ noLabel NOTIFY stateChanged)
  Q_PROPERTY(QString yesLabel READ yesLabel NOTIFY stateChanged)
  Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY stateChanged)

 public:
  enum class Face { Failed, Signature, Ask, Progress };
  Q_ENUM(Face)

  using QObject::QObject;

  [[nodiscard]] virtual QString windowName() const = 0;
  [[nodiscard]] virtual QString title() const = 0;
  [[nodiscard]] virtual QString text() const = 0;
  [[nodiscard]] virtual QString icon() const = 0;
  [[nodiscard]] virtual QString amountText() const = 0;
  [[nodiscard]] virtual bool failed() const = 0;
  [[nodiscard]] virtual Face face() const = 0;
  [[nodiscard]] virtual bool stillWaiting() const = 0;
  [[nodiscard]] virtual bool cancelShown() const = 0;
  [[nodiscard]] virtual bool cancelling() const = 0;
  [[nodiscard]] QString noLabel() const {
    return face() == Face::Signature ? QStringLiteral("No, decline") : askNoWords();
  }
  [[nodiscard]] QString yesLabel() const {
    return face() == Face::Signature ? QStringLiteral("Yes, it matches") : askYesWords();
  }
  [[nodiscard]] QString cancelLabel() const { return cancelling() ? QStringLiteral("Cancelling…") : cancelWords(); }

  // The yes and no of the signature check and of the question whether the
  // machine took the money.
  Q_INVOKABLE virtual void answer(bool yes) = 0;
  Q_INVOKABLE virtual void cancel() = 0;
  // "Close" of a failed window.
  Q_INVOKABLE virtual void close() = 0;

 signals:
  void stateChanged();
  void closed();

 protected:
  // The answers to "did the machine take it?" and the cancel key's words.
  [[nodiscard]] virtual QString askNoWords() const = 0;
  [[nodiscard]] virtual QString askYesWords() const = 0;
  [[nodiscard]] virtual QString cancelWords() const = 0;
};

// Leaving the till program: a question first ("Are you sure you want to
// exit?", saying that the shift stays open when one is), then the person is
// signed out and the window closes. The shift itself is not closed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>
#include <QString>

#include <qcoro/qcorotask.h>

class ProviderContainer;

class ExitTillController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by askToExitTill")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "Your shift stays open." while a shift is open, else empty (no body).
  Q_PROPERTY(QString body READ body CONSTANT)

 public:
  explicit ExitTillController(bool shiftOpen, QObject* parent = nullptr) : QObject(parent), _shiftOpen(shiftOpen) {}

  [[nodiscard]] QString title() const { return QStringLiteral("Are you sure you want to exit?"); }
  [[nodiscard]] QString body() const { return _shiftOpen ? QStringLiteral("Your shift stays open.") : QString(); }
  [[nodiscard]] bool confirmed() const { return _confirmed; }

  // "Exit".
  Q_INVOKABLE void confirm() { _confirmed = true; }
  // The dialog closed, by a button or a tap outside.
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void dialogClosed();

 private:
  bool _shiftOpen;
  bool _confirmed = false;
};

// The question over the screen; yes only from "Exit".
QCoro::Task<bool> askToExitTill(QQuickItem* over, bool shiftOpen);

// What leaving the till reads and does once the question is answered.
class ExitTillSteps {
 public:
  virtual ~ExitTillSteps() = default;
  [[nodiscard]] virtual bool shiftOpen() const = 0;
  // Signs the person out: a sign-out journal entry, then nobody signed in.
  virtual QCoro::Task<void> lockTill() = 0;
  // Lets the window close and ends the program (the close guard's quit).
  virtual void quit() = 0;
};

// Asks, and when confirmed while the screen is still shown signs out and
// quits; a failure there shows an error toast and leaves the till as it is.
// `steps` must outlive the task.
QCoro::Task<void> exitTill(QQuickItem* over, ExitTillSteps& steps);

// Leaving the running till: its shift, its sign-out and the close guard's
// quit. `container` must outlive the task.
QCoro::Task<void> exitRunningTill(QQuickItem* over, ProviderContainer& container);

// What staff see while a card is taken: the card window that follows the
// payment's card run on the linked machine (its prompts, the signature check,
// the question whether it was approved, cancelling, failures), the question
// after a card keyed on an unlinked machine, and the entry points the pay
// keys and the payment dialog call. The payment controller does the work;
// these windows show its state and pass staff's answers back.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/session/payment_controller.h"
#include "keelson/platform/clock.h"

class QQuickItem;
class SeamTimer;

inline constexpr Millis kCardLongWait{120000};

// The end of a card run, told to whoever shows it.
class CardRunEnd : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] bool ended() const { return _ended; }
  [[nodiscard]] std::exception_ptr failure() const { return _failure; }
  // Runs the card run to its end, then tells.
  static std::shared_ptr<CardRunEnd> follow(QCoro::Task<> run);
  static std::shared_ptr<CardRunEnd> follow(QCoro::Task<bool> run);
  void end(std::exception_ptr failure);

 signals:
  void finished();

 private:
  bool _ended = false;
  std::exception_ptr _failure;
};

class CardWindow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the card window runner")
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString text READ text NOTIFY stateChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
  Q_PROPERTY(QString amountText READ amountText NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  // "failed", "signature", "askApproved" or "progress".
  Q_PROPERTY(QString face READ face NOTIFY stateChanged)
  Q_PROPERTY(bool stillWaiting READ stillWaiting NOTIFY stateChanged)
  Q_PROPERTY(bool cancelShown READ cancelShown NOTIFY stateChanged)
  Q_PROPERTY(bool cancelling READ cancelling NOTIFY stateChanged)

 public:
  CardWindow(PaymentController* payment, std::shared_ptr<CardRunEnd> run, bool resuming, QObject* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString text() const;
  [[nodiscard]] QString icon() const;
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] bool failed() const { return _failed; }
  [[nodiscard]] QString face() const;
  [[nodiscard]] bool stillWaiting() const;
  [[nodiscard]] bool cancelShown() const;
  [[nodiscard]] bool cancelling() const;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool cancelPressed() const { return _cancelPressed; }
  [[nodiscard]] const std::optional<ApprovedCard>& approved() const { return _approved; }

  // The yes and no of the signature check and of "Was it approved?".
  Q_INVOKABLE void answer(bool yes);
  Q_INVOKABLE void cancel();
  // "Close" of a failed window.
  Q_INVOKABLE void close();

 signals:
  void stateChanged();
  void closed();

 private:
  [[nodiscard]] std::optional<CardFlowStage> stage() const;
  void settle();
  void finish();

  QPointer<PaymentController> _payment;
  std::shared_ptr<CardRunEnd> _run;
  bool _resuming = false;
  bool _failed = false;
  bool _cancelPressed = false;
  bool _longWait = false;
  bool _closed = false;
  std::optional<ApprovedCard> _approved;
  SeamTimer* _longWaitTimer = nullptr;
};

// "Was the card approved?" after a card was keyed on an unlinked machine.
class CardByHandQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by payByCard")
  Q_PROPERTY(QString amountText READ amountText CONSTANT)

 public:
  explicit CardByHandQuestion(qint64 pence, QObject* parent = nullptr) : QObject(parent), _pence(pence) {}
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] const std::optional<bool>& answer() const { return _answer; }
  Q_INVOKABLE void approved() { finish(true); }
  Q_INVOKABLE void declined() { finish(false); }

 signals:
  void closed();

 private:
  void finish(bool yes);
  qint64 _pence = 0;
  std::optional<bool> _answer;
};

// What the card entry points need besides the payment controller.
struct CardWindowServices {
  QPointer<PaymentController> payment;
  // Completes once the linked card machine is known (or it gave up waiting).
  std::function<QCoro::Task<>()> cardLinkReady{};
  std::function<std::shared_ptr<CardTerminal>()> terminal{};
  // A card keyed by hand needs its own permission: the id of the person who
  // allows it (the signed-in person or an approver), none when nobody did.
  std::function<QCoro::Task<std::optional<QString>>()> approveCardByHand{};
  // Writes the journal row of a card keyed by hand, naming who allowed it.
  std::function<QCoro::Task<>(QString approverId, qint64 pence)> journalCardByHand{};
};

// The card pay key and the payment dialog's Card: on the linked machine in the
// card window, or by hand on an unlinked one.
QCoro::Task<> payByCard(QQuickItem* over, CardWindowServices services);
// After a restart: brings back the cards taken on the open sale and finishes
// a stored card payment in the card window. False when there was none (or the
// screen has gone) and nothing of the open sale is left to pay after a card.
QCoro::Task<bool> resumeCardPayment(QQuickItem* over, CardWindowServices services);
// Opens the card window for a run once the payment has a card flow (or the
// run has ended), and waits until it closes.
QCoro::Task<> showCardMachineDialog(QQuickItem* over, QPointer<PaymentController> payment,
                                    std::shared_ptr<CardRunEnd> run, bool resuming);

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
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/presentation/card_run_window.h"
#include "features/payment/session/payment_controller.h"
#include "features/payment/session/payment_services.h"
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

// The card payment's window over the payment controller's card flow.
class CardWindow final : public CardRunWindow {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the card window runner")

 public:
  CardWindow(PaymentController* payment, std::shared_ptr<CardRunEnd> run, bool resuming, QObject* parent = nullptr);

  [[nodiscard]] QString windowName() const override { return QStringLiteral("card-machine-dialog"); }
  [[nodiscard]] QString title() const override;
  [[nodiscard]] QString text() const override;
  [[nodiscard]] QString icon() const override;
  [[nodiscard]] QString amountText() const override;
  [[nodiscard]] bool failed() const override { return _failed; }
  [[nodiscard]] Face face() const override;
  [[nodiscard]] bool stillWaiting() const override;
  [[nodiscard]] bool cancelShown() const override;
  [[nodiscard]] bool cancelling() const override;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool cancelPressed() const { return _cancelPressed; }
  [[nodiscard]] const std::optional<ApprovedCard>& approved() const { return _approved; }

  void answer(bool yes) override;
  void cancel() override;
  void close() override;

 protected:
  [[nodiscard]] QString askNoWords() const override { return QStringLiteral("No, not approved"); }
  [[nodiscard]] QString askYesWords() const override { return QStringLiteral("Yes, approved"); }
  [[nodiscard]] QString cancelWords() const override { return QStringLiteral("Cancel payment"); }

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

// Keying a card by hand on an unlinked machine needs its own permission,
// and the journal names who gave it.
class CardByHandPermission {
 public:
  virtual ~CardByHandPermission() = default;
  // The id of the person who allows it (the signed-in person or an
  // approver); none when nobody did.
  virtual QCoro::Task<std::optional<QString>> approveCardByHand() = 0;
  // Writes the journal row of a card keyed by hand, naming who allowed it.
  virtual QCoro::Task<> journalCardByHand(QString approverId, qint64 pence) = 0;
};

// What the card entry points reach: the payment, the till's card machines
// and the permission for a card keyed by hand.
struct CardWindowServices {
  PaymentController& payment;
  CardMachines& machines;
  CardByHandPermission& byHand;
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

// Giving money back to a card on the linked card machine, with the card
// present: the window runs the refund as a card payment of kind refund,
// follows the machine, lets staff answer a signature check or say whether an
// unclear refund went through, and lets them cancel. It answers the card
// result once the refund is approved; otherwise it stays with the reason
// until closed, and the caller gives no money.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/presentation/card_run_window.h"
#include "features/payment/session/card_payment.h"
#include "features/payment/session/payment_services.h"

class AbandonedCards;
class DeviceLog;
class QQuickItem;
class SeamTimer;

// What the refund runs on: the till's card machines and card sound (each
// must outlive the window and its run), this PC's pending card document, the
// abandoned card payments and the device log.
struct CardRefundServices {
  CardMachines& machines;
  CardSound& sound;
  std::shared_ptr<PendingCardStore> pending;
  std::shared_ptr<AbandonedCards> abandoned;
  std::shared_ptr<DeviceLog> log;
};

// The card refund's window, which runs the refund on the machine itself.
class CardRefundWindow final : public CardRunWindow {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by refundOnCardMachine")

 public:
  CardRefundWindow(qint64 pence, std::optional<QString> refundOf, CardRefundServices services,
                   QObject* parent = nullptr);
  ~CardRefundWindow() override;

  [[nodiscard]] QString windowName() const override { return QStringLiteral("card-refund-dialog"); }
  [[nodiscard]] QString title() const override;
  [[nodiscard]] QString text() const override;
  [[nodiscard]] QString icon() const override;
  [[nodiscard]] QString amountText() const override;
  [[nodiscard]] bool failed() const override { return _failure.has_value(); }
  [[nodiscard]] Face face() const override;
  [[nodiscard]] bool stillWaiting() const override;
  [[nodiscard]] bool cancelShown() const override;
  [[nodiscard]] bool cancelling() const override { return _cancelling; }
  [[nodiscard]] const QString& reference() const { return _reference; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<CardResult>& result() const { return _result; }

  QCoro::Task<> run();
  void answer(bool yes) override;
  void cancel() override;
  void close() override;

 protected:
  [[nodiscard]] QString askNoWords() const override { return QStringLiteral("No"); }
  [[nodiscard]] QString askYesWords() const override { return QStringLiteral("Yes"); }
  [[nodiscard]] QString cancelWords() const override { return QStringLiteral("Cancel refund"); }

 private:
  struct Question;
  QCoro::Task<bool> ask(CardFlowStage stage);
  void progress(CardStage stage);
  void fail(QString title, QString text);
  void finish(std::optional<CardResult> result);

  qint64 _pence = 0;
  std::optional<QString> _refundOf;
  CardRefundServices _services;
  QString _reference;
  CardFlowStage _stage = CardFlowStage::waiting;
  std::shared_ptr<Question> _question;
  std::optional<std::pair<QString, QString>> _failure;
  bool _cancelling = false;
  bool _tooLate = false;
  bool _longWait = false;
  bool _closed = false;
  std::optional<CardResult> _result;
  std::shared_ptr<CardTerminal> _terminal;
  SeamTimer* _longWaitTimer = nullptr;
};

// Opens the refund window over `over`; the card result of an approved
// refund, or none when staff closed the window after a failure.
QCoro::Task<std::optional<CardResult>> refundOnCardMachine(QQuickItem* over, qint64 pence,
                                                           std::optional<QString> refundOf,
                                                           CardRefundServices services);

// Giving a card leg of a refund back through the backend, without the card and
// without the card machine: the window asks staff to send it, shows it going,
// and ends approved, refused (nothing given back) or not known. From not known
// staff try again, and the same leg reference goes again, so the backend can
// tell a repeat from a new refund. While the refund is going the window
// cannot be closed, and an answer that is not known always leaves words on
// screen telling staff not to give money.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/domain/card_refunds.h"
#include "features/payment/domain/refund_plan.h"

class CardSound;
class DeviceLog;
class QQuickItem;

// What the window sends with: the till's card refunds through the backend,
// none where the till has no card refund service (the demo); the card sound,
// which must outlive the window and its send; and the device log.
struct LinkedRefundServices {
  std::shared_ptr<CardRefunds> refunds;
  CardSound& sound;
  std::shared_ptr<DeviceLog> log;
};

class LinkedRefundWindow final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCardRefundDialog")
  Q_PROPERTY(Step step READ step NOTIFY stateChanged)
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
  Q_PROPERTY(QString amountText READ amountText CONSTANT)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(QString text READ text NOTIFY stateChanged)
  Q_PROPERTY(QString note READ note NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY stateChanged)
  Q_PROPERTY(QString sendingLabel READ sendingLabel CONSTANT)
  Q_PROPERTY(bool closeShown READ closeShown NOTIFY stateChanged)

 public:
  enum class Step { Ask, Sending, Refused, NotKnown };
  Q_ENUM(Step)

  // `services.log` must be given.
  LinkedRefundWindow(CardLeg leg, QString reason, LinkedRefundServices services, QObject* parent = nullptr);
  ~LinkedRefundWindow() override;

  [[nodiscard]] Step step() const { return _step; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString icon() const;
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] bool failed() const { return _step == Step::Refused; }
  // The large words of the window: where the money goes, or that it is going.
  [[nodiscard]] QString text() const;
  // The smaller words under them while staff are asked.
  [[nodiscard]] QString note() const;
  // The error note of a refusal or of an answer not known.
  [[nodiscard]] QString error() const;
  // The main key's words; empty when there is none.
  [[nodiscard]] QString sendLabel() const;
  // The disabled key shown while the refund is going.
  [[nodiscard]] QString sendingLabel() const { return QStringLiteral("Sending…"); }
  [[nodiscard]] bool closeShown() const { return _step != Step::Sending; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  // The refund as approved, once the window closed on an approval.
  [[nodiscard]] const std::optional<CardRefundResult>& result() const { return _result; }

  // "Send refund" and "Try again": sends the leg; nothing while it is going.
  Q_INVOKABLE void send();
  // "Close": ends the window without an approval; nothing while sending.
  Q_INVOKABLE void close();

  // The send itself, for whoever needs to wait for it.
  QCoro::Task<> sending();

 signals:
  void stateChanged();
  void closed();

 private:
  void moveTo(Step step);
  void log(const QString& word, bool ok, const std::optional<QString>& message = std::nullopt);
  void finish(std::optional<CardRefundResult> result);

  CardLeg _leg;
  QString _reason;
  LinkedRefundServices _services;
  Step _step = Step::Ask;
  QString _refusal = CardRefundRefused::kCantRefund;
  bool _closed = false;
  std::optional<CardRefundResult> _result;
};

// Opens the window over `over` for the leg; the refund as approved (its card
// type and last four are the refunded payment's where the backend gave none),
// or none when staff closed the window without an approval. Closed on a
// refusal, it throws CardRefundRefused with the words staff read, so the
// refund that asked stops with them too. An approval shows the card approved
// window and then a toast saying where the money went.
QCoro::Task<std::optional<CardRefundResult>> showCardRefundDialog(QQuickItem* over, CardLeg leg, QString reason,
                                                                  LinkedRefundServices services);

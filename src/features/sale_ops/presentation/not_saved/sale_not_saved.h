// The gate over the whole till while a paid sale failed to save: the money is
// taken and the sale does not exist, so nothing else may happen until the sale
// is saved, or, after a second failure, staff close it as not saved (its card
// payments then go on the abandoned-card list). The gate opens by itself as
// soon as the payment no longer stands unsaved.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class PaymentController;

class SaleNotSavedController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the session over its payment controller")
  Q_PROPERTY(bool shut READ shut NOTIFY changed)
  Q_PROPERTY(QString cardTotal READ cardTotal NOTIFY changed)
  Q_PROPERTY(QString instruction READ instruction NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
  Q_PROPERTY(bool canTryAgain READ canTryAgain NOTIFY changed)
  Q_PROPERTY(bool closeShown READ closeShown NOTIFY changed)

 public:
  // `payment` must outlive the controller.
  explicit SaleNotSavedController(PaymentController& payment, QObject* parent = nullptr);

  // A save of the paid sale failed and no completed sale exists.
  [[nodiscard]] bool shut() const;
  // The card payments with their cashback, as money.
  [[nodiscard]] QString cardTotal() const;
  [[nodiscard]] QString instruction() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QString mainLabel() const;
  [[nodiscard]] bool canTryAgain() const { return !busy(); }
  [[nodiscard]] bool closeShown() const { return failedAgain() && !busy(); }

  QCoro::Task<> tryAgain();
  QCoro::Task<> giveUp();
  Q_INVOKABLE void tapTryAgain();
  Q_INVOKABLE void tapClose();

 signals:
  void changed();

 private:
  [[nodiscard]] bool busy() const;
  [[nodiscard]] bool failedAgain() const;
  void setError(std::optional<QString> error);

  QPointer<PaymentController> _payment;
  bool _givingUp = false;
  std::optional<QString> _error;
};

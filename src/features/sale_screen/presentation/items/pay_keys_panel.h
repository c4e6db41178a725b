// The pay keys, note keys, payment keypad and payment details a till layout
// can put on the sale screen. It keeps no payment data: it reads the payment
// controller and the basket and calls the controller. Card payments go to the
// card window's runner through `cardRequested`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "features/payment/session/payment_controller.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/domain/items/pay_keys.h"

class PayKeysPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  Q_PROPERTY(QString leftLabel READ leftLabel NOTIFY changed)
  Q_PROPERTY(QString leftText READ leftText NOTIFY changed)
  Q_PROPERTY(QVariantList tenders READ tenders NOTIFY changed)
  Q_PROPERTY(QString handedText READ handedText NOTIFY changed)
  Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
  Q_PROPERTY(QString partText READ partText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString wastageText READ wastageText NOTIFY changed)

 public:
  // What the keys read of the session beside the payment and the basket.
  class Facts {
   public:
    virtual ~Facts() = default;
    [[nodiscard]] virtual bool wastage() const = 0;
    // A card may be taken here.
    [[nodiscard]] virtual bool cardPossible() const = 0;
    // The shop's name for its voucher tender; none while unknown or hidden here.
    [[nodiscard]] virtual std::optional<QString> voucherName() const = 0;
    // The short-change warning is showing.
    [[nodiscard]] virtual bool shortfall() const = 0;
  };

  struct Inputs {
    // Both must outlive the panel.
    PaymentController* payment = nullptr;
    BasketNotifier* basket = nullptr;
  };

  // `facts` must outlive the panel.
  PayKeysPanel(Inputs inputs, const Facts& facts, QObject* parent = nullptr);

  [[nodiscard]] PayKeysInputs snapshot() const;
  [[nodiscard]] QString leftLabel() const { return paymentDetailsOf(snapshot()).leftLabel; }
  [[nodiscard]] QString leftText() const { return paymentDetailsOf(snapshot()).leftText; }
  [[nodiscard]] QVariantList tenders() const;
  [[nodiscard]] QString handedText() const { return paymentDetailsOf(snapshot()).handedText; }
  [[nodiscard]] QString changeText() const { return paymentDetailsOf(snapshot()).changeText.value_or(QString()); }
  [[nodiscard]] QString partText() const { return paymentDetailsOf(snapshot()).partText.value_or(QString()); }
  [[nodiscard]] bool busy() const { return _in.payment->state().busy(); }
  [[nodiscard]] QString wastageText() const;

  // Tenders by their stored names: "cash", "card", "voucher".
  Q_INVOKABLE QString keyText(const QString& tender) const;
  Q_INVOKABLE bool keyEnabled(const QString& tender) const;
  Q_INVOKABLE QString noteText(qint64 notePence) const { return noteKeyText(notePence); }
  Q_INVOKABLE bool noteEnabled() const { return noteKeyEnabled(snapshot()); }

  Q_INVOKABLE void pay(const QString& tender);
  Q_INVOKABLE void note(qint64 notePence);
  Q_INVOKABLE void key(const QString& key) { _in.payment->key(key); }
  Q_INVOKABLE void backspace() { _in.payment->backspace(); }
  Q_INVOKABLE void clear() { _in.payment->clear(); }
  Q_INVOKABLE void remove(int index) { _in.payment->remove(index); }

  // Tell the panel that something it reads outside the controller and the basket changed.
  void refresh() { emit changed(); }

 signals:
  void changed();
  void cardRequested();
  // A line still waits for its price: it was selected, and the screen asks for the price.
  void priceAsked(const QString& lineId);

 private:
  // False (and the line asked about) while a line waits for a keyed price.
  bool priced();

  Inputs _in;
  const Facts& _facts;
};

// The "Take payment" window: what is left to pay, the tenders taken, the cash
// handed over with its change, the note keys, "Exact", the keypad and the
// cash, voucher and card buttons, and the short-change note when the drawer
// cannot give the change. It is a view over the payment controller, which
// outlives it: closing or reopening it never drops a tender already taken.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/presentation/payment_window_services.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/domain/completed_sale.h"

class QQuickItem;

class PaymentDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showPaymentDialog")
  // What is left to pay and the tenders taken.
  Q_PROPERTY(QString caption READ caption NOTIFY tendersChanged)
  Q_PROPERTY(QString leftText READ leftText NOTIFY tendersChanged)
  // Each {label, amount, removable}, in the order taken.
  Q_PROPERTY(QVariantList tenders READ tenders NOTIFY tendersChanged)
  // The cash handed over as keyed, with its currency; "" while nothing is keyed.
  Q_PROPERTY(QString keyedText READ keyedText NOTIFY keyedChanged)
  // What a keyed amount short of the total leaves to pay, as a sentence.
  Q_PROPERTY(bool leftNoteShown READ leftNoteShown NOTIFY keyedChanged)
  Q_PROPERTY(QString leftNote READ leftNote NOTIFY keyedChanged)
  // The change a keyed amount of the total or more gives back.
  Q_PROPERTY(bool changeShown READ changeShown NOTIFY keyedChanged)
  Q_PROPERTY(QString changeText READ changeText NOTIFY keyedChanged)
  // The cash held back because the drawer cannot give its change.
  Q_PROPERTY(bool shortfall READ shortfall NOTIFY shortfallChanged)
  Q_PROPERTY(QString shortText READ shortText NOTIFY shortfallChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  // Which keys act, as a card runs, the sale saves or cashback is asked for.
  Q_PROPERTY(bool busy READ busy NOTIFY keysChanged)
  Q_PROPERTY(bool cashEnabled READ cashEnabled NOTIFY keysChanged)
  Q_PROPERTY(bool voucherEnabled READ voucherEnabled NOTIFY keysChanged)
  Q_PROPERTY(bool cardEnabled READ cardEnabled NOTIFY keysChanged)
  Q_PROPERTY(bool quickEnabled READ quickEnabled NOTIFY keysChanged)
  Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY keysChanged)
  Q_PROPERTY(bool closeShown READ closeShown NOTIFY keysChanged)
  Q_PROPERTY(bool voucherShown READ voucherShown CONSTANT)
  Q_PROPERTY(QString voucherName READ voucherName CONSTANT)
  // The cash-note keys, each {name, pence, label}, smallest first.
  Q_PROPERTY(QVariantList noteKeys READ noteKeys CONSTANT)

 public:
  explicit PaymentDialogController(PaymentDialogServices services, QObject* parent = nullptr);

  [[nodiscard]] QString caption() const;
  [[nodiscard]] QString leftText() const;
  [[nodiscard]] QVariantList tenders() const;
  [[nodiscard]] QString keyedText() const;
  [[nodiscard]] bool leftNoteShown() const;
  [[nodiscard]] QString leftNote() const;
  [[nodiscard]] bool changeShown() const;
  [[nodiscard]] QString changeText() const;
  [[nodiscard]] bool shortfall() const;
  [[nodiscard]] QString shortText() const;
  [[nodiscard]] QString error() const;
  [[nodiscard]] bool busy() const;
  [[nodiscard]] bool cashEnabled() const;
  [[nodiscard]] bool voucherEnabled() const;
  [[nodiscard]] bool cardEnabled() const;
  [[nodiscard]] bool quickEnabled() const;
  [[nodiscard]] bool voucherShown() const { return !_voucherHidden; }
  [[nodiscard]] QString voucherName() const { return _voucherName; }
  [[nodiscard]] QString cardLabel() const;
  [[nodiscard]] bool closeShown() const;
  [[nodiscard]] QString currency() const;
  [[nodiscard]] QVariantList noteKeys() const;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<CompletedSale>& result() const { return _result; }

  Q_INVOKABLE void key(const QString& key);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void note(qint64 pence);
  Q_INVOKABLE void exact();
  Q_INVOKABLE void cash();
  Q_INVOKABLE void voucher();
  Q_INVOKABLE void remove(int index);
  Q_INVOKABLE void card();
  Q_INVOKABLE void close();
  Q_INVOKABLE void topUp();
  Q_INVOKABLE void takeLess();
  Q_INVOKABLE void goAhead();

  // The same steps, awaitable.
  QCoro::Task<> runTopUp();
  QCoro::Task<> runGoAhead();

 signals:
  void tendersChanged();
  void keyedChanged();
  void shortfallChanged();
  void errorChanged();
  void keysChanged();
  void closed();

 private:
  // What the view last showed of each group of properties, so that a
  // group's signal goes out only when something in it changed.
  struct Shown {
    QVariantList tenders;
    QVariantList keyed;
    QVariantList shortfall;
    QVariantList error;
    QVariantList keys;
  };

  [[nodiscard]] Shown shownNow() const;
  void paymentChanged();
  [[nodiscard]] const PaymentState& state() const;
  [[nodiscard]] qint64 left() const;
  void closeWhenDone();
  void run(QCoro::Task<> step, const char* what);

  PaymentDialogServices _services;
  // Gone once the session's payment is, however long the window lingers.
  QPointer<PaymentController> _payment;
  QString _voucherName;
  bool _voucherHidden = false;
  bool _closed = false;
  std::optional<CompletedSale> _result;
  Shown _shown;
};

// Opens the payment window. Without `keep` the payment starts again first
// (card tenders already taken stay), keeping a cashback chosen before.
// Answers the saved sale, or none when closed.
QCoro::Task<std::optional<CompletedSale>> showPaymentDialog(QQuickItem* over, PaymentDialogServices services,
                                                            bool keep);

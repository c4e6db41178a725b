// The orvik looks' side of the sale screen: which layout items they draw
// their own way, and for those the lines table, totals, status line, search
// row and keys with what each shows and what a tap does. It keeps no sale or
// payment data: it reads the basket, the cash lines and the payment, sells
// through the screen's controller and pays through the payment controller,
// and runs the till actions and windows through the session's interfaces.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/session/payment_controller.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/classic/counter_keys.h"
#include "features/sale_screen/domain/classic/orvik_items.h"
#include "features/sale_screen/presentation/classic/counter_session.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/catalogue/department.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/theme/orvik_style.h"

class OrvikCounter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  // The orvik style of the layout in force; undefined in the standard look.
  Q_PROPERTY(QVariant style READ style NOTIFY layoutChanged)
  // Raised whenever anything the counter shows may have changed; the item
  // functions below take it so that their bindings follow.
  Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
  Q_PROPERTY(bool wastage READ wastage NOTIFY wastageChanged)
  // The sale's lines, cash lines, tenders and figures.
  Q_PROPERTY(QVariantList lineRows READ lineRows NOTIFY saleChanged)
  Q_PROPERTY(QVariantList cashRows READ cashRows NOTIFY saleChanged)
  Q_PROPERTY(QVariantList paidRows READ paidRows NOTIFY saleChanged)
  Q_PROPERTY(QVariantList lineIds READ lineIds NOTIFY saleChanged)
  Q_PROPERTY(QString selectedLineId READ selectedLineId NOTIFY saleChanged)
  // Every row of the table by its key (the live lines' ids, then the cash
  // lines' keys) and the selected one's ("" when none is).
  Q_PROPERTY(QStringList rowIds READ rowIds NOTIFY saleChanged)
  Q_PROPERTY(QString selectedRowId READ selectedRowId NOTIFY saleChanged)
  Q_PROPERTY(int itemCount READ itemCount NOTIFY saleChanged)
  Q_PROPERTY(int pendingQuantity READ pendingQuantity NOTIFY saleChanged)
  Q_PROPERTY(QVariantMap limit READ limit NOTIFY saleChanged)
  Q_PROPERTY(QVariantMap nudge READ nudge NOTIFY saleChanged)
  Q_PROPERTY(QVariantMap totals READ totals NOTIFY saleChanged)
  Q_PROPERTY(bool recordActive READ recordActive NOTIFY saleChanged)
  Q_PROPERTY(bool wasteReady READ wasteReady NOTIFY saleChanged)
  // The status line: the shop, the shift, who is signed in, the printer, the time.
  Q_PROPERTY(QVariantMap status READ status NOTIFY statusChanged)
  // The keys on offer.
  Q_PROPERTY(QVariantList quickKeys READ quickKeys NOTIFY keysChanged)
  Q_PROPERTY(bool heldSales READ heldSales NOTIFY keysChanged)
  Q_PROPERTY(bool payBusy READ payBusy NOTIFY payBusyChanged)
  Q_PROPERTY(SaleScreenController* screen READ screen CONSTANT)

 public:
  // All must outlive the counter.
  struct Inputs {
    SaleScreenController& screen;
    BasketNotifier& basket;
    PaymentController& payment;
    CashLines& cashLines;
    // The selected cash line, kept by the session.
    ValueNotifierOf<std::optional<int>>& cashLineSelected;
    SaleEndedOnShowNotifier& endedOnShow;
    const CounterKeyFacts& keys;
    const CounterSaleFacts& sale;
    const CounterStatusSource& status;
    CounterSteps& steps;
    CounterPayments& payments;
  };

  explicit OrvikCounter(const Inputs& inputs, QObject* parent = nullptr);

  void setLayout(const PosTemplate& layout);
  void setDepartments(const QList<Department>& departments);
  // The drawable keys of every quick-key page, in page order.
  void setQuickKeyPages(const QList<QList<QuickKeyTile>>& pages);
  // Something read through the session's facts changed: what the status
  // line shows (the clock's tick among them), the keys on offer, what the
  // sale's figures read beside the sale, or anything at all (wastage mode,
  // the tenders on this till).
  void refreshStatus();
  void refreshKeys();
  void refreshSale();
  void refresh();

  [[nodiscard]] QVariant style() const;
  [[nodiscard]] std::optional<OrvikStyle> orvikStyle() const { return OrvikStyle::forLook(_layout.look); }
  [[nodiscard]] int revision() const { return _revision; }
  [[nodiscard]] bool wastage() const;
  [[nodiscard]] QVariantList lineRows() const;
  [[nodiscard]] QVariantList cashRows() const;
  [[nodiscard]] QVariantList paidRows() const;
  [[nodiscard]] QVariantList lineIds() const;
  [[nodiscard]] QString selectedLineId() const;
  [[nodiscard]] QStringList rowIds() const;
  [[nodiscard]] QString selectedRowId() const;
  [[nodiscard]] int itemCount() const;
  [[nodiscard]] int pendingQuantity() const;
  [[nodiscard]] QVariantMap limit() const;
  [[nodiscard]] QVariantMap nudge() const;
  [[nodiscard]] QVariantMap totals() const;
  [[nodiscard]] QVariantMap status() const;
  [[nodiscard]] QVariantList quickKeys() const;
  [[nodiscard]] bool recordActive() const;
  [[nodiscard]] bool wasteReady() const;
  [[nodiscard]] bool heldSales() const { return _in.keys.heldSales(); }
  [[nodiscard]] bool payBusy() const { return _payBusy; }
  [[nodiscard]] SaleScreenController* screen() const { return &_in.screen; }
  [[nodiscard]] OrvikItemChoice choiceFor(const QString& itemId) const;

  // --- Items ---
  // The orvik view of an item ("" for the standard one) and the name it is
  // found by; `revision` only makes bindings follow.
  Q_INVOKABLE QString viewFor(const QString& itemId, int revision) const;
  Q_INVOKABLE QString nameFor(const QString& itemId, int revision) const;
  // {id, y, label, action, tint} of an action item, with `lit` and `active`.
  Q_INVOKABLE QVariantMap actionKey(const QString& itemId, int revision) const;
  // [{id, name, colour}] of a department keys item.
  Q_INVOKABLE QVariantList departmentKeys(const QString& itemId, int revision) const;
  // {words, kind, active} of a pay key by its tender's stored name.
  Q_INVOKABLE QVariantMap payKey(const QString& tender, int revision) const;
  Q_INVOKABLE bool noteActive(int revision) const;

  // --- Taps ---
  Q_INVOKABLE void runAction(const QString& itemId);
  Q_INVOKABLE void pickDepartment(const QString& departmentId);
  Q_INVOKABLE void tapQuickKey(int index);
  Q_INVOKABLE void sellProduct(const QString& productId);
  Q_INVOKABLE void pay(const QString& tender);
  Q_INVOKABLE void note(double amountPence);
  Q_INVOKABLE void recordWastage();
  Q_INVOKABLE void stopWastage();
  Q_INVOKABLE void tapLine(const QString& lineId);
  Q_INVOKABLE void stepLine(const QString& lineId, int delta);
  Q_INVOKABLE void tapCashLine(int index);
  Q_INVOKABLE void removePaid(int index);
  Q_INVOKABLE void keypadKey(const QString& key);

  // The pay keys' work, each through one pay tap at a time; awaited by tests.
  QCoro::Task<> cashKey();
  QCoro::Task<> cardKey();
  QCoro::Task<> voucherKey();
  // The product box's amount handed to the payment; false when it may not go on.
  bool keyedAmount();

 signals:
  void revisionChanged();
  void layoutChanged();
  void wastageChanged();
  void saleChanged();
  void statusChanged();
  void keysChanged();
  void payBusyChanged();
  // A line still waits for its price: it was selected and its price asked.
  void priceAsked(const QString& lineId);

 private:
  QCoro::Task<> onePayTap(std::function<QCoro::Task<>()> action);
  QCoro::Task<bool> askMissingPrice();
  // A card or voucher key: the missing price asked first, then the keyed amount paid so.
  QCoro::Task<> keyedTenderKey(TenderKind kind);
  void detach(QCoro::Task<> task, const QString& phrase);
  [[nodiscard]] PayKeysInputs payInputs() const;
  [[nodiscard]] bool cashLineAlone() const;
  [[nodiscard]] bool mounted() const;
  [[nodiscard]] std::optional<int> selectedCash() const;
  [[nodiscard]] std::optional<LayoutItem> itemOf(const QString& itemId) const;
  [[nodiscard]] OrvikItemInputs itemInputs() const;
  [[nodiscard]] QList<CounterQuickKey> quickEntries() const;
  // The sale changed; `keys` when the keys on offer may have changed with it.
  void saleMoved(bool keys);
  void bump();
  void setPayBusy(bool busy);

  Inputs _in;
  PosTemplate _layout;
  QList<Department> _departments;
  QList<QList<QuickKeyTile>> _quickPages;
  bool _payBusy = false;
  int _revision = 0;
};

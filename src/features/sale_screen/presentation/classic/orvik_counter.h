// The orvik looks' side of the sale screen: which layout items they draw
// their own way, and for those the lines table, totals, status line, search
// row and keys with what each shows and what a tap does. It keeps no sale or
// payment data: it reads the basket, the cash lines and the payment, sells
// through the screen's controller and pays through the payment controller,
// and hands the till actions to the hooks it is given.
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
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/catalogue/department.h"
#include "keelson/platform/clock.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/theme/orvik_style.h"

class TillActions;

// What the status line shows, as the session knows it now.
struct OrvikStatusFacts {
  // The site's name, else the organisation's.
  QString shopName;
  std::optional<Instant> shiftStart{};
  QString staffName;
  // None when the till has no identity.
  std::optional<QString> tillNumber{};
  Instant now{};
  bool printerSwitchShown = false;
  bool printerOn = false;
  bool training = false;
};

class OrvikCounter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  // The orvik style of the layout in force; undefined in the standard look.
  Q_PROPERTY(QVariant style READ style NOTIFY layoutChanged)
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(bool wastage READ wastage NOTIFY changed)
  Q_PROPERTY(QVariantList lineRows READ lineRows NOTIFY changed)
  Q_PROPERTY(QVariantList cashRows READ cashRows NOTIFY changed)
  Q_PROPERTY(QVariantList paidRows READ paidRows NOTIFY changed)
  Q_PROPERTY(QVariantList lineIds READ lineIds NOTIFY changed)
  Q_PROPERTY(QString selectedLineId READ selectedLineId NOTIFY changed)
  // Every row of the table by its key (the live lines' ids, then the cash
  // lines' keys) and the selected one's ("" when none is).
  Q_PROPERTY(QStringList rowIds READ rowIds NOTIFY changed)
  Q_PROPERTY(QString selectedRowId READ selectedRowId NOTIFY changed)
  Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
  Q_PROPERTY(int pendingQuantity READ pendingQuantity NOTIFY changed)
  Q_PROPERTY(QVariantMap limit READ limit NOTIFY changed)
  Q_PROPERTY(QVariantMap nudge READ nudge NOTIFY changed)
  Q_PROPERTY(QVariantMap totals READ totals NOTIFY changed)
  Q_PROPERTY(QVariantMap status READ status NOTIFY changed)
  Q_PROPERTY(QVariantList quickKeys READ quickKeys NOTIFY changed)
  Q_PROPERTY(bool recordActive READ recordActive NOTIFY changed)
  Q_PROPERTY(bool wasteReady READ wasteReady NOTIFY changed)
  Q_PROPERTY(bool heldSales READ heldSales NOTIFY changed)
  Q_PROPERTY(bool payBusy READ payBusy NOTIFY changed)
  Q_PROPERTY(SaleScreenController* screen READ screen CONSTANT)

 public:
  struct Inputs {
    // All must outlive the counter; cash lines and the ended sale may be left out.
    SaleScreenController* screen = nullptr;
    BasketNotifier* basket = nullptr;
    PaymentController* payment = nullptr;
    CashLines* cashLines = nullptr;
    SaleEndedOnShowNotifier* endedOnShow = nullptr;
    std::function<bool()> cardPossible{};
    std::function<std::optional<QString>()> voucherName{};
    std::function<bool()> refundsOn{};
    std::function<QStringList()> actionsOff{};
    std::function<bool()> paymentWindowOpen{};
    // Badges in the loyalty scheme's colours: a member and no shop customer.
    std::function<bool()> memberForm{};
    std::function<bool()> heldSales{};
    // The paid outs set against the sale (none without them) and their credit.
    std::function<std::optional<std::int64_t>()> winnings{};
    std::function<std::int64_t()> winningsCredit{};
    std::function<OrvikStatusFacts()> statusFacts{};
    // The selected cash line; kept here when the session does not keep it.
    std::function<std::optional<int>()> selectedCashLine{};
    std::function<void(std::optional<int>)> selectCashLine{};
    // The till actions and payment windows the keys open. Empty ones do the
    // plain thing: nothing, the card on the controller, or no price asked.
    std::function<QCoro::Task<>(TillAction, std::optional<QString> keyLabel, std::optional<QString> reasonKey)>
        runAction{};
    std::function<QCoro::Task<>(bool keep)> charge{};
    std::function<QCoro::Task<>()> completeCashLine{};
    std::function<QCoro::Task<>()> quickCashback{};
    std::function<QCoro::Task<>()> payByCard{};
    // True when it asked staff for a line's price (the payment then does not start).
    std::function<QCoro::Task<bool>()> askMissingPrice{};
  };

  explicit OrvikCounter(Inputs inputs, QObject* parent = nullptr);

  // The till actions' own steps for the hooks a till with actions gives.
  static void useActions(Inputs& inputs, TillActions* actions);

  void setLayout(const PosTemplate& layout);
  void setDepartments(const QList<Department>& departments);
  // The drawable keys of every quick-key page, in page order.
  void setQuickKeyPages(const QList<QList<QuickKeyTile>>& pages);
  // Something read through the hooks changed (the clock's tick among them).
  void refresh() { emit changed(); }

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
  [[nodiscard]] bool heldSales() const { return _in.heldSales && _in.heldSales(); }
  [[nodiscard]] bool payBusy() const { return _payBusy; }
  [[nodiscard]] SaleScreenController* screen() const { return _in.screen; }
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
  void changed();
  void layoutChanged();
  // A line still waits for its price and no asker was given: it was selected.
  void priceAsked(const QString& lineId);

 private:
  QCoro::Task<> onePayTap(std::function<QCoro::Task<>()> action);
  QCoro::Task<bool> askMissingPrice();
  void detach(QCoro::Task<> task, const QString& phrase);
  [[nodiscard]] PayKeysInputs payInputs() const;
  [[nodiscard]] bool cashLineAlone() const;
  [[nodiscard]] bool mounted() const;
  [[nodiscard]] std::optional<int> selectedCash() const;
  [[nodiscard]] std::optional<LayoutItem> itemOf(const QString& itemId) const;
  [[nodiscard]] OrvikItemInputs itemInputs() const;
  [[nodiscard]] QList<CounterQuickKey> quickEntries() const;
  void bump();

  Inputs _in;
  PosTemplate _layout;
  QList<Department> _departments;
  QList<QList<QuickKeyTile>> _quickPages;
  std::optional<int> _cashSelected;
  bool _payBusy = false;
  int _revision = 0;
};

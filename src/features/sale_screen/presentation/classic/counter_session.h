// What the orvik counter reaches outside the sale it shows, one small
// interface per concern: what its keys and its totals read of the session,
// the status line's facts, and the till actions and windows its keys open.
// Each is implemented once and handed over by reference.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"
#include "keelson/pos_template/till_action.h"

class TillActions;

// What the keys read of the session as they draw.
class CounterKeyFacts {
 public:
  virtual ~CounterKeyFacts() = default;
  [[nodiscard]] virtual bool cardPossible() const = 0;
  // The shop's name for vouchers; none where vouchers are hidden on this till.
  [[nodiscard]] virtual std::optional<QString> voucherName() const = 0;
  [[nodiscard]] virtual bool refundsOn() const = 0;
  // The ids of the actions switched off in the shop's settings, sorted.
  [[nodiscard]] virtual QStringList actionsOff() const = 0;
  // Sales are on hold, to be recalled.
  [[nodiscard]] virtual bool heldSales() const = 0;
};

// What the lines table and the totals read of the session beside the sale.
class CounterSaleFacts {
 public:
  virtual ~CounterSaleFacts() = default;
  [[nodiscard]] virtual bool paymentWindowOpen() const = 0;
  // Badges in the loyalty scheme's colours: a member and no shop customer.
  [[nodiscard]] virtual bool memberForm() const = 0;
  // The paid outs set against the sale (none without them) and their credit.
  [[nodiscard]] virtual std::optional<std::int64_t> winnings() const = 0;
  [[nodiscard]] virtual std::int64_t winningsCredit() const = 0;
};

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

class CounterStatusSource {
 public:
  virtual ~CounterStatusSource() = default;
  [[nodiscard]] virtual OrvikStatusFacts statusFacts() const = 0;
};

// The till actions the keys run.
class CounterSteps {
 public:
  virtual ~CounterSteps() = default;
  virtual QCoro::Task<> runAction(TillAction action, std::optional<QString> keyLabel,
                                  std::optional<QString> reasonKey) = 0;
  // The payment window, keeping the tenders taken when asked.
  virtual QCoro::Task<> charge(bool keep) = 0;
  // Takes the cash of a paid in or paid out rung up on its own.
  virtual QCoro::Task<> completeCashLine() = 0;
  virtual QCoro::Task<> quickCashback() = 0;
};

// The windows the pay keys open over the screen.
class CounterPayments {
 public:
  virtual ~CounterPayments() = default;
  virtual QCoro::Task<> payByCard() = 0;
  // Asks the price of a line that waits for one; completes when the question
  // is over, however it ended.
  virtual QCoro::Task<> askLinePrice(QString lineId) = 0;
};

// The keys' steps as the till actions run them; none once the actions are gone.
class TillActionsCounterSteps final : public CounterSteps {
 public:
  explicit TillActionsCounterSteps(TillActions* actions);

  QCoro::Task<> runAction(TillAction action, std::optional<QString> keyLabel,
                          std::optional<QString> reasonKey) override;
  QCoro::Task<> charge(bool keep) override;
  QCoro::Task<> completeCashLine() override;
  QCoro::Task<> quickCashback() override;

 private:
  QPointer<TillActions> _actions;
};

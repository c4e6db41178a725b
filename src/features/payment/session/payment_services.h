// What the payment needs from the rest of the till, one small interface per
// concern: what the open sale owes, the drawer's cash, the card machines, the
// open shift and the card sound. The session implements each once and hands
// them to the payment by reference, so none can be left out.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "features/sale/domain/cash_line.h"

// What the open sale owes besides its tenders.
class SaleDue {
 public:
  virtual ~SaleDue() = default;
  // The sale's total less what is paid in other ways than tenders.
  [[nodiscard]] virtual qint64 payableTotal() const = 0;
  // The cash lines kept with the sale when all of them are paid-outs.
  [[nodiscard]] virtual QList<CashLine> paidOuts() const = 0;
  // The winnings those paid-outs credit against the sale.
  [[nodiscard]] virtual qint64 winningsCredit() const = 0;
  // Empties the cash lines once the sale that holds them is saved.
  virtual void clearPaidOuts() = 0;
};

// The drawer's cash, for holding back cash whose change it cannot give.
class DrawerChange {
 public:
  virtual ~DrawerChange() = default;
  [[nodiscard]] virtual bool shortChangeWarning() const = 0;
  // The cash the drawer should hold now; none when it is not known.
  virtual QCoro::Task<std::optional<qint64>> expectedCash() = 0;
  // Money went into the drawer: the next reading must count it.
  virtual void refresh() = 0;
};

// The till's card machines as now set up.
class CardMachines {
 public:
  virtual ~CardMachines() = default;
  // None when the till has no card machine.
  [[nodiscard]] virtual std::shared_ptr<CardTerminal> terminal() const = 0;
  // The machine that finishes a payment left in flight by a restart.
  [[nodiscard]] virtual std::shared_ptr<CardTerminal> followUpTerminal() const = 0;
  // Completes once the linked card machine is known (or gave up waiting).
  virtual QCoro::Task<> linkReady() = 0;
  // Card payments may be keyed on an unlinked machine and confirmed at the till.
  [[nodiscard]] virtual bool cardByHand() const = 0;
  // Why there is no linked machine, for the device log.
  [[nodiscard]] virtual std::optional<QString> notLinkedReason() const = 0;
  // The linked machine's maker is one that cannot send money back.
  [[nodiscard]] virtual bool cannotSendBack() const = 0;
};

// The shift open on this till, which a card payment belongs to.
class TillShift {
 public:
  virtual ~TillShift() = default;
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
};

// The sound played as an amount goes to the card machine.
class CardSound {
 public:
  virtual ~CardSound() = default;
  virtual QCoro::Task<> play() = 0;
};

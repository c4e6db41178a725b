// The payment of the open sale as a plain value: the tenders taken, the
// amount keyed, the cashback asked for, the card payment running and the
// saving of the paid sale. The payment controller holds one and every payment
// screen binds to it.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/completed_sale.h"
#include "keelson/receipt/tender.h"

enum class CardFlowStage { waiting, signature, unreachable, askApproved };

// The card window's state while a card payment runs.
struct CardFlow {
  // Cashback included; fixed for the run.
  qint64 amountPence = 0;
  CardFlowStage stage = CardFlowStage::waiting;
  bool cancelling = false;
  bool tooLate = false;
  std::optional<QString> notice{};

  friend bool operator==(const CardFlow&, const CardFlow&) = default;
};

// A cash tender held back because the drawer cannot give its change.
struct Shortfall {
  Tender tender;
  // The drawer's expected cash plus the cash already taken on this sale.
  qint64 drawerPence = 0;

  friend bool operator==(const Shortfall&, const Shortfall&) = default;
};

struct PaymentState {
  int saveFailures = 0;
  // Asked for and not yet taken by a card tender.
  qint64 cashbackPence = 0;
  // Keyed money text ("12.50"), "" when nothing is keyed.
  QString tendered;
  QList<Tender> tenders;
  bool cardInProgress = false;
  bool saving = false;
  std::optional<QString> error{};
  std::optional<QString> errorTitle{};
  std::optional<CompletedSale> done{};
  std::optional<Shortfall> shortfall{};
  std::optional<CardFlow> cardFlow{};
  // A card payment that never reached the machine.
  std::optional<qint64> unsentCardPence{};
  // Offered for keying on an unlinked machine.
  std::optional<qint64> cardByHandPence{};

  // No tender may be added or removed.
  [[nodiscard]] bool busy() const { return saving || cardInProgress || unsaved(); }
  // A sale paid with a card did not save: the card's money is on it.
  [[nodiscard]] bool unsaved() const { return saveFailures > 0 && !done; }
  // Money has been taken on the open sale, or a card payment is running: the
  // sale may no longer be held, voided or given to someone else.
  [[nodiscard]] bool tendersTaken() const { return !tenders.isEmpty() || cardInProgress; }
  [[nodiscard]] std::optional<qint64> keyed() const;
  [[nodiscard]] qint64 tenderedPence() const;

  friend bool operator==(const PaymentState&, const PaymentState&) = default;
};

// What the card window shows once a card is approved.
struct ApprovedCard {
  qint64 amountPence = 0;
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
};

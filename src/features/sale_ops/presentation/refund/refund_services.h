// What the refund window reads and asks of the rest of the till, one small
// interface per concern. Each is implemented once and handed to the window by
// reference, so a window built without one of them does not build.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/payment/domain/card_refunds.h"
#include "features/payment/domain/refund_plan.h"
#include "keelson/cash/till_settings.h"
#include "keelson/catalogue/product.h"
#include "keelson/receipt/till_journal_entry.h"

class CatalogueRepository;
class ReasonList;
class SaleRepository;

// The guarded steps the window asks approval for itself.
enum class RefundApproval { afterLimit, withoutReceipt };

// A card leg given back: the card's type and last digits when the card side said.
struct CardLegDone {
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
};

// The settings and session the window reads, and the sync it tells of a write.
class RefundSession {
 public:
  virtual ~RefundSession() = default;
  // The shop's settings, none while they load.
  [[nodiscard]] virtual std::optional<TillSettings> settings() const = 0;
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  // The shop's name for its voucher tender.
  [[nodiscard]] virtual QString voucherName() const = 0;
  // A write waits to be sent up.
  virtual void writeQueued() = 0;
};

// Who may let the window's guarded steps go ahead.
class RefundApprovals {
 public:
  virtual ~RefundApprovals() = default;
  // The till's approval of a guarded step: the approver, or none.
  virtual QCoro::Task<std::optional<StaffMember>> approve(RefundApproval step, QString why,
                                                          std::int64_t amountPence) = 0;
  // Whether the person may refund a sale older than the shop's limit.
  [[nodiscard]] virtual bool mayRefundAfterLimit(const StaffMember& person) const = 0;
};

// The till journal, written without waiting.
class RefundJournal {
 public:
  virtual ~RefundJournal() = default;
  virtual void write(TillJournalEntry entry) = 0;
};

// Gives one card leg back, through the backend or on the card machine.
class CardLegRefunder {
 public:
  virtual ~CardLegRefunder() = default;
  // None when staff closed that step; throws CardRefundRefused when refused.
  virtual QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString reason) = 0;
};

// Weighs a product sold by weight that comes back without a receipt.
class RefundScale {
 public:
  virtual ~RefundScale() = default;
  // The weight in thousandths; none when closed.
  virtual QCoro::Task<std::optional<std::int64_t>> askWeight(Product product) = 0;
};

// Everything the window works with, by reference: none may be left out.
struct RefundServices {
  SaleRepository& sales;
  CatalogueRepository& catalogue;
  // The shop's refund reasons, live.
  ReasonList& reasons;
  RefundSession& session;
  RefundApprovals& approvals;
  RefundJournal& journal;
  CardLegRefunder& cards;
  RefundScale& scale;
};

// Card legs given back the way the plan says: through the backend, without
// the card (trying again sends the same reference, which the backend never
// pays twice), or on the card machine with the card present.
class CardLegsThrough final : public CardLegRefunder {
 public:
  CardLegsThrough(std::unique_ptr<CardLegRefunder> throughBackend, std::unique_ptr<CardLegRefunder> onMachine);

  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString reason) override;

 private:
  std::unique_ptr<CardLegRefunder> _throughBackend;
  std::unique_ptr<CardLegRefunder> _onMachine;
};

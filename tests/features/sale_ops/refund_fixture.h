// The refund window's collaborators as a test drives them, over a SaleOpsTill:
// the shop's settings, an open shift and who is signed in; approvals answered
// as scripted and the steps asked kept; the journal and the writes queued
// counted; card legs answered in turn and kept as sent; a scale that weighs
// what it is told.
#pragma once

#include <QList>

#include <optional>
#include <utility>

#include "features/sale_ops/presentation/refund/refund_dialog.h"
#include "sale_ops_fixture.h"

struct FakeRefundTill : RefundSession, RefundApprovals, RefundJournal, CardLegRefunder, RefundScale {
  SaleOpsTill& till;
  TillSettings shopSettings;
  std::optional<QString> shiftId = QStringLiteral("shift-1");
  std::optional<StaffMember> staff;
  int queued = 0;
  // Approvals: the steps asked with why, and the answer each gets.
  QList<std::pair<RefundApproval, QString>> asked;
  std::optional<StaffMember> answer;
  bool mayAfterLimit = false;
  QList<TillJournalEntry> journal;
  // Card legs: an answer per leg, in order (none when they run out).
  QList<std::optional<CardLegDone>> cardAnswers;
  QList<CardLeg> sent;
  std::optional<std::int64_t> weight;

  FakeRefundTill(SaleOpsTill& till, std::optional<StaffMember> signedIn) : till(till), staff(std::move(signedIn)) {}

  // The window's services, with the shop's refund reasons read from
  // `reasons` and card legs given back by `cards`.
  RefundServices services(ReasonList& reasons, CardLegRefunder& cards) {
    return RefundServices{.sales = *till.world.sales,
                          .catalogue = *till.world.catalogue,
                          .reasons = reasons,
                          .session = *this,
                          .approvals = *this,
                          .journal = *this,
                          .cards = cards,
                          .scale = *this};
  }
  RefundServices services(CardLegRefunder& cards) { return services(till.refundReasons, cards); }
  RefundServices services() { return services(till.refundReasons, *this); }

  [[nodiscard]] std::optional<TillSettings> settings() const override { return shopSettings; }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftId; }
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return staff; }
  [[nodiscard]] QString voucherName() const override { return QStringLiteral("Voucher"); }
  void writeQueued() override { ++queued; }

  QCoro::Task<std::optional<StaffMember>> approve(RefundApproval step, QString why, std::int64_t) override {
    asked << std::make_pair(step, why);
    co_return answer;
  }
  [[nodiscard]] bool mayRefundAfterLimit(const StaffMember&) const override { return mayAfterLimit; }

  void write(TillJournalEntry entry) override { journal << entry; }

  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString) override {
    sent << leg;
    co_return cardAnswers.isEmpty() ? std::optional<CardLegDone>() : cardAnswers.takeFirst();
  }

  QCoro::Task<std::optional<std::int64_t>> askWeight(Product) override { co_return weight; }
};

// Saving a refund whole: what is left of the sale is read again before any
// card is touched and after each card leg (another till may have refunded it
// meanwhile), each card leg the card side approves is kept on disk at once,
// before anything else is done, so a leg already given back is never sent
// again however often staff try, and the refund is stored with the way each
// part of the money went back.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/card_leg_given.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/refunded_so_far.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"

class CardLegRefunder;
class RefundLines;
class RefundSession;
class SaleRepository;

// What is left to refund of a sale.
struct LeftOfSale {
  MilliByLine refundedMilli;
  RefundedSoFar soFar;
  QList<CardLegGiven> given;
};

// Who gave and approved the refund, and why.
struct RefundSigned {
  QString approverId;
  QString staffId;
  QString shiftId;
  QString reason;
};

class RefundSaving {
 public:
  RefundSaving(SaleRepository& sales, CardLegRefunder& cards, RefundSession& session);
  ~RefundSaving();

  // Stores the refund of `lines`: none when staff closed a card step (the legs
  // given back so far are kept, and pay the first part of the next try);
  // throws when it is refused or a write fails.
  QCoro::Task<std::optional<ReturnRecord>> save(RefundLines& lines, RefundSigned signedBy);
  // What is left of `sale` now, with the card legs given towards it (the
  // ones not on disk yet included).
  QCoro::Task<LeftOfSale> readLeft(QString saleId);
  // Approved legs that could not be kept on disk yet: they are tried again
  // first at the next save.
  [[nodiscard]] const QList<CardLegGiven>& held() const { return _held; }

 private:
  QCoro::Task<void> _keepHeld();

  SaleRepository& _sales;
  CardLegRefunder& _cards;
  RefundSession& _session;
  QList<CardLegGiven> _held;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "£10.00 went back to VISA ending 1111": what the cards have back, for staff.
[[nodiscard]] QString givenWords(const QList<CardLegGiven>& legs);

// Saving a refund whole: what is left of the sale is read again before any
// card is touched (another till may have refunded it meanwhile), each card leg
// is given back once, however often staff try again after a later leg failed,
// and the refund is stored with the way each part of the money went back.
#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"

class CardLegRefunder;
class RefundLines;
class RefundSession;
class SaleRepository;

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
  // given back so far are kept for the next try); throws when it is refused.
  QCoro::Task<std::optional<ReturnRecord>> save(RefundLines& lines, RefundSigned signedBy);
  // Another sale was opened: none of its card legs was given back yet.
  void forget() { _doneLegs.clear(); }

 private:
  SaleRepository& _sales;
  CardLegRefunder& _cards;
  RefundSession& _session;
  // Card legs already given back, by their reference, so a retry never sends one twice.
  QHash<QString, PaymentRecord> _doneLegs;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

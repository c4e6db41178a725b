/*
 * Loads a sale's receipt as a copy along with the quantities already refunded, and decides from
 * both whether to offer a refund. The constructor starts the load, and changed passes the lines to
 * the paper. A refund goes through askRefund and answerRefund, and finish closes with the sale or
 * nothing.
 */
#include "features/receipt/presentation/history/found_receipt_controller.h"

#include <QPointer>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/refund_rules.h"

FoundReceiptController::FoundReceiptController(SaleRecord sale, SaleRepository& sales, HistoryPrinting& printing,
                                               RefundsEnabled refundsEnabled, QObject* parent)
    : QObject(parent),
      _sale(std::move(sale)),
      _sales(sales),
      _printing(printing),
      _refundsEnabled(std::move(refundsEnabled)),
      _paper(new ReceiptPaperModel(this)) {
  // Connected before load runs, so that even a load that ends at once reaches the paper.
  connect(this, &FoundReceiptController::changed, _paper, [this] { _paper->setLines(_load.lines); });
  _load.start();
  load();
}

QString FoundReceiptController::title() const {
  return QStringLiteral("Receipt ") + _sale.receiptNumber + QStringLiteral(" \u00b7 copy");
}

QCoro::Task<> FoundReceiptController::load() {
  // This object may be destroyed during a wait, so self is checked before members are touched
  // again.
  QPointer<FoundReceiptController> self(this);
  try {
    // Both reads start before either is waited for.
    QCoro::Task<ReceiptLines> lines = _printing.saleLines(_sale, true);
    QCoro::Task<MilliByLine> refunded = _sales.refundedMilli(_sale.id);
    ReceiptLines loaded = co_await std::move(lines);
    const MilliByLine before = co_await std::move(refunded);
    if (!self) co_return;
    _nothingLeft = nothingLeftToRefund(refundable(_sale, before));
    _load.succeed(std::move(loaded));
  } catch (...) {
    if (!self) co_return;
    _load.fail(std::current_exception());
  }
  emit changed();
}

bool FoundReceiptController::refundOffered() const {
  if (_load.state != ReceiptHistory::Face::Loaded || _sale.voided) return false;
  // Without a function, or while it has no answer yet, refunds count as enabled.
  return !_refundsEnabled || _refundsEnabled().value_or(true);
}

void FoundReceiptController::askRefund() {
  if (!showRefund() || _asking) return;
  _asking = true;
  emit changed();
}

void FoundReceiptController::answerRefund(bool yes) {
  if (!_asking) return;
  // Cleared first, so a second answer does nothing.
  _asking = false;
  emit changed();
  if (yes) finish(_sale);
}

void FoundReceiptController::dismiss() { finish(std::nullopt); }

void FoundReceiptController::finish(std::optional<SaleRecord> result) {
  if (_closed) return;
  _closed = true;
  _result = std::move(result);
  emit closed();
}

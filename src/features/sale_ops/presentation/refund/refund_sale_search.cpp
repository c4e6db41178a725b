/*
 * Looks up sales for the typed query and lays them out as rows for the window. The list is shown
 * as soon as it arrives, and the refunded quantities behind the tags are then read one sale at a
 * time. Those quantities are cached by sale id and outlive the list they were read for.
 */
#include "features/sale_ops/presentation/refund/refund_sale_search.h"

#include <QVariantMap>

#include <algorithm>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/refund_rules.h"
#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

RefundSaleSearch::RefundSaleSearch(SaleRepository& sales, QObject* parent) : QObject(parent), _sales(sales) {}

// Running searches hold their own copy of this pointer, so they can still read the flag once the
// object is gone.
RefundSaleSearch::~RefundSaleSearch() { *_alive = false; }

// Measured against the grown limit, not kPage: after one more(), 40 sales may hide others, while
// 35 are all there are.
bool RefundSaleSearch::showMore() const { return _state == RefundStates::Search::List && _found.size() >= _limit; }

const SaleRecord* RefundSaleSearch::found(const QString& saleId) const {
  for (const SaleRecord& sale : _found) {
    if (sale.id == saleId) return &sale;
  }
  return nullptr;
}

QVariantList RefundSaleSearch::rows(const QString& voucherName, bool busy) const {
  QVariantList rows;
  for (const SaleRecord& sale : _found) {
    QString caption = refundSaleCaption(sale.soldAt, sale.voided);
    const QString paid = paidWith(sale, voucherName);
    if (!paid.isEmpty()) caption += QStringLiteral(" · ") + paid;
    QString tag;
    // A sale whose quantities are not read yet, or could not be read, has no tag.
    if (!sale.voided && _refunded.contains(sale.id)) {
      const MilliByLine refunded = _refunded.value(sale.id);
      if (nothingLeftToRefund(refundable(sale, refunded))) {
        tag = QStringLiteral("Refunded");
      } else if (std::any_of(refunded.cbegin(), refunded.cend(), [](std::int64_t milli) { return milli > 0; })) {
        tag = QStringLiteral("Part refunded");
      }
    }
    rows << QVariantMap{{"id", sale.id},
                        {"key", QStringLiteral("refund-sale-") + sale.id},
                        {"tagKey", QStringLiteral("refund-sale-tag-") + sale.id},
                        {"number", sale.receiptNumber},
                        {"caption", caption},
                        {"tag", tag},
                        {"total", formatPence(sale.totalPence)},
                        {"enabled", !sale.voided && !busy}};
  }
  return rows;
}

QCoro::Task<> RefundSaleSearch::find() {
  _limit = kPage;
  co_await _find();
}

QCoro::Task<> RefundSaleSearch::more() {
  _limit += kPage;
  co_await _find();
}

QCoro::Task<> RefundSaleSearch::_find() {
  if (_query.isEmpty()) {
    _found.clear();
    _state = RefundStates::Search::None;
    emit changed();
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  const int generation = ++_generation;
  _state = RefundStates::Search::Running;
  emit changed();
  try {
    QCoro::Task<QList<SaleRecord>> finding = _sales.findSales(_limit, _query);
    const QList<SaleRecord> sales = co_await finding;
    // The flag comes first because the other two are members, gone once it is false. A search
    // started during the wait has raised the count, say from 3 to 4, so the older one ends here
    // and leaves the list alone.
    if (!*alive || _stopped || generation != _generation) co_return;
    _found = sales;
    _state = sales.isEmpty() ? RefundStates::Search::Empty : RefundStates::Search::List;
    emit changed();
    co_await _readTags(sales);
  } catch (...) {
    if (!*alive || _stopped || generation != _generation) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("find sales"));
    _state = RefundStates::Search::Failed;
    emit changed();
  }
}

// Works on its own copy of the list, since a new search can replace the found one during a wait.
// Sales already cached are skipped, and one signal at the end shows the new tags together.
QCoro::Task<> RefundSaleSearch::_readTags(QList<SaleRecord> sales) {
  const std::shared_ptr<bool> alive = _alive;
  for (const SaleRecord& sale : sales) {
    if (_refunded.contains(sale.id)) continue;
    try {
      QCoro::Task<MilliByLine> reading = _sales.refundedMilli(sale.id);
      const MilliByLine refunded = co_await reading;
      if (!*alive || _stopped) co_return;
      _refunded.insert(sale.id, refunded);
    } catch (...) {
      if (!*alive) co_return;
      // A failed read costs only this sale its tag; the loop goes on.
      reportError(std::current_exception(), currentStack(), QStringLiteral("refunded so far of a found sale"));
    }
  }
  if (*alive && !_stopped) emit changed();
}

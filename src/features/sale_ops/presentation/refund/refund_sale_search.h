// Finding the sale to refund: the sales a receipt number (or part of one)
// finds, a page at a time, each tagged once with how much of it was refunded
// before. An answer to a search that was asked again meanwhile is dropped.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/sale_ops/presentation/refund/refund_states.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/sale_record.h"

class SaleRepository;

class RefundSaleSearch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPage = 20;

  explicit RefundSaleSearch(SaleRepository& sales, QObject* parent = nullptr);
  ~RefundSaleSearch() override;

  [[nodiscard]] RefundStates::Search state() const { return _state; }
  [[nodiscard]] const QString& error() const { return _error; }
  // A full page came: there may be more.
  [[nodiscard]] bool showMore() const;
  // A found sale by its id; none when it is not in the list.
  [[nodiscard]] const SaleRecord* found(const QString& saleId) const;
  // The found sales as the window lists them; none may be picked while `busy`.
  [[nodiscard]] QVariantList rows(const QString& voucherName, bool busy) const;

  void setQuery(const QString& text) { _query = text.trimmed(); }
  // Searches the query from its first page.
  QCoro::Task<> find();
  // The next page too.
  QCoro::Task<> more();
  // The window closed: answers still on their way are dropped.
  void stop() { _stopped = true; }

 signals:
  void changed();

 private:
  QCoro::Task<> _find();
  QCoro::Task<> _readTags(QList<SaleRecord> sales);

  SaleRepository& _sales;
  QString _query;
  int _limit = kPage;
  RefundStates::Search _state = RefundStates::Search::None;
  QString _error;
  QList<SaleRecord> _found;
  QHash<QString, MilliByLine> _refunded;
  int _generation = 0;
  bool _stopped = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

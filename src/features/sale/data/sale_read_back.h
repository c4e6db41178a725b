// Sales and refunds read back from the till database for reprints, searches,
// refunds and the receipt history. Each read loads a whole batch with a fixed
// number of queries (one per table, the batch's ids in one IN list), whatever
// the batch's size, and groups the rows in memory. Reads see every sale of
// the shop in the database, whichever till recorded it.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/sale_lookup.h"
#include "keelson/receipt/sale_record.h"

// A stored sale or refund row that lacks a required value or holds an
// unreadable one; the whole read fails with it.
class BrokenSaleRow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SaleReadBack {
 public:
  explicit SaleReadBack(std::shared_ptr<SqlContext> db);

  QCoro::Task<std::optional<SaleRecord>> saleById(QString id);
  // By receipt number when one is given, else by receipt token; none without
  // either, and then nothing is asked of the database.
  QCoro::Task<std::optional<SaleRecord>> saleByReceipt(std::optional<QString> receiptNumber,
                                                       std::optional<QString> receiptToken);
  // At most `limit` sales whose receipt number holds `text` (white space
  // ignored; blank text matches all), newest first.
  QCoro::Task<QList<SaleRecord>> findSales(int limit, QString text);
  // At most `limit` sales in the lookup's window (and of its amount), the
  // nearest to its time first, else the newest first.
  QCoro::Task<QList<SaleRecord>> lookUpSales(SaleLookup lookup, int limit);
  // Whether any stored sale payment carries this card payment reference.
  QCoro::Task<bool> hasCardPayment(QString providerRef);

  // The sales whose `sales` row meets `condition` (bound to `args`), in
  // `ordering`, with their lines, payments, paid-outs and void flag: six
  // queries at most, however many sales.
  QCoro::Task<QList<SaleRecord>> sales(QString condition, QVariantList args, QString ordering,
                                       std::optional<int> limit = std::nullopt, int offset = 0);
  // The refunds (alias `r`) meeting `condition`, oldest first, or the newest
  // `newest` of them newest first, each with its items, payments and its
  // sale's receipt number: three queries at most.
  QCoro::Task<QList<HistoryReceipt>> returns(QString condition, QVariantList args,
                                             std::optional<int> newest = std::nullopt);

 private:
  std::shared_ptr<SqlContext> _db;
  // A payment of a method this till does not know is kept with its stored
  // name and reported once per name for as long as the reader lives.
  QSet<QString> _reportedMethods;
};

// Rows of shifts, sales, refunds, voids and cash movements written straight
// into a test's till database in the shapes the recording operations write.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "core/db/sync/sync_database.h"
#include "support/task_wait.h"

// Writes test rows by building a map of column to value for each row and passing it to insert, the
// one place that touches the database. A sale or refund writes its own row first, then its
// payments and its lines or items, with ids built from the parent's. Where a method takes `more`,
// those columns are merged last, so they replace defaults of the same name as well as adding new
// ones. Each write is awaited before the next begins, so rows go in in call order.
class ShiftRows {
 public:
  explicit ShiftRows(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

  // One row; the columns are the map's keys.
  void insert(const QString& table, const QVariantMap& row) const {
    // QVariantMap keeps its keys sorted, and keys() and values() run in that same order, so the
    // nth mark binds the nth column. A map of id and kind gives (id,kind) VALUES (?,?).
    QStringList marks;
    for (qsizetype index = 0; index < row.size(); ++index) marks << QStringLiteral("?");
    // Table and column names become part of the SQL text, while values are bound. A misspelt key
    // therefore shows up as an unknown column.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, row.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    awaitTask(_db->execute(sql, row.values()));
  }

  void shift(const QString& id, const QString& till, const QString& openedAt, qint64 floatPence,
             const QVariantMap& more = {}) const {
    // The site and the opener are fixed here; a test that needs another opener passes opened_by in
    // `more`, which overwrites ann.
    QVariantMap row{{"id", id},           {"site_id", "s1"},       {"till_id", till},
                    {"opened_by", "ann"}, {"opened_at", openedAt}, {"float_pence", floatPence}};
    row.insert(more);
    insert(QStringLiteral("shifts"), row);
  }

  void handover(const QString& shift, const QString& till, const QString& kind, const QString& at,
                const QVariantMap& more = {}) const {
    // The id joins shift and time, so two hand-overs of one shift need different times to get
    // different ids.
    QVariantMap row{{"id", QStringLiteral("h-%1-%2").arg(shift, at)},
                    {"site_id", "s1"},
                    {"till_id", till},
                    {"shift_id", shift},
                    {"staff_id", "ann"},
                    {"kind", kind},
                    {"occurred_at", at}};
    row.insert(more);
    insert(QStringLiteral("shift_handovers"), row);
  }

  // A sale of the given total with one payment per (method, pence) pair.
  void sale(const QString& id, const QString& shift, const QString& staff, const QString& at, qint64 total,
            const QList<QVariantMap>& payments, const QList<QVariantMap>& lines = {},
            const QVariantMap& more = {}) const {
    // The total is stored as given and is not compared with the payments or lines, so a caller who
    // wants them to agree has to pass matching figures.
    QVariantMap row{{"id", id},
                    {"site_id", "s1"},
                    {"till_id", "t1"},
                    {"shift_id", shift},
                    {"staff_id", staff},
                    {"receipt_number", "R-" + id},
                    {"total_pence", total},
                    {"occurred_at", at}};
    row.insert(more);
    insert(QStringLiteral("sales"), row);
    int number = 0;
    // Each payment is a copy, so the caller's list stays unchanged and can be used for another
    // sale. Sale a with two payments gets the ids a-p1 and a-p2.
    for (QVariantMap payment : payments) {
      payment.insert({{"id", QStringLiteral("%1-p%2").arg(id).arg(++number)}, {"site_id", "s1"}, {"sale_id", id}});
      insert(QStringLiteral("sale_payments"), payment);
    }
    number = 0;
    for (QVariantMap line : lines) {
      // A line that brings its own id keeps it and uses up no number: with a named line first, the
      // next one is still l1. The site and sale columns are set afterwards, whatever the line
      // held.
      if (!line.contains("id")) line.insert("id", QStringLiteral("%1-l%2").arg(id).arg(++number));
      line.insert({{"site_id", "s1"}, {"sale_id", id}});
      insert(QStringLiteral("sale_lines"), line);
    }
  }

  // The original sale is a QVariant, not a QString, so a caller can pass an empty one for a refund
  // tied to no sale.
  void refund(const QString& id, const QString& shift, const QString& staff, const QString& at, qint64 total,
              const QVariant& originalSale, const QList<QVariantMap>& payments,
              const QList<QVariantMap>& items = {}) const {
    insert(QStringLiteral("sale_returns"), {{"id", id},
                                            {"site_id", "s1"},
                                            {"till_id", "t1"},
                                            {"shift_id", shift},
                                            {"staff_id", staff},
                                            {"original_sale_id", originalSale},
                                            {"return_number", "F-" + id},
                                            {"reason", "Damaged"},
                                            {"total_pence", total},
                                            {"occurred_at", at}});
    int number = 0;
    for (QVariantMap payment : payments) {
      // pay() puts this key in each map it makes. Left in, it would become a column of the insert
      // below, so removing it lets sales and refunds share that helper.
      payment.remove("cashback_pence");  // refunds give no cashback
      payment.insert({{"id", QStringLiteral("%1-p%2").arg(id).arg(++number)}, {"site_id", "s1"}, {"return_id", id}});
      insert(QStringLiteral("sale_return_payments"), payment);
    }
    number = 0;
    for (QVariantMap item : items) {
      item.insert({{"id", QStringLiteral("%1-i%2").arg(id).arg(++number)}, {"site_id", "s1"}, {"return_id", id}});
      insert(QStringLiteral("sale_return_items"), item);
    }
  }

  // Adds a row beside the sale and leaves the sale's own row as it was. The id comes from the
  // sale's, so voiding one sale twice would repeat it.
  void voidSale(const QString& saleId, const QString& shift, const QString& by, const QString& at) const {
    insert(QStringLiteral("sale_voids"), {{"id", "v-" + saleId},
                                          {"site_id", "s1"},
                                          {"sale_id", saleId},
                                          {"till_id", "t1"},
                                          {"shift_id", shift},
                                          {"voided_by", by},
                                          {"reason", "Wrong item"},
                                          {"occurred_at", at}});
  }

  void movement(const QString& id, const QString& shift, const QString& type, qint64 pence, const QString& at,
                const QVariantMap& more = {}) const {
    // The pence go in exactly as passed, with no sign worked out from the type.
    QVariantMap row{{"id", id},          {"site_id", "s1"}, {"till_id", "t1"},       {"shift_id", shift},
                    {"staff_id", "ann"}, {"type", type},    {"amount_pence", pence}, {"occurred_at", at}};
    row.insert(more);
    insert(QStringLiteral("cash_movements"), row);
  }

  void journal(const QString& id, const QString& shift, const QString& staff, const QString& event, qint64 pence,
               const QString& at) const {
    insert(QStringLiteral("shift_journal"), {{"id", id},
                                             {"shift_id", shift},
                                             {"staff_id", staff},
                                             {"event", event},
                                             {"amount_pence", pence},
                                             {"occurred_at", at}});
  }

 private:
  std::shared_ptr<SyncDatabase> _db;
};

// Gives only the payment's own columns; sale() or refund() adds the id, the site and the parent
// before the row is written.
inline QVariantMap pay(const QString& method, qint64 pence, qint64 cashback = 0) {
  return {{"method", method}, {"amount_pence", pence}, {"cashback_pence", cashback}};
}

// Rate and VAT are separate inputs and neither is worked out from the other. An id given in `more`
// is kept by sale().
inline QVariantMap line(const QString& department, qint64 quantity, qint64 total, qint64 rate, qint64 vat,
                        const QVariantMap& more = {}) {
  QVariantMap row{{"name", "Item"},       {"department_id", department},
                  {"quantity", quantity}, {"total_pence", total},
                  {"vat_rate", rate},     {"vat_pence", vat}};
  row.insert(more);
  return row;
}

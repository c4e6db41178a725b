// A real encrypted till database (the shared till fixture, enrolled as till
// "t1" of shop "s1") with helpers that write sales, refunds and slips in the
// shapes the recording writes them, and a statement counter to put between a
// reader and the database.
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

#include "core/db/sync/sql_context.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

// Counts every statement it passes on.
class CountingSql final : public SqlContext {
 public:
  // Shares ownership of the database it wraps, so the counter can outlive the caller's own
  // pointer.
  explicit CountingSql(std::shared_ptr<SqlContext> db) : _db(std::move(db)) {}

  // The count goes up when the call is made, before the database runs it, so a statement that
  // fails is counted too. The database's own task is handed back unchanged.
  QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) override {
    ++statements;
    return _db->getAll(std::move(sql), std::move(params));
  }
  QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) override {
    ++statements;
    return _db->getOptional(std::move(sql), std::move(params));
  }
  QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) override {
    ++statements;
    return _db->get(std::move(sql), std::move(params));
  }
  // Writes count as well as reads. To measure a reader alone, write the rows through the fixture
  // and not through this counter.
  QCoro::Task<ExecResult> execute(QString sql, QVariantList params = {}) override {
    ++statements;
    return _db->execute(std::move(sql), std::move(params));
  }

  // Open to the test, which can set it back to 0 between two steps.
  int statements = 0;

 private:
  std::shared_ptr<SqlContext> _db;
};

// The helpers store what they are given and work nothing out: a sale's total is not the sum of its
// lines unless the test makes it so. Shop, shift and staff are the same in every row that has
// them.
struct SaleRowsFixture : TillFixture {
  SaleRowsFixture()
      : TillFixture(TillFixtureOptions{
            .databaseKey = QStringLiteral("x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'")}) {}

  // Waits for the statement to finish, so rows are in place, and errors are raised, before the
  // next helper runs.
  void exec(const QString& sql, const QVariantList& params = {}) const { awaitTask(db->execute(sql, params)); }

  // A sale of till `tillId` with receipt number `number` and sequence `seq`.
  void sale(const QString& id, const QString& number, qint64 seq, const QString& occurredAt, qint64 totalPence = 100,
            const QString& tillId = QStringLiteral("t1")) const {
    // Subtotal and total are the same figure, with no discount or VAT. The receipt token is made
    // from the id, so sale "a" gets "token-a" and different sales get different tokens.
    exec(QStringLiteral("INSERT INTO sales (id, site_id, till_id, shift_id, staff_id, receipt_number, receipt_seq, "
                        "receipt_token, subtotal_pence, discount_percent, discount_pence, vat_pence, total_pence, "
                        "occurred_at) VALUES (?, 's1', ?, 'shift-1', 'staff-1', ?, ?, ?, ?, 0, 0, 0, ?, ?)"),
         {id, tillId, number, seq, QStringLiteral("token-") + id, totalPence, totalPence, occurredAt});
  }

  // A counted line of a sale; `parent` makes it a kit's part.
  void line(const QString& id, const QString& saleId, const QString& productId, qint64 totalPence,
            const std::optional<QString>& parent = std::nullopt, bool isKit = false,
            const std::optional<QString>& departmentId = std::nullopt) const {
    // The quantity is 1, so one figure serves as both unit price and total. VAT pence is 0
    // although the rate is 20, so work out no VAT from these rows. An empty QVariant is stored as
    // NULL, which is how a line without a parent or department is written.
    exec(QStringLiteral("INSERT INTO sale_lines (id, site_id, sale_id, product_id, is_kit, parent_line_id, name, "
                        "department_id, quantity, quantity_milli, unit_price_pence, open_price, vat_rate, "
                        "tax_rate_id, discount_pence, discount_source, total_pence, vat_pence) VALUES (?, 's1', ?, "
                        "?, ?, ?, ?, ?, 1, NULL, ?, 0, 20, 'vat-20', 0, 'none', ?, 0)"),
         {id, saleId, productId, isKit ? 1 : 0, parent ? QVariant(*parent) : QVariant(), QStringLiteral("Item ") + id,
          departmentId ? QVariant(*departmentId) : QVariant(), totalPence, totalPence});
  }

  void payment(const QString& id, const QString& saleId, const QString& method, qint64 amountPence,
               const std::optional<QString>& providerRef = std::nullopt) const {
    // The provider reference alone makes it a card payment; `method` is stored as given and not
    // compared with it. With a reference, the tendered and change columns are NULL and the card
    // columns are filled. Without one, a payment of 500 is stored as 500 tendered, 0 change and no
    // card details.
    const bool card = providerRef.has_value();
    exec(QStringLiteral("INSERT INTO sale_payments (id, site_id, sale_id, method, amount_pence, tendered_pence, "
                        "change_pence, status, provider, provider_ref, card_last4, cashback_pence) VALUES (?, 's1', "
                        "?, ?, ?, ?, ?, 'approved', ?, ?, ?, 0)"),
         {id, saleId, method, amountPence, card ? QVariant() : QVariant(amountPence), card ? QVariant() : QVariant(0),
          card ? QVariant(QStringLiteral("dojo")) : QVariant(), card ? QVariant(*providerRef) : QVariant(),
          card ? QVariant(QStringLiteral("4242")) : QVariant()});
  }

  // A refund of till `tillId`, of `saleId` or of no sale.
  void refund(const QString& id, const std::optional<QString>& saleId, const QString& number, qint64 seq,
              const QString& occurredAt, const QString& tillId = QStringLiteral("t1")) const {
    // The amount is fixed at 100 with no VAT, and no reason is stored. This writes the refund's
    // header row and no lines.
    exec(QStringLiteral("INSERT INTO sale_returns (id, site_id, till_id, shift_id, staff_id, original_sale_id, "
                        "return_number, return_seq, reason, subtotal_pence, vat_pence, total_pence, occurred_at) "
                        "VALUES (?, 's1', ?, 'shift-1', 'staff-1', ?, ?, ?, NULL, 100, 0, 100, ?)"),
         {id, tillId, saleId ? QVariant(*saleId) : QVariant(), number, seq, occurredAt});
  }

  // The movement belongs to till "t1", and its slip number is made from its id. To give a reason
  // without a sale, pass std::nullopt for the sale first.
  void cashMovement(const QString& id, const QString& type, qint64 amountPence, const QString& occurredAt,
                    const std::optional<QString>& saleId = std::nullopt,
                    const std::optional<QString>& reason = std::nullopt) const {
    exec(QStringLiteral("INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, type, amount_pence, "
                        "reason, slip_number, sale_id, occurred_at) VALUES (?, 's1', 't1', 'shift-1', 'staff-1', ?, "
                        "?, ?, ?, ?, ?)"),
         {id, type, amountPence, reason ? QVariant(*reason) : QVariant(), QStringLiteral("slip-") + id,
          saleId ? QVariant(*saleId) : QVariant(), occurredAt});
  }
};

// A UTC time as stored.
inline QString utc(int year, unsigned month, unsigned day, int hour, int minute = 0) {
  using namespace std::chrono;
  // The year is written with its namespace because the parameter hides the type of that name.
  // Hours and minutes are added to midnight, so hour 24 gives the start of the next day.
  return isoNow(Instant(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute));
}

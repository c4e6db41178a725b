/*
 * Merges five tables of the local database into one list of signed money lines. `today` runs the
 * queries one after another, maps each row through the small readers in the anonymous namespace,
 * and sorts the combined list at the end. Money out of the shop is negative: refunds, voids, paid
 * outs and safe drops are negated as they are read, while sales, paid ins and float top-ups keep
 * their sign. The identity reader is asked on each call for the site that limits the shop-wide
 * reads, and without an identity the call fails before any query runs.
 */
#include "features/shift/data/powersync_reconcile_repository.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

// Each read keeps the day's rows; the shop's own unless the table is the
// till's own record.
#define SINCE "julianday(occurred_at) >= julianday(?)"

// The payment methods, the department key used and a hand-changed price are
// fetched beside each sale, so the day's sales cost one query. The line's name
// and amount come as one text "name|amount".
const QString kSalesSql = QStringLiteral(
    "SELECT s.id, s.occurred_at, s.till_id, s.total_pence, s.receipt_number, s.staff_id, "
    "(SELECT group_concat(p.method) FROM sale_payments p WHERE p.sale_id = s.id) AS methods, "
    "(SELECT COALESCE(l.name, '') || '|' || COALESCE(l.total_pence, 0) FROM sale_lines l "
    "JOIN products pr ON pr.id = l.product_id WHERE l.sale_id = s.id AND pr.department_item = 1 LIMIT 1) "
    "AS department_line, "
    "(SELECT COALESCE(l.name, '') || '|' || CASE WHEN l.list_price_pence IS NULL THEN COALESCE(l.discount_pence, 0) "
    "ELSE CAST(round(l.list_price_pence * COALESCE(l.quantity_milli, l.quantity * 1000) / 1000.0) AS INTEGER) "
    "- COALESCE(l.total_pence, 0) END FROM sale_lines l "
    "WHERE l.sale_id = s.id AND l.parent_line_id IS NULL AND l.discount_source = 'price' LIMIT 1) AS override_line "
    "FROM sales s WHERE s.site_id = ? AND julianday(s.occurred_at) >= julianday(?)");

// `group_concat` joins the methods of a split refund into one text such as "cash,card", or gives
// NULL when there is no payment row. `original_sale_id` is fetched only to see whether it is NULL,
// which marks a refund made without a receipt.
const QString kRefundsSql = QStringLiteral(
    "SELECT r.id, r.occurred_at, r.till_id, r.total_pence, r.return_number, r.staff_id, r.original_sale_id, r.reason, "
    "(SELECT group_concat(p.method) FROM sale_return_payments p WHERE p.return_id = r.id) AS methods "
    "FROM sale_returns r WHERE r.site_id = ? AND julianday(r.occurred_at) >= julianday(?)");

// The time tested is that of the void, so a sale rung up before `since` and voided after it is
// still listed. The LEFT JOIN keeps a void whose sale is not in the local database; its receipt
// number is then NULL and its total reads as 0.
const QString kVoidsSql = QStringLiteral(
    "SELECT v.id, v.occurred_at, v.till_id, v.sale_id, v.voided_by, v.reason, s.receipt_number, s.total_pence, "
    "(SELECT group_concat(p.method) FROM sale_payments p WHERE p.sale_id = v.sale_id) AS methods "
    "FROM sale_voids v LEFT JOIN sales s ON s.id = v.sale_id "
    "WHERE v.site_id = ? AND julianday(v.occurred_at) >= julianday(?)");

// There is no site filter here because the table is the till's own record, so the query takes the
// time as its one parameter.
const QString kOpenVoidsSql =
    QStringLiteral("SELECT id, occurred_at, till_id, amount_pence, staff_id, reason FROM void_sales WHERE " SINCE);

// A reason is found by its id first, then by its shared key.
const QString kMovementsSql = QStringLiteral(
    "SELECT m.id, m.occurred_at, m.till_id, m.type, m.amount_pence, m.staff_id, m.reason, "
    "COALESCE((SELECT r.name FROM reasons r WHERE r.id = m.reason_id OR r.shared_key = m.reason_id "
    "ORDER BY r.id = m.reason_id DESC LIMIT 1), "
    "(SELECT e.name FROM expense_categories e WHERE e.id = m.expense_category_id), "
    "(SELECT sp.name FROM suppliers sp WHERE sp.id = m.supplier_id)) AS name "
    "FROM cash_movements m WHERE m.site_id = ? AND julianday(m.occurred_at) >= julianday(?)");

#undef SINCE

// SQLite may hand back a sum as a real number, which is rounded to the nearest penny rather than
// cut off: 1249.9999 becomes 1250. A NULL column reads as 0.
std::int64_t amount(const SqlRow& row, QStringView column) {
  const QVariant value = row.value(column);
  if (value.typeId() == QMetaType::Double) return static_cast<std::int64_t>(std::llround(value.toDouble()));
  return value.toLongLong();
}

// A missing or unreadable time becomes a default `Instant`, so the row still makes a line instead
// of being lost from the list.
Instant instantOf(const SqlRow& row, QStringView column) {
  return parseIso(row.text(column).value_or(QString())).value_or(Instant{});
}

// Undoes the `group_concat` of the queries. NULL gives an empty list, and skipping empty parts
// keeps "" from turning into one blank method.
QStringList methodsOf(const SqlRow& row) {
  return row.text(u"methods").value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Makes an empty text count as "not known", so a sale without payment rows has no payment text at
// all rather than a blank one.
std::optional<QString> orNone(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// "name|amount", split at the last "|"; an amount that is not whole counts as 0.
std::pair<QString, std::int64_t> nameAndAmount(const QString& joined) {
  // The last bar is the one the SQL put in, so a name may hold bars itself: "Tea|Large|250" gives
  // "Tea|Large" and 250.
  const qsizetype bar = joined.lastIndexOf(QLatin1Char('|'));
  bool whole = false;
  const std::int64_t pence = joined.mid(bar + 1).toLongLong(&whole);
  return {joined.left(bar), whole ? pence : 0};
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a kind added
// without a label. The empty text after the switch covers a value outside the enum.
QString labelOf(MoneyKind kind) {
  switch (kind) {
    case MoneyKind::sale:
      return QStringLiteral("Sale");
    case MoneyKind::refund:
      return QStringLiteral("Refund");
    case MoneyKind::voided:
      return QStringLiteral("Void");
    case MoneyKind::paidIn:
      return QStringLiteral("Paid in");
    case MoneyKind::paidOut:
      return QStringLiteral("Paid out");
    case MoneyKind::cashLift:
      return QStringLiteral("Safe drop");
    case MoneyKind::floatTopUp:
      return QStringLiteral("Float top-up");
    case MoneyKind::noSale:
      return QStringLiteral("No sale");
  }
  return {};
}

// The texts must match the stored `type` values exactly. An unknown type gives none, and `today`
// then leaves that row out of the list.
std::optional<MoneyKind> moneyKindOfMovement(const QString& type) {
  if (type == u"paid_in") return MoneyKind::paidIn;
  if (type == u"paid_out") return MoneyKind::paidOut;
  if (type == u"safe_drop") return MoneyKind::cashLift;
  if (type == u"float_top_up") return MoneyKind::floatTopUp;
  if (type == u"no_sale") return MoneyKind::noSale;
  return std::nullopt;
}

// Turns methods into words in the order they first appear: cash, card, cash gives "Cash + Card". A
// method without a word of its own is shown with a capital first letter, so "cheque" becomes
// "Cheque".
QString howPaidOf(const QStringList& methods, const QString& voucherLabel) {
  QStringList words;
  for (const QString& method : methods) {
    QString word;
    if (method == u"cash")
      word = QStringLiteral("Cash");
    else if (method == u"card")
      word = QStringLiteral("Card");
    else if (method == u"voucher")
      word = voucherLabel;
    else if (method == u"account")
      word = QStringLiteral("Account");
    else if (!method.isEmpty())
      word = method.left(1).toUpper() + method.mid(1);
    // Repeats are dropped after the wording, not before, so two methods that read the same are
    // shown once. An empty voucher label adds nothing.
    if (!word.isEmpty() && !words.contains(word)) words.append(word);
  }
  return words.join(QStringLiteral(" + "));
}

// Either reader may be left empty: without an identity reader the calls fail as on a till that is
// not set up, and without a voucher label "Voucher" is used.
PowerSyncReconcileRepository::PowerSyncReconcileRepository(std::shared_ptr<SyncDatabase> db, IdentityReader identity,
                                                           VoucherLabel voucherLabel)
    : _db(std::move(db)), _identity(std::move(identity)), _voucherLabel(std::move(voucherLabel)) {}

// Asks the reader anew each time, so a till set up after this object was made is noticed at the
// next call.
QString PowerSyncReconcileRepository::siteId() const {
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("No till is set up on this PC.");
  return identity->site.id;
}

// The pointer is copied and the site read before the first wait, so nothing of this object is used
// after the coroutine suspends and the database stays alive until it finishes.
QCoro::Task<QList<ShopTill>> PowerSyncReconcileRepository::tills() const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList params{siteId()};
  const QString sql = QStringLiteral("SELECT id, number, name FROM tills WHERE site_id = ? ORDER BY number");
  QList<ShopTill> tills;
  for (const SqlRow& row : co_await db->getAll(sql, params)) {
    tills.append(ShopTill{row.text(u"id").value_or(QString()), static_cast<int>(amount(row, u"number")),
                          row.text(u"name").value_or(QString())});
  }
  co_return tills;
}

// Everything taken from the members is copied here, ahead of the first wait. The voucher label is
// read once, so all lines of one list use the same word.
QCoro::Task<QList<MoneyLine>> PowerSyncReconcileRepository::today(Instant since) const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString site = siteId();
  const QString from = isoNow(since);
  const QString voucher = _voucherLabel ? _voucherLabel() : QStringLiteral("Voucher");
  const QVariantList shopSince{site, from};
  QList<MoneyLine> lines;

  for (const SqlRow& row : co_await db->getAll(kSalesSql, shopSince)) {
    MoneyLine line{.id = row.text(u"id").value_or(QString()),
                   .at = instantOf(row, u"occurred_at"),
                   .tillId = row.text(u"till_id").value_or(QString()),
                   .kind = MoneyKind::sale,
                   .totalPence = amount(row, u"total_pence"),
                   .receiptNumber = row.text(u"receipt_number"),
                   .staffId = row.text(u"staff_id"),
                   .howPaid = orNone(howPaidOf(methodsOf(row), voucher))};
    // A void line carries the same sale id, which lets a sale and its void be paired.
    line.saleId = line.id;
    // A line has room for one flag. A sale with both a department item and a changed price is
    // reported as a department sale, and the price change is not mentioned.
    if (const std::optional<QString> department = row.text(u"department_line")) {
      const auto [name, pence] = nameAndAmount(*department);
      line.what = QStringLiteral("Department key: ") + name + QLatin1Char(' ') + formatPence(pence);
      line.flag = MoneyFlag::departmentSale;
    } else if (const std::optional<QString> changed = row.text(u"override_line")) {
      const auto [name, pence] = nameAndAmount(*changed);
      // The amount is the list price for the quantity less what was charged. A list price of 300
      // at quantity 2000 thousandths is 600: charged 500 it gives 100 and reads as 100 off,
      // charged 650 it gives -50 and reads as 50 more.
      line.what = pence > 0 ? QStringLiteral("Price reduced: ") + name + QLatin1Char(' ') + formatPence(pence) +
                                  QStringLiteral(" off")
                            : QStringLiteral("Price override: ") + name + QLatin1Char(' ') + formatPence(-pence) +
                                  QStringLiteral(" more");
      line.flag = MoneyFlag::priceOverride;
    }
    lines.append(line);
  }

  for (const SqlRow& row : co_await db->getAll(kRefundsSql, shopSince)) {
    MoneyLine line{.id = row.text(u"id").value_or(QString()),
                   .at = instantOf(row, u"occurred_at"),
                   .tillId = row.text(u"till_id").value_or(QString()),
                   .kind = MoneyKind::refund,
                   .totalPence = -amount(row, u"total_pence"),
                   .receiptNumber = row.text(u"return_number"),
                   .staffId = row.text(u"staff_id"),
                   .howPaid = orNone(howPaidOf(methodsOf(row), voucher))};
    // The missing receipt takes the place of the typed reason. A refund tied to a sale shows its
    // reason and gets no flag.
    if (row.isNull(u"original_sale_id")) {
      line.what = QStringLiteral("No receipt");
      line.flag = MoneyFlag::noReceipt;
    } else {
      line.what = row.text(u"reason");
    }
    lines.append(line);
  }

  // The sales query does not leave out voided sales, so the sale stays as a positive line and this
  // negative one cancels it when both fall in the window.
  for (const SqlRow& row : co_await db->getAll(kVoidsSql, shopSince)) {
    lines.append(MoneyLine{.id = row.text(u"id").value_or(QString()),
                           .at = instantOf(row, u"occurred_at"),
                           .tillId = row.text(u"till_id").value_or(QString()),
                           .kind = MoneyKind::voided,
                           .totalPence = -amount(row, u"total_pence"),
                           .receiptNumber = row.text(u"receipt_number"),
                           .saleId = row.text(u"sale_id"),
                           .staffId = row.text(u"voided_by"),
                           .what = row.text(u"reason"),
                           .howPaid = orNone(howPaidOf(methodsOf(row), voucher)),
                           .flag = MoneyFlag::voided});
  }

  // The open voids query has a single placeholder, so it needs its own list without the site.
  const QVariantList onlySince{from};
  // Nothing was paid on these, so the line has no sale id, receipt number or payment text.
  for (const SqlRow& row : co_await db->getAll(kOpenVoidsSql, onlySince)) {
    lines.append(MoneyLine{.id = row.text(u"id").value_or(QString()),
                           .at = instantOf(row, u"occurred_at"),
                           .tillId = row.text(u"till_id").value_or(QString()),
                           .kind = MoneyKind::voided,
                           .totalPence = -amount(row, u"amount_pence"),
                           .staffId = row.text(u"staff_id"),
                           .what = row.text(u"reason"),
                           .flag = MoneyFlag::voided});
  }

  for (const SqlRow& row : co_await db->getAll(kMovementsSql, shopSince)) {
    const std::optional<MoneyKind> kind = moneyKindOfMovement(row.text(u"type").value_or(QString()));
    if (!kind) continue;
    const std::int64_t pence = amount(row, u"amount_pence");
    // Stored amounts carry no direction; the type decides it. A safe drop of 5000 becomes -5000,
    // and a float top-up of 5000 stays positive.
    const bool out = *kind == MoneyKind::paidOut || *kind == MoneyKind::cashLift;
    const bool noSale = *kind == MoneyKind::noSale;
    // The name found for the reason, expense category or supplier comes first; the typed reason is
    // used only when none of them is found. A no sale is forced to 0 whatever its row holds.
    MoneyLine line{.id = row.text(u"id").value_or(QString()),
                   .at = instantOf(row, u"occurred_at"),
                   .tillId = row.text(u"till_id").value_or(QString()),
                   .kind = *kind,
                   .totalPence = noSale ? 0
                                 : out  ? -pence
                                        : pence,
                   .staffId = row.text(u"staff_id"),
                   .what = row.text(u"name") ? row.text(u"name") : row.text(u"reason")};
    // These movements go through the drawer, so they are cash by nature. A no sale moves no money
    // and keeps its payment text unset.
    if (!noSale) line.howPaid = QStringLiteral("Cash");
    if (noSale) line.flag = MoneyFlag::noSale;
    lines.append(line);
  }

  // Newest first. A stable sort keeps lines of the same instant in the order they were read:
  // sales, refunds, voids, open voids, then cash movements.
  std::stable_sort(lines.begin(), lines.end(), [](const MoneyLine& a, const MoneyLine& b) { return a.at > b.at; });
  co_return lines;
}

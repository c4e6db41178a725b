#include "features/shift/data/shift_totals_query.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "features/shift/data/shift_lists.h"
#include "keelson/format/shop_time.h"

namespace {

// A row's value as whole pence or a count; NULL and a missing column are 0.
qint64 num(const SqlRow& row, QStringView column) { return row.value(column).toLongLong(); }
int count(const SqlRow& row, QStringView column) { return static_cast<int>(row.value(column).toLongLong()); }
QString text(const SqlRow& row, QStringView column) { return row.text(column).value_or(QString()); }
Instant instantOf(const SqlRow& row, QStringView column) { return parseIso(text(row, column)).value_or(Instant{}); }

QString idsJson(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// A sale that was voided after completion stays in the sales figures; the
// figures that count only what was kept leave it out with this. The voided
// ids are gathered once per query rather than looked up per row.
#define KEPT "s.id NOT IN (SELECT sale_id FROM sale_voids WHERE sale_id IS NOT NULL)"
#define IN_SET "IN (SELECT value FROM json_each(?))"
// Quarter-hour buckets, so that shops whose zone is not a whole hour off UTC
// still land each sale in the right hour of their own clock.
#define BUCKET(at) "CAST(strftime('%s', " at ") AS INTEGER) / 900"
// A department sells on behalf of someone else when it or its parent says so.
#define AGENCY "(COALESCE(d.agency, 0) = 1 OR COALESCE(pd.agency, 0) = 1)"
// Line figures walk the day's sales by their shift and each one's lines by
// its sale, so they read only the day's lines however many days the till keeps.

// Per method, in one walk of the payments: what every sale took, voided ones
// too; the cashback the kept sales gave; and for the printed report the kept
// sales' payments of some money, with those of sales paid more than one way.
const QString kPaymentsSql = QStringLiteral(
    "WITH pay AS MATERIALIZED (SELECT p.sale_id, p.method, p.amount_pence AS amount, p.cashback_pence AS "
    "cashback, " KEPT " AS kept FROM sales s JOIN sale_payments p ON p.sale_id = s.id WHERE s.shift_id " IN_SET
    "), "
    "split AS (SELECT sale_id FROM pay WHERE kept AND amount <> 0 GROUP BY sale_id HAVING count(*) > 1) "
    "SELECT method, COALESCE(sum(amount), 0) AS pence, "
    "COALESCE(sum(CASE WHEN cashback > 0 AND kept THEN cashback END), 0) AS cashback, "
    "count(CASE WHEN cashback > 0 AND kept THEN 1 END) AS cashbacks, "
    "count(CASE WHEN kept AND amount <> 0 THEN 1 END) AS taken, "
    "COALESCE(sum(CASE WHEN kept AND amount <> 0 THEN amount END), 0) AS taken_pence, "
    "COALESCE(sum(CASE WHEN kept AND amount <> 0 AND sale_id IN (SELECT sale_id FROM split) THEN amount END), 0) "
    "AS split_pence "
    "FROM pay GROUP BY method ORDER BY method");

const QString kReturnsSql = QStringLiteral(
    "SELECT count(*) AS n, COALESCE(sum(total_pence), 0) AS pence FROM sale_returns WHERE shift_id " IN_SET);

const QString kReturnPaymentsSql = QStringLiteral(
    "SELECT p.method, COALESCE(sum(p.amount_pence), 0) AS pence, count(DISTINCT p.return_id) AS returns "
    "FROM sale_return_payments p JOIN sale_returns r ON r.id = p.return_id "
    "WHERE r.shift_id " IN_SET " GROUP BY p.method");

const QString kVoidsSql = QStringLiteral(
    "SELECT count(*) AS n, COALESCE(sum(s.total_pence), 0) AS pence "
    "FROM sale_voids v LEFT JOIN sales s ON s.id = v.sale_id WHERE v.shift_id " IN_SET);

const QString kVoidPaymentsSql = QStringLiteral(
    "SELECT p.method, COALESCE(sum(p.amount_pence), 0) AS pence "
    "FROM sale_voids v JOIN sale_payments p ON p.sale_id = v.sale_id WHERE v.shift_id " IN_SET " GROUP BY p.method");

const QString kCancelledSql = QStringLiteral(
    "SELECT count(*) AS n, COALESCE(sum(amount_pence), 0) AS pence FROM shift_journal "
    "WHERE event = 'transaction_void' AND shift_id " IN_SET);

const QString kMovementsSql = QStringLiteral(
    "SELECT type, count(*) AS n, COALESCE(sum(amount_pence), 0) AS pence FROM cash_movements "
    "WHERE shift_id " IN_SET " GROUP BY type");

// The day's sales and the kept sales' lines read in one walk each, every
// column once (reading a column is the costly part), into the walk's own
// rows; a sale's columns are read once, not once per line, and what only a
// typed or raised price needs is read again for those few lines alone. The
// columns read are those the sale and line indexes hold, so the walk takes
// them from the indexes without opening each row's JSON; a line's id is read
// only for those few lines too. These kinds of row are summed from them:
//  0: per department, VAT rate, level, kit header and member of staff, with
//     the discounts and price changes staff made; departments, VAT takings
//     and the staff's line figures are all made from these few groups;
//  1: prices typed at the till, per product and price, oldest first;
//  2: the sales a promotion took money off, and how much;
//  3: the items sold in each quarter hour, for the report's hours;
//  4: the kept sales of each member of staff, in the order of their first;
//  5: the kept sales' takings in each quarter hour;
//  6: every sale of the day, voided ones too.
#define DISCOUNTED "l.discount_pence > 0 AND COALESCE(l.discount_source, '') NOT IN ('price', 'promotion', 'tier')"
#define TYPED "l.top AND l.open_price = 1 AND COALESCE(p.department_item, 0) = 0"
#define REDUCED "l.top AND l.discount_source = 'price' AND l.list_price_pence IS NULL"
#define RAISED "l.top AND l.list_price_pence IS NOT NULL"
// A raised price is measured against the list price of what was sold, rounded
// half away from zero.
const QString kLinesSql = QStringLiteral(
    "WITH s AS MATERIALIZED (SELECT s.id, s.staff_id AS staff, s.occurred_at AS at, "
    "julianday(s.occurred_at) AS day, " BUCKET(
        "s.occurred_at") " AS bucket, s.total_pence AS pence, " KEPT " AS kept FROM sales s WHERE s.shift_id " IN_SET
                         "), "
                         "l AS MATERIALIZED (SELECT s.id AS sale, s.staff, s.at, s.day, s.bucket, "
                         "l.department_id AS department, l.vat_rate AS rate, "
                         "CASE WHEN l.open_price = 1 OR l.list_price_pence IS NOT NULL THEN l.id END AS line, "
                         "l.parent_line_id IS NULL AS top, COALESCE(l.is_kit, 0) = 1 AS kit, l.quantity, "
                         "l.total_pence, "
                         "l.vat_pence, l.discount_pence, l.discount_source, l.open_price, l.list_price_pence "
                         "FROM s CROSS JOIN sale_lines l ON l.sale_id = s.id WHERE s.kept) "
                         "SELECT 0 AS kind, COALESCE(d.name, 'No category') AS name, CASE WHEN " AGENCY
                         " THEN 1 ELSE 0 END AS agency, g.department, g.rate, g.top, g.kit, g.staff, g.items, g.pence, "
                         "g.vat, "
                         "g.discounts, g.discount_pence, g.first_discount, g.typed, g.typed_pence, g.reduced, "
                         "g.reduced_pence, g.raised, "
                         "g.raised_pence, NULL AS barcode, NULL AS unit_price_pence, NULL AS first_day, NULL AS "
                         "first_at, "
                         "NULL AS bucket FROM ("
                         "SELECT l.department, l.rate, l.top, l.kit, l.staff, COALESCE(sum(l.quantity), 0) AS items, "
                         "COALESCE(sum(l.total_pence), 0) AS pence, COALESCE(sum(l.vat_pence), 0) AS vat, "
                         "count(CASE WHEN " DISCOUNTED
                         " THEN 1 END) AS discounts, "
                         "COALESCE(sum(CASE WHEN " DISCOUNTED
                         " THEN l.discount_pence END), 0) AS discount_pence, "
                         "min(CASE WHEN " DISCOUNTED
                         " THEN l.day END) AS first_discount, "
                         "count(CASE WHEN " TYPED
                         " THEN 1 END) AS typed, "
                         "COALESCE(sum(CASE WHEN " TYPED
                         " THEN l.total_pence END), 0) AS typed_pence, "
                         "count(CASE WHEN " REDUCED
                         " THEN 1 END) AS reduced, "
                         "COALESCE(sum(CASE WHEN " REDUCED
                         " THEN l.discount_pence END), 0) AS reduced_pence, "
                         "count(CASE WHEN " RAISED
                         " THEN 1 END) AS raised, "
                         "COALESCE(sum(CASE WHEN " RAISED
                         " THEN l.total_pence - CAST(round("
                         "l.list_price_pence * COALESCE((SELECT q.quantity_milli FROM sale_lines q WHERE q.id = "
                         "l.line), "
                         "l.quantity * 1000) / 1000.0) AS INTEGER) END), 0) AS raised_pence "
                         "FROM l LEFT JOIN sale_lines x ON l.open_price = 1 AND x.id = l.line "
                         "LEFT JOIN products p ON l.open_price = 1 AND p.id = x.product_id GROUP BY 1, 2, 3, 4, 5) g "
                         "LEFT JOIN departments d ON d.id = g.department LEFT JOIN departments pd ON pd.id = "
                         "d.parent_id "
                         "UNION ALL SELECT 1, COALESCE(x.name, ''), NULL, NULL, NULL, NULL, NULL, l.staff, "
                         "COALESCE(sum(l.quantity), 0), "
                         "COALESCE(sum(l.total_pence), 0), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                         "max(p.barcode), "
                         "x.unit_price_pence, "
                         "min(l.day), l.at, NULL FROM l JOIN sale_lines x ON l.open_price = 1 AND x.id = l.line "
                         "LEFT JOIN products p ON p.id = x.product_id "
                         "WHERE " TYPED
                         " GROUP BY x.product_id, x.unit_price_pence "
                         "UNION ALL SELECT 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, count(DISTINCT l.sale), "
                         "COALESCE(sum(l.discount_pence), 0), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                         "NULL, NULL, NULL, NULL, "
                         "NULL, NULL "
                         "FROM l WHERE l.top AND l.discount_source = 'promotion' AND l.discount_pence > 0 "
                         "UNION ALL SELECT 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, COALESCE(sum(l.quantity), 0), "
                         "NULL, NULL, NULL, "
                         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, l.bucket FROM l "
                         "WHERE l.top "
                         "GROUP BY l.bucket "
                         "UNION ALL SELECT 4, NULL, NULL, NULL, NULL, NULL, NULL, s.staff, count(*), "
                         "COALESCE(sum(s.pence), 0), NULL, "
                         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, min(s.day), NULL, NULL "
                         "FROM s "
                         "WHERE s.kept AND s.staff IS NOT NULL GROUP BY s.staff "
                         "UNION ALL SELECT 5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, COALESCE(sum(s.pence), "
                         "0), NULL, NULL, NULL, "
                         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, s.bucket FROM s WHERE "
                         "s.kept GROUP BY s.bucket "
                         "UNION ALL SELECT 6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, count(*), "
                         "COALESCE(sum(s.pence), 0), NULL, NULL, "
                         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM s "
                         "ORDER BY kind, department, rate, top, kit, first_day, staff");
#undef DISCOUNTED
#undef TYPED
#undef REDUCED
#undef RAISED

const QString kDepartmentRefundsSql =
    QStringLiteral("SELECT COALESCE(d.name, 'No category') AS name, CASE WHEN " AGENCY
                   " THEN 1 ELSE 0 END AS agency, "
                   "COALESCE(sum(i.total_pence), 0) AS pence "
                   "FROM sale_returns r JOIN sale_return_items i ON i.return_id = r.id "
                   "LEFT JOIN departments d ON d.id = i.department_id LEFT JOIN departments pd ON pd.id = d.parent_id "
                   "WHERE r.shift_id " IN_SET " AND i.parent_item_id IS NULL GROUP BY 1, 2 ORDER BY name");

// The invoices are the movement's own text, else the references of the goods
// receipts it pays for.
const QString kSuppliersPaidSql = QStringLiteral(
    "SELECT m.occurred_at, COALESCE(sp.name, 'Supplier') AS supplier, m.amount_pence, m.reference, m.staff_id, "
    "COALESCE(NULLIF(m.invoices, ''), (SELECT group_concat(g.reference, ', ') "
    "FROM json_each(CASE WHEN json_valid(m.allocations) THEN m.allocations ELSE '[]' END) a "
    "JOIN goods_receipts g ON g.id = json_extract(a.value, '$.goodsReceiptId') WHERE g.reference IS NOT NULL)) "
    "AS invoices "
    "FROM cash_movements m LEFT JOIN suppliers sp ON sp.id = m.supplier_id "
    "WHERE m.shift_id " IN_SET
    " AND m.type = 'paid_out' AND m.supplier_id IS NOT NULL "
    "ORDER BY julianday(m.occurred_at)");

const QString kMoneyMovesSql = QStringLiteral(
    "SELECT m.occurred_at, m.reference, m.type, m.amount_pence, "
    "COALESCE(e.name, (SELECT r.name FROM reasons r WHERE r.id = m.reason_id OR r.shared_key = m.reason_id "
    "ORDER BY r.id = m.reason_id DESC LIMIT 1), NULLIF(m.reason, '')) AS what "
    "FROM cash_movements m LEFT JOIN expense_categories e ON e.id = m.expense_category_id "
    "WHERE m.shift_id " IN_SET
    " AND (m.type IN ('paid_in', 'safe_drop') "
    "OR (m.type = 'paid_out' AND m.supplier_id IS NULL)) ORDER BY julianday(m.occurred_at)");

const QString kReturnVatSql = QStringLiteral(
    "SELECT i.vat_rate AS rate, COALESCE(sum(i.total_pence), 0) AS pence, COALESCE(sum(i.vat_pence), 0) AS vat "
    "FROM sale_returns r JOIN sale_return_items i ON i.return_id = r.id "
    "LEFT JOIN departments d ON d.id = i.department_id LEFT JOIN departments pd ON pd.id = d.parent_id "
    "WHERE r.shift_id " IN_SET " AND COALESCE(i.is_kit, 0) <> 1 AND NOT " AGENCY " GROUP BY i.vat_rate");

// Over the till's own shifts only: who sold next is the first sale after the
// count. The shifts' sales are read once, with their times, for all the
// counts, and each count's time is worked out once, not once per sale; a
// later time's text sorts at or after the count's date and second.
const QString kHandoversSql = QStringLiteral(
    "WITH sold AS MATERIALIZED (SELECT s.staff_id, s.occurred_at AS at, julianday(s.occurred_at) AS day "
    "FROM sales s WHERE s.shift_id " IN_SET
    "), "
    "h AS MATERIALIZED (SELECT h.occurred_at, h.staff_id, h.expected_cash_pence, h.counted_cash_pence, h.kind, "
    "substr(h.occurred_at, 1, 19) AS at, julianday(h.occurred_at) AS day FROM shift_handovers h "
    "WHERE h.shift_id " IN_SET
    ") "
    "SELECT h.occurred_at, h.staff_id, h.expected_cash_pence, h.counted_cash_pence, h.kind, "
    "(SELECT staff_id FROM (SELECT staff_id, min(day) FROM sold WHERE sold.at >= h.at AND sold.day > h.day)) "
    "AS next_staff FROM h ORDER BY h.day");

const QString kUnsentSql =
    QStringLiteral("SELECT count(*) AS n FROM ps_crud WHERE json_extract(data, '$.type') IN ('sales', 'sale_returns')");

const QString kUploadErrorsSql = QStringLiteral(
    "SELECT count(DISTINCT created_at) AS n FROM upload_errors WHERE table_name IN ('sales', 'sale_returns') "
    "AND julianday(created_at) >= julianday(?)");

const QString kHeldSql = QStringLiteral(
    "SELECT count(*) AS n FROM held_sales WHERE till_id = ? AND resumed_at IS NULL AND cancelled_at IS NULL");

const QString kLoyaltySql = QStringLiteral(
    "WITH member AS MATERIALIZED (SELECT s.id, s.total_pence, COALESCE(s.loyalty_member_ref, s.loyalty_member_code) AS "
    "who, "
    "CASE WHEN s.loyalty_group IN ('colleague', 'vip') THEN s.loyalty_group ELSE 'member' END AS tier "
    "FROM sales s WHERE s.shift_id " IN_SET " AND " KEPT
    " "
    "AND (s.loyalty_tier IS NOT NULL OR s.loyalty_group IS NOT NULL)) "
    "SELECT tier, count(*) AS sales, COALESCE(sum(total_pence), 0) AS pence, count(DISTINCT who) AS customers, "
    "(SELECT COALESCE(sum(l.discount_pence), 0) FROM member m JOIN sale_lines l ON l.sale_id = m.id "
    "WHERE m.tier = member.tier AND l.parent_line_id IS NULL "
    "AND (l.discount_source = 'tier' OR l.price_group IS NOT NULL)) AS saving "
    "FROM member GROUP BY tier");

// Figures per member of staff, one query per kind, each grouped by staff id;
// their sales come with the walk of the sales.
const QString kStaffJournalSql = QStringLiteral(
    "SELECT event, staff_id AS staff, count(*) AS n, COALESCE(sum(amount_pence), 0) AS pence, "
    "COALESCE(sum(quantity), 0) AS quantity FROM shift_journal "
    "WHERE shift_id " IN_SET
    " AND event IN ('line_void', 'transaction_void', 'wastage') AND staff_id IS NOT NULL "
    "GROUP BY event, staff_id ORDER BY min(julianday(occurred_at))");
const QString kStaffVoidsSql = QStringLiteral(
    "SELECT v.voided_by AS staff, count(*) AS n, COALESCE(sum(s.total_pence), 0) AS pence "
    "FROM sale_voids v LEFT JOIN sales s ON s.id = v.sale_id "
    "WHERE v.shift_id " IN_SET
    " AND v.voided_by IS NOT NULL GROUP BY v.voided_by ORDER BY min(julianday(v.occurred_at))");
const QString kStaffRefundsSql = QStringLiteral(
    "SELECT staff_id AS staff, count(original_sale_id) AS receipt, "
    "COALESCE(sum(CASE WHEN original_sale_id IS NOT NULL THEN total_pence END), 0) AS receipt_pence, "
    "count(*) - count(original_sale_id) AS none, "
    "COALESCE(sum(CASE WHEN original_sale_id IS NULL THEN total_pence END), 0) AS none_pence "
    "FROM sale_returns WHERE shift_id " IN_SET
    " AND staff_id IS NOT NULL GROUP BY staff_id ORDER BY min(julianday(occurred_at))");
const QString kStaffNoSalesSql = QStringLiteral(
    "SELECT staff_id AS staff, count(*) AS n FROM cash_movements "
    "WHERE shift_id " IN_SET
    " AND type = 'no_sale' AND staff_id IS NOT NULL GROUP BY staff_id ORDER BY min(julianday(occurred_at))");

// The refunds of each quarter hour; the items sold and the takings come with
// the walks of the sales and their lines.
const QString kHourRefundsSql = QStringLiteral("SELECT " BUCKET(
    "r.occurred_at") " AS bucket, COALESCE(sum(r.total_pence), 0) AS refund "
                     "FROM sale_returns r WHERE r.shift_id " IN_SET " GROUP BY bucket");

const QString kXCountsSql =
    QStringLiteral("SELECT count(*) AS n FROM shift_handovers WHERE kind = 'x' AND shift_id " IN_SET);

const QString kPerShiftSql = QStringLiteral(
    "SELECT sh.value AS shift, "
    "(SELECT count(*) FROM sales s WHERE s.shift_id = sh.value AND " KEPT
    ") AS n, "
    "(SELECT COALESCE(sum(s.total_pence), 0) FROM sales s WHERE s.shift_id = sh.value AND " KEPT
    ") AS pence, "
    "(SELECT COALESCE(sum(r.total_pence), 0) FROM sale_returns r WHERE r.shift_id = sh.value) AS refunds "
    "FROM json_each(?) sh");

// A shift that an X count opened starts trading at its first sale, or its
// float count when nothing was sold; any other shift at its opening.
const QString kTradingStartsSql = QStringLiteral(
    "SELECT sh.id, CASE WHEN EXISTS (SELECT 1 FROM shift_handovers h WHERE h.till_id = sh.till_id AND h.kind = 'x' "
    "AND julianday(h.occurred_at) = julianday(sh.opened_at)) THEN COALESCE("
    "(SELECT s.occurred_at FROM sales s WHERE s.shift_id = sh.id ORDER BY julianday(s.occurred_at) LIMIT 1), "
    "(SELECT h.occurred_at FROM shift_handovers h WHERE h.shift_id = sh.id AND h.kind = 'float' "
    "ORDER BY julianday(h.occurred_at) LIMIT 1), sh.opened_at) ELSE sh.opened_at END AS trading_start "
    "FROM shifts sh WHERE sh.id " IN_SET);

const QString kEarlierSql = QStringLiteral(
    "SELECT sh.id FROM shifts sh WHERE sh.till_id = ? AND sh.id <> ? AND sh.closed_at IS NOT NULL "
    "AND sh.z_number IS NULL AND sh.z_shift_id IS NULL AND sh.close_reason IS NULL "
    "AND julianday(sh.opened_at) < julianday(?) "
    "AND julianday(sh.closed_at) > COALESCE((SELECT max(julianday(z.closed_at)) FROM shifts z "
    "WHERE z.till_id = sh.till_id AND (z.z_number IS NOT NULL OR z.z_shift_id IS NOT NULL)), 0) "
    "AND EXISTS (SELECT 1 FROM shift_handovers h WHERE h.shift_id = sh.id AND h.kind = 'x') "
    "ORDER BY julianday(sh.opened_at)");

#undef KEPT
#undef IN_SET
#undef BUCKET
#undef AGENCY

struct ByStaff {
  QStringList order;
  QHash<QString, StaffFigures> figures;

  StaffFigures& of(const QString& staffId) {
    auto found = figures.find(staffId);
    if (found == figures.end()) {
      order.append(staffId);
      found = figures.insert(staffId, StaffFigures{.staffId = staffId});
    }
    return *found;
  }
};

// A member of staff's discounts and price changes, summed over the line
// groups, in the order of each one's first discount.
struct LineFigures {
  QString staffId{};
  int discounts = 0;
  Pence discountPence = 0;
  std::optional<double> firstDiscount{};
  int typed = 0;
  Pence typedPence = 0;
  int reduced = 0;
  Pence reducedPence = 0;
  int raised = 0;
  Pence raisedPence = 0;
};

QList<LineFigures> staffLineFigures(const SqlRows& groups) {
  QList<LineFigures> people;
  QHash<QString, qsizetype> at;
  for (const SqlRow& row : groups) {
    const std::optional<QString> staffId = row.text(u"staff");
    if (!staffId) continue;
    auto found = at.constFind(*staffId);
    if (found == at.constEnd()) {
      found = at.insert(*staffId, people.size());
      people.append(LineFigures{.staffId = *staffId});
    }
    LineFigures& person = people[*found];
    person.discounts += count(row, u"discounts");
    person.discountPence += num(row, u"discount_pence");
    const QVariant first = row.value(u"first_discount");
    if (!first.isNull() && (!person.firstDiscount || first.toDouble() < *person.firstDiscount))
      person.firstDiscount = first.toDouble();
    person.typed += count(row, u"typed");
    person.typedPence += num(row, u"typed_pence");
    person.reduced += count(row, u"reduced");
    person.reducedPence += num(row, u"reduced_pence");
    person.raised += count(row, u"raised");
    person.raisedPence += num(row, u"raised_pence");
  }
  std::stable_sort(people.begin(), people.end(),
                   [](const LineFigures& a, const LineFigures& b) { return a.firstDiscount < b.firstDiscount; });
  return people;
}

}  // namespace

ShiftTotalsQuery::ShiftTotalsQuery(std::shared_ptr<SyncDatabase> db, IdentityReader identity)
    : _db(std::move(db)), _identity(std::move(identity)) {}

TillIdentity ShiftTotalsQuery::enrolledIdentity() const {
  std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity) throw StateError("This till is not enrolled");
  return *identity;
}

QCoro::Task<QStringList> ShiftTotalsQuery::earlierShiftIds(ShiftWindow shift) const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  const QVariantList params{identity.tillId, shift.id, isoNow(shift.openedAt)};
  const SqlRows rows = co_await db->getAll(kEarlierSql, params);
  QStringList ids;
  for (const SqlRow& row : rows) ids.append(text(row, u"id"));
  co_return ids;
}

QCoro::Task<ShiftTotals> ShiftTotalsQuery::totals(ShiftWindow shift, TotalsOptions options) const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();

  // --- The set of shifts ---
  QStringList earlier;
  if (options.day) earlier = co_await earlierShiftIds(shift);
  if (options.sameDayOnly && !earlier.isEmpty()) {
    const QVariantList params{idsJson(QStringList{shift.id} + earlier)};
    const SqlRows rows = co_await db->getAll(kTradingStartsSql, params);
    QHash<QString, std::optional<Instant>> starts;
    for (const SqlRow& row : rows) starts.insert(text(row, u"id"), parseIso(text(row, u"trading_start")));
    const Instant own = starts.value(shift.id).value_or(shift.openedAt);
    const Instant dayStart = shopDayStart(own);
    QStringList kept;
    for (const QString& id : earlier) {
      const std::optional<Instant> start = starts.value(id);
      if (start && *start >= dayStart) kept.append(id);
    }
    earlier = kept;
  }
  const QStringList ownIds = QStringList{shift.id} + earlier;
  QStringList allIds = ownIds;
  for (const StoreZTill& other : options.others) allIds += QStringList{other.shiftId} + other.earlierShiftIds;
  const QString own = idsJson(ownIds);
  const QString all = idsJson(allIds);
  const QVariantList set{all};

  ShiftTotals totals;
  totals.floatPence = shift.floatPence;
  Instant start = shift.openedAt;
  if (!earlier.isEmpty()) {
    const QString firstSql = QStringLiteral("SELECT float_pence, opened_at FROM shifts WHERE id = ?");
    const QVariantList params{earlier.first()};
    if (const std::optional<SqlRow> first = co_await db->getOptional(firstSql, params)) {
      totals.floatPence = first->integer(u"float_pence").value_or(shift.floatPence);
      start = parseIso(text(*first, u"opened_at")).value_or(shift.openedAt);
    }
    totals.openedAt = start;
  }
  for (const StoreZTill& other : options.others) totals.floatPence += other.dayFloatPence.value_or(other.floatPence);

  // The walks of the sales and their lines, sorted by kind of row.
  enum WalkRows : std::size_t {
    groupRows,
    typedRows,
    promotionRows,
    hourItemRows,
    staffRows,
    hourRows,
    saleRows,
    walkKinds
  };
  std::array<SqlRows, walkKinds> walk;
  const SqlRows walked = co_await db->getAll(kLinesSql, set);
  for (const SqlRow& row : walked) {
    const qint64 kind = num(row, u"kind");
    if (kind >= 0 && kind < qint64(walkKinds)) walk.at(static_cast<std::size_t>(kind)).push_back(row);
  }
  const SqlRows& lineGroups = walk[groupRows];

  // --- Sales, refunds and voids ---
  SqlRows payments;
  {
    for (const SqlRow& sales : walk[saleRows]) {
      totals.salesCount = count(sales, u"items");
      totals.salesPence = num(sales, u"pence");
    }
    payments = co_await db->getAll(kPaymentsSql, set);
    for (const SqlRow& row : payments) {
      const QString method = text(row, u"method");
      if (method == u"cash") totals.cashPence = num(row, u"pence");
      if (method == u"card") totals.cardPence = num(row, u"pence");
      if (method == u"voucher") totals.voucherPence = num(row, u"pence");
      totals.cashbackPence += num(row, u"cashback");
      totals.cashbackCount += count(row, u"cashbacks");
    }
    totals.voucherName = co_await ShiftLists::voucherName(*db, identity.site.id);

    const SqlRow returns = co_await db->get(kReturnsSql, set);
    totals.refundsCount = count(returns, u"n");
    totals.refundsPence = num(returns, u"pence");
    for (const SqlRow& row : co_await db->getAll(kReturnPaymentsSql, set)) {
      const QString method = text(row, u"method");
      if (method == u"cash") {
        totals.cashRefundedPence = num(row, u"pence");
        totals.cashRefundsCount = count(row, u"returns");
      }
      if (method == u"card") totals.cardRefundedPence = num(row, u"pence");
      if (method == u"voucher") totals.voucherRefundedPence = num(row, u"pence");
    }

    const SqlRow voids = co_await db->get(kVoidsSql, set);
    totals.voidsCount = count(voids, u"n");
    totals.voidedPence = num(voids, u"pence");
    for (const SqlRow& row : co_await db->getAll(kVoidPaymentsSql, set)) {
      const QString method = text(row, u"method");
      if (method == u"cash") totals.voidedCashPence = num(row, u"pence");
      if (method == u"card") totals.voidedCardPence = num(row, u"pence");
      if (method == u"voucher") totals.voidedVoucherPence = num(row, u"pence");
    }
    const SqlRow cancelled = co_await db->get(kCancelledSql, set);
    totals.cancelledSalesCount = count(cancelled, u"n");
    totals.cancelledSalesPence = num(cancelled, u"pence");
  }

  // --- The drawer ---
  for (const SqlRow& row : co_await db->getAll(kMovementsSql, set)) {
    const QString type = text(row, u"type");
    const qint64 pence = num(row, u"pence");
    if (type == u"paid_in") totals.paidInPence = pence;
    if (type == u"paid_out") totals.paidOutPence = pence;
    if (type == u"safe_drop") {
      totals.safeDropPence = pence;
      totals.safeDropCount = count(row, u"n");
    }
    if (type == u"float_top_up") totals.floatTopUpPence = pence;
    if (type == u"no_sale") totals.noSaleCount = count(row, u"n");
  }
  for (const SqlRow& row : co_await db->getAll(kSuppliersPaidSql, set)) {
    QList<QString> invoices;
    for (const QString& part : text(row, u"invoices").split(QStringLiteral(", "))) {
      if (!part.isEmpty()) invoices.append(part);
    }
    totals.suppliersPaid.append(SupplierPaid{instantOf(row, u"occurred_at"), text(row, u"supplier"),
                                             num(row, u"amount_pence"), row.text(u"reference"), invoices,
                                             row.text(u"staff_id")});
  }
  for (const SqlRow& row : co_await db->getAll(kMoneyMovesSql, set)) {
    const QString type = text(row, u"type");
    const bool paidIn = type == u"paid_in";
    const bool safeDrop = type == u"safe_drop";
    const QString fallback = paidIn     ? QStringLiteral("Paid in")
                             : safeDrop ? QStringLiteral("Safe drop")
                                        : QStringLiteral("Paid out");
    totals.moneyMoves.append(MoneyMove{instantOf(row, u"occurred_at"), row.text(u"reference"), paidIn,
                                       row.text(u"what").value_or(fallback), num(row, u"amount_pence"), safeDrop});
  }
  {
    const QVariantList params{own, own};
    for (const SqlRow& row : co_await db->getAll(kHandoversSql, params)) {
      const std::optional<qint64> counted = row.integer(u"counted_cash_pence");
      totals.handovers.append(ShiftHandover{instantOf(row, u"occurred_at"), handoverKindFromText(text(row, u"kind")),
                                            text(row, u"staff_id"), row.text(u"next_staff"),
                                            num(row, u"expected_cash_pence"),
                                            counted ? std::optional<Pence>(*counted) : std::nullopt});
    }
  }

  // --- Takings ---
  {
    // Departments from the top-level lines, VAT from every line but kit
    // headers and agency sales; refunds come off their rate.
    QList<DepartmentTakings> departments;
    QMap<qint64, VatTakings> vat;
    for (const SqlRow& row : lineGroups) {
      const bool agency = num(row, u"agency") == 1;
      if (num(row, u"top") == 1) {
        const QString name = text(row, u"name");
        auto same = std::find_if(departments.begin(), departments.end(), [&](const DepartmentTakings& department) {
          return department.name == name && department.agency == agency;
        });
        if (same == departments.end())
          same = departments.insert(departments.end(), DepartmentTakings{name, 0, 0, 0, agency});
        same->items += count(row, u"items");
        same->pence += num(row, u"pence");
      }
      if (num(row, u"kit") != 1 && !agency) {
        VatTakings& rate = vat[num(row, u"rate")];
        rate.rate = count(row, u"rate");
        rate.grossPence += num(row, u"pence");
        rate.vatPence += num(row, u"vat");
      }
    }
    std::stable_sort(departments.begin(), departments.end(),
                     [](const DepartmentTakings& a, const DepartmentTakings& b) {
                       return a.pence != b.pence ? a.pence > b.pence : a.name < b.name;
                     });
    totals.departments = departments;
    for (const SqlRow& row : co_await db->getAll(kReturnVatSql, set)) {
      VatTakings& rate = vat[num(row, u"rate")];
      rate.rate = count(row, u"rate");
      rate.grossPence -= num(row, u"pence");
      rate.vatPence -= num(row, u"vat");
      rate.refundedPence += num(row, u"pence");
    }
    const QList<VatTakings> rates = vat.values();
    for (auto rate = rates.crbegin(); rate != rates.crend(); ++rate) totals.vat.append(*rate);
  }
  for (const SqlRow& row : walk[typedRows]) {
    totals.pricesTyped.append(PriceTyped{text(row, u"name"), row.text(u"barcode"), num(row, u"unit_price_pence"),
                                         count(row, u"items"), num(row, u"pence"), row.text(u"staff"),
                                         instantOf(row, u"first_at")});
  }
  {
    const SqlRows tiers = co_await db->getAll(kLoyaltySql, set);
    if (!tiers.empty()) {
      PrkShiftTotals prk;
      for (const SqlRow& row : tiers) {
        prk.customers += count(row, u"customers");
        prk.sales += count(row, u"sales");
        prk.pence += num(row, u"pence");
        const QString tier = text(row, u"tier");
        if (tier == u"colleague")
          prk.colleaguePence = num(row, u"saving");
        else if (tier == u"vip")
          prk.vipPence = num(row, u"saving");
        else
          prk.memberPence = num(row, u"saving");
      }
      totals.prk = prk;
    }
  }

  // --- Per member of staff ---
  {
    ByStaff staff;
    const QList<LineFigures> lineFigures = staffLineFigures(lineGroups);
    QHash<QString, Pence> salesPence;
    for (const SqlRow& row : walk[staffRows]) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.sales = count(row, u"items");
      salesPence.insert(figures.staffId, num(row, u"pence"));
    }
    // Line voids, cancelled sales and wastage come in one read; they join
    // the list in that order of kinds.
    const SqlRows journal = co_await db->getAll(kStaffJournalSql, set);
    auto journalOf = [&journal](const char* event) {
      SqlRows rows;
      for (const SqlRow& row : journal) {
        if (row.text(u"event") == QLatin1String(event)) rows.push_back(row);
      }
      return rows;
    };
    for (const SqlRow& row : journalOf("line_void")) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.lineVoids = count(row, u"n");
      figures.lineVoidPence = num(row, u"pence");
    }
    for (const SqlRow& row : co_await db->getAll(kStaffVoidsSql, set)) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.voids += count(row, u"n");
      figures.voidPence += num(row, u"pence");
    }
    for (const SqlRow& row : journalOf("transaction_void")) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.voids += count(row, u"n");
      figures.voidPence += num(row, u"pence");
    }
    for (const SqlRow& row : co_await db->getAll(kStaffRefundsSql, set)) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.receipt = count(row, u"receipt");
      figures.receiptPence = num(row, u"receipt_pence");
      figures.none = count(row, u"none");
      figures.nonePence = num(row, u"none_pence");
    }
    for (const LineFigures& line : lineFigures) {
      if (line.discounts == 0) continue;
      StaffFigures& figures = staff.of(line.staffId);
      figures.discounts = line.discounts;
      figures.discountPence = line.discountPence;
    }
    for (const SqlRow& row : co_await db->getAll(kStaffNoSalesSql, set)) {
      staff.of(text(row, u"staff")).noSales = count(row, u"n");
    }
    for (const SqlRow& row : journalOf("wastage")) {
      StaffFigures& figures = staff.of(text(row, u"staff"));
      figures.wastage = count(row, u"quantity");
      figures.wastagePence = num(row, u"pence");
    }
    // Price changes come only with sales, so they add no one to the list.
    for (const LineFigures& line : lineFigures) {
      auto found = staff.figures.find(line.staffId);
      if (found == staff.figures.end()) continue;
      found->typed = line.typed;
      found->typedPence = line.typedPence;
      found->reduced = line.reduced;
      found->reducedPence = line.reducedPence;
      found->raised = line.raised;
      found->raisedPence = line.raisedPence;
    }
    for (const QString& id : staff.order) {
      StaffFigures figures = staff.figures.value(id);
      figures.netPence = salesPence.value(id) - figures.receiptPence - figures.nonePence;
      totals.staff.append(figures);
    }
  }

  // --- Checks ---
  if (!identity.training) totals.unsentCount = count(co_await db->get(kUnsentSql), u"n");
  {
    const QVariantList since{isoNow(start)};
    totals.uploadErrorCount = count(co_await db->get(kUploadErrorsSql, since), u"n");
    const QVariantList till{identity.tillId};
    totals.heldCount = count(co_await db->get(kHeldSql, till), u"n");
  }

  // --- Takings per till of a shop-wide Z ---
  if (!options.others.isEmpty()) {
    QHash<QString, std::pair<int, Pence>> perShift;
    for (const SqlRow& row : co_await db->getAll(kPerShiftSql, set)) {
      perShift.insert(text(row, u"shift"), {count(row, u"n"), num(row, u"pence") - num(row, u"refunds")});
    }
    auto takings = [&perShift](TillTakings till, const QStringList& shifts) {
      for (const QString& id : shifts) {
        till.sales += perShift.value(id).first;
        till.pence += perShift.value(id).second;
      }
      return till;
    };
    totals.tills.append(takings(TillTakings{identity.tillNumber, shift.openedBy, std::nullopt, 0, 0}, ownIds));
    for (const StoreZTill& other : options.others) {
      totals.tills.append(
          takings(TillTakings{other.number, other.openedBy.value_or(QString()), other.openedByName, 0, 0},
                  QStringList{other.shiftId} + other.earlierShiftIds));
    }
  }

  // --- The printed report's extra figures ---
  if (options.slip) {
    QList<PaymentTaken> taken;
    for (const SqlRow& row : payments) {
      if (count(row, u"taken") == 0) continue;
      taken.append(
          PaymentTaken{text(row, u"method"), count(row, u"taken"), num(row, u"taken_pence"), num(row, u"split_pence")});
    }
    totals.paymentsTaken = taken;

    QMap<int, HourTakings> hours;
    QSet<QDate> days;
    auto hourOf = [&hours, &days](const SqlRow& row) -> HourTakings& {
      const Instant bucketStart{std::chrono::seconds(num(row, u"bucket") * 900)};
      const ShopDateTime local = shopTime(bucketStart);
      const auto sinceMidnight = local.wall - std::chrono::floor<std::chrono::days>(local.wall);
      const int hour = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(sinceMidnight).count());
      days.insert(local.date());
      HourTakings& takings = hours[hour];
      takings.hour = hour;
      return takings;
    };
    for (const SqlRow& row : walk[hourRows]) hourOf(row).pence += num(row, u"pence");
    // Every bucket with items sold also has its sales' takings above.
    for (const SqlRow& row : walk[hourItemRows]) hourOf(row).items += count(row, u"items");
    for (const SqlRow& row : co_await db->getAll(kHourRefundsSql, set)) hourOf(row).refundPence += num(row, u"refund");
    totals.hours = hours.values();
    totals.hourDays = static_cast<int>(days.size());
    if (totals.hourDays == 0) totals.hourDays = 1;

    for (const SqlRow& row : co_await db->getAll(kDepartmentRefundsSql, set)) {
      const QString name = text(row, u"name");
      const bool agency = num(row, u"agency") == 1;
      bool sold = false;
      for (DepartmentTakings& department : totals.departments) {
        if (department.name == name && department.agency == agency) {
          department.refundPence = num(row, u"pence");
          sold = true;
        }
      }
      if (!sold) totals.departments.append(DepartmentTakings{name, 0, 0, num(row, u"pence"), agency});
    }

    ReportTallies tallies;
    for (const SqlRow& row : walk[promotionRows]) {
      tallies.promotionSales = count(row, u"items");
      tallies.promotionPence = num(row, u"pence");
    }
    if (options.others.isEmpty()) {
      QStringList xShifts = ownIds;
      if (!options.day) xShifts += co_await earlierShiftIds(shift);
      const QVariantList params{idsJson(xShifts)};
      tallies.xCount = count(co_await db->get(kXCountsSql, params), u"n");
    }
    totals.tallies = tallies;
  }
  co_return totals;
}

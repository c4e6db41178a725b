#include "features/shift/data/shift_totals_query.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <chrono>

#include "core/db/connector/sync_log.h"
#include "core/db/sync/sql_connection.h"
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

// The day's sales, the kept sales' lines and every sale's payments in one
// walk, every column once: a row per sale, a row per line that says which
// figures it counts in and a row per payment, each value read from the sale,
// line and payment indexes so no row's JSON is opened, and a sale's values
// worked out once, not once per line. The rows are summed here rather than
// grouped in SQL, where each grouping of the day's lines is a sort of all of
// them. What only a typed or raised price needs is read for those few lines
// alone. A raised price is measured against the list price of what was sold,
// rounded half away from zero.
#define TOP "l.parent_line_id IS NULL"
#define DISCOUNTED "l.discount_pence > 0 AND COALESCE(l.discount_source, '') NOT IN ('price', 'promotion', 'tier')"
// A department item is always priced at the till, which is no price change.
#define DEPARTMENT_ITEM "(SELECT p.department_item FROM products p WHERE p.id = l.product_id)"
#define TYPED TOP " AND l.open_price = 1 AND COALESCE(" DEPARTMENT_ITEM ", 0) = 0"
#define REDUCED TOP " AND l.discount_source = 'price' AND l.list_price_pence IS NULL"
#define RAISED TOP " AND l.list_price_pence IS NOT NULL"
#define PROMOTION TOP " AND l.discount_source = 'promotion' AND l.discount_pence > 0"
const QString kWalkSql =
    QStringLiteral("WITH s AS MATERIALIZED (SELECT s.id, s.staff_id AS staff, julianday(s.occurred_at) AS day, " BUCKET(
        "s.occurred_at") " AS bucket, s.total_pence AS pence, " KEPT " AS kept FROM sales s WHERE s.shift_id " IN_SET
                         ") "
                         "SELECT s.staff, NULL AS department, NULL AS rate, CASE WHEN s.kept THEN 384 ELSE 128 END AS "
                         "flags, NULL AS quantity, s.pence AS total_pence, NULL AS vat_pence, NULL AS discount_pence, "
                         "NULL AS raised_by, s.day, s.bucket, NULL AS sale, NULL AS line FROM s "
                         "UNION ALL SELECT s.staff, l.department_id, l.vat_rate, "
                         "(CASE WHEN " TOP
                         " THEN 1 ELSE 0 END) | (CASE WHEN COALESCE(l.is_kit, 0) = 1 THEN 2 ELSE 0 "
                         "END) | (CASE WHEN " DISCOUNTED " THEN 4 ELSE 0 END) | (CASE WHEN " TYPED
                         " THEN 8 ELSE 0 END) | (CASE WHEN " REDUCED " THEN 16 ELSE 0 END) | (CASE WHEN " RAISED
                         " THEN 32 ELSE 0 END) | (CASE WHEN " PROMOTION
                         " THEN 64 ELSE 0 END), "
                         "l.quantity, l.total_pence, l.vat_pence, l.discount_pence, "
                         "CASE WHEN " RAISED
                         " THEN l.total_pence - CAST(round(l.list_price_pence * "
                         "COALESCE((SELECT q.quantity_milli FROM sale_lines q WHERE q.id = l.id), l.quantity * 1000) "
                         "/ 1000.0) AS INTEGER) END, "
                         "CASE WHEN " DISCOUNTED " THEN s.day END, s.bucket, CASE WHEN " PROMOTION
                         " THEN s.id END, CASE WHEN " TYPED
                         " THEN l.id END "
                         "FROM s CROSS JOIN sale_lines l ON l.sale_id = s.id WHERE s.kept "
                         "UNION ALL SELECT NULL, p.method, NULL, CASE WHEN s.kept THEN 768 ELSE 512 END, NULL, "
                         "p.amount_pence, NULL, p.cashback_pence, NULL, NULL, NULL, s.id, NULL "
                         "FROM s CROSS JOIN sale_payments p ON p.sale_id = s.id");
#undef TOP
#undef DISCOUNTED
#undef DEPARTMENT_ITEM
#undef TYPED
#undef REDUCED
#undef RAISED
#undef PROMOTION
// The walk's columns, in order, and what a row's flags say. A payment's row
// has its method where a line has its department, its amount as the total,
// its cashback as the discount and its sale.
enum WalkColumn : int {
  walkStaff,
  walkDepartment,
  walkRate,
  walkFlags,
  walkQuantity,
  walkTotal,
  walkVat,
  walkDiscount,
  walkRaisedBy,
  walkDay,
  walkBucket,
  walkSale,
  walkLine
};
enum WalkFlag : qint64 {
  topLine = 1,
  kitHeader = 2,
  discountedLine = 4,
  typedLine = 8,
  reducedLine = 16,
  raisedLine = 32,
  promotionLine = 64,
  saleRow = 128,
  keptSale = 256,
  paymentRow = 512
};

// The names of the departments the lines were sold in, and whether each
// sells on behalf of someone else.
const QString kDepartmentsSql =
    QStringLiteral("SELECT j.value AS id, COALESCE(d.name, 'No category') AS name, CASE WHEN " AGENCY
                   " THEN 1 ELSE 0 END AS agency FROM json_each(?) j LEFT JOIN departments d ON d.id = j.value "
                   "LEFT JOIN departments pd ON pd.id = d.parent_id");

// Prices typed at the till, per product and price, oldest first, from the
// typed lines the walk found, in the walk's order.
const QString kTypedSql = QStringLiteral(
    "SELECT COALESCE(x.name, '') AS name, s.staff_id AS staff, COALESCE(sum(x.quantity), 0) AS items, "
    "COALESCE(sum(x.total_pence), 0) AS pence, max(p.barcode) AS barcode, x.unit_price_pence, "
    "min(julianday(s.occurred_at)) AS first_day, s.occurred_at AS first_at "
    "FROM json_each(?) j CROSS JOIN sale_lines x ON x.id = j.value CROSS JOIN sales s ON s.id = x.sale_id "
    "LEFT JOIN products p ON p.id = x.product_id GROUP BY x.product_id, x.unit_price_pence "
    "ORDER BY first_day, staff");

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

// SQLite orders text by its UTF-8 bytes, which is the order of code points;
// UTF-16 units order the same way except past the surrogates.
bool textBefore(const QString& a, const QString& b) {
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    const char16_t x = a.at(i).unicode();
    const char16_t y = b.at(i).unicode();
    if (x == y) continue;
    auto inCodePointOrder = [](char16_t unit) -> int {
      if (unit >= 0xE000) return unit - 0x800;
      if (unit >= 0xD800) return unit + 0x2000;
      return unit;
    };
    return inCodePointOrder(x) < inCodePointOrder(y);
  }
  return a.size() < b.size();
}

// A text or NULL, ordered as SQLite orders them: NULL first.
struct OptionalText {
  bool isNull = true;
  QString text{};
  bool operator==(const OptionalText&) const = default;
  [[nodiscard]] bool before(const OptionalText& other) const {
    if (isNull || other.isNull) return isNull && !other.isNull;
    return textBefore(text, other.text);
  }
};

// What makes a group of the kept sales' lines: its department, VAT rate,
// level, kit header and member of staff.
struct GroupKey {
  OptionalText department{};
  bool hasRate = false;
  qint64 rate = 0;
  bool top = false;
  bool kit = false;
  OptionalText staff{};
  bool operator==(const GroupKey&) const = default;
  [[nodiscard]] bool before(const GroupKey& other) const {
    if (!(department == other.department)) return department.before(other.department);
    if (hasRate != other.hasRate) return !hasRate;
    if (rate != other.rate) return rate < other.rate;
    if (top != other.top) return !top;
    if (kit != other.kit) return !kit;
    return staff.before(other.staff);
  }
};
size_t qHash(const GroupKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.department.isNull, key.department.text, key.hasRate, key.rate, key.top, key.kit,
                    key.staff.isNull, key.staff.text);
}

// A group's sums, with the discounts and price changes staff made.
struct LineGroup {
  GroupKey key{};
  QString name{};
  bool agency = false;
  qint64 items = 0;
  Pence pence = 0;
  Pence vat = 0;
  qint64 discounts = 0;
  Pence discountPence = 0;
  std::optional<double> firstDiscount{};
  qint64 typed = 0;
  Pence typedPence = 0;
  qint64 reduced = 0;
  Pence reducedPence = 0;
  qint64 raised = 0;
  Pence raisedPence = 0;
};

// The kept sales of a member of staff.
struct StaffSales {
  QString staffId{};
  qint64 sales = 0;
  Pence pence = 0;
  std::optional<double> firstSale{};
};

// What a method of payment took: from every sale, voided ones too; the
// cashback the kept sales gave; and the kept sales' payments of some money,
// with those of sales paid more than one way.
struct MethodTakings {
  OptionalText method{};
  Pence pence = 0;
  Pence cashbackPence = 0;
  qint64 cashbacks = 0;
  qint64 taken = 0;
  Pence takenPence = 0;
  Pence splitPence = 0;
};

// Everything the walk of the day's sales and lines sums to. A quarter hour
// that cannot be told counts as the first.
struct DayWalk {
  qint64 sales = 0;
  Pence salesPence = 0;
  // In the order of their keys.
  std::vector<LineGroup> groups;
  // In the order of each one's first sale.
  std::vector<StaffSales> staff;
  QMap<qint64, Pence> hourPence;
  QMap<qint64, qint64> hourItems;
  qint64 promotionSales = 0;
  Pence promotionPence = 0;
  // The typed lines, in the walk's order.
  QStringList typedLines;
  // Per method, in the order of the methods.
  std::vector<MethodTakings> methods;
};

// A sum leaves out NULLs, as SQL's does.
template <typename Sum>
void add(Sum& sum, const SteppedRow& row, int column) {
  if (!row.isNull(column)) sum += static_cast<Sum>(row.integer(column));
}
void earliest(std::optional<double>& first, const SteppedRow& row, int column) {
  if (row.isNull(column)) return;
  const double day = row.real(column);
  if (!first || day < *first) first = day;
}
OptionalText optionalText(const SteppedRow& row, int column) {
  return row.isNull(column) ? OptionalText{} : OptionalText{false, row.text(column)};
}

// Sums the walk's rows as the connection steps them, so that no row is kept.
class WalkSums {
 public:
  void add(const SteppedRow& row) {
    const qint64 flags = row.integer(walkFlags);
    if (flags & paymentRow) {
      addPayment(row, flags);
    } else if (flags & saleRow) {
      addSale(row, flags);
    } else {
      addLine(row, flags);
    }
  }

  DayWalk finish() {
    _day.promotionSales = _promotionSales.size();
    for (const Taken& taken : _taken) {
      if (_paidWays.value(taken.sale) < 2) continue;
      for (MethodTakings& takings : _day.methods) {
        if (takings.method == taken.method) takings.splitPence += taken.pence;
      }
    }
    std::sort(_day.methods.begin(), _day.methods.end(),
              [](const MethodTakings& a, const MethodTakings& b) { return a.method.before(b.method); });
    std::sort(_day.groups.begin(), _day.groups.end(),
              [](const LineGroup& a, const LineGroup& b) { return a.key.before(b.key); });
    // Oldest first sale first; the same moment in the order of their ids.
    std::sort(_day.staff.begin(), _day.staff.end(), [](const StaffSales& a, const StaffSales& b) {
      if (a.firstSale != b.firstSale) return a.firstSale < b.firstSale;
      return textBefore(a.staffId, b.staffId);
    });
    return std::move(_day);
  }

 private:
  // A kept sale's payment of some money.
  struct Taken {
    QString sale;
    OptionalText method;
    Pence pence = 0;
  };

  void addPayment(const SteppedRow& row, qint64 flags) {
    const OptionalText method = optionalText(row, walkDepartment);
    auto same = std::find_if(_day.methods.begin(), _day.methods.end(),
                             [&method](const MethodTakings& takings) { return takings.method == method; });
    if (same == _day.methods.end()) same = _day.methods.insert(_day.methods.end(), MethodTakings{.method = method});
    ::add(same->pence, row, walkTotal);
    if (!(flags & keptSale)) return;
    if (!row.isNull(walkDiscount) && row.integer(walkDiscount) > 0) {
      same->cashbackPence += row.integer(walkDiscount);
      ++same->cashbacks;
    }
    if (!row.isNull(walkTotal) && row.integer(walkTotal) != 0) {
      const qint64 amount = row.integer(walkTotal);
      ++same->taken;
      same->takenPence += amount;
      QString sale = row.text(walkSale);
      ++_paidWays[sale];
      _taken.push_back(Taken{std::move(sale), method, amount});
    }
  }

  void addSale(const SteppedRow& row, qint64 flags) {
    ++_day.sales;
    ::add(_day.salesPence, row, walkTotal);
    if (!(flags & keptSale)) return;
    ::add(_day.hourPence[row.integer(walkBucket)], row, walkTotal);
    if (row.isNull(walkStaff)) return;
    const QString id = row.text(walkStaff);
    auto found = _staffAt.constFind(id);
    if (found == _staffAt.constEnd()) {
      found = _staffAt.insert(id, qsizetype(_day.staff.size()));
      _day.staff.push_back(StaffSales{.staffId = id});
    }
    StaffSales& staff = _day.staff[std::size_t(*found)];
    ++staff.sales;
    ::add(staff.pence, row, walkTotal);
    earliest(staff.firstSale, row, walkDay);
  }

  void addLine(const SteppedRow& row, qint64 flags) {
    const bool top = flags & topLine;
    GroupKey key{optionalText(row, walkDepartment),
                 !row.isNull(walkRate),
                 row.integer(walkRate),
                 top,
                 (flags & kitHeader) != 0,
                 optionalText(row, walkStaff)};
    auto found = _groupAt.constFind(key);
    if (found == _groupAt.constEnd()) {
      found = _groupAt.insert(key, qsizetype(_day.groups.size()));
      _day.groups.push_back(LineGroup{.key = key});
    }
    LineGroup& group = _day.groups[std::size_t(*found)];
    ::add(group.items, row, walkQuantity);
    ::add(group.pence, row, walkTotal);
    ::add(group.vat, row, walkVat);
    if (flags & discountedLine) {
      ++group.discounts;
      ::add(group.discountPence, row, walkDiscount);
      earliest(group.firstDiscount, row, walkDay);
    }
    if (flags & typedLine) {
      ++group.typed;
      ::add(group.typedPence, row, walkTotal);
      _day.typedLines.append(row.text(walkLine));
    }
    if (flags & reducedLine) {
      ++group.reduced;
      ::add(group.reducedPence, row, walkDiscount);
    }
    if (flags & raisedLine) {
      ++group.raised;
      ::add(group.raisedPence, row, walkRaisedBy);
    }
    if (flags & promotionLine) {
      _promotionSales.insert(row.text(walkSale));
      ::add(_day.promotionPence, row, walkDiscount);
    }
    if (top) ::add(_day.hourItems[row.integer(walkBucket)], row, walkQuantity);
  }

  DayWalk _day;
  QHash<GroupKey, qsizetype> _groupAt;
  QHash<QString, qsizetype> _staffAt;
  QSet<QString> _promotionSales;
  // A kept sale's payments of some money, by sale, to tell the sales paid
  // more than one way.
  QHash<QString, int> _paidWays;
  std::vector<Taken> _taken;
};

QList<LineFigures> staffLineFigures(const std::vector<LineGroup>& groups) {
  QList<LineFigures> people;
  QHash<QString, qsizetype> at;
  for (const LineGroup& group : groups) {
    if (group.key.staff.isNull) continue;
    const QString& staffId = group.key.staff.text;
    auto found = at.constFind(staffId);
    if (found == at.constEnd()) {
      found = at.insert(staffId, people.size());
      people.append(LineFigures{.staffId = staffId});
    }
    LineFigures& person = people[*found];
    person.discounts += static_cast<int>(group.discounts);
    person.discountPence += group.discountPence;
    if (group.firstDiscount && (!person.firstDiscount || *group.firstDiscount < *person.firstDiscount))
      person.firstDiscount = group.firstDiscount;
    person.typed += static_cast<int>(group.typed);
    person.typedPence += group.typedPence;
    person.reduced += static_cast<int>(group.reduced);
    person.reducedPence += group.reducedPence;
    person.raised += static_cast<int>(group.raised);
    person.raisedPence += group.raisedPence;
  }
  std::stable_sort(people.begin(), people.end(),
                   [](const LineFigures& a, const LineFigures& b) { return a.firstDiscount < b.firstDiscount; });
  return people;
}

// Reads answered at once on a connection the caller holds, on its thread:
// a coroutine that reads only through it runs to its end without waiting.
class ConnectionReads final : public SqlContext {
 public:
  explicit ConnectionReads(SqlConnection& connection) : _connection(connection) {}
  QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) override {
    co_return _connection.query(sql, params);
  }
  QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) override {
    co_return _connection.queryOptional(sql, params);
  }
  QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) override {
    std::optional<SqlRow> row = _connection.queryOptional(sql, params);
    if (!row) throw NoRowError();
    co_return std::move(*row);
  }
  // Sums the walk of the day as the connection steps it.
  DayWalk sumWalk(const QString& sql, const QVariantList& params) {
    WalkSums sums;
    const std::function<void(const SteppedRow&)> visit = [&sums](const SteppedRow& row) { sums.add(row); };
    _connection.forEachRow(sql, params, visit);
    return sums.finish();
  }
  QCoro::Task<ExecResult> execute(QString, QVariantList) override {
    throw std::logic_error("the totals only read");
    co_return ExecResult{};
  }

 private:
  SqlConnection& _connection;
};

// The result of a coroutine that reads only through ConnectionReads, which
// has therefore ended by the time it returns.
template <typename T>
T endedAtOnce(QCoro::Task<T> task) {
  std::optional<T> result;
  std::exception_ptr failure;
  auto take = [&]() -> QCoro::Task<void> {
    try {
      result.emplace(co_await task);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  const QCoro::Task<void> taken = take();
  if (failure) std::rethrow_exception(failure);
  if (!result) throw std::logic_error("a read on the connection waited for something else");
  return std::move(*result);
}

QCoro::Task<QStringList> earlierShiftIdsIn(SqlContext* db, TillIdentity identity, ShiftWindow shift) {
  const QVariantList params{identity.tillId, shift.id, isoNow(shift.openedAt)};
  const SqlRows rows = co_await db->getAll(kEarlierSql, params);
  QStringList ids;
  for (const SqlRow& row : rows) ids.append(text(row, u"id"));
  co_return ids;
}

QCoro::Task<ShiftTotals> totalsIn(ConnectionReads* db, TillIdentity identity, ShiftWindow shift,
                                  TotalsOptions options);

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
  co_return co_await earlierShiftIdsIn(db.get(), identity, shift);
}

// The totals are some thirty statements; they run in one trip to the
// reading worker, since on a busy till each trip's wait for the worker and
// back cost more than most of the statements.
QCoro::Task<ShiftTotals> ShiftTotalsQuery::totals(ShiftWindow shift, TotalsOptions options) const {
  const std::shared_ptr<SyncDatabase> db = _db;
  const TillIdentity identity = enrolledIdentity();
  std::optional<ShiftTotals> totals;
  auto job = [&](SqlConnection& reader) {
    ConnectionReads reads(reader);
    totals = endedAtOnce(totalsIn(&reads, identity, shift, options));
  };
  co_await db->readOnConnection(job);
  co_return std::move(*totals);
}

namespace {

QCoro::Task<ShiftTotals> totalsIn(ConnectionReads* db, TillIdentity identity, ShiftWindow shift,
                                  TotalsOptions options) {
  // --- The set of shifts ---
  QStringList earlier;
  if (options.day) earlier = co_await earlierShiftIdsIn(db, identity, shift);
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

  // The walk of the sales and their lines, and the names of the departments
  // and the typed prices it found.
  DayWalk day = db->sumWalk(kWalkSql, set);
  {
    QStringList departmentIds;
    for (const LineGroup& group : day.groups) {
      if (!group.key.department.isNull && !departmentIds.contains(group.key.department.text))
        departmentIds.append(group.key.department.text);
    }
    QHash<QString, std::pair<QString, bool>> departments;
    if (!departmentIds.isEmpty()) {
      const QVariantList params{idsJson(departmentIds)};
      for (const SqlRow& row : co_await db->getAll(kDepartmentsSql, params))
        departments.insert(text(row, u"id"), {text(row, u"name"), num(row, u"agency") == 1});
    }
    for (LineGroup& group : day.groups) {
      const auto found =
          group.key.department.isNull ? departments.constEnd() : departments.constFind(group.key.department.text);
      group.name = found == departments.constEnd() ? QStringLiteral("No category") : found->first;
      group.agency = found != departments.constEnd() && found->second;
    }
  }
  SqlRows typedPrices;
  if (!day.typedLines.isEmpty()) {
    const QVariantList params{idsJson(day.typedLines)};
    typedPrices = co_await db->getAll(kTypedSql, params);
  }

  // --- Sales, refunds and voids ---
  {
    totals.salesCount = static_cast<int>(day.sales);
    totals.salesPence = day.salesPence;
    for (const MethodTakings& takings : day.methods) {
      const QString& method = takings.method.text;
      if (method == u"cash") totals.cashPence = takings.pence;
      if (method == u"card") totals.cardPence = takings.pence;
      if (method == u"voucher") totals.voucherPence = takings.pence;
      totals.cashbackPence += takings.cashbackPence;
      totals.cashbackCount += static_cast<int>(takings.cashbacks);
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
    for (const LineGroup& group : day.groups) {
      const bool agency = group.agency;
      if (group.key.top) {
        const QString& name = group.name;
        auto same = std::find_if(departments.begin(), departments.end(), [&](const DepartmentTakings& department) {
          return department.name == name && department.agency == agency;
        });
        if (same == departments.end())
          same = departments.insert(departments.end(), DepartmentTakings{name, 0, 0, 0, agency});
        same->items += static_cast<int>(group.items);
        same->pence += group.pence;
      }
      if (!group.key.kit && !agency) {
        VatTakings& rate = vat[group.key.rate];
        rate.rate = static_cast<int>(group.key.rate);
        rate.grossPence += group.pence;
        rate.vatPence += group.vat;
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
  for (const SqlRow& row : typedPrices) {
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
    const QList<LineFigures> lineFigures = staffLineFigures(day.groups);
    QHash<QString, Pence> salesPence;
    for (const StaffSales& sold : day.staff) {
      StaffFigures& figures = staff.of(sold.staffId);
      figures.sales = static_cast<int>(sold.sales);
      salesPence.insert(figures.staffId, sold.pence);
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
    for (const MethodTakings& takings : day.methods) {
      if (takings.taken == 0) continue;
      taken.append(
          PaymentTaken{takings.method.text, static_cast<int>(takings.taken), takings.takenPence, takings.splitPence});
    }
    totals.paymentsTaken = taken;

    QMap<int, HourTakings> hours;
    QSet<QDate> days;
    auto hourOf = [&hours, &days](qint64 bucket) -> HourTakings& {
      const Instant bucketStart{std::chrono::seconds(bucket * 900)};
      const ShopDateTime local = shopTime(bucketStart);
      const auto sinceMidnight = local.wall - std::chrono::floor<std::chrono::days>(local.wall);
      const int hour = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(sinceMidnight).count());
      days.insert(local.date());
      HourTakings& takings = hours[hour];
      takings.hour = hour;
      return takings;
    };
    for (auto hour = day.hourPence.cbegin(); hour != day.hourPence.cend(); ++hour) hourOf(hour.key()).pence += *hour;
    // Every bucket with items sold also has its sales' takings above.
    for (auto hour = day.hourItems.cbegin(); hour != day.hourItems.cend(); ++hour)
      hourOf(hour.key()).items += static_cast<int>(*hour);
    for (const SqlRow& row : co_await db->getAll(kHourRefundsSql, set))
      hourOf(num(row, u"bucket")).refundPence += num(row, u"refund");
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
    tallies.promotionSales = static_cast<int>(day.promotionSales);
    tallies.promotionPence = day.promotionPence;
    if (options.others.isEmpty()) {
      QStringList xShifts = ownIds;
      if (!options.day) xShifts += co_await earlierShiftIdsIn(db, identity, shift);
      const QVariantList params{idsJson(xShifts)};
      tallies.xCount = count(co_await db->get(kXCountsSql, params), u"n");
    }
    totals.tallies = tallies;
  }
  co_return totals;
}

}  // namespace

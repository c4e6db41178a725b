/*
 * Rebuilds whole sales and refunds from their stored rows in batches. sales and returns each run a
 * head query, collect its ids, fetch the child rows of all those ids through IN lists, group them
 * by parent in hashes and assemble the records in the head query's order. The sale lookups only
 * build a condition, its arguments and an ordering for sales, so a sale is put together the same
 * way however it was found. A missing mandatory value throws BrokenSaleRow out of the whole call,
 * not just past one record. _reportedMethods carries over from one call to the next.
 */
#include "features/sale/data/sale_read_back.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/pos_template/key_tint.h"

namespace {

// The column positions of one result, looked up once: every row of a result
// shares its columns, a line row has over thirty, and a batch can hold
// thousands of rows.
class Columns {
 public:
  // Takes the names from the first row, so an empty result leaves the index empty and every lookup
  // then gives -1. The keys are views into the strings held by _names, which must not change after
  // this loop. Should two columns share a name, emplace keeps the first position.
  explicit Columns(const SqlRows& rows) {
    if (rows.empty()) return;
    _names = rows.front().columns();
    for (qsizetype i = 0; i < _names.size(); ++i)
      _index.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(_names.at(i).utf16()),
                                         static_cast<std::size_t>(_names.at(i).size())),
                     static_cast<int>(i));
  }
  [[nodiscard]] int indexOf(std::u16string_view column) const {
    const auto found = _index.find(column);
    return found == _index.end() ? -1 : found->second;
  }

 private:
  QStringList _names;  // the keys below point into these
  std::unordered_map<std::u16string_view, int> _index;
};

// One row read through its result's column positions.
class RowView {
 public:
  // Keeps references only, so the row and its Columns must outlive the view. The Columns must also
  // come from the same result as the row, or the positions point at the wrong values.
  RowView(const SqlRow& row, const Columns& columns) : _row(row), _columns(columns) {}

  [[nodiscard]] std::optional<QString> text(std::u16string_view column) const {
    const QVariant* v = value(column);
    if (!v) return std::nullopt;
    return v->toString();
  }
  // A value that does not convert to a number reads as none, just like NULL or an absent column.
  [[nodiscard]] std::optional<qint64> integer(std::u16string_view column) const {
    const QVariant* v = value(column);
    if (!v) return std::nullopt;
    bool ok = false;
    const qint64 n = v->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
  }

 private:
  // None when the column is missing or NULL.
  [[nodiscard]] const QVariant* value(std::u16string_view column) const {
    const int index = _columns.indexOf(column);
    if (index < 0) return nullptr;
    const QVariant& v = _row.at(index);
    return !v.isValid() || v.isNull() ? nullptr : &v;
  }

  const SqlRow& _row;
  const Columns& _columns;
};

// The table name serves only the message, such as "sales.shift_id is missing". A column absent
// from the result fails in the same way as a NULL in the row.
QString required(const RowView& row, const char* table, std::u16string_view column) {
  std::optional<QString> value = row.text(column);
  if (!value)
    throw BrokenSaleRow(QStringLiteral("%1.%2 is missing")
                            .arg(QLatin1String(table), QStringView(column.data(), column.size()))
                            .toStdString());
  return *value;
}

// Text that is not a number is also reported as missing, because RowView::integer gives none for
// it.
qint64 requiredInteger(const RowView& row, const char* table, std::u16string_view column) {
  std::optional<qint64> value = row.integer(column);
  if (!value)
    throw BrokenSaleRow(QStringLiteral("%1.%2 is missing")
                            .arg(QLatin1String(table), QStringView(column.data(), column.size()))
                            .toStdString());
  return *value;
}

// Fails in two distinct ways: "is missing" from required for an absent value, and "is no time" for
// text that parseIso rejects.
Instant requiredTime(const RowView& row, const char* table, std::u16string_view column) {
  const QString text = required(row, table, column);
  std::optional<Instant> time = parseIso(text);
  if (!time)
    throw BrokenSaleRow(QStringLiteral("%1.%2 is no time")
                            .arg(QLatin1String(table), QStringView(column.data(), column.size()))
                            .toStdString());
  return *time;
}

std::optional<int> optionalInt(const RowView& row, std::u16string_view column) {
  std::optional<qint64> value = row.integer(column);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// An empty optional never equals 1, so NULL and a missing column read as false.
bool isOne(const RowView& row, std::u16string_view column) { return row.integer(column) == 1; }

// "?, ?, ?" with one placeholder per id.
QString placeholders(qsizetype count) {
  QStringList marks;
  marks.reserve(count);
  for (qsizetype i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

// Only the line and product ids are mandatory here; amounts fall back to 0 and most other values
// stay empty. The product_description, product_barcode, sale_unit and track_stock columns come
// from the LEFT JOIN in sales, so they are NULL when the product row is gone.
SaleLineRecord lineFromRow(const RowView& row) {
  SaleLineRecord line;
  line.id = required(row, "sale_lines", u"id");
  line.productId = required(row, "sale_lines", u"product_id");
  line.name = row.text(u"name").value_or(QString());
  line.departmentId = row.text(u"department_id");
  line.quantity = static_cast<int>(row.integer(u"quantity").value_or(0));
  line.quantityMilli = row.integer(u"quantity_milli");
  line.unitPricePence = row.integer(u"unit_price_pence").value_or(0);
  line.listPricePence = row.integer(u"list_price_pence");
  line.vatRate = static_cast<int>(row.integer(u"vat_rate").value_or(0));
  line.taxRateId = row.text(u"tax_rate_id");
  line.vatPence = row.integer(u"vat_pence").value_or(0);
  line.totalPence = row.integer(u"total_pence").value_or(0);
  line.discountPence = row.integer(u"discount_pence").value_or(0);
  line.discountSource = row.text(u"discount_source").value_or(QStringLiteral("none"));
  line.discountPercent = optionalInt(row, u"discount_percent");
  line.discountReasonId = row.text(u"discount_reason_id");
  line.discountReason = row.text(u"discount_reason");
  line.promotionId = row.text(u"promotion_id");
  line.promotionName = row.text(u"promotion_name");
  line.reductionId = row.text(u"reduction_id");
  line.priceGroup = row.text(u"price_group");
  line.memberPriceId = row.text(u"member_price_id");
  line.approvedBy = row.text(u"approved_by");
  line.costPence = row.integer(u"cost_pence");
  // Must be set before tracksStock is worked out below, since a kit line itself never tracks
  // stock.
  line.isKit = isOne(row, u"is_kit");
  line.parentLineId = row.text(u"parent_line_id");
  line.openPrice = isOne(row, u"open_price");
  line.description = row.text(u"product_description");
  line.barcode = row.text(u"product_barcode");
  line.saleUnit = saleUnitOf(row.text(u"sale_unit"));
  // A product deleted since the sale counts as tracking stock, so a refund
  // of the line still puts it back.
  line.tracksStock = row.integer(u"track_stock") != 0 && !line.isKit;
  return line;
}

// Lines in the order of their ids (time-ordered, so the order they were
// sold in), each kit line followed directly by its parts. Ids are ASCII, so
// comparing them as UTF-16 orders them as SQLite would.
void sortKitsFirst(QList<SaleLineRecord>& lines) {
  const auto before = [](const SaleLineRecord& a, const SaleLineRecord& b) {
    const QString& kitA = a.parentLineId ? *a.parentLineId : a.id;
    const QString& kitB = b.parentLineId ? *b.parentLineId : b.id;
    // The tuples hold references, including to the temporary flags, so they must be built and
    // compared within this one expression.
    return std::forward_as_tuple(kitA, a.parentLineId.has_value(), a.id) <
           std::forward_as_tuple(kitB, b.parentLineId.has_value(), b.id);
  };
  std::sort(lines.begin(), lines.end(), before);
}

// Fills only what the sales row itself holds; sales adds the lines, payments, paid-outs and void
// mark afterwards. Unlike on a line, a missing amount here throws instead of becoming 0, so a sale
// without a stored total is never shown as free.
SaleRecord saleFromRow(const RowView& row) {
  SaleRecord sale;
  sale.id = required(row, "sales", u"id");
  sale.shiftId = required(row, "sales", u"shift_id");
  sale.staffId = required(row, "sales", u"staff_id");
  sale.receiptSeq = requiredInteger(row, "sales", u"receipt_seq");
  sale.receiptNumber = required(row, "sales", u"receipt_number");
  sale.subtotalPence = requiredInteger(row, "sales", u"subtotal_pence");
  sale.discountPercent = static_cast<int>(requiredInteger(row, "sales", u"discount_percent"));
  sale.discountPence = requiredInteger(row, "sales", u"discount_pence");
  sale.vatPence = requiredInteger(row, "sales", u"vat_pence");
  sale.totalPence = requiredInteger(row, "sales", u"total_pence");
  sale.soldAt = requiredTime(row, "sales", u"occurred_at");
  sale.customerId = row.text(u"customer_id");
  sale.organisationCustomerId = row.text(u"organisation_customer_id");
  sale.staffPurchaseFor = row.text(u"staff_purchase_for");
  sale.receiptToken = row.text(u"receipt_token");
  return sale;
}

RefundLine refundLineFromRow(const RowView& row) {
  RefundLine line;
  line.saleLineId = row.text(u"original_sale_line_id");
  line.productId = required(row, "sale_return_items", u"product_id");
  line.name = row.text(u"name").value_or(QString());
  line.quantity = static_cast<int>(row.integer(u"quantity").value_or(0));
  line.quantityMilli = row.integer(u"quantity_milli");
  line.unitPricePence = row.integer(u"unit_price_pence").value_or(0);
  line.vatRate = static_cast<int>(row.integer(u"vat_rate").value_or(0));
  line.taxRateId = row.text(u"tax_rate_id");
  line.departmentId = row.text(u"department_id");
  line.saleUnit = saleUnitOf(row.text(u"sale_unit"));
  line.reasonId = row.text(u"reason_id");
  line.reason = row.text(u"reason");
  line.isKit = isOne(row, u"is_kit");
  // The stored total is taken over as it is, not worked out again from quantity and unit price.
  line.fixedTotalPence = row.integer(u"total_pence").value_or(0);
  line.tracksStock = true;
  return line;
}

// The original sale id may be empty, so a refund made without a sale still loads. Items and
// payments are attached later by returns.
ReturnRecord returnFromRow(const RowView& row) {
  ReturnRecord record;
  record.id = required(row, "sale_returns", u"id");
  record.shiftId = required(row, "sale_returns", u"shift_id");
  record.staffId = required(row, "sale_returns", u"staff_id");
  record.originalSaleId = row.text(u"original_sale_id");
  record.returnSeq = requiredInteger(row, "sale_returns", u"return_seq");
  record.returnNumber = required(row, "sale_returns", u"return_number");
  record.reason = row.text(u"reason").value_or(QString());
  record.subtotalPence = requiredInteger(row, "sale_returns", u"subtotal_pence");
  record.vatPence = requiredInteger(row, "sale_returns", u"vat_pence");
  record.totalPence = requiredInteger(row, "sale_returns", u"total_pence");
  record.occurredAt = requiredTime(row, "sale_returns", u"occurred_at");
  return record;
}

// A payment of a method this till does not know keeps its stored name, and
// each such name is reported once into `reported`.
PaymentRecord paymentFromRow(const RowView& row, bool isSale, QSet<QString>& reported) {
  // isSale picks the table named in error messages and, further down, whether the tender columns
  // are read at all.
  const char* table = isSale ? "sale_payments" : "sale_return_payments";
  PaymentRecord payment;
  payment.id = required(row, table, u"id");
  const QString method = required(row, table, u"method");
  if (std::optional<PaymentMethod> known = paymentMethodFromText(method)) {
    payment.method = *known;
  } else {
    // One odd payment must not hide the whole sale from reprints and
    // refunds; it keeps its amount and its stored name.
    payment.unknownMethod = method;
    // The set is the reader's own member, passed in by both sales and returns, so a name is
    // reported once in the reader's lifetime rather than once per call or per table.
    if (!reported.contains(method)) {
      reported.insert(method);
      reportError(QStringLiteral("unknown payment method %1").arg(method), std::nullopt,
                  QStringLiteral("reading a stored payment"));
    }
  }
  payment.amountPence = row.integer(u"amount_pence").value_or(0);
  // Tendered, change and cashback are read for sale payments only; on a refund payment these
  // fields keep their defaults.
  if (isSale) {
    payment.tenderedPence = row.integer(u"tendered_pence");
    payment.changePence = row.integer(u"change_pence");
    payment.cashbackPence = row.integer(u"cashback_pence").value_or(0);
  }
  // The stored provider decides whether there are card details, not the payment method. Without a
  // provider the other card columns are ignored.
  if (std::optional<QString> provider = row.text(u"provider")) {
    payment.card = CardDetails{*provider, row.text(u"provider_ref"), row.text(u"card_type"), row.text(u"card_last4"),
                               row.text(u"auth_code")};
  }
  return payment;
}

}  // namespace

SaleReadBack::SaleReadBack(std::shared_ptr<SqlContext> db) : _db(std::move(db)) {}

// condition and ordering are pasted into the SQL text, so they must be fixed text with question
// marks, and any outside value belongs in args. The args must follow the order of the marks: those
// of the condition first, then those of the ordering. The result keeps the order that the ordering
// asks for.
QCoro::Task<QList<SaleRecord>> SaleReadBack::sales(QString condition, QVariantList args, QString ordering,
                                                   std::optional<int> limit, int offset) {
  const std::shared_ptr<SqlContext> db = _db;
  QString salesSql = QStringLiteral("SELECT * FROM sales WHERE %1 ORDER BY %2").arg(condition, ordering);
  // Without a limit the offset is ignored and all matching sales are loaded. The two values are
  // appended last because their marks stand at the end of the statement.
  if (limit) {
    salesSql += QStringLiteral(" LIMIT ? OFFSET ?");
    args << *limit << offset;
  }
  const SqlRows saleRows = co_await db->getAll(salesSql, args);
  // Stopping here also avoids running the child queries with an empty IN list.
  if (saleRows.empty()) co_return QList<SaleRecord>{};

  QVariantList ids;
  ids.reserve(static_cast<qsizetype>(saleRows.size()));
  const Columns saleColumns(saleRows);
  for (const SqlRow& row : saleRows) ids << required(RowView(row, saleColumns), "sales", u"id");
  // Three sales give "?, ?, ?". Only the number of marks goes into the text; the ids are bound,
  // and the same list serves each child query on sale_id.
  const QString in = placeholders(ids.size());

  // The lines come unordered: sorting them here, sale by sale, is far
  // cheaper than sorting in SQL on keys read out of every stored row.
  const QString linesSql = QStringLiteral(
                               "SELECT l.*, p.track_stock, p.sale_unit, p.display_name AS product_description, "
                               "p.barcode AS product_barcode FROM sale_lines l LEFT JOIN products p ON p.id = "
                               "l.product_id WHERE l.sale_id IN (%1)")
                               .arg(in);
  const QString paymentsSql = QStringLiteral("SELECT * FROM sale_payments WHERE sale_id IN (%1)").arg(in);
  // All departments are read, not just those on these sales, because cashbackChargeIds is given
  // the full list with its parent links.
  const QString departmentsSql = QStringLiteral("SELECT id, name, parent_id FROM departments");
  const QString voidsSql = QStringLiteral("SELECT sale_id FROM sale_voids WHERE sale_id IN (%1)").arg(in);
  const QString paidOutsSql = QStringLiteral(
                                  "SELECT sale_id, amount_pence, reason FROM cash_movements WHERE type = 'paid_out' "
                                  "AND sale_id IN (%1) ORDER BY id")
                                  .arg(in);
  const SqlRows lineRows = co_await db->getAll(linesSql, ids);
  const SqlRows paymentRows = co_await db->getAll(paymentsSql, ids);
  const SqlRows departmentRows = co_await db->getAll(departmentsSql);
  const SqlRows voidRows = co_await db->getAll(voidsSql, ids);
  const SqlRows paidOutRows = co_await db->getAll(paidOutsSql, ids);

  // Grouping by sale id first means each child row is visited once, and the final loop needs only
  // a hash lookup per sale instead of a search through all rows.
  QHash<QString, QList<SaleLineRecord>> linesBySale;
  const Columns lineColumns(lineRows);
  for (const SqlRow& r : lineRows) {
    const RowView row(r, lineColumns);
    linesBySale[required(row, "sale_lines", u"sale_id")] << lineFromRow(row);
  }
  for (QList<SaleLineRecord>& lines : linesBySale) sortKitsFirst(lines);
  QHash<QString, QList<PaymentRecord>> paymentsBySale;
  const Columns paymentColumns(paymentRows);
  for (const SqlRow& r : paymentRows) {
    const RowView row(r, paymentColumns);
    paymentsBySale[required(row, "sale_payments", u"sale_id")] << paymentFromRow(row, true, _reportedMethods);
  }
  QHash<QString, QList<PaidOutRecord>> paidOutsBySale;
  const Columns paidOutColumns(paidOutRows);
  for (const SqlRow& r : paidOutRows) {
    const RowView row(r, paidOutColumns);
    paidOutsBySale[required(row, "cash_movements", u"sale_id")]
        << PaidOutRecord{row.integer(u"amount_pence").value_or(0), row.text(u"reason")};
  }
  // Membership is all that counts, so several void rows for one sale still mark it voided once.
  QSet<QString> voided;
  for (const SqlRow& row : voidRows) voided.insert(row.text(u"sale_id").value_or(QString()));
  QList<DepartmentTriple> departments;
  departments.reserve(static_cast<qsizetype>(departmentRows.size()));
  for (const SqlRow& row : departmentRows) {
    departments << DepartmentTriple{row.text(u"id").value_or(QString()), row.text(u"name").value_or(QString()),
                                    row.text(u"parent_id")};
  }
  const QList<QString> chargeIds = cashbackChargeIds(departments);
  const QSet<QString> cashbackCharge(chargeIds.cbegin(), chargeIds.cend());

  QList<SaleRecord> result;
  result.reserve(static_cast<qsizetype>(saleRows.size()));
  // Walks the head rows rather than the hashes, whose order is arbitrary, and so keeps the
  // requested ordering. value() gives an empty list for a sale without lines, payments or
  // paid-outs.
  for (const SqlRow& row : saleRows) {
    SaleRecord sale = saleFromRow(RowView(row, saleColumns));
    sale.lines = linesBySale.value(sale.id);
    sale.payments = paymentsBySale.value(sale.id);
    sale.paidOuts = paidOutsBySale.value(sale.id);
    sale.voided = voided.contains(sale.id);
    // Done last, so that the sale already has its lines and payments; the returned record is the
    // one kept.
    result << sale.markCashbackCharge(cashbackCharge);
  }
  co_return result;
}

// Works like sales, but `newest` sets both the size and the direction: 20 gives the latest twenty,
// newest first, while none gives every match, oldest first. The condition runs against a join, so
// columns found in both tables, such as id and occurred_at, need the r. or s. prefix.
QCoro::Task<QList<HistoryReceipt>> SaleReadBack::returns(QString condition, QVariantList args,
                                                         std::optional<int> newest) {
  const std::shared_ptr<SqlContext> db = _db;
  QString returnsSql = QStringLiteral(
                           "SELECT r.*, s.receipt_number AS original_number FROM sale_returns r LEFT JOIN sales s "
                           "ON s.id = r.original_sale_id WHERE %1 ")
                           .arg(condition);
  if (newest) {
    // julianday turns the stored text into a moment, so times written with different offsets still
    // sort by when they happened. return_seq settles refunds made at the same moment.
    returnsSql += QStringLiteral("ORDER BY julianday(r.occurred_at) DESC, r.return_seq DESC LIMIT ?");
    args << *newest;
  } else {
    returnsSql += QStringLiteral("ORDER BY julianday(r.occurred_at), r.return_seq");
  }
  const SqlRows returnRows = co_await db->getAll(returnsSql, args);
  if (returnRows.empty()) co_return QList<HistoryReceipt>{};

  QVariantList ids;
  ids.reserve(static_cast<qsizetype>(returnRows.size()));
  const Columns returnColumns(returnRows);
  for (const SqlRow& row : returnRows) ids << required(RowView(row, returnColumns), "sale_returns", u"id");
  const QString in = placeholders(ids.size());
  // The tax rate comes from the original sale line when that line exists and has one, otherwise
  // from the product as it stands now. A refund without an original line therefore uses the
  // product's current rate, and has none if the product is gone too.
  const QString itemsSql =
      QStringLiteral(
          "SELECT i.*, (SELECT p.sale_unit FROM products p WHERE p.id = i.product_id) AS sale_unit, "
          "COALESCE((SELECT l.tax_rate_id FROM sale_lines l WHERE l.id = i.original_sale_line_id), "
          "(SELECT p.tax_rate_id FROM products p WHERE p.id = i.product_id)) AS tax_rate_id "
          "FROM sale_return_items i WHERE i.return_id IN (%1) ORDER BY i.id")
          .arg(in);
  const QString paymentsSql =
      QStringLiteral("SELECT * FROM sale_return_payments WHERE return_id IN (%1) ORDER BY id").arg(in);
  const SqlRows itemRows = co_await db->getAll(itemsSql, ids);
  const SqlRows paymentRows = co_await db->getAll(paymentsSql, ids);

  // Rows arrive ordered by item id and are appended in turn, so each refund's items stay in id
  // order. Kit parts are not regrouped as in sales; their parent item id is carried along instead.
  QHash<QString, QList<ReturnItemRecord>> itemsByReturn;
  const Columns itemColumns(itemRows);
  for (const SqlRow& r : itemRows) {
    const RowView row(r, itemColumns);
    itemsByReturn[required(row, "sale_return_items", u"return_id")] << ReturnItemRecord{
        required(row, "sale_return_items", u"id"), refundLineFromRow(row), row.text(u"parent_item_id")};
  }
  QHash<QString, QList<PaymentRecord>> paymentsByReturn;
  const Columns refundPaymentColumns(paymentRows);
  for (const SqlRow& r : paymentRows) {
    const RowView row(r, refundPaymentColumns);
    paymentsByReturn[required(row, "sale_return_payments", u"return_id")]
        << paymentFromRow(row, false, _reportedMethods);
  }

  QList<HistoryReceipt> result;
  result.reserve(static_cast<qsizetype>(returnRows.size()));
  for (const SqlRow& row : returnRows) {
    ReturnRecord record = returnFromRow(RowView(row, returnColumns));
    record.items = itemsByReturn.value(record.id);
    record.payments = paymentsByReturn.value(record.id);
    // The original receipt number comes from the LEFT JOIN, so it is none when the refund names no
    // sale or that sale is not in the table.
    result << HistoryReceipt{.refund = std::move(record), .originalReceipt = row.text(u"original_number")};
  }
  co_return result;
}

QCoro::Task<std::optional<SaleRecord>> SaleReadBack::saleById(QString id) {
  const QVariantList args{id};
  const QList<SaleRecord> found = co_await sales(QStringLiteral("id = ?"), args, QStringLiteral("id"));
  if (found.isEmpty()) co_return std::nullopt;
  co_return found.first();
}

// The number takes precedence: if it is given but matches nothing, the token is not tried. With
// neither, no query runs and the result is none.
QCoro::Task<std::optional<SaleRecord>> SaleReadBack::saleByReceipt(std::optional<QString> receiptNumber,
                                                                   std::optional<QString> receiptToken) {
  QList<SaleRecord> found;
  if (receiptNumber) {
    const QVariantList args{*receiptNumber};
    found = co_await sales(QStringLiteral("receipt_number = ?"), args, QStringLiteral("id"));
  } else if (receiptToken) {
    const QVariantList args{*receiptToken};
    found = co_await sales(QStringLiteral("receipt_token = ?"), args, QStringLiteral("id"));
  }
  if (found.isEmpty()) co_return std::nullopt;
  co_return found.first();
}

// Removes all white space, inner spaces too, so " 12 - 34 " searches for "12-34" anywhere in the
// receipt number. Text that is empty or only spaces lists the newest sales instead.
QCoro::Task<QList<SaleRecord>> SaleReadBack::findSales(int limit, QString text) {
  QString squeezed;
  for (const QChar c : text)
    if (!c.isSpace()) squeezed += c;
  const QString newestFirst = QStringLiteral("julianday(occurred_at) DESC, receipt_seq DESC");
  if (squeezed.isEmpty()) co_return co_await sales(QStringLiteral("1 = 1"), QVariantList(), newestFirst, limit, 0);
  const QVariantList args{QStringLiteral("%") + squeezed + QStringLiteral("%")};
  co_return co_await sales(QStringLiteral("receipt_number LIKE ?"), args, newestFirst, limit, 0);
}

// The range includes `from` but excludes `to`, so a sale exactly on the border of two adjoining
// ranges is found in just one of them. An amount, when given, must match the total to the penny.
QCoro::Task<QList<SaleRecord>> SaleReadBack::lookUpSales(SaleLookup lookup, int limit) {
  QString condition =
      QStringLiteral("julianday(occurred_at) >= julianday(?) AND julianday(occurred_at) < julianday(?)");
  QVariantList args{isoNow(lookup.from), isoNow(lookup.to)};
  if (lookup.amountPence) {
    condition += QStringLiteral(" AND total_pence = ?");
    args << QVariant::fromValue<qint64>(*lookup.amountPence);
  }
  QString ordering = QStringLiteral("julianday(occurred_at) DESC, receipt_seq DESC");
  // A wanted time filters nothing out; it only sorts by distance in either direction. For 14:00, a
  // sale at 13:58 comes before one at 14:05.
  if (lookup.at) {
    ordering = QStringLiteral("abs(julianday(occurred_at) - julianday(?)), receipt_seq DESC");
    args << isoNow(*lookup.at);
  }
  // The searched time binds in the ordering, which comes after the
  // condition's arguments but before the limit's.
  co_return co_await sales(condition, args, ordering, limit, 0);
}

// Asks only whether such a row exists, so one is enough. Voids are not looked at, so a payment on
// a voided sale counts as well, while refund payments sit in another table and do not.
QCoro::Task<bool> SaleReadBack::hasCardPayment(QString providerRef) {
  const std::shared_ptr<SqlContext> db = _db;
  const QString sql = QStringLiteral("SELECT 1 FROM sale_payments WHERE provider_ref = ? LIMIT 1");
  const QVariantList args{providerRef};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, args);
  co_return row.has_value();
}

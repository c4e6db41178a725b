// What every reconcile store answers alike for one shop day, run against the
// till database's and the demo shop's: each sale, refund and drawer movement
// since the day began as one line, newest first, saying in words what needs a
// look and how it was paid; a voided sale beside its sale; the shop's tills.
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_reconcile_repository.h"
#include "features/shift/data/powersync_reconcile_repository.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "shift_rows.h"
#include "support/store_contract.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// 2025-06-10, the day the cases look at.
const Instant kDayStart = *parseIso(QStringLiteral("2025-06-10T00:00:00.000Z"));

// A sold line: a plain one, one rung on a department key, or one whose
// price was cut by hand.
struct Sold {
  QString name;
  std::int64_t totalPence = 0;
  bool departmentKey = false;
  // Zero stands for no cut. totalPence is what was charged after the cut: the Milk line is 90 with
  // 30 taken off, so it stood at 120 before.
  std::int64_t cutPence = 0;
};

// One shop day kept in whichever store the kind names. The writers below turn the same call into
// either database rows or demo records, so a case is written once and must read back the same from
// both. They are const because they write through pointers and leave the members themselves alone,
// apart from the movement counter.
class Subject {
 public:
  explicit Subject(const QString& kind) {
    if (isDatabase(kind)) {
      _till = std::make_unique<TillFixture>();
      _rows = std::make_unique<ShiftRows>(_till->db);
      // Built before any sale exists; the cases add rows to the same database afterwards and then
      // read them through this repository.
      reconcile = std::make_unique<PowerSyncReconcileRepository>(
          _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); });
      // Sold lines point at this product by id, and its department_item mark is what tells a
      // department key sale from an ordinary one. The demo branch holds the same id and name,
      // since the expected wording quotes "Sweets".
      _rows->insert("products", {{"id", "dept-key"}, {"name", "Sweets"}, {"department_item", 1}});
      // The demo shop's paid-out reason, as the shop's reasons table holds it.
      _rows->insert("reasons", {{"id", "po-lottery"}, {"kind", "paid_out"}, {"name", "Lottery prize"}});
      _rows->insert("tills", {{"id", "t1"}, {"site_id", "s1"}, {"number", 1}, {"name", "Till 1"}});
    } else {
      _store = std::make_shared<MockStore>();
      Product departmentKey;
      departmentKey.id = QStringLiteral("dept-key");
      departmentKey.name = QStringLiteral("Sweets");
      departmentKey.departmentItem = true;
      _store->products.insert(departmentKey.id, departmentKey);
      reconcile = std::make_unique<MockReconcileRepository>(_store, [] { return std::optional<QString>("t1"); });
    }
  }

  // Payments go in as given, with order and repeats kept, so a case can pay twice by one method.
  // Nothing here checks that payments or lines add up to pence; the case has to supply figures
  // that agree.
  void sale(const QString& id, Instant at, const QString& staff, std::int64_t pence,
            const QList<QPair<PaymentMethod, std::int64_t>>& payments, const QList<Sold>& lines = {}) const {
    if (_rows) {
      QList<QVariantMap> paid;
      for (const auto& [method, amount] : payments) paid << pay(toText(method), amount);
      QList<QVariantMap> sold;
      for (const Sold& line : lines) {
        QVariantMap row{{"name", line.name}, {"total_pence", qint64(line.totalPence)}};
        // An ordinary line carries no product id in either store, so it is known by its name
        // alone.
        if (line.departmentKey) row.insert("product_id", "dept-key");
        // The discount columns are left out altogether for an uncut line, matching the demo
        // record, whose discount fields then stay at their defaults.
        if (line.cutPence) row.insert({{"discount_source", "price"}, {"discount_pence", qint64(line.cutPence)}});
        sold << row;
      }
      _rows->sale(id, "sh1", staff, isoNow(at), pence, paid, sold);
      return;
    }
    SaleRecord record;
    record.id = id;
    // Has to follow the same pattern as saleLine, which expects "R-" and the sale's id from both
    // stores.
    record.receiptNumber = "R-" + id;
    record.staffId = staff;
    record.totalPence = pence;
    record.soldAt = at;
    for (const auto& [method, amount] : payments)
      record.payments << PaymentRecord{.method = method, .amountPence = amount};
    for (const Sold& line : lines) {
      SaleLineRecord sold;
      sold.name = line.name;
      sold.totalPence = line.totalPence;
      if (line.departmentKey) sold.productId = QStringLiteral("dept-key");
      if (line.cutPence) {
        sold.discountSource = QStringLiteral("price");
        sold.discountPence = line.cutPence;
      }
      record.lines << sold;
    }
    _store->sales << record;
  }

  // Takes a positive amount; the reconcile line is expected to turn it negative. An absent
  // originalSale means a refund without a receipt, passed to the database as a null value.
  void refund(const QString& id, Instant at, std::int64_t pence, PaymentMethod method,
              const std::optional<QString>& originalSale) const {
    if (_rows) {
      _rows->refund(id, "sh1", "bob", isoNow(at), pence, originalSale ? QVariant(*originalSale) : QVariant(),
                    {pay(toText(method), pence)});
      return;
    }
    ReturnRecord record;
    record.id = id;
    record.returnNumber = "F-" + id;
    record.staffId = QStringLiteral("bob");
    record.originalSaleId = originalSale;
    // Set even when there is no original sale, yet such a refund is expected to read "No receipt".
    // The reason shows just where the sale is known, as with r2.
    record.reason = QStringLiteral("Damaged");
    record.totalPence = pence;
    record.occurredAt = at;
    record.payments = {PaymentRecord{.method = method, .amountPence = pence}};
    _store->returns << record;
  }

  // A drawer movement by ann, with the id of a reason picked or a reason typed.
  void movement(CashMovementType type, std::int64_t pence, Instant at, const std::optional<QString>& reasonId = {},
                const std::optional<QString>& reason = {}) const {
    if (_rows) {
      QVariantMap more;
      // A key is added only when the case gives a value, so a movement with neither carries no
      // reason at all, and its line is expected to say nothing in words.
      if (reasonId) more.insert("reason_id", *reasonId);
      if (reason) more.insert("reason", *reason);
      // The counter goes up before use, giving m-1, m-2 and so on, which keeps ids apart within
      // one Subject. They never match the demo store's, hence withoutMovementIds.
      _rows->movement("m-" + QString::number(++_movements), "sh1", toText(type), pence, isoNow(at), more);
      return;
    }
    DemoCashMovement record;
    record.staffId = QStringLiteral("ann");
    record.type = type;
    record.amountPence = pence;
    record.reasonId = reasonId;
    record.reason = reason;
    record.at = at;
    _store->cashMovements << record;
  }

  // The sale must have been added under this id first. The demo store notes the id alone and
  // leaves the sale record in place, so the time matters to the database path only.
  void voidSale(const QString& saleId, Instant at) const {
    if (_rows) {
      _rows->voidSale(saleId, "sh1", "cat", isoNow(at));
    } else {
      _store->voidedSaleIds.insert(saleId);
    }
  }

  // The day's start is passed in as a fixed instant, so the cases don't depend on the date they
  // run.
  [[nodiscard]] QList<MoneyLine> today() const { return awaitTask(reconcile->today(kDayStart)); }

  std::unique_ptr<ReconcileRepository> reconcile;

 private:
  std::unique_ptr<TillFixture> _till;
  // Set for the database kind and null for the demo one; the writers test it to choose their path,
  // so exactly one of this and _store is filled.
  std::unique_ptr<ShiftRows> _rows;
  std::shared_ptr<MockStore> _store;
  mutable int _movements = 0;
};

// The amount goes in signed, exactly as the line should show it. The id, sale id and receipt
// number are left at their defaults for saleLine and refundLine to fill; drawer movements keep
// them empty.
MoneyLine lineOf(MoneyKind kind, Instant at, std::int64_t pence, std::optional<QString> staff,
                 std::optional<QString> what, std::optional<QString> howPaid, std::optional<MoneyFlag> flag = {}) {
  return MoneyLine{.at = at,
                   .tillId = QStringLiteral("t1"),
                   .kind = kind,
                   .totalPence = pence,
                   .staffId = std::move(staff),
                   .what = std::move(what),
                   .howPaid = std::move(howPaid),
                   .flag = flag};
}

MoneyLine saleLine(const QString& id, Instant at, std::int64_t pence, std::optional<QString> what,
                   const QString& howPaid, std::optional<MoneyFlag> flag = {}) {
  MoneyLine line = lineOf(MoneyKind::sale, at, pence, QStringLiteral("ann"), std::move(what), howPaid, flag);
  line.id = id;
  // A sale's line names itself as its sale, which also keeps its id from being cleared by
  // withoutMovementIds.
  line.saleId = id;
  line.receiptNumber = "R-" + id;
  return line;
}

MoneyLine refundLine(const QString& id, Instant at, std::int64_t pence, const QString& what, const QString& howPaid,
                     std::optional<MoneyFlag> flag = {}) {
  // Callers pass the refund as a positive figure, so 250 becomes a line of -250. No sale id is
  // set, even for a refund against a known sale such as r2.
  MoneyLine line = lineOf(MoneyKind::refund, at, -pence, QStringLiteral("bob"), what, howPaid, flag);
  line.id = id;
  line.receiptNumber = "F-" + id;
  return line;
}

// Each store numbers its drawer movements its own way.
QList<MoneyLine> withoutMovementIds(QList<MoneyLine> lines) {
  for (MoneyLine& line : lines) {
    // Sales are told by their sale id. Refunds have none, so they are excepted by kind; their ids
    // are chosen by the case and must still match.
    if (!line.saleId && line.kind != MoneyKind::refund) line.id.clear();
  }
  return lines;
}

}  // namespace

class TestReconcileRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each data row. The expected wording holds formatted amounts such as
  // "£0.30", so a currency left set by something earlier would break the comparison.
  void init() { resetCurrencyForTests(); }

  void theDayReadsAsOneLinePerMovementOfMoney_data() { addStoreKinds(); }
  void theDayReadsAsOneLinePerMovementOfMoney() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    const Instant nine = kDayStart + 9h;
    shop.sale("s1", nine, "ann", 600, {{PaymentMethod::card, 600}}, {{"Tea", 600}});
    // Cash is paid in two parts around a voucher: 500 + 200 + 300 makes 1000, as do the lines' 750
    // + 250. The line is expected to name each method once, "Cash + Voucher".
    shop.sale("s2", nine + 30min, "ann", 1000,
              {{PaymentMethod::cash, 500}, {PaymentMethod::voucher, 200}, {PaymentMethod::cash, 300}},
              {{"Tea", 750}, {"Sweets", 250, true}});
    shop.sale("s3", nine + 60min, "ann", 90, {{PaymentMethod::cash, 90}}, {{"Milk", 90, false, 30}});
    shop.refund("r1", nine + 90min, 250, PaymentMethod::cash, std::nullopt);
    shop.refund("r2", nine + 120min, 100, PaymentMethod::card, QStringLiteral("s1"));
    // The picked reason arrives as an id and must come back as its name, "Lottery prize"; the lift
    // below has typed words, which must come back unchanged.
    shop.movement(CashMovementType::paidOut, 400, nine + 3h, QStringLiteral("po-lottery"));
    shop.movement(CashMovementType::safeDrop, 5000, nine + 3h + 30min, std::nullopt, QStringLiteral("Lunch lift"));
    shop.movement(CashMovementType::noSale, 0, nine + 4h);
    shop.movement(CashMovementType::floatTopUp, 1000, nine + 4h + 30min);
    // Yesterday is not the shop's day.
    shop.sale("old", kDayStart - 1min, "ann", 999, {{PaymentMethod::cash, 999}});
    // An hour before midnight, so on the 9th. With the sale a minute before the day, it shows that
    // neither kind of record leaks in from before kDayStart.
    shop.movement(CashMovementType::paidIn, 500, kDayStart - 1h);

    // The lists are compared in order, so this runs from 13:30 back to 9:00. Money leaving the
    // drawer is negative: the lift of 5000 reads -5000, while the top-up stays at 1000. Opening
    // the drawer without a sale moves nothing, so it has no payment wording but still carries a
    // flag.
    const QList<MoneyLine> expected{
        lineOf(MoneyKind::floatTopUp, nine + 4h + 30min, 1000, "ann", std::nullopt, "Cash"),
        lineOf(MoneyKind::noSale, nine + 4h, 0, "ann", std::nullopt, std::nullopt, MoneyFlag::noSale),
        lineOf(MoneyKind::cashLift, nine + 3h + 30min, -5000, "ann", "Lunch lift", "Cash"),
        lineOf(MoneyKind::paidOut, nine + 3h, -400, "ann", "Lottery prize", "Cash"),
        refundLine("r2", nine + 120min, 100, "Damaged", "Card"),
        refundLine("r1", nine + 90min, 250, "No receipt", "Cash", MoneyFlag::noReceipt),
        saleLine("s3", nine + 60min, 90, "Price reduced: Milk £0.30 off", "Cash", MoneyFlag::priceOverride),
        saleLine("s2", nine + 30min, 1000, "Department key: Sweets £2.50", "Cash + Voucher", MoneyFlag::departmentSale),
        saleLine("s1", nine, 600, std::nullopt, "Card"),
    };
    QCOMPARE(withoutMovementIds(shop.today()), expected);
  }

  // Only what the demo store keeps of a void is compared: it holds no time,
  // member of staff or reason for one, so its line takes the sale's.
  void aVoidedSaleIsTakenBackBesideIt_data() { addStoreKinds(); }
  void aVoidedSaleIsTakenBackBesideIt() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    shop.sale("s1", kDayStart + 9h, "ann", 600, {{PaymentMethod::card, 600}});
    shop.voidSale("s1", kDayStart + 9h);

    const QList<MoneyLine> lines = shop.today();
    QCOMPARE(lines.size(), 2);
    // The void and its sale share one time here, so the case looks the line up by kind and does
    // not rely on which of the two comes first.
    const auto voided =
        std::find_if(lines.begin(), lines.end(), [](const MoneyLine& line) { return line.kind == MoneyKind::voided; });
    QVERIFY(voided != lines.end());
    QCOMPARE(voided->totalPence, -600);
    QCOMPARE(voided->saleId, std::optional<QString>("s1"));
    QCOMPARE(voided->receiptNumber, std::optional<QString>("R-s1"));
    QCOMPARE(voided->howPaid, std::optional<QString>("Card"));
    QCOMPARE(voided->flag, std::optional<MoneyFlag>(MoneyFlag::voided));
    // The void is totalled apart: sales stay at 600 with -600 beside them, not netted to zero. The
    // totals not named here are expected at their defaults.
    QCOMPARE(MoneyTotals::of(lines), (MoneyTotals{.salesPence = 600, .voidedPence = -600}));
  }

  void theShopsTills_data() { addStoreKinds(); }
  void theShopsTills() {
    QFETCH(QString, kind);
    const Subject shop(kind);
    // The whole list is compared, so an extra till in either store would fail this as surely as a
    // missing one.
    QCOMPARE(awaitTask(shop.reconcile->tills()), (QList<ShopTill>{{"t1", 1, "Till 1"}}));
  }
};

QTEST_GUILESS_MAIN(TestReconcileRepositoryContract)
#include "tst_reconcile_repository_contract.moc"

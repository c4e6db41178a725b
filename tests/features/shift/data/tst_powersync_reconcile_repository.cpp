// The reconciliation lines of the shop's day from a real till database: what
// each sale, refund, void and drawer movement says and flags, the shop's own
// rows only, newest first; and the shop's tills.
#include <QTest>

#include "features/shift/data/powersync_reconcile_repository.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "shift_rows.h"
#include "support/till_fixture.h"

namespace {

// Dereferences the parse result without a check, so the text must be a valid ISO instant.
Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }

// Declaration order matters here: members are built top to bottom, and rows and data both take
// till.db, so till has to come first.
struct Shop {
  TillFixture till;
  ShiftRows rows{till.db};
  // The second callable supplies the shop's own word for vouchers. A "voucher" payment therefore
  // reads "Tokens" in the lines below.
  PowerSyncReconcileRepository data{till.db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); },
                                    [] { return QStringLiteral("Tokens"); }};

  // Asks for the day by its first instant, midnight UTC on 10 June 2025, so the rows a test writes
  // must carry times from that day to show up.
  [[nodiscard]] QList<MoneyLine> today() { return awaitTask(data.today(at("2025-06-10T00:00:00.000Z"))); }
  // Stops the whole test program with qFatal when the day doesn't hold exactly one line. QCOMPARE
  // can't be used in a helper that returns a value, because on failure it returns nothing.
  [[nodiscard]] MoneyLine only() {
    const QList<MoneyLine> lines = today();
    if (lines.size() != 1) qFatal("expected one line, got %d", int(lines.size()));
    return lines.first();
  }
};

const char* kNoon = "2025-06-10T12:00:00.000Z";

}  // namespace

class TestPowerSyncReconcileRepository : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row, so a currency left by an
  // earlier test can't change the pound amounts expected in the wording.
  void init() { resetCurrencyForTests(); }

  // The "what" column is a QVariant so that an invalid one can stand for a line that says nothing,
  // which differs from an empty text.
  void aSaleSaysWhatNeedsALook_data() {
    QTest::addColumn<QList<QVariantMap>>("lines");
    QTest::addColumn<QVariant>("what");
    QTest::addColumn<int>("flag");  // -1 none
    // The product_id matches the products row that the test inserts with department_item set. The
    // sale line itself carries no mark of being a department sale.
    const QVariantMap dept{{"name", "Sweets"}, {"product_id", "dept-key"}, {"total_pence", 250}};
    // Has no list price, so the reduction comes from discount_pence: 30 gives "£0.30 off".
    const QVariantMap reduced{
        {"name", "Milk"}, {"discount_source", "price"}, {"discount_pence", 30}, {"total_pence", 90}};
    // Listed at 1.20 for 1.5 kg: 1.80, charged 2.10.
    const QVariantMap raised{{"name", "Cheese"}, {"discount_source", "price"}, {"list_price_pence", 120},
                             {"quantity", 1},    {"quantity_milli", 1500},     {"total_pence", 210}};
    // Charged exactly its list price: 2 x 1.00 is 2.00. The price discount source alone is enough
    // to flag it, with a difference of £0.00.
    const QVariantMap atList{{"name", "Bread"},
                             {"discount_source", "price"},
                             {"list_price_pence", 100},
                             {"quantity", 2},
                             {"total_pence", 200}};
    const QVariantMap plain{{"name", "Tea"}, {"total_pence", 300}};
    QTest::newRow("plain") << QList<QVariantMap>{plain} << QVariant() << -1;
    QTest::newRow("department key") << QList<QVariantMap>{plain, dept} << QVariant("Department key: Sweets £2.50")
                                    << int(MoneyFlag::departmentSale);
    // The reduced line comes first in the sale, so a rule that took the first flagged line would
    // answer with Milk. The department key has to win wherever it stands.
    QTest::newRow("department key beats an override")
        << QList<QVariantMap>{reduced, dept} << QVariant("Department key: Sweets £2.50")
        << int(MoneyFlag::departmentSale);
    QTest::newRow("price reduced") << QList<QVariantMap>{reduced} << QVariant("Price reduced: Milk £0.30 off")
                                   << int(MoneyFlag::priceOverride);
    // The weight counts here, not the quantity of 1: 120 x 1500 / 1000 is 180, and 210 - 180 gives
    // £0.30. Using the quantity would give £0.90.
    QTest::newRow("price raised") << QList<QVariantMap>{raised} << QVariant("Price override: Cheese £0.30 more")
                                  << int(MoneyFlag::priceOverride);
    QTest::newRow("at the list price") << QList<QVariantMap>{atList} << QVariant("Price override: Bread £0.00 more")
                                       << int(MoneyFlag::priceOverride);
  }
  void aSaleSaysWhatNeedsALook() {
    QFETCH(QList<QVariantMap>, lines);
    QFETCH(QVariant, what);
    QFETCH(int, flag);
    Shop shop;
    shop.rows.insert("products", {{"id", "dept-key"}, {"name", "Sweets"}, {"department_item", 1}});
    // The three payments add up to the total of 1000, with cash given twice around a voucher.
    // "Cash + Tokens" below shows that a repeated method is named once, in the place it first
    // appeared.
    shop.rows.sale("s1", "sh1", "ann", kNoon, 1000, {pay("cash", 500), pay("voucher", 200), pay("cash", 300)}, lines);
    const MoneyLine line = shop.only();
    QCOMPARE(line.kind, MoneyKind::sale);
    QCOMPARE(line.totalPence, 1000);
    QCOMPARE(line.saleId, std::optional<QString>("s1"));
    QCOMPARE(line.receiptNumber, std::optional<QString>("R-s1"));
    QCOMPARE(line.howPaid, std::optional<QString>("Cash + Tokens"));
    // An invalid QVariant becomes nullopt, so the plain sale must have no text at all; an empty
    // string would fail.
    QCOMPARE(line.what, what.isValid() ? std::optional<QString>(what.toString()) : std::nullopt);
    QCOMPARE(line.flag, flag < 0 ? std::nullopt : std::optional<MoneyFlag>(MoneyFlag(flag)));
  }

  // Builds one day with rows of different kinds at different times, then checks the lines by
  // position. Changing a time or adding a row shifts the indexes used below.
  void refundsVoidsAndMovements() {
    Shop shop;
    ShiftRows& rows = shop.rows;
    // Both reasons match the paid out's reason_id "k-milk", this one by shared_key and the next by
    // id. Inserting this one first means that plain insertion order would pick the wrong name.
    rows.insert("reasons", {{"id", "r-org"}, {"shared_key", "k-milk"}, {"name", "Milk (everyone)"}});
    rows.insert("reasons", {{"id", "k-milk"}, {"name", "Milk"}});
    rows.sale("s1", "sh1", "ann", "2025-06-10T09:00:00.000Z", 600, {pay("card", 600)});
    // The empty QVariant leaves the refund without a sale, which is what makes it a "No receipt"
    // refund further down.
    rows.refund("r1", "sh1", "bob", "2025-06-10T10:00:00.000Z", 250, QVariant(), {pay("cash", 250)});
    rows.refund("r2", "sh1", "bob", "2025-06-10T10:30:00.000Z", 100, "s1", {pay("card", 100)});
    // Passes no amount or payment method. The line's -600, receipt R-s1 and "Card" have to come
    // from the sale that was voided.
    rows.voidSale("s1", "sh1", "cat", "2025-06-10T11:00:00.000Z");
    // A void with no finished sale behind it: it carries its own amount and till, so its line has
    // no receipt number.
    rows.insert("void_sales", {{"id", "open-1"},
                               {"till_id", "t1"},
                               {"staff_id", "dan"},
                               {"amount_pence", 450},
                               {"reason", "Changed mind"},
                               {"occurred_at", "2025-06-10T11:30:00.000Z"}});
    rows.movement("m-out", "sh1", "paid_out", 400, "2025-06-10T12:00:00.000Z", {{"reason_id", "k-milk"}});
    rows.movement("m-drop", "sh1", "safe_drop", 5000, "2025-06-10T12:30:00.000Z", {{"reason", "Lunch lift"}});
    rows.movement("m-none", "sh1", "no_sale", 0, "2025-06-10T13:00:00.000Z");
    rows.movement("m-top", "sh1", "float_top_up", 1000, "2025-06-10T13:30:00.000Z");
    // A type the repository doesn't know. At 13:40 it would be the newest line, yet its id is
    // absent from the expected list, so it must be left out.
    rows.movement("m-odd", "sh1", "mystery", 1000, "2025-06-10T13:40:00.000Z");
    // Yesterday's and another shop's rows are not the shop's day.
    rows.sale("old", "sh0", "ann", "2025-06-09T23:59:00.000Z", 999, {pay("cash", 999)});
    rows.sale("away", "shx", "eve", kNoon, 999, {pay("cash", 999)}, {}, {{"site_id", "s2"}});

    const QList<MoneyLine> lines = shop.today();
    QStringList ids;
    for (const MoneyLine& line : lines) ids << line.id;
    // The exact list checks three things at once: newest first, the unknown movement dropped, and
    // "old" and "away" kept out.
    QCOMPARE(ids, (QStringList{"m-top", "m-none", "m-drop", "m-out", "open-1", "v-s1", "r2", "r1", "s1"}));

    const MoneyLine top = lines.at(0);
    QCOMPARE(top.kind, MoneyKind::floatTopUp);
    QCOMPARE(top.totalPence, 1000);
    QCOMPARE(top.howPaid, std::optional<QString>("Cash"));
    const MoneyLine none = lines.at(1);
    QCOMPARE(none.totalPence, 0);
    QCOMPARE(none.howPaid, std::nullopt);
    QCOMPARE(none.flag, std::optional<MoneyFlag>(MoneyFlag::noSale));
    const MoneyLine drop = lines.at(2);
    QCOMPARE(drop.kind, MoneyKind::cashLift);
    // Amounts are stored without a sign and signed for the line: money leaving the drawer is
    // negative, so a lift of 5000 reads -5000, while the top-up above stays +1000.
    QCOMPARE(drop.totalPence, -5000);
    QCOMPARE(drop.what, std::optional<QString>("Lunch lift"));
    // The reason with the movement's own id comes before one sharing it as a key.
    QCOMPARE(lines.at(3).what, std::optional<QString>("Milk"));
    QCOMPARE(lines.at(3).totalPence, -400);
    const MoneyLine open = lines.at(4);
    QCOMPARE(open.kind, MoneyKind::voided);
    QCOMPARE(open.totalPence, -450);
    QCOMPARE(open.flag, std::optional<MoneyFlag>(MoneyFlag::voided));
    QCOMPARE(open.receiptNumber, std::nullopt);
    const MoneyLine voided = lines.at(5);
    QCOMPARE(voided.totalPence, -600);
    QCOMPARE(voided.saleId, std::optional<QString>("s1"));
    QCOMPARE(voided.receiptNumber, std::optional<QString>("R-s1"));
    // The line names cat, who made the void, and not ann, who rang up the sale.
    QCOMPARE(voided.staffId, std::optional<QString>("cat"));
    QCOMPARE(voided.howPaid, std::optional<QString>("Card"));
    // A refund tied to a sale shows its own reason and isn't flagged; the one without a sale,
    // checked next, shows "No receipt" and is.
    QCOMPARE(lines.at(6).what, std::optional<QString>("Damaged"));
    QCOMPARE(lines.at(6).flag, std::nullopt);
    const MoneyLine noReceipt = lines.at(7);
    QCOMPARE(noReceipt.totalPence, -250);
    QCOMPARE(noReceipt.what, std::optional<QString>("No receipt"));
    QCOMPARE(noReceipt.flag, std::optional<MoneyFlag>(MoneyFlag::noReceipt));
    // The number belongs to the refund's own slip, so it is present even though there is no sale
    // to point to.
    QCOMPARE(noReceipt.receiptNumber, std::optional<QString>("F-r1"));
    QCOMPARE(noReceipt.saleId, std::nullopt);
  }

  // Methods keep the order in which they first appear, repeats are dropped and an empty method is
  // skipped. With no shop word passed in, a voucher reads "Voucher".
  void paymentWords() {
    QCOMPARE(howPaidOf({"cash", "card", "cash"}), QStringLiteral("Cash + Card"));
    QCOMPARE(howPaidOf({"", "account", "voucher", "gift card"}), QStringLiteral("Account + Voucher + Gift card"));
  }

  // Till 2 is inserted before till 1, so the expected order can't come from insertion. A till
  // without a name answers an empty one, and the till of site s2 stays out.
  void theShopsTills() {
    Shop shop;
    shop.rows.insert("tills", {{"id", "t2"}, {"site_id", "s1"}, {"number", 2}});
    shop.rows.insert("tills", {{"id", "t1"}, {"site_id", "s1"}, {"number", 1}, {"name", "Front"}});
    shop.rows.insert("tills", {{"id", "tx"}, {"site_id", "s2"}, {"number", 1}});
    QCOMPARE(awaitTask(shop.data.tills()), (QList<ShopTill>{{"t1", 1, "Front"}, {"t2", 2, ""}}));
  }

  // An identity callable that answers nothing stands for a PC with no till set up. The call has to
  // throw with a message fit to show, not answer an empty list.
  void needsATill() {
    TillFixture till;
    PowerSyncReconcileRepository data{till.db, [] { return std::optional<TillIdentity>(); }};
    try {
      awaitTask(data.tills());
      // QFAIL records the failure and returns, so reaching this line fails the test instead of
      // passing quietly when nothing is thrown.
      QFAIL("answered without a till");
    } catch (const std::logic_error& error) {
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No till is set up on this PC."));
    }
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncReconcileRepository)
#include "tst_powersync_reconcile_repository.moc"

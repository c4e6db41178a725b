// The shop's rows read from a real encrypted till database: its code as
// staff typed it, its own settings and not another shop's, the special
// hours of a date beside the weekly timetable, and the details its receipts
// are headed with, falling back to what the till was told at set-up.
#include <QTest>

#include "core/data/powersync_shop_repository.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace {

// Reads a shop's code, settings, opening hours and receipt details back through the repository
// from rows the tests insert themselves. Each test builds its own Shops, so it starts with a fresh
// fixture, writes with exec and then waits for the read. Most tests also ask for a shop or date
// that has no row, since an absent row must give an empty result and not another shop's values.
// The weekly timetable below is compared as text, exactly as stored.
const QString kWeekly = QStringLiteral(R"({"mon": [{"open": "9:00", "close": "17:30"}], "tue": []})");

// Opens the fixture's database with a key, so the reads here go through encryption. The base is
// built first, which makes db ready when the repository member takes it.
struct Shops : TillFixture {
  Shops()
      : TillFixture(TillFixtureOptions{
            .databaseKey = QStringLiteral("x'5B8E2F0C4A7D19E36C0B5F8A2D4E7C91B3A6F0D2E5C8B1A4F7D0E3C6B9A2F5E8'")}) {}

  // Waits for the write to finish, so a read on the next line sees the row.
  void exec(const QString& sql, const QVariantList& params = {}) const { awaitTask(db->execute(sql, params)); }

  PowerSyncShopRepository shops{db};
};

}  // namespace

class TestPowerSyncShopRepository : public QObject {
  Q_OBJECT
 private slots:
  void theShopCodeAsTyped_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("a code") << QVariant(QStringLiteral("HS01")) << std::optional<QString>(QStringLiteral("HS01"));
    QTest::newRow("spaces round it") << QVariant(QStringLiteral("  HS01 "))
                                     << std::optional<QString>(QStringLiteral("HS01"));
    // Trimming leaves nothing, and that counts as no code: an empty optional, the same as a NULL
    // column.
    QTest::newRow("only spaces") << QVariant(QStringLiteral("   ")) << std::optional<QString>();
    QTest::newRow("none kept") << QVariant() << std::optional<QString>();
  }
  void theShopCodeAsTyped() {
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QString>, expected);
    Shops till;
    till.exec(QStringLiteral("INSERT INTO sites (id, shop_code) VALUES ('site-1', ?)"), {stored});
    QCOMPARE(awaitTask(till.shops.shopCode(QStringLiteral("site-1"))), expected);
    // site-2 has no row in any of the cases, so even when site-1 holds HS01 the answer must be
    // empty.
    QCOMPARE(awaitTask(till.shops.shopCode(QStringLiteral("site-2"))), std::nullopt);
  }

  void eachShopHasItsOwnSettings() {
    Shops till;
    // Both shops' rows are stored before either is read, so a query that did not filter by site
    // would be caught by the differing minutes, 10 and 45.
    till.exec(QStringLiteral("INSERT INTO site_settings (id, site_id, auto_sign_out_minutes, safe_drop_limit_pence) "
                             "VALUES ('ss-1', 'site-1', 10, 20000), ('ss-2', 'site-2', 45, NULL)"),
              {});
    const TillSettings first = awaitTask(till.shops.shopSettings(QStringLiteral("site-1")));
    QCOMPARE(first.autoSignOutMinutes, std::optional<int>(10));
    QCOMPARE(first.safeDropLimitPence, std::optional<std::int64_t>(20000));
    const TillSettings second = awaitTask(till.shops.shopSettings(QStringLiteral("site-2")));
    QCOMPARE(second.autoSignOutMinutes, std::optional<int>(45));
    // A NULL limit stays unset; it is neither read as 0 nor filled from site-1's 20000.
    QCOMPARE(second.safeDropLimitPence, std::nullopt);
    // A shop without a settings row gets the same settings that fromRow builds from no row at all.
    QCOMPARE(awaitTask(till.shops.shopSettings(QStringLiteral("site-3"))), TillSettings::fromRow(std::nullopt));
  }

  void bothTextsComeFromTheTillDatabase() {
    Shops till;
    till.exec(QStringLiteral("INSERT INTO sites (id, opening_hours) VALUES ('site-1', ?)"), {kWeekly});
    till.exec(QStringLiteral("INSERT INTO site_special_hours (id, site_id, date, slots) "
                             "VALUES ('sh-1', 'site-1', '2025-12-25', '[]')"),
              {});
    const OpeningHoursTexts christmas =
        awaitTask(till.shops.openingHours(QStringLiteral("site-1"), QStringLiteral("2025-12-25")));
    // The special row's empty list comes back as the text [], which is different from no row for
    // the date. A caller can tell a date with no slots from an ordinary one.
    QCOMPARE(christmas.special, std::optional<QString>(QStringLiteral("[]")));
    // The weekly text is returned even though the date has special hours; the repository hands
    // over both and does not choose between them.
    QCOMPARE(christmas.weekly, std::optional<QString>(kWeekly));
    const OpeningHoursTexts ordinary =
        awaitTask(till.shops.openingHours(QStringLiteral("site-1"), QStringLiteral("2025-12-22")));
    // The only special row is for 25 December, so 22 December has none.
    QCOMPARE(ordinary.special, std::nullopt);
    const OpeningHoursTexts elsewhere =
        awaitTask(till.shops.openingHours(QStringLiteral("site-2"), QStringLiteral("2025-12-22")));
    QCOMPARE(elsewhere, OpeningHoursTexts{});
  }

  void theShopsDetailsFallBack() {
    Shops shop;
    // The row lacks values in different ways: a name of spaces, an empty phone and a NULL email.
    // The address has spaces round it.
    shop.exec(
        QStringLiteral("INSERT INTO sites (id, name, address, phone, email, code) VALUES ('s1', '  ', "
                       "' 1 High St ', '', NULL, 'HS')"));
    shop.exec(
        QStringLiteral("INSERT INTO organisations (id, name, legal_name, vat_number, email, company_number) "
                       "VALUES ('o1', 'Corner Shop', ' ', 'GB123', 'hello@corner', '0123')"));
    shop.exec(QStringLiteral("INSERT INTO site_settings (id, site_id, refund_days) VALUES ('set', 's1', 28)"));

    const ReceiptShop details = awaitTask(shop.shops.receiptShop(sampleTillIdentity()));
    QCOMPARE(details.name, QStringLiteral("High Street"));  // the till's identity
    // The organisation's legal name is blank, so its plain name is used. That comes before the
    // identity's own Corner Shop Ltd, which the next test gets when there are no rows.
    QCOMPARE(details.legalName, QStringLiteral("Corner Shop"));
    QCOMPARE(details.address, QStringLiteral("1 High St"));
    // An empty phone becomes an absent one, so it does not count as a number to print.
    QCOMPARE(details.phone, std::nullopt);
    QCOMPARE(details.vatNumber, std::optional<QString>(QStringLiteral("GB123")));
    // The site's email is NULL, so the organisation's is taken.
    QCOMPARE(details.email, std::optional<QString>(QStringLiteral("hello@corner")));
    QCOMPARE(details.companyNumber, std::optional<QString>(QStringLiteral("0123")));
    QCOMPARE(details.code, std::optional<QString>(QStringLiteral("HS")));
    // The refund days come from a third table, site_settings, matched by the site's id.
    QCOMPARE(details.refundDays, std::optional<int>(28));
  }

  void noRowsGiveTheIdentitysDetails() {
    Shops shop;
    const ReceiptShop details = awaitTask(shop.shops.receiptShop(sampleTillIdentity()));
    QCOMPARE(details.name, QStringLiteral("High Street"));
    QCOMPARE(details.legalName, QStringLiteral("Corner Shop Ltd"));
    // The identity supplies no address, and this field is a plain string, so absence shows as an
    // empty text. The refund days are optional and stay unset.
    QCOMPARE(details.address, QString());
    QCOMPARE(details.refundDays, std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncShopRepository)
#include "tst_powersync_shop_repository.moc"

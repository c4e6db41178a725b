// The shop's receipt settings read back from a real encrypted till database:
// which receipt template applies (deleted templates never count), and the
// printing settings held in range.
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "features/sale/data/receipt_settings_read.h"
#include "sale_rows_fixture.h"

namespace {

// Reads the receipt settings through ReceiptSettingsRead from rows that each test has just
// written. The base class holds the database, so it exists before the reader built on it, and the
// till's identity comes from a callback that hands back the sample one. The rows treat
// organisation o1 and site s1 as that till's own, and o2 as a stranger. Tests with a _data method
// run once for each of its rows, with a new fixture each time.
struct Settings : SaleRowsFixture {
  ReceiptSettingsRead settings{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }};
};

}  // namespace

class TestReceiptSettingsRead : public QObject {
  Q_OBJECT

 private slots:
  void theShopsTemplateIsChosen_data() {
    QTest::addColumn<QStringList>("templates");  // "id organisation site|- default deleted"
    QTest::addColumn<QString>("named");          // the shop's receipt_template_id, or empty
    QTest::addColumn<QString>("expected");       // the template used, or empty for the default design
    QTest::newRow("no template") << QStringList{} << ""
                                 << "";
    QTest::newRow("the organisation's default") << QStringList{"def o1 - 1 0"} << ""
                                                << "def";
    QTest::newRow("the one named before a default") << QStringList{"def o1 - 1 0", "named o1 - 0 0"} << "named"
                                                    << "named";
    QTest::newRow("the shop's own default before the organisation's")
        << QStringList{"def o1 - 1 0", "own o1 s1 1 0"} << ""
        << "own";
    // The shop has a template of its own that is not a default. It is not used itself, yet it
    // keeps the organisation's default out, so the default design applies.
    QTest::newRow("the shop's own templates only") << QStringList{"def o1 - 1 0", "own o1 s1 0 0"} << ""
                                                   << "";
    QTest::newRow("a deleted own template does not count") << QStringList{"def o1 - 1 0", "own o1 s1 1 1"} << ""
                                                           << "def";
    QTest::newRow("a deleted named template does not count") << QStringList{"def o1 - 1 0", "gone o1 - 0 1"} << "gone"
                                                             << "def";
    QTest::newRow("another organisation's default") << QStringList{"def o2 - 1 0"} << ""
                                                    << "";
  }
  void theShopsTemplateIsChosen() {
    QFETCH(QStringList, templates);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    Settings shop;
    shop.exec(QStringLiteral("INSERT INTO sites (id, name, logo_url, receipt_template_id) VALUES ('s1', 'High "
                             "Street', 'https://logo', ?)"),
              {named.isEmpty() ? QVariant() : QVariant(named)});
    for (const QString& described : templates) {
      // The parts are read by position, so a row has to fill all five. From "own o1 s1 1 0" come
      // the id own, organisation o1, site s1, a default, not deleted; a dash as the third part
      // becomes a NULL site, which makes the template the organisation's.
      const QStringList part = described.split(u' ');
      shop.exec(QStringLiteral("INSERT INTO receipt_templates (id, organisation_id, site_id, is_default, deleted_at) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {part[0], part[1], part[2] == u"-" ? QVariant() : QVariant(part[2]), part[3].toInt(),
                 part[4] == u"1" ? QVariant(utc(2025, 3, 1, 9)) : QVariant()});
    }

    const std::optional<SqlRow> row = awaitTask(shop.settings.receiptDesignRow());
    // A missing row and a row without an id both count as the default design here, and the logo
    // below is compared just when a row came back.
    QCOMPARE(row ? row->text(u"id").value_or(QString()) : QString(), expected);
    if (row) QCOMPARE(row->text(u"shop_logo_url"), std::optional<QString>(QStringLiteral("https://logo")));
  }

  void printingSettingsFallBackAndStayInRange_data() {
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QVariant>("print");
    QTest::addColumn<QVariant>("listCount");
    QTest::addColumn<ReceiptPrint>("expectedPrint");
    QTest::addColumn<int>("expectedCount");
    QTest::newRow("no row") << false << QVariant() << QVariant() << ReceiptPrint::never << 10;
    QTest::newRow("not set") << true << QVariant() << QVariant() << ReceiptPrint::never << 10;
    QTest::newRow("ask, 7") << true << QVariant("ask") << QVariant(7) << ReceiptPrint::ask << 7;
    QTest::newRow("list, 80") << true << QVariant("list") << QVariant(80) << ReceiptPrint::list << 50;
    // Each value falls back on its own: the unknown word gives never, while -3 is raised to the
    // lower bound 0 and not replaced by the default 10.
    QTest::newRow("unknown, -3") << true << QVariant("sometimes") << QVariant(-3) << ReceiptPrint::never << 0;
  }
  void printingSettingsFallBackAndStayInRange() {
    QFETCH(bool, hasRow);
    QFETCH(QVariant, print);
    QFETCH(QVariant, listCount);
    QFETCH(ReceiptPrint, expectedPrint);
    QFETCH(int, expectedCount);
    Settings shop;
    if (hasRow) {
      shop.exec(QStringLiteral("INSERT INTO site_settings (id, site_id, receipt_print, receipt_list_count) VALUES "
                               "('set', 's1', ?, ?)"),
                {print, listCount});
    }
    QCOMPARE(awaitTask(shop.settings.receiptPrint()), expectedPrint);
    QCOMPARE(awaitTask(shop.settings.receiptListCount()), expectedCount);
  }

  void keyLookAndExemptRates() {
    Settings shop;
    // Asked before any product fields are stored, which shows the default look; the same reader is
    // asked again below and must see the new row.
    QCOMPARE(awaitTask(shop.settings.buttonLook()), ButtonLook::photo);
    shop.exec(QStringLiteral("INSERT INTO organisation_settings (id, organisation_id, product_fields) VALUES ('os', "
                             "'o1', ?)"),
              {QStringLiteral("[\"name\",\"button_colour\"]")});
    // Two rates share the exempt code, so the answer has to hold both ids; the zero rate must stay
    // out of it.
    shop.exec(
        QStringLiteral("INSERT INTO tax_rates (id, code) VALUES ('z', 'zero'), ('e1', 'exempt'), ('e2', "
                       "'exempt')"));
    QCOMPARE(awaitTask(shop.settings.buttonLook()), ButtonLook::colour);
    QCOMPARE(awaitTask(shop.settings.exemptTaxRateIds()), (QSet<QString>{"e1", "e2"}));
  }

  void aTillNotEnrolledIsRefused() {
    SaleRowsFixture shop;
    // Built by hand because Settings supplies an identity, while this callback gives none.
    // Choosing a design then fails, but the exempt rates can still be read and are empty as no
    // rates were written.
    ReceiptSettingsRead settings{shop.db, [] { return std::optional<TillIdentity>(); }};
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(settings.receiptDesignRow()));
    QVERIFY(awaitTask(settings.exemptTaxRateIds()).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestReceiptSettingsRead)
#include "tst_receipt_settings_read.moc"

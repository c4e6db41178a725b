// The till's copy of the shared catalogue in the real database: a code found
// under any spelling of its leading zeros, by the item's own barcode or an
// extra one, only for verified items; a case barcode names the single item.
#include <QTest>

#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/catalogue_rows.h"
#include "features/sale/data/local_shared_catalogue.h"

namespace {

// Puts items and their extra barcodes in with one call, before any look-up runs. The rows are
// chosen as opposites: i1 is stored with a leading zero and i2 with none, i3 is pending and also
// has an extra barcode, i4 is reached through a case barcode, and i5 has no digit but zero.
void keepSharedCopy(const CatalogueDbFixture& till) {
  till.keepRows(
      parse("{'catalogue_items':["
            "{'id':'i1','barcode':'05012345678900','name':'Cola','brand_name':'Fizz','size':'500ml',"
            "'runner_vat_code':'S','sold_by':'each','age_restricted':0,'status':'verified'},"
            "{'id':'i2','barcode':'1234567','name':'Bananas','sold_by':'weight','runner_vat_code':'Z',"
            "'status':'verified'},"
            "{'id':'i3','barcode':'5000000000017','name':'Unchecked','status':'pending'},"
            "{'id':'i4','barcode':'5011111111117','name':'Lager','runner_vat_code':'S','age_restricted':1,"
            "'status':'verified'},"
            "{'id':'i5','barcode':'00000000','name':'Zeros','status':'verified'}],"
            "'catalogue_item_barcodes':["
            "{'id':'b1','catalogue_item_id':'i4','barcode':'15011111111114','kind':'case','units':24},"
            "{'id':'b2','catalogue_item_id':'i3','barcode':'5000000000024','kind':'extra','units':1}]}"));
}

}  // namespace

class TestLocalSharedCatalogue : public QObject {
  Q_OBJECT
 private slots:
  void findsVerifiedItemsUnderAnySpelling_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");  // empty for none
    QTest::newRow("stored with a leading zero, scanned without") << "5012345678900"
                                                                 << "Cola";
    QTest::newRow("stored as scanned") << "05012345678900"
                                       << "Cola";
    // Six zeros in front of 1234567 make 13 digits. The Cola row is the other way round, with the
    // extra zero in the stored code, so neither an exact match nor trimming only the scanned code
    // would pass both.
    QTest::newRow("stored short, scanned padded to 13") << "0000001234567"
                                                        << "Bananas";
    QTest::newRow("stored short, scanned padded to 8") << "01234567"
                                                       << "Bananas";
    // The barcode row b1 holds 24 units, yet the answer is item i4 itself.
    QTest::newRow("case barcode names the single item") << "15011111111114"
                                                        << "Lager";
    QTest::newRow("unverified by its own barcode") << "5000000000017"
                                                   << "";
    // Row b2 carries no status of its own. The pending status of i3, the item it points to, has to
    // rule it out.
    QTest::newRow("unverified by an extra barcode") << "5000000000024"
                                                    << "";
    QTest::newRow("unknown") << "5099999999996"
                             << "";
    // Trimming zeros here would leave nothing to compare, so thirteen zeros must not match the
    // eight stored for i5.
    QTest::newRow("all zeros looked up only as given") << "0000000000000"
                                                       << "";
    QTest::newRow("all zeros as stored") << "00000000"
                                         << "Zeros";
  }
  void findsVerifiedItemsUnderAnySpelling() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    CatalogueDbFixture till;
    keepSharedCopy(till);
    LocalSharedCatalogue shared(till.db);
    const std::optional<SharedItem> item = awaitTask(shared.find(code));
    // A null QString equals an empty one, so a look-up that finds nothing matches the empty name
    // in the table.
    QCOMPARE(item ? item->name : QString(), name);
  }

  void readsTheItemsFacts() {
    CatalogueDbFixture till;
    keepSharedCopy(till);
    LocalSharedCatalogue shared(till.db);
    const SharedItem cola = *awaitTask(shared.find(QStringLiteral("5012345678900")));
    // The two flags at the end come from 'each' and from age_restricted 0.
    QCOMPARE(cola, (SharedItem{QStringLiteral("Cola"), QStringLiteral("Fizz"), QStringLiteral("500ml"),
                               QStringLiteral("S"), false, false}));
    const SharedItem bananas = *awaitTask(shared.find(QStringLiteral("1234567")));
    QVERIFY(bananas.soldByWeight);
    // The Bananas row has no brand_name, which must read as no brand and not fail the look-up.
    QVERIFY(!bananas.brandName);
    // Reached by its case barcode, so the age restriction must come from the item the barcode
    // points to.
    const SharedItem lager = *awaitTask(shared.find(QStringLiteral("15011111111114")));
    QVERIFY(lager.ageRestricted);
  }

  // The row is verified and its code matches, so only the missing name can stop it. The look-up
  // must throw and not answer that the code is unknown, and awaitTask passes the exception on to
  // the test.
  void rowWithoutNameFailsTheLookUp() {
    CatalogueDbFixture till;
    till.keepRows(parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','status':'verified'}]}"));
    LocalSharedCatalogue shared(till.db);
    QVERIFY_THROWS_EXCEPTION(BrokenCatalogueRow, awaitTask(shared.find(QStringLiteral("5012345678900"))));
  }
};

QTEST_GUILESS_MAIN(TestLocalSharedCatalogue)
#include "tst_local_shared_catalogue.moc"

// The VAT rate a product's VAT corresponds to: by id first, then by percent,
// never an exempt rate by percent.
#include <QTest>

#include "features/sale/domain/tax_rate.h"

using Text = std::optional<QString>;

// Each row runs taxRateFor on one product and a short rate list, then compares just the id of what
// came back, with an empty Text meaning that no rate was found.
class TestTaxRate : public QObject {
  Q_OBJECT
 private slots:
  void productsFindTheirRate_data() {
    QTest::addColumn<QList<TaxRate>>("rates");
    QTest::addColumn<Text>("taxRateId");
    QTest::addColumn<int>("vatRate");
    QTest::addColumn<Text>("found");
    const TaxRate standard{"r-std", "std", "Standard", 2000};
    const TaxRate reduced{"r-red", "reduced", "Reduced", 500};
    const TaxRate zero{"r-zero", "zero", "Zero", 0};
    const TaxRate exempt{"r-ex", "exempt", "Exempt", 0};
    // The id wins over the percent: 20 percent would match the standard rate, held as 2000
    // hundredths of a percent, yet r-red is expected.
    QTest::newRow("by id") << QList<TaxRate>{standard, reduced} << Text("r-red") << 20 << Text("r-red");
    QTest::newRow("unknown id falls back to percent")
        << QList<TaxRate>{standard, reduced} << Text("gone") << 5 << Text("r-red");
    QTest::newRow("by percent") << QList<TaxRate>{standard, reduced} << Text() << 20 << Text("r-std");
    QTest::newRow("exempt alone is no zero rate") << QList<TaxRate>{exempt, standard} << Text() << 0 << Text();
    // Both rates are 0 and the exempt one stands first, so taking the first rate with a matching
    // percent would wrongly give r-ex.
    QTest::newRow("zero rate row") << QList<TaxRate>{exempt, zero} << Text() << 0 << Text("r-zero");
    // Naming the exempt rate by id does find it, even with a zero rate ahead of it.
    QTest::newRow("exempt by id") << QList<TaxRate>{zero, exempt} << Text("r-ex") << 0 << Text("r-ex");
    QTest::newRow("no rate at that percent") << QList<TaxRate>{standard} << Text() << 5 << Text();
  }
  void productsFindTheirRate() {
    QFETCH(QList<TaxRate>, rates);
    QFETCH(Text, taxRateId);
    QFETCH(int, vatRate);
    QFETCH(Text, found);
    const Product product{.id = "p", .name = "P", .vatRate = vatRate, .taxRateId = taxRateId};
    const auto rate = taxRateFor(product, rates);
    QCOMPARE(rate ? Text(rate->id) : Text(), found);
  }
};

QTEST_GUILESS_MAIN(TestTaxRate)
#include "tst_tax_rate.moc"

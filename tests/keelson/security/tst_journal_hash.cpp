// Journal hashes and sale and refund digests against answers worked out apart
// from the code: each expected value is the SHA-256 of the text written above
// it (computed with sha256sum), so a change of tag, order, separator or
// encoding shows at once.
#include <QTest>

#include "keelson/security/journal_hash.h"

using namespace std::chrono;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(JournalHashFields)

namespace {

const QString previous = QString(64, u'a');
// 2025-03-09T12:00:00.123456Z: 1741521600123 whole milliseconds.
const Instant noonAndABit = Instant(sys_days(year(2025) / 3 / 9)) + 12h + 123456us;

}  // namespace

class TestJournalHash : public QObject {
  Q_OBJECT
 private slots:
  void journalRowsHashTheirFields_data() {
    QTest::addColumn<JournalHashFields>("row");
    QTest::addColumn<QString>("expected");

    // till.journal.v1.0 / till-7 / 42 / sale / r-100 / shift-3 / staff-9 /
    // staff-1 / 1250 / 1741521600123 / aaaa…(64)
    QTest::newRow("version 1, every field") << JournalHashFields{.tillId = "till-7",
                                                                 .seq = 42,
                                                                 .kind = "sale",
                                                                 .recordId = "r-100",
                                                                 .shiftId = "shift-3",
                                                                 .staffId = "staff-9",
                                                                 .approvedBy = "staff-1",
                                                                 .amountPence = 1250,
                                                                 .at = noonAndABit,
                                                                 .contentHash = std::nullopt,
                                                                 .previousHash = previous}
                                            << "6cf731e8bc957e7c35c600937e5d0eee818cd7801939e088ecc5744d880d6ddf";

    // till.journal.v1.0 / till-7 / 43 / no_sale / r-101 / (four empty lines)
    // / 1741521600123 / aaaa…
    JournalHashFields bare{.tillId = "till-7",
                           .seq = 43,
                           .kind = "no_sale",
                           .recordId = "r-101",
                           .at = noonAndABit,
                           .previousHash = previous};
    QTest::newRow("version 1, nothing optional")
        << bare << "69e8f1ea79dd50ce580b09fe001903d6cd409f29104fd406906148cb92001372";
    // The same with the amount line "0" in place of the empty one.
    JournalHashFields zero = bare;
    zero.amountPence = 0;
    QTest::newRow("an amount of 0 is not an empty amount")
        << zero << "ca54dfbeafb8c6638e3900c3554a0298f62b415264eb78fea9be89f132bbd37d";
    // Less than a millisecond later: the same hash.
    JournalHashFields later = bare;
    later.at = noonAndABit + 543us;
    QTest::newRow("parts of a millisecond are dropped")
        << later << "69e8f1ea79dd50ce580b09fe001903d6cd409f29104fd406906148cb92001372";

    // till.journal.v2.0 / till-7 / 44 / refund / r-102 / shift-3 / staff-9 /
    // (empty) / -500 / 1741521600999 / 792b80e2…(the sale digest below) / aaaa…
    QTest::newRow("version 2 with a content hash")
        << JournalHashFields{.tillId = "till-7",
                             .seq = 44,
                             .kind = "refund",
                             .recordId = "r-102",
                             .shiftId = "shift-3",
                             .staffId = "staff-9",
                             .approvedBy = std::nullopt,
                             .amountPence = -500,
                             .at = Instant(sys_days(year(2025) / 3 / 9)) + 12h + 999999us,
                             .contentHash = "792b80e218fd0ae54b8fefe9bbd7c3936fd479a93d8d4959d5b6d1d559b34096",
                             .previousHash = previous}
        << "c700121f1fb74351d1bf43a3dde7783909c7ef534ab4a524a5356155300b98eb";
  }

  void journalRowsHashTheirFields() {
    QFETCH(JournalHashFields, row);
    QFETCH(QString, expected);
    QCOMPARE(journalHash(row), expected);
  }

  void saleDigestCoversAmountsLinesAndPaymentsInIdOrder() {
    // till.sale.v1.0
    // sale s1 1000 0 167 1000
    // line l1 p1 2 500 20 0 1000 167
    // payment t1 cash 1000 0
    const SaleDigestFields simple{
        .saleId = "s1",
        .subtotalPence = 1000,
        .discountPence = 0,
        .vatPence = 167,
        .totalPence = 1000,
        .lines = {{.id = "l1",
                   .productId = "p1",
                   .quantity = 2,
                   .unitPricePence = 500,
                   .vatRate = 20,
                   .discountPence = 0,
                   .totalPence = 1000,
                   .vatPence = 167}},
        .payments = {{.id = "t1", .method = "cash", .amountPence = 1000, .cashbackPence = 0}}};
    QCOMPARE(saleDigest(simple), "792b80e218fd0ae54b8fefe9bbd7c3936fd479a93d8d4959d5b6d1d559b34096");

    // till.sale.v1.0
    // sale s2 1850 150 283 1700
    // line a-1 p-café 1 350 20 0 350 58
    // line b-2 p4 3 500 20 150 1350 225
    // line b-3 p4 1 0 0 0 0 0
    // payment c-1 card 1000 0
    // payment c-2 cash 700 2000
    const SaleDigestLine a1{.id = "a-1",
                            .productId = "p-café",
                            .quantity = 1,
                            .unitPricePence = 350,
                            .vatRate = 20,
                            .discountPence = 0,
                            .totalPence = 350,
                            .vatPence = 58};
    const SaleDigestLine b2{.id = "b-2",
                            .productId = "p4",
                            .quantity = 3,
                            .unitPricePence = 500,
                            .vatRate = 20,
                            .discountPence = 150,
                            .totalPence = 1350,
                            .vatPence = 225};
    const SaleDigestLine b3{.id = "b-3", .productId = "p4", .quantity = 1};
    const SaleDigestPayment c1{.id = "c-1", .method = "card", .amountPence = 1000, .cashbackPence = 0};
    const SaleDigestPayment c2{.id = "c-2", .method = "cash", .amountPence = 700, .cashbackPence = 2000};
    const QString expected = "c12e8dd1388a09d3c44b5a54e8ba7340e8f62aaa921946639452d27fd5d6d540";
    SaleDigestFields shuffled{.saleId = "s2",
                              .subtotalPence = 1850,
                              .discountPence = 150,
                              .vatPence = 283,
                              .totalPence = 1700,
                              .lines = {b3, a1, b2},
                              .payments = {c2, c1}};
    QCOMPARE(saleDigest(shuffled), expected);
    shuffled.lines = {a1, b2, b3};
    shuffled.payments = {c1, c2};
    QCOMPARE(saleDigest(shuffled), expected);
    // The caller's lists are left as they were.
    shuffled.lines = {b3, a1, b2};
    (void)saleDigest(shuffled);
    QCOMPARE(shuffled.lines.first().id, "b-3");
  }

  void saleDigestSortsIdsByCodePoint_data() {
    QTest::addColumn<QStringList>("lineIds");
    QTest::addColumn<QStringList>("paymentIds");
    QTest::addColumn<QString>("expected");
    // till.sale.v1.0
    // sale s9 200 0 34 200
    // line <each line id, in code-point order> p1 1 100 20 0 100 17
    // payment <each payment id, in code-point order> cash 100 0
    // A character beyond U+FFFF is two UTF-16 units from U+D800 up, so it
    // sorts after U+E000 to U+FFFF by code point but before them by unit.
    QTest::newRow("musical symbol after a private-use character")
        << QStringList{QStringLiteral("\U0001D11E"), QStringLiteral("\uE000")} << QStringList{"t1", "t2"}
        << "5c13f109351c277ed47a570f8d8d183d2c58f667de45371a2757691b882b31f6";
    QTest::newRow("emoji after the replacement character")
        << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD")} << QStringList{"t2", "t1"}
        << "07fae3b8ab6d30c9cf54bc80e1d1dbf049fe456c965d07dd1fe5e8dc2db3cad2";
    QTest::newRow("payment ids: banknote emoji after a full-width letter")
        << QStringList{"l2", "l1"} << QStringList{QStringLiteral("\U0001F4B7"), QStringLiteral("\uFF21")}
        << "590d11b802f9929af687478a7a891bd58a1e120592230982e257ce85f30b5972";
    QTest::newRow("same emoji, then what follows it")
        << QStringList{QStringLiteral("\U0001F600-1"), QStringLiteral("\U0001F600-0")} << QStringList{"t1", "t2"}
        << "78c87ac682dcd9adc2563d6771d399f18d1596452ebbd75606aa8e6b2c1dcd83";
  }
  void saleDigestSortsIdsByCodePoint() {
    QFETCH(QStringList, lineIds);
    QFETCH(QStringList, paymentIds);
    QFETCH(QString, expected);
    SaleDigestFields sale{.saleId = "s9", .subtotalPence = 200, .discountPence = 0, .vatPence = 34, .totalPence = 200};
    for (const QString& id : lineIds) {
      sale.lines << SaleDigestLine{.id = id,
                                   .productId = "p1",
                                   .quantity = 1,
                                   .unitPricePence = 100,
                                   .vatRate = 20,
                                   .discountPence = 0,
                                   .totalPence = 100,
                                   .vatPence = 17};
    }
    for (const QString& id : paymentIds) {
      sale.payments << SaleDigestPayment{.id = id, .method = "cash", .amountPence = 100, .cashbackPence = 0};
    }
    QCOMPARE(saleDigest(sale), expected);
    // Given in the other order, the digest is the same.
    std::reverse(sale.lines.begin(), sale.lines.end());
    std::reverse(sale.payments.begin(), sale.payments.end());
    QCOMPARE(saleDigest(sale), expected);
  }

  void refundDigestCoversItemsWithRestockAndSortsByCharacterCode() {
    // till.refund.v1.0
    // refund f1 -850 -142 -850
    // item X-1 p4 1 500 20 500 83 true
    // item x-2 p7 1 350 20 350 59 false
    // payment q-1 cash 850
    // ("X" sorts before "x" by character code, whatever the PC's language.)
    const RefundDigestFields refund{.refundId = "f1",
                                    .subtotalPence = -850,
                                    .vatPence = -142,
                                    .totalPence = -850,
                                    .items = {{.id = "x-2",
                                               .productId = "p7",
                                               .quantity = 1,
                                               .unitPricePence = 350,
                                               .vatRate = 20,
                                               .totalPence = 350,
                                               .vatPence = 59,
                                               .restock = false},
                                              {.id = "X-1",
                                               .productId = "p4",
                                               .quantity = 1,
                                               .unitPricePence = 500,
                                               .vatRate = 20,
                                               .totalPence = 500,
                                               .vatPence = 83,
                                               .restock = true}},
                                    .payments = {{.id = "q-1", .method = "cash", .amountPence = 850}}};
    QCOMPARE(refundDigest(refund), "ff7ae3ae2003dccbbea98a4792e4e86f298d8c21ed01a329cce1e910f79c6f14");
  }
};

QTEST_GUILESS_MAIN(TestJournalHash)
#include "tst_journal_hash.moc"

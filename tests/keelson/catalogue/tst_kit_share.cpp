// Splitting money: VAT inside gross amounts, amounts shared by weight with the
// spare pennies by largest remainder, kit lines over their parts, and the
// stock of a kit from its parts.
#include <QRandomGenerator>
#include <QTest>

#include <numeric>

#include "keelson/catalogue/kit_share.h"

using Pences = QList<std::int64_t>;
using Kits = std::optional<qint64>;

namespace {
KitComponent part(const QString& id, qint64 quantity, std::optional<qint64> price, int vatRate = 20) {
  return KitComponent{.productId = id, .name = id, .quantity = quantity, .pricePence = price, .vatRate = vatRate};
}

// Stock is in thousandths of a unit, so 2500 on hand is two and a half.
KitComponent stocked(qint64 quantity, std::optional<qint64> onHandMilli, bool trackStock = true) {
  return KitComponent{.productId = "s", .quantity = quantity, .trackStock = trackStock, .onHandMilli = onHandMilli};
}
}  // namespace

// Covers the steps from a kit's line price to its parts: VAT inside a gross amount, pence shared
// by weight, and splitKit, whose rows need both results to come out right. Fixed tables give
// worked examples, a seeded random run checks the sums, and the stock test stands apart from the
// money.
class TestKitShare : public QObject {
  Q_OBJECT
 private slots:
  void vatInRoundsHalfAwayFromZero_data() {
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("vat");
    // VAT inside gross is gross times rate over 100 plus rate: 120 * 20 / 120 = 20, while 199 in
    // the next row gives 33.17, so 33.
    QTest::newRow("a sixth of 120") << 120LL << 20 << 20LL;
    QTest::newRow("199 rounds down") << 199LL << 20 << 33LL;
    QTest::newRow("3 rounds up from a half") << 3LL << 20 << 1LL;
    // The exact value is -0.5; adding a half and rounding down would give 0, and a negative amount
    // would no longer mirror the positive one.
    QTest::newRow("-3 rounds away from zero") << -3LL << 20 << -1LL;
    QTest::newRow("-199") << -199LL << 20 << -33LL;
    QTest::newRow("reduced rate 5%") << 105LL << 5 << 5LL;
    QTest::newRow("half at 5%: 21 gives 1") << 21LL << 5 << 1LL;
    QTest::newRow("zero rate") << 999LL << 0 << 0LL;
    QTest::newRow("nothing") << 0LL << 20 << 0LL;
  }
  void vatInRoundsHalfAwayFromZero() {
    QFETCH(qint64, gross);
    QFETCH(int, rate);
    QFETCH(qint64, vat);
    QCOMPARE(vatIn(gross, rate), vat);
  }

  void sharePenceHandsOutSparePenniesByLargestRemainder_data() {
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<Pences>("weights");
    QTest::addColumn<Pences>("parts");
    QTest::newRow("by weight") << 240LL << Pences{150, 100} << Pences{144, 96};
    QTest::newRow("equal weights: earlier first") << 100LL << Pences{1, 1, 1} << Pences{34, 33, 33};
    // Exact shares are 1.43, 2.86 and 5.71; rounded down they make 8, and the two spare pennies go
    // to the largest fractions, .86 and .71.
    QTest::newRow("largest remainder, not first") << 10LL << Pences{1, 2, 4} << Pences{1, 3, 6};
    QTest::newRow("all zero: equal split") << 5LL << Pences{0, 0} << Pences{3, 2};
    QTest::newRow("all below one: equal split") << 5LL << Pences{-3, 0} << Pences{3, 2};
    QTest::newRow("zero weight gets nothing") << 100LL << Pences{0, 5} << Pences{0, 100};
    QTest::newRow("negative weight counts as zero") << 100LL << Pences{-4, 1, 1} << Pences{0, 50, 50};
    QTest::newRow("nothing to share") << 0LL << Pences{3, 1} << Pences{0, 0};
    QTest::newRow("no weights") << 100LL << Pences{} << Pences{};
    // Rounding down gives -34 three times, or -102; the two pennies over go to the earlier parts,
    // which become -33.
    QTest::newRow("negative amount still adds up") << -100LL << Pences{1, 1, 1} << Pences{-33, -33, -34};
  }
  void sharePenceHandsOutSparePenniesByLargestRemainder() {
    QFETCH(qint64, pence);
    QFETCH(Pences, weights);
    QFETCH(Pences, parts);
    QCOMPARE(sharePence(pence, weights), parts);
  }

  void sharePenceAlwaysHandsOutExactlyTheAmount() {
    // A fixed seed makes a failure come back on the next run with the same numbers.
    QRandomGenerator random(20260314);
    for (int round = 0; round < 20000; ++round) {
      const qint64 pence = random.bounded(round % 10 == 0 ? 10 : 5'000'000);
      Pences weights(1 + random.bounded(8));
      for (auto& weight : weights) {
        switch (random.bounded(4)) {
          case 0:
            weight = 0;
            break;
          case 1:
            weight = -random.bounded(1000);
            break;
          default:
            weight = random.bounded(1'000'000) + 1;
        }
      }
      const Pences parts = sharePence(pence, weights);
      QCOMPARE(parts.size(), weights.size());
      QCOMPARE(std::accumulate(parts.begin(), parts.end(), qint64(0)), pence);
      // Zero parts are demanded only when some weight is at least 1, since otherwise the amount is
      // split equally and parts with weights below 1 do get pence.
      const bool anyWeight = std::any_of(weights.begin(), weights.end(), [](std::int64_t w) { return w >= 1; });
      for (qsizetype i = 0; i < parts.size(); ++i) {
        QVERIFY(parts[i] >= 0);
        if (anyWeight && weights[i] < 1) QCOMPARE(parts[i], 0);
      }
    }
  }

  void kitLinesAreSharedOverTheirParts_data() {
    QTest::addColumn<QList<KitComponent>>("components");
    QTest::addColumn<qint64>("kits");
    QTest::addColumn<qint64>("linePence");
    QTest::addColumn<Pences>("quantities");
    QTest::addColumn<Pences>("parts");
    QTest::addColumn<Pences>("vat");
    // Weights are 1 * 150 and 2 * 50, so 240 splits into 144 and 96. VAT is worked on each share
    // at its own part's rate: 144 holds 24, and the zero-rated part 0.
    QTest::newRow("by price times quantity") << QList<KitComponent>{part("a", 1, 150), part("b", 2, 50, 0)} << 1LL
                                             << 240LL << Pences{1, 2} << Pences{144, 96} << Pences{24, 0};
    QTest::newRow("two kits") << QList<KitComponent>{part("a", 1, 150), part("b", 2, 50)} << 2LL << 480LL
                              << Pences{2, 4} << Pences{288, 192} << Pences{48, 32};
    // A missing price and a price of 0 both weigh nothing, so quantities 1 and 3 take over. The
    // share of 75 holds 12.5 of VAT, which rounds to 13.
    QTest::newRow("no prices: by quantity") << QList<KitComponent>{part("a", 1, std::nullopt), part("b", 3, 0)} << 1LL
                                            << 100LL << Pences{1, 3} << Pences{25, 75} << Pences{4, 13};
    QTest::newRow("one priced part takes it all") << QList<KitComponent>{part("a", 1, std::nullopt), part("b", 1, 80)}
                                                  << 1LL << 100LL << Pences{1, 1} << Pences{0, 100} << Pences{0, 17};
  }
  void kitLinesAreSharedOverTheirParts() {
    QFETCH(QList<KitComponent>, components);
    QFETCH(qint64, kits);
    QFETCH(qint64, linePence);
    QFETCH(Pences, quantities);
    QFETCH(Pences, parts);
    QFETCH(Pences, vat);
    const QList<KitShare> shares = splitKit(components, kits, linePence);
    QCOMPARE(shares.size(), components.size());
    for (qsizetype i = 0; i < shares.size(); ++i) {
      QCOMPARE(shares[i].component, components[i]);
      QCOMPARE(shares[i].quantity, quantities[i]);
      QCOMPARE(shares[i].pence, parts[i]);
      QCOMPARE(shares[i].vatPence(), vat[i]);
    }
  }

  void kitsInStockFollowTheScarcestPart_data() {
    QTest::addColumn<QList<KitComponent>>("components");
    QTest::addColumn<Kits>("kits");
    // 2500 allows 2.5 kits at one unit each, 7000 allows 2.33 at three; the smaller, rounded down,
    // is 2.
    QTest::newRow("scarcest part") << QList<KitComponent>{stocked(1, 2500), stocked(3, 7000)} << Kits(2);
    // Plain integer division would cut -0.5 to 0; rounding down gives -1.
    QTest::newRow("negative stock floors down") << QList<KitComponent>{stocked(1, -500), stocked(1, 9000)} << Kits(-1);
    QTest::newRow("unknown stock counts as none") << QList<KitComponent>{stocked(2, std::nullopt)} << Kits(0);
    QTest::newRow("untracked parts are ignored")
        << QList<KitComponent>{stocked(1, 0, false), stocked(1, 4000)} << Kits(4);
    // With nothing tracked there is no limit to report, so the answer is none rather than 0, which
    // would mean no kits left.
    QTest::newRow("nothing tracked") << QList<KitComponent>{stocked(1, 0, false)} << Kits();
    QTest::newRow("no parts") << QList<KitComponent>{} << Kits();
    // A quantity of 0 must be passed over before any stock is divided by it.
    QTest::newRow("a part with no units sets no limit")
        << QList<KitComponent>{stocked(0, 0), stocked(1, 3000)} << Kits(3);
  }
  void kitsInStockFollowTheScarcestPart() {
    QFETCH(QList<KitComponent>, components);
    QFETCH(Kits, kits);
    QCOMPARE(kitsInStock(components), kits);
  }
};

QTEST_GUILESS_MAIN(TestKitShare)
#include "tst_kit_share.moc"

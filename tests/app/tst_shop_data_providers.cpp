// The shop's data as the sale screen reads it: the layout in force before and
// after the layout store answers, the held-sales flag while loading, winnings
// against the goods, and the drawer's cash without a shift.
#include <QTest>

#include <memory>

#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "support/task_wait.h"

// Lets a QList<CashLine> travel inside a QVariant, which is how the "lines" column below gets from
// its data rows to QFETCH.
Q_DECLARE_METATYPE(QList<CashLine>)

namespace {

// A layout store that answers only when told.
class LateLayouts final : public PosTemplateRepository {
 public:
  // Keeps the listener instead of calling it, so the test itself decides when the store answers.
  // The error listener is dropped: this store never fails.
  std::unique_ptr<PosTemplateWatch> watchTemplate(PosTemplateListener onTemplate, PosTemplateErrorListener) override {
    listener = std::move(onTemplate);
    return std::make_unique<PosTemplateWatch>();
  }
  PosTemplateListener listener;
};

// Starting from the fallback keeps every other field usable, so the id alone tells which layout is
// in force.
PosTemplate layoutNamed(const QString& id) {
  PosTemplate layout = fallbackTemplate();
  layout.id = id;
  layout.name = id;
  return layout;
}

CashLine line(CashMovementType type, std::int64_t pence) {
  CashLine value;
  value.type = type;
  value.amountPence = pence;
  return value;
}

}  // namespace

class TestShopDataProviders : public QObject {
  Q_OBJECT
 private slots:
  void aLayoutIsAlwaysInForce_data() {
    QTest::addColumn<bool>("givenAtStart");
    QTest::newRow("built-in classic first") << false;
    QTest::newRow("the layout read at start first") << true;
  }
  void aLayoutIsAlwaysInForce() {
    QFETCH(bool, givenAtStart);
    ProviderContainer container;
    auto layouts = std::make_shared<LateLayouts>();
    container.overrideWithValue(posTemplateRepositoryProvider, std::shared_ptr<PosTemplateRepository>(layouts));
    if (givenAtStart) {
      // Put in place before activeTemplateProvider is first read, so the start layout is there for
      // the very first value.
      container.overrideWithValue(initialPosTemplateProvider,
                                  std::make_shared<std::optional<PosTemplate>>(layoutNamed(QStringLiteral("start"))));
    }
    auto active = container.read(activeTemplateProvider);
    QCOMPARE(active->value().id, givenAtStart ? QStringLiteral("start") : fallbackTemplate().id);
    QCOMPARE(fallbackTemplate().id, QStringLiteral("orvik"));

    PosTemplate shops = layoutNamed(QStringLiteral("shop"));
    shops.inputMode = InputMode::touch;
    // Plays the store's late answer. `active` is not read from the container again, so the new
    // layout has to arrive in the holder already handed out.
    layouts->listener(shops);
    QCOMPARE(active->value().id, QStringLiteral("shop"));
    QCOMPARE(container.read(inputModeProvider)->value(), InputMode::touch);
  }

  void nothingIsOnHoldWhileTheCountLoads() {
    ProviderContainer container;
    // nullopt stands for a count still loading, which is not the same as a loaded count of 0,
    // though both mean nothing is on hold.
    auto count = std::make_shared<ValueNotifierOf<std::optional<std::int64_t>>>(std::nullopt);
    container.overrideWithValue(heldSalesCountProvider, count);
    auto any = container.read(anyOnHoldProvider);
    QVERIFY(!any->value());
    count->set(2);
    QVERIFY(any->value());
    count->set(0);
    QVERIFY(!any->value());
  }

  void winningsAreCreditedUpToTheGoods_data() {
    QTest::addColumn<QList<CashLine>>("lines");
    QTest::addColumn<bool>("basketEmpty");
    QTest::addColumn<qint64>("goods");
    QTest::addColumn<qint64>("credit");
    // 1500 paid out against goods of 900 credits 900, as the goods are the ceiling; against goods
    // of 2000 it credits the full 1500.
    const CashLine out = line(CashMovementType::paidOut, 1500);
    const CashLine in = line(CashMovementType::paidIn, 200);
    QTest::newRow("more than the goods") << QList<CashLine>{out} << false << qint64(900) << qint64(900);
    QTest::newRow("less than the goods") << QList<CashLine>{out} << false << qint64(2000) << qint64(1500);
    QTest::newRow("on an empty basket") << QList<CashLine>{out} << true << qint64(0) << qint64(0);
    // A paid in is not netted off: 1500 less 200 would still cover goods of 900, yet the expected
    // credit is 0.
    QTest::newRow("with a paid in") << QList<CashLine>{out, in} << false << qint64(900) << qint64(0);
    QTest::newRow("no cash lines") << QList<CashLine>{} << false << qint64(900) << qint64(0);
  }
  void winningsAreCreditedUpToTheGoods() {
    QFETCH(QList<CashLine>, lines);
    QFETCH(bool, basketEmpty);
    QFETCH(qint64, goods);
    QFETCH(qint64, credit);
    std::int64_t winnings = 0;
    // Two steps are tested together: paidOutsOnSale picks the lines that count as winnings, and
    // winningsCredit then caps their sum at the goods.
    for (const CashLine& each : paidOutsOnSale(lines, basketEmpty)) winnings += each.amountPence;
    QCOMPARE(winningsCredit(winnings, goods), credit);
  }

  void theDrawerCashIsNoneWithoutAShift() {
    ProviderContainer container;
    // The provider's value is a function, so reading it is one step and calling it for the cash is
    // another. Without a shift the answer is nullopt rather than 0, which would read as an empty
    // drawer.
    auto drawerCash = container.read(drawerCashProvider);
    QCOMPARE(awaitTask((*drawerCash)()), std::nullopt);
  }
};

QTEST_MAIN(TestShopDataProviders)
#include "tst_shop_data_providers.moc"

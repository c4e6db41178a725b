// The ID checks of the sale: which products ask staff, what each answer leaves
// on the open sale and in its journal, and a check that the screen gives up on.
#include <QTest>

#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/presentation/screen/sale_id_checks.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

namespace {

// An age of 0 means no age rule: the flag is off and minAge is empty rather than 0. The price
// plays no part in the checks.
Product restricted(const QString& id, int age, bool bornBan = false) {
  Product product = item(id, 500);
  product.ageRestricted = age > 0;
  product.minAge = age > 0 ? std::optional<int>(age) : std::nullopt;
  product.bornBan = bornBan;
  return product;
}

// The members are built in the order written, and that order matters: the sale is built from the
// world, and the checks from the sale's notifier and the session.
struct Checking {
  FakeClock clock;
  OpenSaleWorld world;
  OpenSale sale{world};
  ScreenServicesFake session;
  SaleIdChecks checks{sale.notifier, session};

  // Checks `product`, answering the dialog with the chip `key` when it asks.
  std::optional<SaleIdChecks::Result> check(const Product& product, const QString& key) {
    // The check runs up to its question before it returns, so the prompt can be tested at once. It
    // must be answered before the task is awaited, because the task can't finish while the dialog
    // waits for staff.
    auto running = checks.check(product, false);
    if (checks.prompt()->shown()) checks.prompt()->decide(key);
    return awaitTask(std::move(running));
  }
  // An entry without an outcome is listed as an empty string, so the size of the list is still the
  // number of age checks journalled.
  [[nodiscard]] QStringList journalledChecks() const {
    QStringList out;
    for (const TillJournalEntry& entry : sale.journal())
      if (entry.event == TillJournalEvent::ageCheck) out << entry.outcome.value_or(QString());
    return out;
  }
};

}  // namespace

// The tests run SaleIdChecks against a real open sale without any screen. Each starts a check,
// looks at whether the prompt is shown, decides with a chip key or stops, and then awaits the
// result. A result carries a refusal and perhaps an answer, while no result at all means the check
// was abandoned.
class TstSaleIdChecks : public QObject {
  Q_OBJECT

 private slots:
  void eachAnswerLeavesItsMark_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("bornBan");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("journalled");
    QTest::newRow("no age rule asks nobody") << 0 << false << QString() << false << false << 0;
    // An accepted ID writes no age check to the journal, whereas each refusal below does.
    QTest::newRow("alcohol with a passport") << 18 << false << "id-shown-IdShown.passport" << true << false << 0;
    QTest::newRow("alcohol without ID") << 18 << false << "refusal-reason-RefusalReason.noId" << true << true << 1;
    // Old enough but born on or after the cut-off: the refusal and the age
    // proved are both kept.
    QTest::newRow("tobacco to someone born too late")
        << 18 << true << "born-later-IdShown.passport" << true << true << 2;
  }
  void eachAnswerLeavesItsMark() {
    QFETCH(int, age);
    QFETCH(bool, bornBan);
    QFETCH(QString, chip);
    QFETCH(bool, asked);
    QFETCH(bool, refused);
    QFETCH(int, journalled);
    Checking c;
    const Product product = c.world.stock(restricted(QStringLiteral("p1"), age, bornBan));
    auto running = c.checks.check(product, false);
    // Read before the task is awaited, since the prompt is only up while the check is pending.
    QCOMPARE(c.checks.prompt()->shown(), asked);
    if (asked) c.checks.prompt()->decide(chip);
    const std::optional<SaleIdChecks::Result> result = awaitTask(std::move(running));
    QVERIFY(result);
    QCOMPARE(result->refused, refused);
    // An answer comes back exactly when somebody was asked.
    QCOMPARE(result->answer.has_value(), asked);
    // Polled, so journal entries that land shortly after the result are still counted.
    QTRY_COMPARE(c.journalledChecks().size(), journalled);
  }

  void tobaccoRefusedOnceIsRefusedForTheRestOfTheSale() {
    Checking c;
    QCOMPARE(c.sale.notifier.add(c.world.stock(item(QStringLiteral("bread"), 120))), AddOutcome::added);
    const Product cigarettes = c.world.stock(restricted(QStringLiteral("p15"), 18, true));
    QVERIFY(c.check(cigarettes, QStringLiteral("born-later-IdShown.passport"))->refused);
    // Started directly rather than through the helper, which would answer a prompt if one appeared
    // and so hide that staff were asked twice.
    auto again = c.checks.check(cigarettes, false);
    QVERIFY(!c.checks.prompt()->shown());
    const std::optional<SaleIdChecks::Result> result = awaitTask(std::move(again));
    // Refused yet without an answer, because the earlier refusal decided it and nobody was asked
    // this time.
    QVERIFY(result && result->refused && !result->answer);
  }

  void aCheckTheScreenGivesUpOnAnswersNothing() {
    Checking c;
    auto running = c.checks.check(c.world.stock(restricted(QStringLiteral("p7"), 18)), false);
    QVERIFY(c.checks.prompt()->shown());
    // Stopping closes the prompt and also finishes the waiting task with no result. Without that
    // the await below would never end.
    c.checks.stop();
    QVERIFY(!c.checks.prompt()->shown());
    QVERIFY(!awaitTask(std::move(running)));
    QVERIFY(c.journalledChecks().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TstSaleIdChecks)
#include "tst_sale_id_checks.moc"

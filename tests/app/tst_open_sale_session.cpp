// The open sale as the session makes it: a demo container sells and records
// a cash sale end to end, a live till's open basket outlives a restart and
// comes back through the notifier's restore, and the values beside the sale
// fall back when the person or the shift changes.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/db/client_schema.h"
#include "core/demo/mock_store.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

namespace {

// Works on the session's providers without screens: helpers put Ann and a shift into a container,
// pick a plain product and sell it, and the tests then read neighbouring providers to see what
// followed. Two tests start through buildOverrides, one as a demo and one as an enrolled PC
// started twice; the others use a bare ProviderContainer. Asynchronous calls are run to their end
// with awaitTask before their results are checked.
StaffMember person(const QString& id, const QString& name) {
  StaffMember member;
  member.id = id;
  member.name = name;
  return member;
}

Shift openShift(const QString& id) {
  Shift shift;
  shift.id = id;
  shift.openedBy = QStringLiteral("ann");
  shift.openedAt = tillNow();
  return shift;
}

// Ann at the till with shift "shift-1" open.
void atWork(ProviderContainer& container) {
  container.read(currentShiftProvider)->set(openShift(QStringLiteral("shift-1")));
  container.read(currentStaffProvider)->set(person(QStringLiteral("ann"), QStringLiteral("Ann Smith")));
}

// A product of the demo shop that sells at a fixed price.
Product demoProduct(ProviderContainer& container) {
  for (const Product& product : container.read(mockStoreProvider)->products) {
    // Passes over what might need more than one plain add, such as a weight, an age check or a
    // limit per sale. The price is tested for being set before it is read, so a product without
    // one is skipped.
    if (product.forSale() && product.pricePence && *product.pricePence > 0 && product.saleUnit == SaleUnit::each &&
        !product.ageRestricted && !product.isKit && !product.departmentItem && !product.maxPerSale)
      return product;
  }
  // QVERIFY leaves with a bare return, which a function returning a value cannot use, so this
  // helper and sellForCash throw instead.
  throw std::logic_error("the demo shop sells nothing at a fixed price");
}

// A sale of `product` paid in cash with `extra` pence handed over on top.
CompletedSale sellForCash(BasketNotifier& basket, const Product& product, std::int64_t extra) {
  if (basket.add(product) != AddOutcome::added) throw std::logic_error("the product was not added");
  // Read before complete, which empties the basket. With 300 due and an extra of 500 the tender is
  // cash(300, 800), giving 500 in change.
  const std::int64_t due = basket.basket()->totalPence();
  return awaitTask(basket.complete({Tender::cash(due, due + extra)}, {}));
}

}  // namespace

class TestOpenSaleSession : public QObject {
  Q_OBJECT
 private slots:
  void aDemoContainerSellsAndRecordsACashSale() {
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    auto basket = container->read(basketProvider);
    auto ended = container->read(saleEndedProvider);
    auto onShow = container->read(saleEndedOnShowProvider);
    auto next = container->read(nextReceiptProvider);
    const auto numberBefore = next->value();
    QVERIFY(numberBefore);
    // Kept to compare by difference: whatever the demo already has waiting, the sale must add
    // exactly one.
    const int unsentBefore = container->read(syncStatusProvider)->unsent();

    const CompletedSale sale = sellForCash(*basket, demoProduct(*container), 500);

    QVERIFY(basket->empty());
    const auto last = container->read(lastSaleProvider)->value();
    QVERIFY(last);
    QCOMPARE(last->id, sale.record.id);
    QCOMPARE(last->staffId, QStringLiteral("ann"));
    QCOMPARE(container->read(syncStatusProvider)->unsent(), unsentBefore + 1);
    // The number the finished sale took is no longer the next one.
    QVERIFY(next->value());
    QVERIFY(*next->value() != *numberBefore);

    // The sale screen puts the finished sale on show; it gave change, so its
    // figures show until the next customer's first item.
    ended->set(sale);
    QCOMPARE(ended->sale(), std::optional(sale));
    QCOMPARE(onShow->sale(), std::optional(sale));
    QCOMPARE(sale.changePence(), 500);
    QCOMPARE(basket->add(demoProduct(*container)), AddOutcome::added);
    QVERIFY(!ended->sale());
    QVERIFY(!onShow->sale());
  }

  void theCashLinesClearTheSessionsSelection() {
    ProviderContainer container;
    auto selected = container.read(cashLineSelectedProvider);
    auto lines = container.read(cashLinesProvider);
    selected->set(0);
    lines->clear();
    QVERIFY(!selected->value());
  }

  void aLiveTillsOpenBasketComesBackAfterARestart() {
    // Outlives both starts, so the second one finds the enrolment and the stored basket the first
    // left behind.
    StartPc pc(false);
    pc.enrol();
    QString productId = QStringLiteral("beans");
    {
      StartBindings live = awaitTask(buildOverrides(pc.options()));
      auto container = live.makeContainer();
      checkNoDemoRepositories(*container);
      // A product as sync writes it.
      auto db = live.context->database.db;
      // A table name cannot be a bound parameter, so it goes into the text, while the id and the
      // JSON holding the product's columns are bound.
      const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                              .arg(clientSchema().find(QStringLiteral("products"))->storageTable());
      const QJsonObject row{{QStringLiteral("name"), QStringLiteral("Beans")},
                            {QStringLiteral("active"), 1},
                            {QStringLiteral("price_pence"), 95}};
      const QVariantList values{productId, QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact))};
      // The coroutine holds sql and values by reference. Waiting for it in the same statement
      // keeps them, and the lambda itself, alive until the write ends.
      awaitTask(db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> { co_await tx.execute(sql, values); }));

      atWork(*container);
      auto product = awaitTask(container->read(catalogueRepositoryProvider)->productById(productId));
      QVERIFY(product);
      auto basket = container->read(basketProvider);
      // Two adds of one product make a single line of quantity 2, so after the restart one line
      // and an item count of 2 are expected.
      QCOMPARE(basket->add(*product), AddOutcome::added);
      QCOMPARE(basket->add(*product), AddOutcome::added);
      // The copy on the PC is written without waiting; let the store finish.
      QVERIFY(awaitTask(container->read(basketStoreProvider)->read()));
      // The till stops, its database closed, before it starts again.
      container.reset();
      // Closed through the handle taken earlier, since the container is already gone. Assigning
      // empty bindings then lets go of the first start's context as well.
      awaitTask(db->close());
      live = {};
    }
    StartBindings again = awaitTask(buildOverrides(pc.options()));
    auto container = again.makeContainer();
    atWork(*container);
    auto basket = container->read(basketProvider);
    // A stored copy does not come back by itself: the new basket is empty until restore runs. The
    // list restore returns holds what was left out.
    QVERIFY(basket->empty());
    const QList<QString> leftOut = awaitTask(basket->restore());
    QVERIFY(leftOut.isEmpty());
    QCOMPARE(basket->basket()->lines.size(), 1);
    QCOMPARE(basket->basket()->lines.front()->product.id, productId);
    QCOMPARE(basket->basket()->itemCount(), 2);
    QCOMPARE(basket->owner()->id, QStringLiteral("ann"));
    QVERIFY(!container->read(leftOpenProvider)->value());
  }

  void theValuesBesideTheSaleFallBackWithThePerson_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saleStays");
    QTest::addColumn<bool>("printerStays");
    QTest::addColumn<bool>("holdStays");
    QTest::newRow("the same person again") << "same" << true << true << true;
    QTest::newRow("another person") << "another" << false << false << false;
    QTest::newRow("signed out") << "nobody" << false << false << false;
    // The one row where the three part ways: a new shift resets the printer switch but keeps the
    // ended sale and the hold, which go with the person.
    QTest::newRow("a new shift") << "shift" << true << false << true;
  }
  void theValuesBesideTheSaleFallBackWithThePerson() {
    QFETCH(QString, change);
    QFETCH(bool, saleStays);
    QFETCH(bool, printerStays);
    QFETCH(bool, holdStays);
    FakeClock clock;
    ProviderContainer container;
    atWork(container);
    auto basket = container.read(basketProvider);
    auto ended = container.read(saleEndedProvider);
    auto printer = container.read(printerSwitchProvider);
    auto hold = container.read(openByHandProvider);
    auto places = container.read(sessionPlacesProvider);
    // All three values are moved off their resting state first, otherwise a fallback would look
    // the same as no change.
    ended->set(sellForCash(*basket, demoProduct(container), 0));
    printer->set(true);
    hold->hold();

    if (change == QStringLiteral("same")) {
      // The person is built anew with the same id and name, so signing in again must be recognised
      // by value and not by object.
      signIn(*places, person(QStringLiteral("ann"), QStringLiteral("Ann Smith")));
    } else if (change == QStringLiteral("another")) {
      signIn(*places, person(QStringLiteral("bob"), QStringLiteral("Bob Jones")));
    } else if (change == QStringLiteral("nobody")) {
      lockTill(*places);
    } else {
      container.read(currentShiftProvider)->set(openShift(QStringLiteral("shift-2")));
    }

    QCOMPARE(ended->sale().has_value(), saleStays);
    QCOMPARE(printer->on(), printerStays);
    QCOMPARE(hold->held(), holdStays);
  }

  void endingTheShiftNotesWhoEndedItInTheSession() {
    FakeClock clock;
    ProviderContainer container;
    atWork(container);
    endShiftSignOut(*container.read(sessionPlacesProvider));
    // Signing out clears the person, so the shift and the person have to be noted while both are
    // still known.
    QCOMPARE(container.read(shiftEndedByProvider)->value(),
             std::optional(ShiftEndedBy{QStringLiteral("shift-1"), QStringLiteral("ann")}));
    QVERIFY(!container.read(currentStaffProvider)->value());
  }
};

// Runs without a GUI application, as nothing here loads a screen.
QTEST_GUILESS_MAIN(TestOpenSaleSession)
#include "tst_open_sale_session.moc"

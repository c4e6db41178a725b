// The open basket kept on the PC: the document it writes, what a read gives
// back (lenient about times, strict about the shift and the basket), and that
// failures of the store are reported and never reach the caller.
#include <QTest>

#include <memory>
#include <stdexcept>

#include "features/sale/data/basket_store.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

namespace {
// A store whose document operations can be made to fail.
class FlakyStore final : public LocalStore {
 public:
  // Read by the three document operations but not by the secret ones. Each of them checks it
  // before touching inner, so a failed call leaves the kept document exactly as it was.
  bool failing = false;
  // Tests use this directly to plant a document or look at the raw one, going round both the flag
  // and BasketStore.
  MemoryLocalStore inner;

  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    // The function is a coroutine, so the exception is held in the task and comes out where the
    // task is awaited, not at the call.
    if (failing) throw std::runtime_error("disk gone");
    co_return co_await inner.readJson(name);
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    if (failing) throw std::runtime_error("disk gone");
    co_await inner.writeJson(name, document);
  }
  QCoro::Task<> deleteJson(QString name) override {
    if (failing) throw std::runtime_error("disk gone");
    co_await inner.deleteJson(name);
  }
  // The secret operations pass straight through and take no notice of failing.
  QCoro::Task<std::optional<QString>> readSecret(QString name) override { return inner.readSecret(name); }
  QCoro::Task<> writeSecret(QString name, QString secret) override { return inner.writeSecret(name, secret); }
  QCoro::Task<> deleteSecret(QString name) override { return inner.deleteSecret(name); }
};

// One line of two at 125p. The line is copied into a shared const object, so changing the local
// afterwards would not reach the basket.
BasketPtr basketWithMilk() {
  BasketLine line;
  line.id = "l1";
  line.product.id = "milk";
  line.product.name = "Milk";
  line.unitPricePence = 125;
  line.quantity = 2;
  auto basket = std::make_shared<Basket>();
  basket->id = "basket-1";
  basket->lines.push_back(std::make_shared<const BasketLine>(line));
  return basket;
}

// The parsed result is used without a check, so the text must be a time that parseIso accepts.
Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }
}  // namespace

class TestBasketStore : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before every test and every data row, so no document or report carries over.
  // The clock's 09:30 is the savedAt the tests expect.
  void init() {
    _clock = std::make_unique<FakeClock>(at("2026-03-05T09:30:00Z"));
    _store = std::make_unique<FlakyStore>();
    _reported.clear();
    // Keeps just the name of the failed operation, in the order reported, so a test can compare
    // the whole list.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reported << where; });
  }
  void cleanup() {
    // The list of listeners outlives a single test. Left in place, this one would be joined by the
    // next init's, and one failure would be noted twice.
    errorListeners().clear();
    _store.reset();
    _clock.reset();
    resetShopTimeForTests();
  }

  void savedDocumentKeepsItsKeysInOrder() {
    BasketStore store(*_store);
    const BasketPtr basket = basketWithMilk();
    awaitTask(store.save(basket, LeftHow::idle, at("2026-03-05T09:10:00Z"), at("2026-03-05T09:20:00Z"),
                         SaleOwner{"m1", "Sam", 12}, "shift-1", "m1"));
    // Read from inner, so the check sees what was written and not what BasketStore makes of it.
    const auto document = awaitTask(_store->inner.readJson("open_basket"));
    QVERIFY(document);
    // This Json keeps keys in the order they are added, so the order of the lines below is part of
    // what is expected.
    Json expected = Json::object();
    expected["shiftId"] = "shift-1";
    expected["staffId"] = "m1";
    expected["owner"] = SaleOwner{"m1", "Sam", 12}.toJson();
    // Comes from the clock, not from an argument of save. Times are written with milliseconds even
    // when they are whole seconds.
    expected["savedAt"] = "2026-03-05T09:30:00.000Z";
    expected["lastItemAt"] = "2026-03-05T09:10:00.000Z";
    expected["leftAt"] = "2026-03-05T09:20:00.000Z";
    expected["leftHow"] = "idle";
    expected["basket"] = basket->toHeldJson();
    // Compared as text, so a key in another place fails as surely as a wrong value.
    QCOMPARE(QString::fromStdString(document->dump()), QString::fromStdString(expected.dump()));

    // The same document read back must give every field that went in, with the basket still in its
    // held JSON form.
    const auto saved = awaitTask(store.read());
    QVERIFY(saved);
    QCOMPARE(*saved, (SavedBasket{.shiftId = "shift-1",
                                  .staffId = "m1",
                                  .owner = SaleOwner{"m1", "Sam", 12},
                                  .savedAt = at("2026-03-05T09:30:00Z"),
                                  .lastItemAt = at("2026-03-05T09:10:00Z"),
                                  .leftAt = at("2026-03-05T09:20:00Z"),
                                  .leftHow = LeftHow::idle,
                                  .basket = basket->toHeldJson()}));
    QVERIFY(_reported.isEmpty());
  }

  // What is not known is left out of the document altogether, not written as null. savedAt is
  // there because the store supplies it.
  void aSaleStillOpenWritesOnlyWhatIsKnown() {
    BasketStore store(*_store);
    awaitTask(
        store.save(basketWithMilk(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, "shift-1", std::nullopt));
    const auto document = awaitTask(_store->inner.readJson("open_basket"));
    QVERIFY(document);
    QStringList keys;
    for (const auto& [key, value] : document->items()) keys << QString::fromStdString(key);
    QCOMPARE(keys, (QStringList{"shiftId", "savedAt", "basket"}));
  }

  void readingIsLenientAboutTimesOnly_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("hasSavedAt");
    QTest::addColumn<bool>("hasLeftHow");
    QTest::newRow("complete") << R"({"shiftId":"s","savedAt":"2026-03-05T09:30:00Z","leftHow":"lock","basket":{}})"
                              << true << true << true;
    QTest::newRow("savedAt not a time") << R"({"shiftId":"s","savedAt":"yesterday","basket":{}})" << true << false
                                        << false;
    // Carries a lastItemAt that is a list as well; both times are dropped and the rest is still
    // read.
    QTest::newRow("savedAt a number") << R"({"shiftId":"s","savedAt":12,"lastItemAt":[],"basket":{}})" << true << false
                                      << false;
    QTest::newRow("unknown way of leaving")
        << R"({"shiftId":"s","leftHow":"vanished","basket":{}})" << true << false << false;
    // From here on the rows spoil something the read insists on, so nothing comes back and one
    // failure is reported.
    QTest::newRow("no shift") << R"({"basket":{}})" << false << false << false;
    QTest::newRow("shift not text") << R"({"shiftId":5,"basket":{}})" << false << false << false;
    QTest::newRow("basket not an object") << R"({"shiftId":"s","basket":[]})" << false << false << false;
    QTest::newRow("no basket") << R"({"shiftId":"s"})" << false << false << false;
    // The staff id may be missing, as in the rows above, but one that is not text refuses the
    // whole document.
    QTest::newRow("staff id not text") << R"({"shiftId":"s","staffId":7,"basket":{}})" << false << false << false;
  }
  void readingIsLenientAboutTimesOnly() {
    QFETCH(QString, document);
    QFETCH(bool, reads);
    QFETCH(bool, hasSavedAt);
    QFETCH(bool, hasLeftHow);
    // Planted through inner, since save would not write documents as odd as these.
    awaitTask(_store->inner.writeJson("open_basket", Json::parse(document.toStdString())));
    // The temporary BasketStore lives until the end of the full expression, so it is still there
    // while the read is awaited.
    const auto saved = awaitTask(BasketStore(*_store).read());
    QCOMPARE(saved.has_value(), reads);
    // Comparing the whole list also catches a failure reported twice, or a report for a document
    // that was read.
    QCOMPARE(_reported, reads ? QStringList{} : QStringList{"read the open basket"});
    if (!saved) return;
    QCOMPARE(saved->shiftId, "s");
    QCOMPARE(saved->savedAt.has_value(), hasSavedAt);
    QCOMPARE(saved->leftHow.has_value(), hasLeftHow);
    // No row holds a usable lastItemAt: it is missing or, in one row, a list.
    QCOMPARE(saved->lastItemAt, std::nullopt);
  }

  void clearRemovesTheDocumentAndMindsNoneMissing() {
    BasketStore store(*_store);
    // Nothing has been saved yet; the check for no reports at the end covers this call too.
    awaitTask(store.clear());
    // Saved and cleared without waiting: the document ends as the last call left it.
    auto saving = store.save(basketWithMilk(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, "s", "m1");
    // Called while the save's task has not been awaited. If the two could overtake each other, the
    // save might land last and leave a basket behind.
    auto clearing = store.clear();
    awaitTask(saving);
    awaitTask(clearing);
    QCOMPARE(awaitTask(store.read()), std::nullopt);
    QVERIFY(_reported.isEmpty());
  }

  void failuresAreReportedAndLeaveTheDocument() {
    BasketStore store(*_store);
    // The shift id marks which save a document came from: "first" is written before the store
    // starts failing, "second" must never be.
    awaitTask(store.save(basketWithMilk(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, "first", "m1"));
    _store->failing = true;
    awaitTask(store.save(basketWithMilk(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, "second", "m1"));
    awaitTask(store.clear());
    // A read that fails gives the same empty answer as no document; the report is what tells them
    // apart.
    QCOMPARE(awaitTask(store.read()), std::nullopt);
    QCOMPARE(_reported, (QStringList{"save the open basket", "clear the open basket", "read the open basket"}));
    _store->failing = false;
    const auto saved = awaitTask(store.read());
    QVERIFY(saved);
    // Still "first", so neither the failed save nor the failed clear touched what was kept.
    QCOMPARE(saved->shiftId, "first");
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<FlakyStore> _store;
  QStringList _reported;
};

// Runs with a core application and no GUI. The moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestBasketStore)
#include "tst_basket_store.moc"

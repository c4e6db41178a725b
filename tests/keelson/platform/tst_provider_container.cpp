// The provider container: one value per provider and container, made on
// first read, replaced by overrides, and let go in the reverse order of
// making so a value outlives every value made from it.
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/demo/mock_store.h"
#include "keelson/platform/provider_container.h"

namespace {

std::vector<std::string> gone;
int made = 0;

// Notes when it goes, to show the order of letting go.
struct Noted {
  explicit Noted(std::string name) : name(std::move(name)) {}
  ~Noted() { gone.push_back(name); }
  std::string name;
};

const Provider<Noted> baseProvider{"base", [](ProviderContainer&) {
                                     ++made;
                                     return std::make_shared<Noted>("base");
                                   }};
// Made from the base, so it must go before it.
const Provider<Noted> derivedProvider{"derived", [](ProviderContainer& container) {
                                        auto base = container.read(baseProvider);
                                        return std::make_shared<Noted>("derived from " + base->name);
                                      }};

const Provider<int> loopProvider{
    "loop", [](ProviderContainer& container) { return std::make_shared<int>(*container.read(loopProvider) + 1); }};

bool failNext = true;
const Provider<int> flakyProvider{"flaky", [](ProviderContainer&) {
                                    if (std::exchange(failNext, false)) throw std::runtime_error("not yet");
                                    return std::make_shared<int>(7);
                                  }};

}  // namespace

class TestProviderContainer : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    gone.clear();
    made = 0;
  }

  void valueIsMadeOnceAndSharedWithinItsContainer() {
    ProviderContainer one;
    ProviderContainer two;
    QVERIFY(!one.has(baseProvider));
    auto first = one.read(baseProvider);
    QCOMPARE(one.read(baseProvider).get(), first.get());
    QCOMPARE(made, 1);
    QVERIFY(one.has(baseProvider));
    QVERIFY(two.read(baseProvider).get() != first.get());

    // The demo store: one per container, shared by everything made in it.
    QCOMPARE(one.read(mockStoreProvider).get(), one.read(mockStoreProvider).get());
    QVERIFY(one.read(mockStoreProvider).get() != two.read(mockStoreProvider).get());
  }

  void overridesReplaceTheDefault() {
    ProviderContainer container;
    container.overrideWithValue(baseProvider, std::make_shared<Noted>("till"));
    QCOMPARE(container.read(baseProvider)->name, std::string("till"));
    QCOMPARE(container.read(derivedProvider)->name, std::string("derived from till"));
    QCOMPARE(made, 0);

    // Overriding a value already made: holders keep theirs, the next read
    // makes the new one.
    auto held = container.read(baseProvider);
    container.overrideWith(baseProvider, [](ProviderContainer&) { return std::make_shared<Noted>("training"); });
    QVERIFY(container.read(baseProvider).get() != held.get());
    QCOMPARE(container.read(baseProvider)->name, std::string("training"));
    QCOMPARE(held->name, std::string("till"));
  }

  void overrideAfterReadRemakesTheValueAndWhatWasMadeFromIt() {
    ProviderContainer container;
    auto derived = container.read(derivedProvider);
    QCOMPARE(derived->name, std::string("derived from base"));
    derived.reset();
    int baseTold = 0;
    int derivedTold = 0;
    std::string seenByReader;
    auto baseWatch = container.watch(baseProvider, [&] { ++baseTold; });
    auto derivedWatch = container.watch(derivedProvider, [&] {
      ++derivedTold;
      seenByReader = container.read(derivedProvider)->name;
    });

    container.overrideWithValue(baseProvider, std::make_shared<Noted>("till"));
    QCOMPARE(baseTold, 1);
    QCOMPARE(derivedTold, 1);
    // The reader re-read inside its watch and saw the value made from the new one.
    QCOMPARE(seenByReader, std::string("derived from till"));
    QCOMPARE(container.read(derivedProvider)->name, std::string("derived from till"));
    // The old values went, the made-from one first.
    QCOMPARE(gone, (std::vector<std::string>{"derived from base", "base"}));

    // A watch let go hears nothing more; a provider never read tells nobody.
    derivedWatch = ProviderContainer::Watch();
    container.overrideWithValue(baseProvider, std::make_shared<Noted>("again"));
    QCOMPARE(baseTold, 2);
    QCOMPARE(derivedTold, 1);
    int neverReadTold = 0;
    auto unread = container.watch(loopProvider, [&] { ++neverReadTold; });
    container.overrideWithValue(loopProvider, std::make_shared<int>(1));
    QCOMPARE(neverReadTold, 0);
  }

  void aWatchMayOutliveItsContainer() {
    ProviderContainer::Watch watch;
    {
      ProviderContainer container;
      container.read(baseProvider);
      watch = container.watch(baseProvider, [] {});
    }
    watch = ProviderContainer::Watch();
  }

  void valuesGoInReverseOrderOfMaking() {
    {
      ProviderContainer container;
      container.read(derivedProvider);
      QVERIFY(gone.empty());
    }
    QCOMPARE(gone, (std::vector<std::string>{"derived from base", "base"}));
  }

  void faultsInMakingLeaveNothingBehind() {
    ProviderContainer container;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, container.read(loopProvider));
    QVERIFY(!container.has(loopProvider));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, container.read(loopProvider));

    failNext = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, container.read(flakyProvider));
    QVERIFY(!container.has(flakyProvider));
    QCOMPARE(*container.read(flakyProvider), 7);
  }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"

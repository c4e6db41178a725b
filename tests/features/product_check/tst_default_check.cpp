// This PC's default check source and the key that offers it: the kept
// document read on start (anything unreadable leaves "online"), a pick made
// while it is read winning, a pick kept for this run when it cannot be
// saved, and the key offering the source last run until a default is set.
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "features/product_check/data/default_check.h"
#include "features/product_check/presentation/check_button.h"
#include "keelson/errors.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// A store whose reads take a moment of (fake) time and whose writes may fail.
class SlowStore final : public LocalStore {
 public:
  // The wait runs on the fake clock, so a read started by a test stays open until the test
  // advances 10 ms. Writes do not wait, which lets a pick finish while the first read is still
  // open.
  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override {
    co_await sleepFor(10ms);
    co_return co_await _kept.readJson(name);
  }
  QCoro::Task<> writeJson(QString name, LocalDocument document) override {
    // Throws before the inner store is touched, so whatever was kept earlier stays as it was.
    if (refuseWrites) throw std::runtime_error("disk full");
    co_await _kept.writeJson(name, std::move(document));
  }
  QCoro::Task<> deleteJson(QString name) override { co_await _kept.deleteJson(name); }
  QCoro::Task<std::optional<QString>> readSecret(QString name) override { co_return co_await _kept.readSecret(name); }
  QCoro::Task<> writeSecret(QString name, QString secret) override { co_await _kept.writeSecret(name, secret); }
  QCoro::Task<> deleteSecret(QString name) override { co_await _kept.deleteSecret(name); }

  // Goes straight to the inner store, past the wait and past refuseWrites, so a test can set up a
  // document without moving the clock.
  void keep(const char* json) { awaitTask(_kept.writeJson(DefaultCheck::kDocument, LocalDocument::parse(json))); }
  // Also reads past the wait. No document gives an empty text, which the tests compare with
  // QString().
  [[nodiscard]] QString kept() {
    const std::optional<LocalDocument> document = awaitTask(_kept.readJson(DefaultCheck::kDocument));
    return document ? QString::fromStdString(document->dump()) : QString();
  }

  bool refuseWrites = false;

 private:
  MemoryLocalStore _kept;
};

struct Reports {
  Reports() {
    // The listener holds this, so the object must stay where it is until its destructor empties
    // the list.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  ~Reports() { errorListeners().clear(); }
  QStringList wheres;
};

}  // namespace

class TestDefaultCheck : public QObject {
  Q_OBJECT

 private slots:
  void theKeptDefaultIsRead_data() {
    QTest::addColumn<QString>("document");  // empty: none kept
    QTest::addColumn<QString>("source");
    QTest::newRow("both") << R"({"source":"both"})"
                          << "both";
    QTest::newRow("community") << R"({"source":"community"})"
                               << "community";
    // This row and the ones below it fall back to "online" in different ways: an unknown name, a
    // value of the wrong type, a missing key and no document at all.
    QTest::newRow("a name of no source") << R"({"source":"offline"})"
                                         << "online";
    QTest::newRow("not a name") << R"({"source":3})"
                                << "online";
    QTest::newRow("no key") << R"({"other":"both"})"
                            << "online";
    QTest::newRow("nothing kept") << ""
                                  << "online";
  }
  void theKeptDefaultIsRead() {
    QFETCH(QString, document);
    QFETCH(QString, source);
    // Made before the defaults, whose constructor already starts the read that sleeps on this
    // clock.
    FakeClock clock;
    auto store = std::make_shared<SlowStore>();
    // The document has to be in place before DefaultCheck is built. An empty text stores nothing,
    // which is the "nothing kept" row.
    if (!document.isEmpty()) store->keep(document.toUtf8().constData());
    DefaultCheck defaults(store);
    // "online" at once, the kept one as soon as it is read.
    QCOMPARE(defaults.source(), CheckSource::online);
    clock.advance(10ms);
    QCOMPARE(nameOf(defaults.source()), source);
    // A default that was read is not a pick, even when it differs from "online".
    QVERIFY(!defaults.picked());
  }

  void aPickWhileReadingWinsAndIsKept() {
    FakeClock clock;
    auto store = std::make_shared<SlowStore>();
    store->keep(R"({"source":"both"})");
    DefaultCheck defaults(store);
    QSignalSpy changes(&defaults, &DefaultCheck::changed);
    // The first read is still waiting at this point. The pick is written without a wait, so it is
    // complete before the clock moves and the read ends.
    awaitTask(defaults.pick(CheckSource::community));
    clock.advance(10ms);
    QCOMPARE(defaults.source(), CheckSource::community);
    QVERIFY(defaults.picked());
    // The one signal belongs to the pick; the read that ends after it must not announce a second
    // change.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(store->kept(), QStringLiteral(R"({"source":"community"})"));
  }

  void aPickThatCannotBeSavedHoldsForThisRun() {
    FakeClock clock;
    Reports reports;
    auto store = std::make_shared<SlowStore>();
    store->refuseWrites = true;
    DefaultCheck defaults(store);
    clock.advance(10ms);
    // The write throws inside the store, but pick does not pass that on: awaitTask returns
    // normally and the failure shows only in the reports.
    awaitTask(defaults.pick(CheckSource::both));
    QCOMPARE(defaults.source(), CheckSource::both);
    QCOMPARE(reports.wheres, QStringList{"save the default product check"});
    QCOMPARE(store->kept(), QString());
  }

  void theKeyOffersTheLastRunUntilADefaultIsSet() {
    FakeClock clock;
    auto store = std::make_shared<SlowStore>();
    DefaultCheck defaults(store);
    clock.advance(10ms);
    // The host's control: it remembers the source it last ran.
    struct Host : CheckStarter {
      // The button needs the host and the host needs the button, so this pointer is filled in
      // after both exist. It must be set before the first run, since startCheck uses it unchecked.
      CheckButton* key = nullptr;
      QList<CheckSource> ran;
      std::optional<CheckSource> last;
      // Hands the new last source back to the button from within its own run call, and the label
      // compared right after depends on that.
      void startCheck(CheckSource source) override {
        ran << source;
        last = source;
        key->setControl(false, last, true);
      }
    } host;
    CheckButton key(&defaults, host);
    host.key = &key;
    QList<CheckSource>& ran = host.ran;
    std::optional<CheckSource>& last = host.last;
    // Nothing has run yet, so last is empty and the key falls back to the default, "online".
    key.setControl(false, last, true);
    QCOMPARE(key.label(), QStringLiteral("Check online"));
    QCOMPARE(key.icon(), QStringLiteral("public"));

    // Running a source changes what the key offers but not the default: the label turns to
    // community while defaultName stays "online".
    key.run(QStringLiteral("community"));
    QCOMPARE(ran, QList<CheckSource>{CheckSource::community});
    QCOMPARE(key.label(), QStringLiteral("Check community"));
    QCOMPARE(key.icon(), QStringLiteral("groups"));
    QCOMPARE(key.defaultName(), QStringLiteral("online"));

    // From here the default wins over the last run, which was community. The store writes without
    // a wait, so the document can be compared at once.
    key.pickDefault(QStringLiteral("both"));
    QCOMPARE(key.label(), QStringLiteral("Check both"));
    QCOMPARE(key.defaultName(), QStringLiteral("both"));
    QCOMPARE(store->kept(), QStringLiteral(R"({"source":"both"})"));
    // Runs what the label shows, so the host is asked for both and not for its last source,
    // community.
    key.runShown();
    QCOMPARE(ran.last(), CheckSource::both);
    QCOMPARE(key.label(), QStringLiteral("Check both"));
    QCOMPARE(key.icon(), QStringLiteral("public"));

    // While a check runs the key reads "Checking…"; unable to start, it does nothing.
    key.setControl(true, last, false);
    QCOMPARE(key.label(), QStringLiteral("Checking…"));
    QVERIFY(!key.enabled());
    key.runShown();
    key.run(QStringLiteral("online"));
    // Still the two runs from before, community and both: neither way of starting gets through
    // while the key is disabled.
    QCOMPARE(ran.size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestDefaultCheck)
#include "tst_default_check.moc"

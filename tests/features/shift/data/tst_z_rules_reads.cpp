// Who may run the Z on this till, read from the demo shop's shift records
// with the cloud's answers played by the test: the X rule, the shop-wide
// status with its four-second limit (on fake time), this PC's other tills,
// and every failure falling back to rules that let the Z run. Then the
// panel's watch (read again once per 30-second slot of the till clock) and
// the Menu's cache (one read at a time, read again when the shift or its X
// changes, a failure keeping the old rules).
#include <QTest>

#include <chrono>
#include <stdexcept>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/z_rules_reads.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ZRules)
Q_DECLARE_METATYPE(StoreZStatus)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// How the cloud answers the shop-wide status.
enum class Cloud { answers, silent, fails };

// The demo shop's records, with the cloud and this PC's knowledge of the
// shop's other tills played here.
class ShopSays final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;

  Cloud cloud = Cloud::answers;
  StoreZStatus status{};
  std::optional<int> otherTills = 0;  // none: the count fails
  bool xReadFails = false;
  int statusAsked = 0;

  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString>) override {
    ++statusAsked;
    if (cloud == Cloud::fails) throw std::runtime_error("no route to the cloud");
    // A silent cloud answers long after anyone waits for it.
    if (cloud == Cloud::silent) co_await sleepFor(60s);
    co_return status;
  }
  QCoro::Task<int> otherTillCount() override {
    if (!otherTills) throw std::runtime_error("device store unreadable");
    co_return *otherTills;
  }
  QCoro::Task<std::optional<XCount>> usableXCount(Shift shift) override {
    if (xReadFails) throw std::runtime_error("journal unreadable");
    co_return co_await MockShiftRepository::usableXCount(shift);
  }
};

// How each read ended: the look-ups named by each fall-back, and the reads
// that decided.
struct HeardNote final : ZRulesFallbackNote {
  QList<QStringList> fellBacks;
  int decisions = 0;
  void fellBack(const QStringList& reads) override { fellBacks << reads; }
  void decided() override { ++decisions; }
};

// Where reports went while the test ran.
struct Reports {
  QStringList where;
  Reports() {
    errorListeners().push_back(
        [this](const QString& at, const std::exception_ptr&, const ErrorStack&) { where << at; });
  }
  ~Reports() { errorListeners().pop_back(); }
};

enum class XState { none, readOnly, counted };

struct Shop {
  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  std::shared_ptr<ShopSays> shifts = std::make_shared<ShopSays>(store);
  HeardNote note;
  Shift shift;

  explicit Shop(XState x = XState::none) {
    shift.id = QStringLiteral("shift-1");
    shift.openedBy = QStringLiteral("ann");
    shift.openedAt = clock.pcNow() - 4h;
    const Instant xAt = clock.pcNow() - 1h;
    if (x != XState::none) store->xReadTimes << xAt;
    if (x == XState::counted) store->xCounts.insert(shift.id, XCount{25'000, xAt});
  }

  // Loads the rules, moving fake time on until they arrive.
  ZRules load(const TillSettings& settings) {
    auto task = loadZRules(shifts, settings, shift, note);
    std::optional<ZRules> rules;
    QCoro::connect(std::move(task), store.get(), [&rules](ZRules answer) { rules = answer; });
    for (int i = 0; i < 20 && !rules; ++i) {
      QCoreApplication::processEvents();
      if (!rules) clock.advance(500ms);
    }
    // A silent cloud's late answer comes and is dropped.
    clock.advance(60s);
    return rules.value_or(ZRules{false, false, QStringLiteral("(no answer)")});
  }
};

StoreZBlocker blocker(int number, const char* reason) {
  return StoreZBlocker{number, QString(), QString::fromLatin1(reason)};
}

}  // namespace

class TestZRulesReads : public QObject {
  Q_OBJECT

 private slots:
  void theRulesFollowTheXTheShopAndThisPc_data() {
    QTest::addColumn<bool>("xEndCount");
    QTest::addColumn<bool>("zEachTill");
    QTest::addColumn<int>("x");  // XState
    QTest::addColumn<int>("cloud");
    QTest::addColumn<StoreZStatus>("status");
    QTest::addColumn<std::optional<int>>("otherTills");
    QTest::addColumn<ZRules>("expected");
    QTest::addColumn<bool>("statusAsked");

    const auto none = static_cast<int>(XState::none);
    const auto readOnly = static_cast<int>(XState::readOnly);
    const auto counted = static_cast<int>(XState::counted);
    const auto answers = static_cast<int>(Cloud::answers);
    const auto silent = static_cast<int>(Cloud::silent);
    const auto fails = static_cast<int>(Cloud::fails);
    const StoreZStatus open{};
    StoreZStatus backOfficeOnlyX = StoreZStatus::backOffice();
    backOfficeOnlyX.blockers = {blocker(2, "x_not_run")};
    StoreZStatus backOfficeUnsent = StoreZStatus::backOffice();
    backOfficeUnsent.blockers = {blocker(2, "x_not_run"), blocker(3, "unsent")};
    StoreZStatus refusedButOpen;
    refusedButOpen.mayRunZ = false;  // the shop-wide Z's own question, not this till's
    const ZRules mayRun;
    const ZRules backOffice = ZRules::backOffice(QStringLiteral("Close the day from the back office."));

    QTest::newRow("X counted, shop says yes")
        << true << false << counted << answers << open << std::optional(0) << mayRun << true;
    QTest::newRow("no X, its count wanted")
        << true << false << none << answers << open << std::optional(0) << ZRules::xFirstRules() << false;
    QTest::newRow("X read, its count wanted")
        << true << false << readOnly << answers << open << std::optional(0) << ZRules::xFirstRules() << false;
    QTest::newRow("X read, no count wanted")
        << false << false << readOnly << answers << open << std::optional(0) << mayRun << true;
    QTest::newRow("no X, no count wanted")
        << false << false << none << answers << open << std::optional(0) << ZRules::xFirstRules() << false;
    QTest::newRow("Z on each till: the shop is never asked")
        << true << true << counted << fails << open << std::optional(3) << mayRun << false;
    QTest::newRow("Z on each till, X first still")
        << true << true << none << answers << open << std::optional(0) << ZRules::xFirstRules() << false;
    QTest::newRow("no answer in 4 s, alone on this PC")
        << true << false << counted << silent << open << std::optional(0) << mayRun << true;
    QTest::newRow("no answer in 4 s, other tills known")
        << true << false << counted << silent << open << std::optional(2) << backOffice << true;
    QTest::newRow("cloud fails, other tills known")
        << true << false << counted << fails << open << std::optional(1) << backOffice << true;
    QTest::newRow("cloud fails, the count fails too")
        << true << false << counted << fails << open << std::optional<int>() << mayRun << true;
    QTest::newRow("day in back office, only an X blocker")
        << true << false << counted << answers << backOfficeOnlyX << std::optional(0) << backOffice << true;
    QTest::newRow("day in back office, a till with unsent sales")
        << true << false << counted << answers << backOfficeUnsent << std::optional(0)
        << ZRules::backOffice(QStringLiteral("Till 3 has sales waiting to send. Close the day from the back office."))
        << true;
    QTest::newRow("shop status refuses the shop-wide Z")
        << true << false << counted << answers << refusedButOpen << std::optional(0) << mayRun << true;
  }
  void theRulesFollowTheXTheShopAndThisPc() {
    QFETCH(bool, xEndCount);
    QFETCH(bool, zEachTill);
    QFETCH(int, x);
    QFETCH(int, cloud);
    QFETCH(StoreZStatus, status);
    QFETCH(std::optional<int>, otherTills);
    QFETCH(ZRules, expected);
    QFETCH(bool, statusAsked);
    Shop shop(static_cast<XState>(x));
    shop.shifts->cloud = static_cast<Cloud>(cloud);
    shop.shifts->status = status;
    shop.shifts->otherTills = otherTills;
    TillSettings settings;
    settings.xSignOut = true;
    settings.xEndCount = xEndCount;
    settings.zEachTill = zEachTill;

    QCOMPARE(shop.load(settings), expected);
    QCOMPARE(shop.shifts->statusAsked > 0, statusAsked);
  }

  // Failures are reported under their own phrases and let the Z run.
  void failuresAreReportedAndLetTheZRun() {
    Reports reports;
    Shop shop(XState::counted);
    shop.shifts->xReadFails = true;
    shop.shifts->cloud = Cloud::fails;
    shop.shifts->otherTills = std::nullopt;
    QCOMPARE(shop.load(TillSettings{}), ZRules{});
    QVERIFY(reports.where.contains(QStringLiteral("this till\u2019s X for the Z due screen")));
    QVERIFY(reports.where.contains(QStringLiteral("who may run the Z")));
    QVERIFY(reports.where.contains(QStringLiteral("who may run the Z (this PC)")));
  }

  // A read lets the Z run on a guess only when a look-up failed and nothing
  // read stopped the Z; the note names the look-ups in the order tried.
  void aZLetRunOnAGuessIsNoted_data() {
    QTest::addColumn<bool>("xReadFails");
    QTest::addColumn<int>("cloud");
    QTest::addColumn<std::optional<int>>("otherTills");
    QTest::addColumn<QStringList>("fellBack");  // empty: the read decided
    const auto answers = static_cast<int>(Cloud::answers);
    const auto silent = static_cast<int>(Cloud::silent);
    const auto fails = static_cast<int>(Cloud::fails);
    const QString x = QStringLiteral("this till\u2019s X report");
    const QString shop = QStringLiteral("the shop\u2019s Z status");
    const QString pc = QStringLiteral("this PC\u2019s other tills");

    QTest::newRow("every read made") << false << answers << std::optional(0) << QStringList{};
    QTest::newRow("the X unreadable") << true << answers << std::optional(0) << QStringList{x};
    QTest::newRow("no answer in 4 s, alone") << false << silent << std::optional(0) << QStringList{shop};
    QTest::newRow("cloud fails, alone") << false << fails << std::optional(0) << QStringList{shop};
    QTest::newRow("cloud and count fail") << false << fails << std::optional<int>() << QStringList{shop, pc};
    QTest::newRow("every look-up fails") << true << fails << std::optional<int>() << QStringList{x, shop, pc};
    QTest::newRow("cloud fails, other tills: back office") << false << fails << std::optional(2) << QStringList{};
    QTest::newRow("the X unreadable, other tills: back office") << true << silent << std::optional(1) << QStringList{};
  }
  void aZLetRunOnAGuessIsNoted() {
    QFETCH(bool, xReadFails);
    QFETCH(int, cloud);
    QFETCH(std::optional<int>, otherTills);
    QFETCH(QStringList, fellBack);
    Shop shop(XState::counted);
    shop.shifts->xReadFails = xReadFails;
    shop.shifts->cloud = static_cast<Cloud>(cloud);
    shop.shifts->otherTills = otherTills;
    TillSettings settings;
    settings.xSignOut = true;
    shop.load(settings);
    if (fellBack.isEmpty()) {
      QCOMPARE(shop.note.fellBacks, QList<QStringList>{});
      QCOMPARE(shop.note.decisions, 1);
    } else {
      QCOMPARE(shop.note.fellBacks, QList<QStringList>{fellBack});
      QCOMPARE(shop.note.decisions, 0);
    }
  }

  // A step that waits on the rules (the Menu's Z, a Z resumed after a
  // restart) gives the read time for its own bounded look-ups, so a silent
  // cloud is heard as the read's fallback; a read that hangs or fails as a
  // whole also lets the Z run, and that is heard too. A refusal stands.
  void aStepWaitingOnTheRulesHearsEveryFallback_data() {
    QTest::addColumn<QString>("read");
    QTest::addColumn<ZRules>("rules");
    QTest::addColumn<QList<QStringList>>("fellBacks");
    const QStringList shop{QStringLiteral("the shop\u2019s Z status")};
    const QStringList whole{QStringLiteral("who may run the Z")};
    QTest::newRow("the cloud silent for its 4 s") << "silent" << ZRules{} << QList<QStringList>{shop};
    QTest::newRow("the whole read hangs") << "hangs" << ZRules{} << QList<QStringList>{whole};
    QTest::newRow("the whole read fails") << "fails" << ZRules{} << QList<QStringList>{whole};
    QTest::newRow("the day in the back office")
        << "backOffice" << ZRules::backOffice(closeFromBackOfficeWords()) << QList<QStringList>{};
  }
  void aStepWaitingOnTheRulesHearsEveryFallback() {
    QFETCH(QString, read);
    QFETCH(ZRules, rules);
    QFETCH(QList<QStringList>, fellBacks);
    Shop shop(XState::counted);
    auto note = std::make_shared<HeardNote>();
    if (read == u"silent") shop.shifts->cloud = Cloud::silent;
    if (read == u"backOffice") shop.shifts->status = StoreZStatus::backOffice();
    ZRulesLoad load = [&shop, note]() { return loadZRules(shop.shifts, TillSettings{}, shop.shift, *note); };
    if (read == u"hangs") {
      load = []() -> QCoro::Task<ZRules> {
        co_await sleepFor(60s);
        co_return ZRules::backOffice(QStringLiteral("too late"));
      };
    }
    if (read == u"fails") {
      load = []() -> QCoro::Task<ZRules> {
        throw std::runtime_error("shift records unreadable");
        co_return ZRules{};
      };
    }
    std::optional<ZRules> answer;
    QCoro::connect(readZRulesWithin(load, note), shop.store.get(), [&answer](ZRules given) { answer = given; });
    for (int i = 0; i < 40 && !answer; ++i) {
      QCoreApplication::processEvents();
      if (!answer) shop.clock.advance(500ms);
    }
    shop.clock.advance(60s);
    QCOMPARE(answer, std::optional<ZRules>(rules));
    QCOMPARE(note->fellBacks, fellBacks);
  }

  // The X rule needs both the sign-out rule and an open shift.
  void withoutAnOpenShiftOnlyTheShopDecides() {
    Shop shop(XState::none);
    auto task = loadZRules(shop.shifts, TillSettings{}, std::nullopt, shop.note);
    QCOMPARE(awaitTask(task), ZRules{});
  }

  // The panel's rules: read at once, then again only when the till clock
  // enters a new 30-second slot.
  void thePanelReadsAgainOncePerSlot() {
    const Instant start = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h + 1s;
    ValueNotifierOf<Instant> tillClock{start};
    int reads = 0;
    ZRules next;
    ZRulesWatch watch(tillClock, [&]() -> QCoro::Task<ZRules> {
      ++reads;
      co_return next;
    });
    QCOMPARE(reads, 1);
    QCOMPARE(watch.value(), std::optional<ZRules>(ZRules{}));

    next = ZRules::xFirstRules();
    tillClock.set(start + 28s);  // same slot
    QCOMPARE(reads, 1);
    tillClock.set(start + 29s);  // the next slot
    QCOMPARE(reads, 2);
    QCOMPARE(watch.value(), std::optional<ZRules>(ZRules::xFirstRules()));
    tillClock.set(start + 45s);
    QCOMPARE(reads, 2);
  }

  // The Menu's cache: may run at first; one read at a time; a new shift or
  // its X done reads again; a failed read keeps what it had.
  void theCacheReadsOneAtATimeAndKeepsItsRulesOnFailure() {
    FakeClock clock;
    Reports reports;
    ValueNotifierOf<std::optional<Shift>> openShift{std::nullopt};
    int reads = 0;
    bool fail = false;
    ZRules next = ZRules::xFirstRules();
    ZRulesCache cache(openShift, [&]() -> QCoro::Task<ZRules> {
      ++reads;
      co_await sleepFor(1s);
      if (fail) throw std::runtime_error("shift records unreadable");
      co_return next;
    });
    QCOMPARE(cache.value(), ZRules{});
    QVERIFY(!cache.loaded());  // a stand-in until read
    QCOMPARE(reads, 0);

    cache.refresh();
    cache.refresh();  // a read is running: nothing more
    QCOMPARE(reads, 1);
    QVERIFY(!cache.loaded());
    clock.advance(1s);
    QCOMPARE(cache.value(), ZRules::xFirstRules());
    QVERIFY(cache.loaded());

    Shift shift;
    shift.id = QStringLiteral("shift-1");
    openShift.set(shift);
    QCOMPARE(reads, 2);
    clock.advance(1s);
    openShift.set(shift);  // nothing moved
    QCOMPARE(reads, 2);
    shift.xDone = true;
    next = ZRules{};
    openShift.set(shift);
    QCOMPARE(reads, 3);
    clock.advance(1s);
    QCOMPARE(cache.value(), ZRules{});

    fail = true;
    next = ZRules::xFirstRules();
    cache.refresh();
    clock.advance(1s);
    QCOMPARE(cache.value(), ZRules{});
    QVERIFY(reports.where.contains(QStringLiteral("who may run the Z (for the Menu)")));
    // Not stuck after the failure.
    fail = false;
    cache.refresh();
    clock.advance(1s);
    QCOMPARE(cache.value(), ZRules::xFirstRules());
  }
};

QTEST_MAIN(TestZRulesReads)
#include "tst_z_rules_reads.moc"

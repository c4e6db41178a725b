// The drawer's cash against the shop's safe-drop limit: the level for each
// expected cash around the warning share and the limit, nothing read without
// a shift or a limit, a failed read of the figures reported and taken as
// none; and the watch the sale screen listens to, which says nothing until
// the settings arrive and tells only the newest working-out.
#include <QTest>

#include <chrono>
#include <stdexcept>

#include "core/demo/mock_store.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/data/safe_drop_check.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(SafeDropLevel)
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The demo shop's records with the shift's expected cash set by the test.
class Drawer final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;

  std::int64_t expectedPence = 0;
  bool fails = false;
  int reads = 0;
  // A read waits this long on the clock seam before it answers.
  Millis takes{0};

  QCoro::Task<ShiftTotals> totals(Shift, TotalsOptions) override {
    ++reads;
    const std::int64_t expected = expectedPence;
    if (takes.count() > 0) co_await sleepFor(takes);
    if (fails) throw std::runtime_error("figures unreadable");
    ShiftTotals totals;
    totals.floatPence = expected;
    co_return totals;
  }
};

Shift openShift() {
  Shift shift;
  shift.id = QStringLiteral("shift-1");
  return shift;
}

TillSettings limitOf(std::optional<std::int64_t> limit, std::optional<int> warn) {
  TillSettings settings;
  settings.safeDropLimitPence = limit;
  settings.safeDropWarnPercent = warn;
  return settings;
}

}  // namespace

class TestSafeDropCheck : public QObject {
  Q_OBJECT

 private slots:
  void theLevelFollowsTheExpectedCash_data() {
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<std::optional<std::int64_t>>("limit");
    QTest::addColumn<std::optional<int>>("warn");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<SafeDropLevel>("level");
    QTest::addColumn<bool>("figuresRead");
    using L = SafeDropLevel;
    const std::optional<std::int64_t> limit = 50'000;
    QTest::newRow("below the warning") << true << limit << std::optional(90) << qint64(44'999) << L::none << true;
    QTest::newRow("at the warning share") << true << limit << std::optional(90) << qint64(45'000) << L::near << true;
    QTest::newRow("at the limit") << true << limit << std::optional(90) << qint64(50'000) << L::near << true;
    QTest::newRow("over the limit") << true << limit << std::optional(90) << qint64(50'001) << L::over << true;
    QTest::newRow("warning at half") << true << limit << std::optional(50) << qint64(25'000) << L::near << true;
    QTest::newRow("warning off") << true << limit << std::optional<int>() << qint64(45'000) << L::none << true;
    QTest::newRow("warning off, over") << true << limit << std::optional<int>() << qint64(50'001) << L::over << true;
    QTest::newRow("no limit set") << true << std::optional<std::int64_t>() << std::optional(90) << qint64(90'000)
                                  << L::none << false;
    QTest::newRow("no open shift") << false << limit << std::optional(90) << qint64(90'000) << L::none << false;
  }
  void theLevelFollowsTheExpectedCash() {
    QFETCH(bool, shiftOpen);
    QFETCH(std::optional<std::int64_t>, limit);
    QFETCH(std::optional<int>, warn);
    QFETCH(qint64, expected);
    QFETCH(SafeDropLevel, level);
    QFETCH(bool, figuresRead);
    auto drawer = std::make_shared<Drawer>(std::make_shared<MockStore>());
    drawer->expectedPence = expected;
    const std::optional<Shift> shift = shiftOpen ? std::optional(openShift()) : std::nullopt;
    QCOMPARE(awaitTask(checkSafeDrop(drawer, limitOf(limit, warn), shift)), level);
    QCOMPARE(drawer->reads > 0, figuresRead);
  }

  void aFailedReadIsReportedAndGivesNone() {
    QStringList where;
    errorListeners().push_back(
        [&where](const QString& at, const std::exception_ptr&, const ErrorStack&) { where << at; });
    auto drawer = std::make_shared<Drawer>(std::make_shared<MockStore>());
    drawer->expectedPence = 90'000;
    drawer->fails = true;
    const SafeDropLevel level = awaitTask(checkSafeDrop(drawer, limitOf(50'000, 90), openShift()));
    errorListeners().pop_back();
    QCOMPARE(level, SafeDropLevel::none);
    QCOMPARE(where, QStringList{QStringLiteral("safe drop limit")});
  }

  // Nothing until the settings arrive; then each working-out replaces the
  // last, and one overtaken by a newer one is never told.
  void theWatchWaitsForTheSettingsAndTellsTheNewest() {
    FakeClock clock;
    auto drawer = std::make_shared<Drawer>(std::make_shared<MockStore>());
    drawer->expectedPence = 45'000;
    std::optional<TillSettings> settings;
    SafeDropWatch::Inputs in;
    in.shifts = drawer;
    in.shift = [] { return std::optional(openShift()); };
    in.settings = [&settings] { return settings; };
    SafeDropWatch watch(std::move(in));
    QList<SafeDropLevel> told;
    QObject::connect(&watch, &ValueNotifier::changed, [&] { told << *watch.value(); });
    QCOMPARE(watch.value(), std::nullopt);
    QCOMPARE(drawer->reads, 0);

    settings = limitOf(50'000, 90);
    watch.again();
    QCOMPARE(told, QList<SafeDropLevel>{SafeDropLevel::near});

    // A slow working-out overtaken by a quicker one.
    drawer->takes = 2s;
    drawer->expectedPence = 60'000;
    watch.again();
    drawer->takes = 1s;
    drawer->expectedPence = 10'000;
    watch.again();
    QCOMPARE(watch.value(), std::optional(SafeDropLevel::near));  // kept while worked out again
    clock.advance(3s);
    QCOMPARE(told, (QList<SafeDropLevel>{SafeDropLevel::near, SafeDropLevel::none}));
  }
};

QTEST_MAIN(TestSafeDropCheck)
#include "tst_safe_drop_check.moc"

// The demo till's sale screen as it runs, at the end of the shop day on fake
// time: the Z reminder shows at its minute as the screen's clock ticks, and
// a shift opened on an earlier day puts the "Z report due" cover over the
// screen, which keeps scans from the sale beneath and locks the till. The
// drawer's cash nearing the shop's safe-drop limit is told once and
// journalled; going over it brings the safe drop warning over the screen. A
// Z let run because the cloud could not be asked is journalled once.
#include <QQuickItem>
#include <QTest>

#include <algorithm>

#include "app/session/day_end_providers.h"
#include "features/shift/data/mock_shift_repository.h"
#include "support/running_till.h"

using namespace std::chrono;

namespace {

const QByteArray kTill = R"(
import QtQuick
import Vantrel.App
Item {
    id: root
    required property PosApp app
    width: 1440; height: 900
    Loader {
        id: screen
        anchors.fill: parent
        function show() {
            if (root.app.controller) setSource(root.app.screen, { controller: root.app.controller })
        }
        Component.onCompleted: show()
        Connections {
            target: root.app
            function onScreenChanged() { screen.show() }
        }
    }
}
)";

const QString kMilk = QStringLiteral("5012345000046");

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The demo shop's shift records, with the cloud saying the day is closed from
// the back office because till 3 has sales waiting to send.
class DayInBackOffice final : public MockShiftRepository {
 public:
  DayInBackOffice(std::shared_ptr<MockStore> store, Millis answerAfter = Millis(0))
      : MockShiftRepository(std::move(store)), _answerAfter(answerAfter) {}
  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString>) override {
    if (_answerAfter > Millis(0)) co_await sleepFor(_answerAfter);
    StoreZStatus status = StoreZStatus::backOffice();
    status.blockers = {StoreZBlocker{3, QString(), QStringLiteral("unsent")}};
    co_return status;
  }

 private:
  Millis _answerAfter;
};

// The demo shop's shift records, with the cloud failing every question.
class CloudUnreachable final : public MockShiftRepository {
 public:
  using MockShiftRepository::MockShiftRepository;
  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString>) override {
    throw std::runtime_error("no route to the cloud");
    co_return StoreZStatus{};
  }
};

// What the cloud says of the shop's day.
enum class Cloud { answers, dayInBackOffice, slowDayInBackOffice, unreachable };

// The demo till signed in on a shift opened at `openedAt`, with the shop
// closing at `closeMinute` and wanting a Z every day or not.
struct DayEndTill : TillOnShift {
  DayEndTill(StartPc& pc, Instant openedAt, std::optional<int> closeMinute, bool zEveryDay,
             Cloud cloud = Cloud::answers)
      : TillOnShift(pc, {.shiftOpenedAt = openedAt,
                         .overrides =
                             [this, closeMinute, zEveryDay, cloud](ProviderContainer& c) {
                               if (cloud == Cloud::dayInBackOffice)
                                 c.overrideWithValue<ShiftRepository>(shiftRepositoryProvider,
                                                                      std::make_shared<DayInBackOffice>(shop));
                               if (cloud == Cloud::slowDayInBackOffice)
                                 c.overrideWithValue<ShiftRepository>(
                                     shiftRepositoryProvider, std::make_shared<DayInBackOffice>(shop, seconds(3)));
                               if (cloud == Cloud::unreachable)
                                 c.overrideWithValue<ShiftRepository>(shiftRepositoryProvider,
                                                                      std::make_shared<CloudUnreachable>(shop));
                               c.overrideWithValue(zCloseMinuteProvider,
                                                   std::make_shared<ValueNotifierOf<std::optional<int>>>(closeMinute));
                               c.overrideWithValue(zDueLockProvider, std::make_shared<FlagHolder>(zEveryDay));
                             },
                         .windowQml = kTill,
                         .quietMs = 60}) {}

  [[nodiscard]] bool toastSays(const QString& text) const {
    QQuickItem* toast = find("toast-message");
    return shown(toast) && textOf(toast) == text;
  }
  // The shop asks for no X report at sign-out.
  void noXAtSignOut() {
    TillSettings settings;
    settings.xSignOut = false;
    shop->tillSettings = settings;
  }
  // The open shift with this much cash expected in the drawer (all of it float).
  void drawerHolds(std::int64_t pence) {
    auto shift = container->read(currentShiftProvider);
    Shift moved = *shift->value();
    moved.floatPence = pence;
    shift->set(moved);
  }
  [[nodiscard]] int journalled(TillJournalEvent event) const {
    return static_cast<int>(std::count_if(shop->journal.cbegin(), shop->journal.cend(),
                                          [event](const TillJournalEntry& entry) { return entry.event == event; }));
  }
};

// The shop's wall time on the fake PC's first day (9 March 2025, GMT).
Instant shopAt(int day, int h, int mi) {
  return shopInstant(local_days(year(2025) / 3 / day) + hours(h) + minutes(mi));
}

}  // namespace

class TestTillDayEnd : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    QCoro::waitFor(useTimeZone("Europe/London"));
  }
  void cleanup() { resetShopTimeForTests(); }

  // The shop closes at 12:40; reminders start half an hour before. The PC's
  // clock starts at 12:00.
  void theZReminderShowsAtItsMinute() {
    StartPc pc;
    DayEndTill till(pc, shopAt(9, 8, 0), 12 * 60 + 40, false);
    QVERIFY(till.show());
    const QString reminder = QStringLiteral("Run your X report and end your shift");
    pc.clock.advance(minutes(9) + seconds(45));
    till.ui->settle();
    QVERIFY(!till.toastSays(reminder));
    QCOMPARE(till.sound->reminders, 0);

    pc.clock.advance(seconds(15));
    QVERIFY(till.pumpUntil([&] { return till.toastSays(reminder); }));
    QCOMPARE(till.sound->reminders, 1);
    QVERIFY(!shown(till.find("z-due")));
    till.ui->saveScreen(QStringLiteral("till-z-reminder"));
  }

  // Opened yesterday with a Z wanted every day: the cover is up at once,
  // nothing scanned reaches the sale, and "Lock till" signs out.
  void aShiftPastItsZIsCoveredByTheZDuePanel() {
    StartPc pc;
    DayEndTill till(pc, shopAt(8, 9, 0), std::nullopt, true);
    QVERIFY(till.show());
    QVERIFY(till.pumpUntil([&] { return shown(till.find("z-due")); }));
    QCOMPARE(textOf(till.find("z-due-title")), QStringLiteral("Z report due"));
    QCOMPARE(textOf(till.find("z-due-opened")), QStringLiteral("Sat 8 Mar, 9:00 AM"));
    QVERIFY(shown(till.find("z-due-run")));
    QVERIFY(shown(till.find("z-due-lock")));
    till.ui->saveScreen(QStringLiteral("till-z-due"));

    till.scan(kMilk);
    QCOMPARE(till.lineCount(), 0);

    till.ui->click(QStringLiteral("z-due-lock"));
    QVERIFY(till.pumpUntil([&] { return !till.container->read(currentStaffProvider)->value(); }));
  }

  // "Run Z report" on the panel leads to the Z itself: the drawer is counted,
  // the end of day confirmed, and the day's shift closes with its Z stored.
  void theZDuePanelRunsTheZ() {
    StartPc pc;
    DayEndTill till(pc, shopAt(8, 9, 0), std::nullopt, true);
    till.noXAtSignOut();
    QVERIFY(till.show());
    QVERIFY(till.pumpUntil([&] { return shown(till.find("z-due-run")); }));
    till.ui->click(QStringLiteral("z-due-run"));
    const bool checks = till.pumpUntil([&] { return shown(till.find("end-of-day-checks")); });
    till.ui->saveScreen(QStringLiteral("till-z-checks"));
    QVERIFY(checks);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("checks-next")); }));
    QCOMPARE(textOf(till.find("z-title")), QStringLiteral("Z Report (Day End)"));
    till.ui->click(QStringLiteral("checks-next"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("close-done-counting")); }));
    QCOMPARE(till.journalled(TillJournalEvent::zStarted), 1);
    till.ui->click(QStringLiteral("close-done-counting"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("count-correct")); }));
    till.ui->click(QStringLiteral("count-correct"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("close-question-yes")); }));
    till.ui->click(QStringLiteral("close-question-yes"));
    QVERIFY(till.pumpUntil([&] { return !till.container->read(currentShiftProvider)->value(); }));
    QCOMPARE(till.shop->closedShiftIds.size(), 1);
  }

  // The shop closes the day from the back office: the panel says why instead
  // of offering the Z, and the Menu's cached rules (read as the screen
  // starts) agree.
  void theZDuePanelSaysWhyTheDayClosesElsewhere() {
    StartPc pc;
    DayEndTill till(pc, shopAt(8, 9, 0), std::nullopt, true, Cloud::dayInBackOffice);
    till.noXAtSignOut();
    QVERIFY(till.show());
    const QString why = QStringLiteral("Till 3 has sales waiting to send. Close the day from the back office.");
    QVERIFY(till.pumpUntil([&] { return shown(till.find("z-due-note")); }));
    QCOMPARE(textOf(till.find("z-due-note")), why);
    QVERIFY(!shown(till.find("z-due-run")));
    QVERIFY(shown(till.find("z-due-lock")));
    QCOMPARE(till.container->read(zRulesCacheProvider)->value(), ZRules::backOffice(why));
    till.ui->saveScreen(QStringLiteral("till-z-due-back-office"));
  }

  // A Z left unfinished is picked up as the till starts, before the Menu's
  // rules have been read: it waits for the rules, which send the day to the
  // back office, and says so instead of opening the Z.
  void aResumedZWaitsForTheRulesAfterARestart() {
    StartPc pc;
    DayEndTill till(pc, shopAt(9, 8, 0), std::nullopt, false, Cloud::slowDayInBackOffice);
    till.noXAtSignOut();
    const std::optional<Shift> shift = till.container->read(currentShiftProvider)->value();
    QVERIFY(shift);
    DemoShiftEntry started;
    started.shiftId = shift->id;
    started.staffId = QStringLiteral("staff-1");
    started.event = toText(TillJournalEvent::zStarted);
    started.occurredAt = shopAt(9, 11, 0);
    till.shop->shiftJournal << started;
    QVERIFY(till.show());
    const QString why = QStringLiteral("Till 3 has sales waiting to send. Close the day from the back office.");
    QVERIFY(till.pumpUntil([&] { return till.toastSays(why); }));
    QVERIFY(!shown(till.find("end-of-day-checks")));
    QVERIFY(till.container->read(currentShiftProvider)->value());
  }

  // With the cloud unreachable and no other till known here, the panel lets
  // the Z run; that guess is in the journal once, however often the panel
  // reads the rules again.
  void aZLetRunWithoutTheCloudIsJournalledOnce() {
    StartPc pc;
    DayEndTill till(pc, shopAt(8, 9, 0), std::nullopt, true, Cloud::unreachable);
    till.noXAtSignOut();
    QVERIFY(till.show());
    QVERIFY(till.pumpUntil([&] { return shown(till.find("z-due-run")); }));
    QVERIFY(till.pumpUntil([&] { return till.journalled(TillJournalEvent::zRulesFallback) == 1; }));
    for (int slot = 0; slot < 4; ++slot) {
      pc.clock.advance(seconds(30));
      till.ui->settle();
    }
    till.container->read(zRulesCacheProvider)->refresh();
    till.ui->settle();
    QCOMPARE(till.journalled(TillJournalEvent::zRulesFallback), 1);
    const auto entry =
        std::find_if(till.shop->journal.cbegin(), till.shop->journal.cend(),
                     [](const TillJournalEntry& e) { return e.event == TillJournalEvent::zRulesFallback; });
    QCOMPARE(entry->reason, std::optional<QString>(QStringLiteral("the shop\u2019s Z status")));
    QCOMPARE(entry->shiftId, shiftIdOf(*till.container->read(currentShiftProvider)));
    QVERIFY(entry->staffId.has_value());
  }

  // A limit of £500.00 with the warning at 90 %.
  void theSafeDropLimitIsToldThenWarnedOf() {
    StartPc pc;
    DayEndTill till(pc, shopAt(9, 8, 0), std::nullopt, false);
    TillSettings settings;
    settings.safeDropLimitPence = 50'000;
    settings.safeDropWarnPercent = 90;
    till.shop->tillSettings = settings;
    const QString nearly = QStringLiteral("Safe drop limit nearly reached");
    QVERIFY(till.show());
    till.drawerHolds(44'999);
    till.pumpUntil([] { return false; }, 3);
    QVERIFY(!till.toastSays(nearly));

    till.drawerHolds(45'000);
    QVERIFY(till.pumpUntil([&] { return till.toastSays(nearly); }));
    QCOMPARE(till.journalled(TillJournalEvent::safeDropNear), 1);
    till.ui->saveScreen(QStringLiteral("till-safe-drop-near"));
    // Cash moved from the screen weighs the drawer again; still near: told once.
    QVERIFY(till.pumpUntil([&] { return !till.toastSays(nearly); }));
    till.container->read(safeDropTickProvider)->bump();
    till.pumpUntil([] { return false; }, 3);
    QVERIFY(!till.toastSays(nearly));
    QCOMPARE(till.journalled(TillJournalEvent::safeDropNear), 1);
    QVERIFY(!shown(till.find("safe-drop-warning-title")));

    till.drawerHolds(50'001);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("safe-drop-warning-title")); }));
    QCOMPARE(till.journalled(TillJournalEvent::safeDropOver), 1);
    till.ui->saveScreen(QStringLiteral("till-safe-drop-over"));
  }
};

QTEST_MAIN(TestTillDayEnd)
#include "tst_till_day_end.moc"

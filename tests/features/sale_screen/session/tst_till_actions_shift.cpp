// The sale screen's shift actions and reminders: Z reminders as the till
// clock ticks on fake time (each once, a restart repeats none), a missed Z
// journalled once per shift, safe-drop limits journalled once, a shift change
// without a count, and the X and Z refusals.
#include <QtTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/z_reminder_watch.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "till_actions_fixture.h"

// Checks the shift actions in two ways: most tests call them on a TillActionsWorld, while the Z
// reminder tests wrap the world in a Screen, where a timer moves the till clock and a watch reacts
// by running the actions. The marks that keep a reminder from repeating live in a ZDueStore over
// the device store, so two Screens on one MemoryLocalStore behave as one till before and after a
// restart. The reminder tests need their FakeClock in place before the world or Screen is built,
// because both may read the time as they start.
Q_DECLARE_METATYPE(ZRules)

using namespace std::chrono;

namespace {

// Gives a day in January 2025 at shop time. The zone has to be set first, which init does. London
// is on UTC in January, so shopAt(15, 21, 25) is 21:25 UTC on the 15th.
Instant shopAt(int d, int h, int mi) { return shopInstant(local_days(year(2025) / 1 / d) + hours(h) + minutes(mi)); }

const QString kReminder = QStringLiteral("Run your X report and end your shift");

// The sale screen as far as the reminders go: the actions over a device
// store, the till clock that the screen's 15-second tick moves, and the watch.
struct Screen {
  // Held by reference, so the world has to outlive the Screen. The device store must outlive it
  // too.
  TillActionsWorld& t;
  std::shared_ptr<ZDueStore> zDue;
  // Starts at the time when the Screen is built and then moves only when tick fires.
  ValueNotifierOf<Instant> tillClock{tillNow()};
  // Members are destroyed in reverse order: the tick stops first, then the watch goes, then the
  // rules and actions it was built on, and the clock after them. Moving tick or watch above these
  // would break that.
  std::unique_ptr<TillActions> actions;
  std::unique_ptr<WorldZReminders> rules;
  std::unique_ptr<ZReminderWatch> watch;
  SeamTimer tick;
  QList<Instant> reminded;
  int sounds = 0;

  Screen(TillActionsWorld& world, LocalStore& device, bool zEveryDay = false)
      : t(world), zDue(std::make_shared<ZDueStore>(device)) {
    TillActionPlaces places = t.places();
    // Replaces the world's own store so that the reminder marks are written to the device store
    // the test passed in, where a second Screen can find them.
    places.zDue = zDue;
    actions = std::make_unique<TillActions>(places, t.collaborators());
    // Connected before the watch is made, so that nothing it raises from its first moment is
    // missed. The lambdas capture this, and their senders are members, so the connections end with
    // the Screen.
    QObject::connect(actions.get(), &TillActions::toast, [this](const QString& text, ToastKind, bool) {
      // The same signal carries the other toasts, so the reminder is picked out by its exact
      // words. A change to the wording would leave reminded empty.
      if (text == kReminder) reminded << tillNow();
    });
    QObject::connect(actions.get(), &TillActions::zReminderSound, [this] { ++sounds; });
    // 22 * 60 is 1320 minutes after midnight, or 22:00. The reminders expected below, at 21:30,
    // 21:40, 21:50 and 21:55, fall 30, 20, 10 and 5 minutes before it.
    rules = std::make_unique<WorldZReminders>(t, 22 * 60, zEveryDay);
    watch = std::make_unique<ZReminderWatch>(tillClock, *actions, *rules);
    tick.setInterval(seconds(15));
    // Setting the notifier is what wakes the watch. From a start at 21:25:00 the 15-second ticks
    // land on whole minutes, the 20th at 21:30:00, so the tests can compare exact times.
    QObject::connect(&tick, &SeamTimer::timeout, [this] { tillClock.set(tillNow()); });
    tick.start();
  }
};

}  // namespace

class TstTillActionsShift : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts the till time afresh: it never runs back before a time it gave.
  void init() {
    resetShopTimeForTests();
    // Waits for the zone to be in place, since shopAt and the reminder times depend on it.
    QCoro::waitFor(useTimeZone("Europe/London"));
  }
  void cleanup() { resetShopTimeForTests(); }

  void zRemindersComeOnceEachAtTheTicks() {
    FakeClock clock(shopAt(15, 21, 25));
    TillActionsWorld t;
    t.shift->openedAt = shopAt(15, 8, 0);
    MemoryLocalStore device;
    Screen screen(t, device);
    // Runs from 21:25 to 22:05, past the last reminder and past 22:00, so any repeat or extra one
    // would show in the list.
    clock.advance(minutes(40));
    QCOMPARE(screen.reminded,
             (QList<Instant>{shopAt(15, 21, 30), shopAt(15, 21, 40), shopAt(15, 21, 50), shopAt(15, 21, 55)}));
    QCOMPARE(screen.sounds, 4);
    // Each key now holds the shift: asked again, none would remind.
    for (const char* key : {"reminded", "reminded-1", "reminded-2", "reminded-3"}) {
      QVERIFY(!QCoro::waitFor(screen.zDue->once(QString::fromUtf8(key), t.shift->id)));
    }
  }

  void aRestartDoesNotRepeatRemindersGiven() {
    FakeClock clock(shopAt(15, 21, 25));
    TillActionsWorld t;
    t.shift->openedAt = shopAt(15, 8, 0);
    MemoryLocalStore device;
    QList<Instant> before;
    {
      // The inner scope stands for the first run of the till: the Screen goes at its end, while
      // the device store and the world live on.
      Screen screen(t, device);
      clock.advance(minutes(20));  // to 21:45
      // Copied out because the Screen's own list is gone after the scope.
      before = screen.reminded;
    }
    QCOMPARE(before, (QList<Instant>{shopAt(15, 21, 30), shopAt(15, 21, 40)}));
    // Starts at 21:45 with two reminders already marked on the device. The 15 minutes that follow
    // reach 22:00 and should bring only the other two.
    Screen again(t, device);
    clock.advance(minutes(15));
    QCOMPARE(again.reminded, (QList<Instant>{shopAt(15, 21, 50), shopAt(15, 21, 55)}));
  }

  void noReminderOnceTheShiftHasItsX() {
    FakeClock clock(shopAt(15, 21, 25));
    TillActionsWorld t;
    MemoryLocalStore device;
    Screen screen(t, device);
    XCount count;
    count.countedPence = 10000;
    count.at = tillNow();
    // The X is filed under the current shift at 21:25, before the first tick and the first
    // reminder at 21:30. Fake time moves only in advance, so setting this up after the Screen was
    // built is early enough.
    t.world.shop->xCounts.insert(t.shift->id, count);
    t.world.shop->xReadTimes << tillNow();
    t.shift->openedAt = shopAt(15, 8, 0);
    clock.advance(minutes(40));
    QVERIFY(screen.reminded.isEmpty());
  }

  void aMissedZIsJournalledOncePerShiftAcrossRestarts() {
    FakeClock clock(shopAt(15, 9, 0));
    TillActionsWorld t;
    // Opened at 08:00 on the 14th and still open at 09:00 on the 15th, so the 22:00 Z of the 14th
    // has been missed.
    t.shift->openedAt = shopAt(14, 8, 0);
    MemoryLocalStore device;
    { Screen screen(t, device, true); }
    Screen again(t, device, true);
    clock.advance(minutes(5));
    const QList<TillJournalEntry> missed = t.journalOf(TillJournalEvent::zMissed);
    // Counts over both Screens, since they write to the same world. Without the mark on the device
    // the second would add another entry.
    QCOMPARE(missed.size(), 1);
    QCOMPARE(missed[0].shiftId, std::optional<QString>(t.shift->id));
    QCOMPARE(missed[0].staffId, std::optional<QString>(QStringLiteral("ann")));
  }

  void safeDropLimitsAreJournalledOncePerShift() {
    TillActionsWorld t;
    // Both limits are asked for twice, one after the other. Each must be kept once, so marking the
    // near limit must not use up the over limit.
    for (int i = 0; i < 2; ++i) {
      t.run(t.actions->shift().recordSafeDropLimit(TillJournalEvent::safeDropNear));
      t.run(t.actions->shift().recordSafeDropLimit(TillJournalEvent::safeDropOver));
    }
    QCOMPARE(t.journalOf(TillJournalEvent::safeDropNear).size(), 1);
    QCOMPARE(t.journalOf(TillJournalEvent::safeDropOver).size(), 1);
    QCOMPARE(t.journalOf(TillJournalEvent::safeDropOver)[0].shiftId, std::optional<QString>(t.shift->id));
  }

  void aShiftChangeWithoutACountHandsOverTheExpectedCash() {
    TillActionsWorld t;
    TillSettings settings;
    settings.shiftChangeCount = false;
    t.sale.context.settings = settings;
    t.run(t.actions->shift().changeCashier());
    const QList<ShiftHandover> handovers = t.world.shop->handovers.value(t.shift->id);
    QCOMPARE(handovers.size(), 1);
    QCOMPARE(handovers[0].staffId, QStringLiteral("ann"));
    // No count is made, so the handover takes the expected cash as it stands: 10000 pence, or
    // £100.00.
    QCOMPARE(handovers[0].expectedPence, 10000);
    QCOMPARE(t.others, QList<OtherStep>{OtherStep::lockTill});
    QCOMPARE(t.said.last(),
             (Said{QStringLiteral("Shift changed \u00b7 Ann handed over to the next person"), ToastKind::success}));
  }

  void theZIsRefused_data() {
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<bool>("selling");
    QTest::addColumn<QString>("said");
    // Each row breaks one rule only, so the text said shows which check refused the Z.
    QTest::newRow("no permission") << false << false << QStringLiteral("You can\u2019t run the Z report");
    QTest::newRow("a sale open") << true << true << QStringLiteral("Finish or hold the sale first");
  }
  void theZIsRefused() {
    QFETCH(bool, mayClose);
    QFETCH(bool, selling);
    QFETCH(QString, said);
    TillActionsWorld t;
    if (!mayClose) t.allowed.remove(QStringLiteral("closeTill"));
    if (selling) t.sell("a", 100);
    t.run(t.actions->shift().closeTill());
    QCOMPARE(t.texts(), QStringList{said});
    QVERIFY(t.others.isEmpty());
  }

  // The Z tile asks the rules again when the cached ones refuse, or when the
  // cache has not read them yet: what the read says decides.
  void theZFromTheMenuReadsTheRulesAgain_data() {
    QTest::addColumn<bool>("cacheRead");
    QTest::addColumn<ZRules>("read");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QList<OtherStep>>("steps");
    const ZRules refused{false, false, QStringLiteral("Till 1 closes the day.")};
    QTest::newRow("still refused") << true << refused << QStringList{QStringLiteral("Till 1 closes the day.")}
                                   << QList<OtherStep>{};
    QTest::newRow("not read yet, refused when read")
        << false << refused << QStringList{QStringLiteral("Till 1 closes the day.")} << QList<OtherStep>{};
    // The default ZRules lets the Z run. Here the cache holds it too, but the outcome has to come
    // from the read.
    QTest::newRow("not read yet, may run when read")
        << false << ZRules{} << QStringList{} << QList<OtherStep>{OtherStep::closeTill};
    // The opposite of the first row: the cached refusal is out of date and the fresh read
    // overrules it.
    QTest::newRow("refused, may run when read again")
        << true << ZRules{} << QStringList{} << QList<OtherStep>{OtherStep::closeTill};
  }
  void theZFromTheMenuReadsTheRulesAgain() {
    QFETCH(bool, cacheRead);
    QFETCH(ZRules, read);
    QFETCH(QStringList, said);
    QFETCH(QList<OtherStep>, steps);
    TillActionsWorld t;
    // Before its first read the cache holds the rules it starts with, which let the Z run.
    t.zRules = cacheRead ? ZRules{false, false, QStringLiteral("Till 1 closes the day.")} : ZRules{};
    t.zRulesRead = cacheRead;
    // The lambda is a coroutine, so read lives in the lambda object and not in the coroutine's
    // frame. Storing it in readZRules keeps it alive while the task runs; a temporary lambda would
    // leave it dangling.
    t.readZRules = [read]() -> QCoro::Task<ZRules> { co_return read; };
    t.run(t.actions->doors().runMenuAction(QStringLiteral("z-read")));
    QCOMPARE(t.texts(), said);
    QCOMPARE(t.others, steps);
  }

  // Nearing the limit says so once; passing it journals it and shows the
  // warning as soon as the till is free, leading to a safe drop.
  void theSafeDropWarningWaitsUntilTheTillIsFree() {
    TillActionsWorld t;
    t.safeDrop = SafeDropLevel::near;
    t.actions->shift().safeDropChanged(SafeDropLevel::none, SafeDropLevel::near);
    // The same level on both sides is no change, so neither the toast nor the journal entry is
    // repeated.
    t.actions->shift().safeDropChanged(SafeDropLevel::near, SafeDropLevel::near);
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Safe drop limit nearly reached")});
    QCOMPARE(t.journalOf(TillJournalEvent::safeDropNear).size(), 1);

    t.sell("a", 250);
    t.safeDrop = SafeDropLevel::over;
    t.actions->shift().safeDropChanged(SafeDropLevel::near, SafeDropLevel::over);
    // Lets a warning that was started too early run now, so the zero below means it really was
    // held back.
    QCoreApplication::processEvents();
    QCOMPARE(t.journalOf(TillJournalEvent::safeDropOver).size(), 1);
    QCOMPARE(t.safeDropWarnings, 0);  // a sale is open
    // The warning stays armed while the sale is open; that is what lets the later call show it.
    QVERIFY(t.actions->shift().safeDropArmed());

    t.run(t.actions->sale().voidTransaction());
    // The void has emptied the sale, so the armed warning is shown and disarmed. The next call
    // finds nothing armed and the count stays at 1.
    t.run(t.actions->shift().warnSafeDrop());
    QCOMPARE(t.safeDropWarnings, 1);
    QVERIFY(!t.actions->shift().safeDropArmed());
    QCOMPARE(t.approvals.last().first, QStringLiteral("safeDrop"));  // the safe drop itself
    t.run(t.actions->shift().warnSafeDrop());
    QCOMPARE(t.safeDropWarnings, 1);
  }

  void theTillIsNotFreeForTheWarning_data() {
    QTest::addColumn<QString>("busy");
    QTest::newRow("a dialog over the screen") << "dialog";
    QTest::newRow("something in the product box") << "box";
    QTest::newRow("wastage") << "wastage";
    QTest::newRow("cash keyed for payment") << "tendered";
  }
  void theTillIsNotFreeForTheWarning() {
    QFETCH(QString, busy);
    TillActionsWorld t;
    // Each row makes the till busy in one way only, so every condition in freeForSafeDrop is
    // tested without help from another.
    if (busy == u"dialog") t.onTop = false;
    if (busy == u"box") t.productBox = QStringLiteral("12");
    if (busy == u"wastage") t.wastage.set(WastageMode{QStringLiteral("mgr")});
    if (busy == u"tendered") {
      PaymentState state;
      state.tendered = QStringLiteral("10.00");
      t.payment = state;
    }
    QVERIFY(!t.actions->shift().freeForSafeDrop());
    t.safeDrop = SafeDropLevel::over;
    // Armed by hand, because an unarmed warning would give a count of zero whether or not the till
    // was free.
    t.actions->shift().armSafeDrop();
    t.run(t.actions->shift().warnSafeDrop());
    QCOMPARE(t.safeDropWarnings, 0);
    QVERIFY(t.actions->shift().safeDropArmed());
  }

  void anInterruptedCountIsPickedUp_data() {
    // The event is carried as an int column and turned back into a TillJournalEvent when the
    // journal entry is made.
    QTest::addColumn<int>("started");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<QList<OtherStep>>("steps");
    QTest::newRow("an X") << int(TillJournalEvent::xStarted) << true << QList<OtherStep>{OtherStep::xCountResumed};
    QTest::newRow("a Z") << int(TillJournalEvent::zStarted) << true << QList<OtherStep>{OtherStep::closeTillResumed};
    QTest::newRow("a Z, nobody to finish it") << int(TillJournalEvent::zStarted) << false << QList<OtherStep>{};
    QTest::newRow("a Z, the day now closed in the back office")
        << int(TillJournalEvent::zStarted) << true << QList<OtherStep>{};
    QTest::newRow("an X, over a sale kept across the restart")
        << int(TillJournalEvent::xStarted) << true << QList<OtherStep>{};
    QTest::newRow("a Z, over a sale kept across the restart")
        << int(TillJournalEvent::zStarted) << true << QList<OtherStep>{};
  }
  void anInterruptedCountIsPickedUp() {
    QFETCH(int, started);
    QFETCH(bool, mayClose);
    QFETCH(QList<OtherStep>, steps);
    TillActionsWorld t;
    if (!mayClose) t.allowed.remove(QStringLiteral("closeTill"));
    // The row's name decides part of the setup here and for the open sale below, so renaming those
    // rows would quietly change what they test.
    const bool backOffice = QByteArray(QTest::currentDataTag()).contains("back office");
    if (backOffice) t.zRules = ZRules::backOffice(closeFromBackOfficeWords());
    const bool selling = QByteArray(QTest::currentDataTag()).contains("over a sale");
    if (selling) t.sell("a", 250);
    DemoShiftEntry entry;
    entry.shiftId = t.shift->id;
    entry.staffId = QStringLiteral("ann");
    entry.event = toText(TillJournalEvent(started));
    entry.occurredAt = tillNow();
    // A start with no later entry to end it is what marks the count as interrupted.
    t.world.shop->shiftJournal << entry;
    t.run(t.actions->shift().resumeCount());
    QCOMPARE(t.others, steps);
    // The flag is raised for the resumed count and lowered after it, for an X and a Z alike, so it
    // isn't left set.
    if (!steps.isEmpty()) QCOMPARE(t.xFinishing, (QList<bool>{true, false}));
    if (backOffice) QCOMPARE(t.said.last(), (Said{closeFromBackOfficeWords(), ToastKind::info}));
    if (selling) QCOMPARE(t.texts(), QStringList{QStringLiteral("Finish this sale first")});
  }

  void theProductCheckGoesToItsApprover() {
    TillActionsWorld t;
    t.run(t.actions->doors().runBarEntry(QStringLiteral("price-check")));
    t.run(t.actions->doors().runAction(TillAction::productCheck));
    // The bar entry and the action key lead to different steps, the plain check and the one by
    // scan, but both pass on the approver's id.
    QCOMPARE(t.productChecks,
             (QList<QPair<OtherStep, QString>>{{OtherStep::productCheck, QStringLiteral("mgr")},
                                               {OtherStep::productCheckByScan, QStringLiteral("mgr")}}));
    t.approver.reset();
    t.run(t.actions->doors().runMenuAction(QStringLiteral("price-check")));
    // With no approver the menu route opens nothing, so the count is still the 2 from before.
    QCOMPARE(t.productChecks.size(), 2);
  }

  void aRemoteSupportRequestPromptsOnceWhenTheBasketIsEmpty() {
    TillActionsWorld t;
    t.remoteRequest = QStringLiteral("req-1");
    t.sell("a", 250);
    // An ask during a sale must not mark the request as seen, or the prompt after the void would
    // never come.
    t.run(t.actions->shift().askRemoteSupport());
    QVERIFY(t.others.isEmpty());
    t.run(t.actions->sale().voidTransaction());
    t.run(t.actions->shift().askRemoteSupport());
    t.run(t.actions->shift().askRemoteSupport());
    QCOMPARE(t.others, QList<OtherStep>{OtherStep::remoteSupport});
    t.remoteRequest = QStringLiteral("req-2");
    // The once-only rule goes by request id: req-1 asked twice gave one prompt, and a new id gives
    // another.
    t.run(t.actions->shift().askRemoteSupport());
    QCOMPARE(t.others.size(), 2);
  }

  void theXReportFollowsTheSignOutSetting_data() {
    QTest::addColumn<bool>("signOut");
    QTest::addColumn<QList<OtherStep>>("steps");
    QTest::newRow("shift stays open") << false << QList<OtherStep>{OtherStep::xCountShiftOpen};
    QTest::newRow("ends the shift") << true << QList<OtherStep>{OtherStep::xCount, OtherStep::endShiftSignOut};
  }
  void theXReportFollowsTheSignOutSetting() {
    QFETCH(bool, signOut);
    QFETCH(QList<OtherStep>, steps);
    TillActionsWorld t;
    TillSettings settings;
    settings.xSignOut = signOut;
    t.sale.context.settings = settings;
    // Answers true for each step, so the X count is taken as done and the sign-out that follows it
    // can be reached.
    t.other = [](OtherStep) -> QCoro::Task<bool> { co_return true; };
    t.run(t.actions->shift().xReport());
    QCOMPARE(t.others, steps);
  }
};

QTEST_GUILESS_MAIN(TstTillActionsShift)
#include "tst_till_actions_shift.moc"

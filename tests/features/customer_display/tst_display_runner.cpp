// The runner on the till: which monitor the display goes on, when it is opened
// and closed, what is sent on each change, the media asked for, and the
// hardware check's display test.
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "features/customer_display/session/customer_display_runner.h"
#include "features/customer_display/session/display_test.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Records what the till asked of the display, in order: "open 2", "send", "close".
class FakeDisplay final : public CustomerDisplay {
 public:
  // The call is noted before anything can fail, so a refused opening still shows in `calls`. This
  // is a coroutine, so the exception is kept in the task and reaches whoever awaits it.
  QCoro::Task<> open(MonitorInfo monitor) override {
    calls << QStringLiteral("open ") + monitor.id;
    // As the real driver does, the display of another monitor is stopped first.
    setRunning(false);
    // Refusing comes after the old display was stopped, so a failed opening leaves `up` false
    // whatever it was before.
    if (refuse) throw std::runtime_error("the display did not answer");
    setRunning(true);
    co_return;
  }
  // Takes text whether or not the display is running, so a case can see what the till sends to a
  // display that never started.
  void send(const QString& text) override {
    calls << QStringLiteral("send");
    sent << text;
  }
  QCoro::Task<> close() override {
    calls << QStringLiteral("close");
    setRunning(false);
    co_return;
  }
  [[nodiscard]] bool running() const override { return up; }
  [[nodiscard]] ValueNotifier& runningChanges() override { return changes; }

  // The display process ends, or comes back, by itself.
  void setRunning(bool now) {
    // Only a real change is signalled. Closing a display that is already down, or opening one that
    // is down and refuses, tells the runner nothing, which keeps the signal counts in the cases
    // exact.
    if (up == now) return;
    up = now;
    emit changes.changed();
  }

  // Reads the newest text back through the decoder, so cases compare whole messages instead of
  // JSON. Something must have been sent already, as last() needs a list that is not empty.
  [[nodiscard]] DisplayMessage lastMessage() const {
    const auto decoded = decodeDisplayMessage(sent.last());
    if (!decoded) throw std::logic_error("the till sent a message the display cannot read");
    return *decoded;
  }

  QStringList calls;
  QStringList sent;
  bool refuse = false;
  bool up = false;
  ValueNotifier changes;
};

class FakeMonitors final : public MonitorSource {
 public:
  // Finishes without suspending, so the runner has acted on a new list by the time plug() returns
  // and the cases can compare `calls` without waiting.
  QCoro::Task<QList<MonitorInfo>> list() override { co_return monitors; }
  QList<MonitorInfo> monitors;
};

class KeptMedia final : public DisplayMediaKeeper {
 public:
  void keep(QStringList addresses) override { asked << addresses; }
  // One entry for each request, so a case can tell two requests for the same addresses from one.
  QList<QStringList> asked;
};

// The till's own monitor. Plugged in alone it leaves nothing for the display to go on, and the
// runner closes the display.
MonitorInfo tillScreen() { return MonitorInfo{.id = "1", .width = 1366, .height = 768, .primary = true}; }
// The width can be varied on its own, so that the same id can come back as a monitor of another
// size: "2" at 1920, then "2" at 1280.
MonitorInfo screen(const QString& id, int width = 1920) {
  return MonitorInfo{.id = id, .width = width, .height = 1080, .primary = false};
}

// Two calls with the same arguments give equal snapshots, which the cases use to show that an
// unchanged sale is not sent again.
DisplaySnapshot saleOf(const QString& name, std::int64_t pence) {
  DisplaySnapshot snapshot;
  snapshot.phase = DisplayPhase::sale;
  snapshot.lines = {DisplayLine{.name = name, .qty = 1, .pence = pence, .saving = false}};
  return snapshot;
}

// A till whose monitors, sale and display data the test sets.
struct RunningTill {
  // The monitors are put in place before the chooser and the runner are built, because the runner
  // acts on them during construction: `calls` already holds "close", or "open 2" and "send", when
  // this returns.
  explicit RunningTill(QList<MonitorInfo> plugged, bool listable = true) {
    monitors->monitors = std::move(plugged);
    chosen = std::make_shared<ChosenDisplayMonitor>(monitors, listable, [] { return std::optional<QString>(); });
    runner = std::make_unique<CustomerDisplayRunner>(CustomerDisplayRunner::Parts{
        .display = display, .monitor = chosen, .snapshot = snapshot, .data = data, .media = media});
  }

  // The sale changes to `next`; the snapshot tells the runner if it differs.
  void sell(DisplaySnapshot next) {
    // The notifier reads `now` through its callback, so the new sale has to be stored before
    // refresh() compares.
    now = std::move(next);
    snapshot->refresh();
  }
  // A changed list is noticed at the next poll, so the clock is moved on by one whole period.
  void plug(QList<MonitorInfo> plugged) {
    monitors->monitors = std::move(plugged);
    clock.advance(kMonitorPollEvery);
  }

  // Declared first, so that it exists before the parts whose timers it drives and outlives them.
  FakeClock clock;
  DisplaySnapshot now = DisplaySnapshot::idleSnapshot();
  std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>();
  std::shared_ptr<FakeMonitors> monitors = std::make_shared<FakeMonitors>();
  std::shared_ptr<KeptMedia> media = std::make_shared<KeptMedia>();
  // The callback holds `this`, so a RunningTill must stay where it was built and not be copied or
  // moved.
  std::shared_ptr<DisplaySnapshotNotifier> snapshot =
      std::make_shared<DisplaySnapshotNotifier>([this] { return now; });
  std::shared_ptr<ValueNotifierOf<DisplayData>> data = std::make_shared<ValueNotifierOf<DisplayData>>(DisplayData{});
  std::shared_ptr<ChosenDisplayMonitor> chosen;
  // Declared last, so it is destroyed before the parts it works with.
  std::unique_ptr<CustomerDisplayRunner> runner;
};

// An empty optional stands for a slide without media, or a picture place with nothing in it.
// Template data are attached only when at least one of the two lists has an entry.
Slide slideWith(std::optional<QString> media, QList<std::optional<QString>> pictures = {},
                QList<std::optional<QString>> groupPictures = {}) {
  Slide slide;
  slide.mediaUrl = std::move(media);
  if (!pictures.isEmpty() || !groupPictures.isEmpty()) {
    TemplateData template_;
    template_.pictures = std::move(pictures);
    for (const auto& picture : groupPictures) template_.groups << TemplateGroup{.name = "g", .product = "p", .picture = picture};
    slide.templateData = template_;
  }
  return slide;
}

}  // namespace

class TstDisplayRunner : public QObject {
  Q_OBJECT

 private slots:
  void withNoMonitorTheDisplayIsClosedAndNotFed() {
    RunningTill till({tillScreen()});
    // One "close" comes from the start itself. The sale that follows adds no "send", so the list
    // stays at that single call.
    QCOMPARE(till.display->calls, QStringList{"close"});
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->calls, QStringList{"close"});
  }

  // A headless run says nothing about monitors: the display is neither
  // opened nor closed, and the driver only keeps what it is sent.
  void whereMonitorsCannotBeListedNothingIsOpenedOrClosed() {
    RunningTill till({tillScreen(), screen("2")}, false);
    QVERIFY(!till.chosen->value());
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->calls, QStringList{"send"});
    // With listing off, no poll is left waiting on the clock either.
    QCOMPARE(till.clock.pendingTimers(), std::size_t(0));
  }

  void theDisplayFollowsTheChosenMonitor() {
    RunningTill till({tillScreen(), screen("2")});
    // Opened, then brought up to date.
    QCOMPARE(till.display->calls, (QStringList{"open 2", "send"}));

    MonitorInfo renamed = screen("2");
    renamed.name = QStringLiteral("DELL");
    renamed.x = 1366;
    till.plug({tillScreen(), renamed});
    // A new name and position with the same id and size do not restart the display, so there are
    // still the two calls of the first opening.
    QCOMPARE(till.display->calls.size(), 2);

    // The id is the same but the width goes from 1920 to 1280, and that is enough to open the
    // display again.
    till.plug({tillScreen(), screen("2", 1280)});
    QCOMPARE(till.display->calls.mid(2), (QStringList{"open 2", "send"}));
    till.plug({tillScreen(), screen("3")});
    QCOMPARE(till.display->calls.mid(4), (QStringList{"open 3", "send"}));
    till.plug({tillScreen()});
    QCOMPARE(till.display->calls.mid(6), QStringList{"close"});
    // Closed for want of a monitor, the sale no longer reaches the display.
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->calls.size(), 7);
    till.plug({tillScreen(), screen("2")});
    QCOMPARE(till.display->calls.mid(7), (QStringList{"open 2", "send"}));
    // The sale was made while the display was closed. The message sent on reopening is built from
    // the state at that moment, so nothing is lost.
    QCOMPARE(till.display->lastMessage().snapshot, saleOf("Milk", 95));
  }

  void aDisplayThatCannotStartLeavesTheTillFeedingIt() {
    RunningTill till({tillScreen()});
    till.display->refuse = true;
    till.plug({tillScreen(), screen("2")});
    // Call 0 is the "close" of the start. No "send" follows the refused opening, so the first text
    // after it is the next change of the sale.
    QCOMPARE(till.display->calls.mid(1), QStringList{"open 2"});
    QVERIFY(till.runner->notAnswering());
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->calls.mid(2), QStringList{"send"});
    // The next monitor change tries again.
    till.display->refuse = false;
    till.plug({tillScreen(), screen("3")});
    QCOMPARE(till.display->calls.mid(3), (QStringList{"open 3", "send"}));
    QVERIFY(!till.runner->notAnswering());
  }

  // The display's process ending by itself (crashed, killed) is shown as not
  // answering until it runs again; replacing it or closing it is not.
  void aDisplayThatEndsByItselfIsNotAnsweringUntilItRunsAgain() {
    RunningTill till({tillScreen(), screen("2")});
    QVERIFY(!till.runner->notAnswering());
    QSignalSpy told(till.runner.get(), &CustomerDisplayRunner::answeringChanged);
    till.display->setRunning(false);
    QVERIFY(till.runner->notAnswering());
    QCOMPARE(told.count(), 1);
    // The display test starts it again on the same monitor.
    till.display->setRunning(true);
    QVERIFY(!till.runner->notAnswering());

    till.plug({tillScreen(), screen("3")});
    QVERIFY(!till.runner->notAnswering());
    till.plug({tillScreen()});
    QVERIFY(!till.display->running());
    QVERIFY(!till.runner->notAnswering());
    // One signal for the display ending by itself and one for its return. Moving to monitor 3
    // stops and starts the display as well, and the last step closes it, but neither may add to
    // the count.
    QCOMPARE(told.count(), 2);
  }

  void eachChangeOfTheSaleIsSentOnceWhole() {
    RunningTill till({tillScreen(), screen("2")});
    // Opening the display has already sent a message, so the case counts from here and not from
    // zero.
    const qsizetype before = till.display->sent.size();
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->sent.size(), before + 1);
    QCOMPARE(till.display->lastMessage().snapshot, saleOf("Milk", 95));
    till.sell(saleOf("Milk", 95));
    QCOMPARE(till.display->sent.size(), before + 1);
    till.sell(saleOf("Bread", 120));
    QCOMPARE(till.display->sent.size(), before + 2);
    QCOMPARE(till.display->lastMessage().snapshot, saleOf("Bread", 120));
  }

  void newDisplayDataAskForTheirMediaAndAreSent() {
    RunningTill till({tillScreen(), screen("2")});
    DisplayData data;
    data.businessName = QStringLiteral("Corner Shop");
    data.idle = {slideWith("https://m/idle.mp4", {"https://m/p1", std::nullopt, "https://m/p2"}),
                 slideWith(std::nullopt)};
    data.sale = {slideWith("https://m/sale.png", {}, {"https://m/g1", std::nullopt}), slideWith("https://m/last")};
    const qsizetype before = till.display->sent.size();
    till.data->set(data);
    // The order is idle slides before sale slides, and within a slide its own media, then its
    // pictures, then those of its groups. Empty places are skipped, so four slides give six
    // addresses.
    const QStringList expected{"https://m/idle.mp4", "https://m/p1", "https://m/p2",
                               "https://m/sale.png", "https://m/g1", "https://m/last"};
    // Exactly one request in all: the empty data the till started with asked for nothing.
    QCOMPARE(till.media->asked, QList<QStringList>{expected});
    QCOMPARE(till.display->sent.size(), before + 1);
    QCOMPARE(till.display->lastMessage().data.businessName, QStringLiteral("Corner Shop"));
    // The same read again is asked for and sent again: the cache skips what it has.
    till.data->set(data);
    QCOMPARE(till.media->asked.size(), 2);
    QCOMPARE(till.display->sent.size(), before + 2);
  }

  void theDisplayTestShowsItsScreenThenTheLiveState() {
    FakeClock clock;
    FakeDisplay display;
    DisplayData data;
    data.businessName = QStringLiteral("Corner Shop");
    // These values are set so that the case can tell what the test screen keeps (name, colour,
    // palette) from what it replaces: the thank-you time goes from 5 to 60 seconds and the idle
    // slides are left out.
    data.colour = QColor(0x12, 0x34, 0x56);
    data.settings.palette = PosPalette::dark;
    data.settings.thankYouSeconds = 5;
    data.idle = {slideWith("https://m/idle.png")};
    const DisplaySnapshot live = saleOf("Milk", 95);

    // The task runs up to its wait on the clock before this call returns, so the opening and the
    // first message can be checked at once. It is held in `test` to be asked later whether it has
    // finished.
    auto test = showDisplayTest(display, displayTestStandIn(), live, data);
    QCOMPARE(display.calls, (QStringList{"open tab", "send"}));
    const DisplayMessage shown = display.lastMessage();
    QVERIFY(shown.snapshot.phase == DisplayPhase::thanks);
    QVERIFY(!shown.snapshot.qr && shown.snapshot.lines.isEmpty() && shown.snapshot.payments.isEmpty());
    QCOMPARE(shown.data.settings.thankYou, std::optional<QString>(QStringLiteral("Customer display")));
    QCOMPARE(shown.data.settings.thankYouSeconds, std::int64_t(60));
    QVERIFY(shown.data.settings.palette == PosPalette::dark);
    QVERIFY(shown.data.settings.saleBanners == BannerPosition::right);
    QCOMPARE(shown.data.colour, data.colour);
    QCOMPARE(shown.data.businessName, QStringLiteral("Corner Shop"));
    QVERIFY(shown.data.idle.isEmpty());

    // One millisecond short of the full time the test screen must still be up; the next
    // millisecond ends it and sends the live state.
    clock.advance(kDisplayTestFor - 1ms);
    QVERIFY(!test.isReady());
    clock.advance(1ms);
    QVERIFY(test.isReady());
    QCOMPARE(display.sent.size(), 2);
    // The live message carries the data as they were handed in, so the shop's own 5 seconds and
    // its idle slide are back.
    QCOMPARE(display.sent.last(), encodeDisplayMessage(live, data));
  }

  void aDisplayTestThatCannotOpenFails() {
    FakeClock clock;
    FakeDisplay display;
    display.refuse = true;
    // The failure to open is not swallowed: it passes through showDisplayTest to the awaiting
    // caller, and no message is sent.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             awaitTask(showDisplayTest(display, displayTestStandIn(), {}, DisplayData{})));
    QVERIFY(display.sent.isEmpty());
  }
};

// The display is a fake and no window is made, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TstDisplayRunner)
#include "tst_display_runner.moc"

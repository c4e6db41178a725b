// A video slide's player when the video cannot play: it says so once, holds
// the slide for 10 seconds and then lets the slideshow move on, once.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/presentation/display_video_controller.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

class TestDisplayVideo : public QObject {
  Q_OBJECT
 private slots:
  void aVideoNotOnThisPcIsReportedOnceAndGivesWayAfterTenSeconds() {
    FakeClock clock;
    displayHooks().displayVideoFile = [](const QString&) { return std::optional<QString>(); };
    QStringList reports;
    errorListeners().push_back(
        [&reports](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    DisplayVideoController video;
    QSignalSpy done(&video, &DisplayVideoController::done);
    video.setAddress(QStringLiteral("https://cdn.example/advert.mp4"));
    video.start();
    video.start();
    QCOMPARE(reports, QStringList{QStringLiteral("customer display video not on this PC")});
    clock.advance(9s);
    QCOMPARE(done.count(), 0);
    clock.advance(1s);
    QCOMPARE(done.count(), 1);
    QVERIFY(video.ended());
    clock.advance(20s);
    QCOMPARE(done.count(), 1);
    errorListeners().pop_back();
    displayHooks() = DisplayHooks{};
  }

  void aPlayerThatGoesAwayEndsNothing() {
    FakeClock clock;
    auto video = std::make_unique<DisplayVideoController>();
    video->start();  // no cache at all: nothing is on this PC
    video.reset();
    clock.advance(10s);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
  }
};

QTEST_MAIN(TestDisplayVideo)
#include "tst_display_video.moc"

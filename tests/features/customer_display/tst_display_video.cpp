// A video slide's player: on a PC without a sound card (as here) a cached
// video still plays to its end; when the video cannot play it says so once,
// holds the slide for 10 seconds and then lets the slideshow move on, once.
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>

#include "app/start/customer_display_start.h"
#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/presentation/display_video_controller.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// A short video the media back end reads by its content: a few grey frames
// of raw YUV at 25 frames a second, whatever the file is called.
bool writeShortVideo(const QString& path, int frames) {
  constexpr int kWidth = 32;
  constexpr int kHeight = 32;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("YUV4MPEG2 W32 H32 F25:1 Ip A1:1 C420jpeg\n");
  for (int i = 0; i < frames; ++i) {
    file.write("FRAME\n");
    file.write(QByteArray(kWidth * kHeight, char(16 + 8 * i)));
    file.write(QByteArray(kWidth * kHeight / 2, char(128)));
  }
  return file.error() == QFileDevice::NoError;
}

}  // namespace

class TestDisplayVideo : public QObject {
  Q_OBJECT
 private slots:
  void withoutASoundCardVideoSlidesStillPlay() {
    // The display screens get their video player all the same, with a word
    // in the log and no report. (Installed first: it picks the media back
    // end before anything asks for a device.)
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      logged << text;
    });
    installVideoPlayer();
    qInstallMessageHandler(before);
    if (!QMediaDevices::audioOutputs().isEmpty()) QSKIP("this PC has an audio output");
    QVERIFY(!displayHooks().displayVideoBuilder.isEmpty());
    QCOMPARE(logged.filter(QStringLiteral("customer display")),
             QStringList{"customer display: this PC has no audio output; videos play without one"});

    QTemporaryDir cache;
    const QString file = cache.filePath(QStringLiteral("advert.mp4"));
    QVERIFY(writeShortVideo(file, 10));
    QStringList reports;
    errorListeners().push_back(
        [&reports](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    const auto cleanUp = qScopeGuard([] {
      errorListeners().pop_back();
      displayHooks() = DisplayHooks{};
    });

    displayHooks().displayVideoFile = [file](const QString&) { return std::optional<QString>(file); };
    DisplayVideoController video;
    QVideoSink sink;
    int frames = 0;
    connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&frames](const QVideoFrame& frame) {
      if (frame.isValid()) ++frames;
    });
    video.setVideoOutput(&sink);
    QSignalSpy done(&video, &DisplayVideoController::done);
    video.setAddress(QStringLiteral("https://cdn.example/advert.mp4"));
    video.start();
    QTRY_VERIFY_WITH_TIMEOUT(video.initialised(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    QVERIFY(frames > 0);
    QCOMPARE(reports, QStringList{});
  }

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

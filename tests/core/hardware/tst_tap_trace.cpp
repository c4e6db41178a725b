// The tap trace: labels of what was under a finger, why a touch did not count
// as a tap, touches followed by pointer id, no positions kept on private
// pages, and real touches through a window. The slow-frame watch: a quiet
// start, one summary per burst, and the worst frame of the burst, on the fake
// clock.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>

#include "core/hardware/device_log.h"
#include "core/hardware/slow_frame_watch.h"
#include "core/hardware/tap_trace.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

// Tests two recorders that turn raw input events into short reports. TapTrace opens a touch at
// pointerDown(), widens its furthest distance at pointerMove() and hands one TapRecord to a
// callback at pointerEnd(), which the fixture collects. SlowFrameWatch takes batches of frame
// timings and writes a summary to a DeviceLog when its timer runs out. Both ask a callback for the
// current page, so a test changes page by assigning a string. All but the window test feed the
// recorders or the label function by hand.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PointerKind)

namespace {

// The total is given separately and is not derived from the parts, so a test may leave build and
// draw at 0 when only the total matters.
FrameTiming frame(int totalMs, int buildMs = 0, int drawMs = 0) {
  return FrameTiming{Millis(totalMs), Millis(buildMs), Millis(drawMs)};
}

}  // namespace

class TestTapTrace : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _clock = std::make_unique<FakeClock>();
    // The test object is reused for every test and data row, so records and page have to be put
    // back by hand.
    _records.clear();
    _page = QStringLiteral("/sale");
    // Both callbacks capture this and read the members when called, so a page assigned later in a
    // test is the one the trace sees.
    _trace = std::make_unique<TapTrace>([this](const TapRecord& record) { _records.push_back(record); },
                                        [this] { return _page; });
  }
  void cleanup() {
    // The trace goes before the clock that was in place when it was built.
    _trace.reset();
    _clock.reset();
  }

  void labels_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << std::optional<QString>() << "nothing";
    QTest::newRow("only spaces") << std::optional<QString>("  \n ") << "nothing";
    // Digits with a currency sign and separators all fall under one label, so the amount itself is
    // not kept.
    QTest::newRow("price") << std::optional<QString>("£1.50") << "number key";
    QTest::newRow("digit") << std::optional<QString>("7") << "number key";
    QTest::newRow("thousands") << std::optional<QString>("1,000.00 €") << "number key";
    QTest::newRow("known, own case") << std::optional<QString>("Save and close") << "Save and close";
    // Runs of white space, line breaks included, shrink to one space and the ends are trimmed
    // before the words are looked up.
    QTest::newRow("white space tidied") << std::optional<QString>("  Add   to\nsale ") << "Add to sale";
    QTest::newRow("times sign") << std::optional<QString>("×") << "×";
    QTest::newRow("slash form") << std::optional<QString>("Hold/ Recall") << "Hold/ Recall";
    // Words that are not on the known list become "other", which keeps product names out of the
    // trace.
    QTest::newRow("product name") << std::optional<QString>("Semi-skimmed milk 2L") << "other";
    // Has digits and a price but also letters, so it is not a number key, and it is not a known
    // label either.
    QTest::newRow("digits and words") << std::optional<QString>("2 for £3") << "other";
  }
  void labels() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, label);
    QCOMPARE(tapLabel(text), label);
  }

  void whetherATouchCounted_data() {
    QTest::addColumn<PointerKind>("kind");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("reason");
    QTest::newRow("touch still") << PointerKind::touch << QPointF(100, 100) << false << "";
    // Moved exactly 18 px: the limit itself still counts as a tap.
    QTest::newRow("touch within 18") << PointerKind::touch << QPointF(118, 100) << false << "";
    // 15 px across and 20 px down make 25 px in a straight line, so the distance is measured
    // diagonally; neither direction alone is much over the limit.
    QTest::newRow("touch moved 25") << PointerKind::touch << QPointF(115, 120) << false
                                    << "finger moved 25 px (a tap allows 18)";
    // The limit depends on the pointer: 2 px is too far for a mouse but fine for the stylus in the
    // next row.
    QTest::newRow("mouse moved 2") << PointerKind::mouse << QPointF(102, 100) << false
                                   << "finger moved 2 px (a tap allows 1)";
    QTest::newRow("stylus moved 2") << PointerKind::stylus << QPointF(102, 100) << false << "";
    QTest::newRow("cancelled unmoved") << PointerKind::touch << QPointF(100, 100) << true << "cancelled by the screen";
  }
  void whetherATouchCounted() {
    QFETCH(PointerKind, kind);
    QFETCH(QPointF, to);
    QFETCH(bool, cancelled);
    QFETCH(QString, reason);
    _trace->pointerDown(1, {100, 100}, kind, QStringLiteral("Cash"));
    _trace->pointerMove(1, to);
    // Coming back does not undo the furthest distance.
    _trace->pointerMove(1, {100, 100});
    _clock->advance(120ms);
    _trace->pointerEnd(1, cancelled);
    QCOMPARE(_records.size(), std::size_t(1));
    const TapRecord& record = _records.front();
    // An absent reason means the touch counted; it is turned into an empty string to match the
    // table's column.
    QCOMPARE(record.notCounted().value_or(QString()), reason);
    QCOMPARE(record.suspicious(), !reason.isEmpty());
    // The moved figure is the furthest distance, so the 25 px row reports 25 although the finger
    // ended where it began.
    QString summary = QStringLiteral("Cash · %1 · held 120 ms · moved %2 px · at 100,100 · /sale")
                          .arg(toString(kind))
                          .arg(std::lround(QLineF(QPointF(100, 100), to).length()));
    if (!reason.isEmpty()) summary += QStringLiteral(" · NOT A TAP: ") + reason;
    QCOMPARE(record.summary(), summary);
  }

  void twoFingersAreFollowedSeparately() {
    _trace->pointerDown(1, {10, 10}, PointerKind::touch, QStringLiteral("Yes"));
    _trace->pointerDown(2, {300, 10}, PointerKind::touch, QStringLiteral("No"));
    // Moves pointer 2 by 50 px while pointer 1 is still down. If the two shared state, "Yes" would
    // wrongly be marked as no tap.
    _trace->pointerMove(2, {300, 60});
    _trace->pointerEnd(1, false);
    _trace->pointerEnd(2, false);
    _trace->pointerEnd(2, false);  // an end without a press is ignored
    QCOMPARE(_records.size(), std::size_t(2));
    QCOMPARE(_records[0].label, QStringLiteral("Yes"));
    QVERIFY(!_records[0].suspicious());
    QCOMPARE(_records[1].label, QStringLiteral("No"));
    QCOMPARE(_records[1].movedPx, 50.0);
  }

  void noPositionIsKeptOnPinOrApprovalPages_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("kept");
    QTest::newRow("sign-in") << "/login" << false;
    // Lies beneath /sale, which does keep positions, so the approval part of the path has to be
    // recognised by itself.
    QTest::newRow("approval") << "/sale/approve-refund" << false;
    QTest::newRow("sale") << "/sale" << true;
    QTest::newRow("open till") << "/open-till" << true;
  }
  void noPositionIsKeptOnPinOrApprovalPages() {
    QFETCH(QString, page);
    QFETCH(bool, kept);
    _page = page;
    // Fractions show the rounding: 42.4 becomes 42 and 17.6 becomes 18, hence the "42,18" looked
    // for below.
    _trace->pointerDown(1, {42.4, 17.6}, PointerKind::touch, QStringLiteral("4"));
    _trace->pointerEnd(1, false);
    const TapRecord& record = _records.front();
    QCOMPARE(record.x.has_value(), kept);
    // The position must be missing from the text as well as from the fields, since the summary is
    // a second way it could get out.
    QCOMPARE(record.summary().contains(QStringLiteral("42,18")), kept);
    if (kept) QCOMPARE(record.x, std::optional<int>(42));
  }

  // Real touches through a window: the label comes from the hit test, a
  // finger that slides is not a tap, and a stopped trace sees nothing.
  void touchesOnAWindow() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import QtQuick.Controls
      Window {
        width: 400; height: 200; visible: true
        Button { x: 10; y: 10; width: 150; height: 80; text: "Void sale" }
        Text { x: 200; y: 10; width: 150; height: 80; text: "£2.40" }
      })",
                      QUrl());
    // create() hands ownership to the caller. Declared after the engine, the window is destroyed
    // before it.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // Touches are sent only once the window is on screen, so that there is a laid-out scene to
    // hit.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* screen = QTest::createTouchDevice();

    _trace->start();
    // Each touchEvent() sequence is sent when the temporary dies at the semicolon, so press and
    // release arrive as separate events. The point lies on the button, and 2 px of movement is
    // within the limit.
    QTest::touchEvent(window, screen).press(0, {50, 50});
    QTest::touchEvent(window, screen).release(0, {52, 50});
    // Lands on the price text, then slides from y 50 to y 80, which gives the 30 px reported
    // below.
    QTest::touchEvent(window, screen).press(1, {250, 50});
    QTest::touchEvent(window, screen).move(1, {250, 80});
    QTest::touchEvent(window, screen).release(1, {250, 80});
    // Outside both the button and the text, so the hit test finds no words.
    QTest::touchEvent(window, screen).press(2, {380, 180});
    QTest::touchEvent(window, screen).release(2, {380, 180});
    _trace->stop();
    // The same spot as the first touch, which did give a record, so the count of 3 shows that
    // stop() took effect.
    QTest::touchEvent(window, screen).press(3, {50, 50});
    QTest::touchEvent(window, screen).release(3, {50, 50});

    QCOMPARE(_records.size(), std::size_t(3));
    QCOMPARE(_records[0].label, QStringLiteral("Void sale"));
    QVERIFY(_records[0].kind == PointerKind::touch);
    QVERIFY(!_records[0].suspicious());
    QCOMPARE(_records[1].label, QStringLiteral("number key"));
    QCOMPARE(_records[1].notCounted(), std::optional<QString>(QStringLiteral("finger moved 30 px (a tap allows 18)")));
    QCOMPARE(_records[2].label, QStringLiteral("nothing"));
  }

  void slowFramesInTheFirstTenSecondsAreNotCounted() {
    DeviceLog log;
    SlowFrameWatch watch(&log, [] { return QStringLiteral("/sale"); });
    _clock->advance(9s);
    // At 9 s the watch is still in its quiet start, so even a 200 ms frame is dropped.
    watch.framesShown({frame(200)});
    _clock->advance(30s);
    QVERIFY(log.entries().empty());
    // The dropped frame must not have started a summary timer either.
    QCOMPARE(_clock->pendingTimers(), std::size_t(0));
  }

  void aBurstGivesOneEntryWithItsWorstFrame() {
    DeviceLog log;
    SlowFrameWatch watch(&log, [this] { return _page; });
    _clock->advance(10s);
    // The 16 ms frame is not slow. The 60 ms one is, and it opens the 10 s window.
    watch.framesShown({frame(16), frame(60, 40, 20)});
    _clock->advance(4s);
    // 49 ms falls just short, so the burst holds 60, 120 and 120: three slow frames. The two worst
    // tie, and the first is kept, hence build 70 and draw 50 in the summary.
    watch.framesShown({frame(120, 70, 50), frame(49), frame(120, 100, 20)});
    // Changed after the last slow frame but before the summary is written; the entry names this
    // page, so the page is asked for at writing time.
    _page = QStringLiteral("/open-till");
    // 4 s + 5999 ms is 1 ms short of the window's 10 s, counted from the first slow frame and not
    // restarted by later ones.
    _clock->advance(5999ms);
    QVERIFY(log.entries().empty());
    _clock->advance(1ms);
    QCOMPARE(log.entries().size(), std::size_t(1));
    const DeviceLogEntry& entry = log.entries().front();
    QCOMPARE(entry.op, QStringLiteral("slow frames"));
    QVERIFY(entry.source == LogSource::app);
    QVERIFY(entry.ok);
    QCOMPARE(entry.ms, std::optional<qint64>(120));
    QCOMPARE(entry.detail, std::optional<QString>(QStringLiteral(
                               "3 over 50 ms in 10 s; worst: build 70 ms, draw 50 ms; page /open-till")));

    // The next slow frame opens a new window of its own.
    watch.framesShown({frame(50, 30, 20)});
    _clock->advance(10s);
    QCOMPARE(log.entries().size(), std::size_t(2));
    QVERIFY(log.entries().back().detail->startsWith(QStringLiteral("1 over 50 ms")));
  }

  void stoppingDropsTheSummaryNotYetWritten() {
    DeviceLog log;
    SlowFrameWatch watch(&log, [] { return QStringLiteral("/sale"); });
    _clock->advance(10s);
    watch.framesShown({frame(80)});
    // Called while the summary is pending; the 20 s that follow would be ample for it to appear.
    watch.stop();
    _clock->advance(20s);
    QVERIFY(log.entries().empty());
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<TapTrace> _trace;
  std::vector<TapRecord> _records;
  // The page both recorders are told about; init() sets it to /sale.
  QString _page;
};

// A full GUI application, because touchesOnAWindow() opens a real window.
QTEST_MAIN(TestTapTrace)
#include "tst_tap_trace.moc"

// Toasts: one at a time, a replaced toast never acts again, silenced kinds,
// how long each kind stays, and where a toast stands.
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "keelson/widgets/toasts.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

using namespace std::chrono_literals;

namespace {
// Drives toasts by a fake clock, so that stays of seconds and the fade after them are checked to
// the millisecond without waiting. The scene tests load a plain screen, show a toast through its
// text item and follow it with currentToast. The current toast and the silenced kinds live outside
// the test object, so they could carry over from one test to the next. That is why the kinds are
// reset before each test and the clock is run on to a toast's end.
const QByteArray kScreen = R"(
import QtQuick
import Vantrel
Rectangle { width: 1440; height: 900; color: PosColor.canvas
  Text { objectName: "screen"; x: 40; y: 120; text: "Sale screen"; font: PosText.h1.font }
})";

// Searches at any depth below the toast, which must not be null. Without a child of that name the
// result is a null string, so a comparison with the expected message fails instead of crashing.
QString messageOf(QQuickItem* toast) {
  for (QQuickItem* child : toast->findChildren<QQuickItem*>()) {
    if (child->objectName() == QLatin1String("toast-message")) return child->property("text").toString();
  }
  return {};
}
}  // namespace

class TestToasts : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test function and again for each data row, so kinds silenced by one test
  // cannot hide toasts in the next.
  void init() { setSilencedToastKinds({}); }

  void aNewToastReplacesTheOldWhoseEndNeverRemovesIt_data() {
    QTest::addColumn<Millis>("replacedAfter");
    QTest::newRow("while the first shows") << Millis(1000);
    QTest::newRow("while the first fades out") << Millis(3100);
  }
  // The first toast is a warning: 3000 ms, then a fade of 180. Replaced at 1000, its own end would
  // come 2000 ms into the second toast's stay. Replaced at 3100 it is already fading, and its
  // removal would come 80 ms in.
  void aNewToastReplacesTheOldWhoseEndNeverRemovesIt() {
    QFETCH(Millis, replacedAfter);
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    QQuickItem* screen = harness.find(QStringLiteral("screen"));

    showToast(screen, QStringLiteral("Printer is offline"), ToastKind::warning);
    // QPointer turns null when the item is deleted, so it can show that a toast is gone where a
    // plain pointer would dangle.
    QPointer<QQuickItem> first = currentToast();
    QVERIFY(first);
    clock.advance(replacedAfter);
    showToast(screen, QStringLiteral("The sale could not be saved."), ToastKind::error);
    QPointer<QQuickItem> second = currentToast();
    QVERIFY(!first);  // gone at once, without fading
    QVERIFY(second);
    QCOMPARE(harness.findAll(QStringLiteral("toast")).size(), 1);
    QCOMPARE(messageOf(second), QStringLiteral("The sale could not be saved."));

    // Well past the first toast's own end the second is still there; an error
    // stays 5 s, then fades for 180 ms.
    clock.advance(4999ms);
    QCOMPARE(currentToast(), second.data());
    QVERIFY(second->property("shown").toBool());
    clock.advance(1ms);
    QVERIFY(second && !second->property("shown").toBool());
    clock.advance(179ms);
    QVERIFY(second);
    clock.advance(1ms);
    QVERIFY(!second);
    QCOMPARE(currentToast(), nullptr);
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
  }

  void kindsStayForTheirTime_data() {
    QTest::addColumn<ToastKind>("kind");
    QTest::addColumn<Millis>("stays");
    QTest::newRow("error") << ToastKind::error << Millis(5000);
    QTest::newRow("warning") << ToastKind::warning << Millis(3000);
    QTest::newRow("info") << ToastKind::info << Millis(3000);
    QTest::newRow("success") << ToastKind::success << Millis(3000);
  }
  void kindsStayForTheirTime() {
    QFETCH(ToastKind, kind);
    QFETCH(Millis, stays);
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    showToast(harness.find(QStringLiteral("screen")), QStringLiteral("Message"), kind);
    QPointer<QQuickItem> toast = currentToast();
    QVERIFY(toast);
    QCOMPARE(toast->findChild<QQuickItem*>(QStringLiteral("toast-") + toString(kind)) != nullptr, true);
    clock.advance(stays - 1ms);
    QVERIFY(toast->property("shown").toBool());
    clock.advance(1ms + kToastFade);
    QVERIFY(!toast);
  }

  void silencedKindsShowOnlyWhenInsisted() {
    FakeClock clock;
    setSilencedToastKinds({ToastKind::success, ToastKind::info});
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    QQuickItem* screen = harness.find(QStringLiteral("screen"));

    showToast(screen, QStringLiteral("Card machine not answering"), ToastKind::warning);
    QPointer<QQuickItem> warning = currentToast();
    QVERIFY(warning);
    showToast(screen, QStringLiteral("Saved"), ToastKind::success);
    showToast(screen, QStringLiteral("Synced"), ToastKind::info);
    QCOMPARE(currentToast(), warning.data());  // nothing shown, the warning left in place

    // The last argument insists: a silenced kind is then shown after all, and replaces the current
    // toast like any other.
    showToast(screen, QStringLiteral("Drawer opened · logged"), ToastKind::success, true);
    QVERIFY(!warning);
    QCOMPARE(messageOf(currentToast()), QStringLiteral("Drawer opened · logged"));
    clock.advance(3180ms);
  }

  void aContextOutsideAnyWindowShowsNothing() {
    FakeClock clock;
    QQuickItem loose;
    showToast(&loose, QStringLiteral("Nowhere to show"), ToastKind::error);
    QCOMPARE(currentToast(), nullptr);
    showToastOn(nullptr, QStringLiteral("Nowhere to show"), ToastKind::error);
    QCOMPARE(currentToast(), nullptr);
  }

  void toastStandsNearTheTop_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<QRectF>("place");
    // From 600 up the toast is 360 wide and centred: (1440 - 360) / 2 = 540. Below that it takes
    // the window less 16 a side: 500 - 32 = 468. The placement gives no height, hence the 0.
    QTest::newRow("wide window: 360 centred") << 1440.0 << QRectF(540, 16, 360, 0);
    QTest::newRow("narrow window: 16 from each side") << 500.0 << QRectF(16, 16, 468, 0);
    QTest::newRow("exactly 600 is wide") << 600.0 << QRectF(120, 16, 360, 0);
  }
  void toastStandsNearTheTop() {
    QFETCH(double, windowWidth);
    QFETCH(QRectF, place);
    QCOMPARE(toastPlacement(windowWidth), place);
  }

  void toastIsDrawnInItsKindsLook() {
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    showToast(harness.find(QStringLiteral("screen")),
              QStringLiteral("The refund could not be saved. Check the connection and try again; nothing was taken."),
              ToastKind::error);
    QQuickItem* toast = currentToast();
    QCOMPARE(toast->x(), 540.0);
    QCOMPARE(toast->y(), 16.0);
    QCOMPARE(toast->width(), 360.0);
    QQuickItem* card = harness.find(QStringLiteral("toast"));
    QCOMPARE(card->property("color").value<QColor>(), toastLook(ToastKind::error).tint);
    // Opacity is polled while the event loop runs. The fake clock stands still meanwhile, so the
    // toast cannot reach its end during the wait.
    QTRY_COMPARE(toast->opacity(), 1.0);
    harness.saveScreen(QStringLiteral("toast-error"));  // drawing lays the card out
    QVERIFY(card->height() > 60);                       // the long message wraps onto more lines
    // 5000 ms of stay and 180 of fade, so the toast is gone before the harness is destroyed.
    clock.advance(5180ms);
  }
};

QTEST_MAIN(TestToasts)
#include "tst_toasts.moc"

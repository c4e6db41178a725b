// The move-till question on screen: its title and paragraph with the other
// PC's name drawn heavier, the "selling now" and "sales waiting" notes, and
// its answers: yes only from "Use it on this PC", no from Close or a tap
// outside.
#include <QQuickItem>
#include <QTest>

#include "features/auth/presentation/move_till_dialog.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Each test puts an empty 1440 by 900 screen on show, asks the move-till question over it and
// reads the dialog back by object name. The call returns a pending answer, so a test settles the
// scene first, then checks or clicks, and awaits the result last. The paragraph is read from the
// drawn items into one string, so its wording and its heavier words are compared together. A fake
// clock and a London time zone are set up before each row.
const QByteArray kScreen = R"(
import QtQuick
Item { objectName: "screen"; width: 1440; height: 900 }
)";

// An item that was never created counts as not shown, the same as one that is hidden.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// The paragraph as drawn: words apart, heavier pieces between asterisks.
void collectPieces(QQuickItem* item, QString& out) {
  // Each row goes in as one word, and the texts inside a row join without a space, so a full stop
  // stays on its word: "*OFFICE*" and "." give "*OFFICE*.".
  for (QQuickItem* child : item->childItems()) {
    if (child->inherits("QQuickText")) {
      const QString text = child->property("text").toString();
      const bool strong = child->property("font").value<QFont>().weight() > QFont::Medium;
      out += strong ? QLatin1Char('*') + text + QLatin1Char('*') : text;
    } else if (child->inherits("QQuickRow")) {
      // The same string is passed down through the recursion, so only the very first word goes
      // without a space before it.
      if (!out.isEmpty()) out += QLatin1Char(' ');
      collectPieces(child, out);
    }
  }
}

QString drawnParagraph(QmlHarness& harness) {
  QString out;
  // Without the paragraph item the result is empty, and the comparison with the expected words
  // fails instead of crashing.
  if (QQuickItem* flow = harness.find(QStringLiteral("move-till-where"))) collectPieces(flow, out);
  return out;
}

// Leaves the device, system and last-seen time unset; the data rows fill in what they need.
TillChoice backTill() {
  TillChoice till;
  till.id = QStringLiteral("till-2");
  till.number = 2;
  till.name = QStringLiteral("Back till");
  till.active = true;
  return till;
}

}  // namespace

class TestMoveTillDialog : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    _clock = std::make_unique<FakeClock>();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() {
    _clock.reset();
    resetShopTimeForTests();
  }

  void saysWhereTheTillIsAndWhatItMayStillBeDoing_data() {
    QTest::addColumn<QString>("device");  // "-": none
    QTest::addColumn<QString>("os");
    QTest::addColumn<int>("minutesAgo");  // -1: never seen
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<bool>("recent");
    // The rows pin the recent note from both sides: shown at 2 minutes, gone at 5.
    QTest::newRow("in use on a named PC")
        << "BACK OFFICE"
        << "windows" << 2 << true << "Back till is on *BACK* *OFFICE*. It was last seen 2 minutes ago." << true;
    QTest::newRow("a browser, five minutes ago")
        << "-"
        << "web" << 5 << false << "Back till is on a web browser. It was last seen 5 minutes ago." << false;
    QTest::newRow("another PC, never seen")
        << "-"
        << "-" << -1 << false << "Back till is on another PC. It hasn’t been seen yet." << false;
  }

  void saysWhereTheTillIsAndWhatItMayStillBeDoing() {
    QFETCH(QString, device);
    QFETCH(QString, os);
    QFETCH(int, minutesAgo);
    QFETCH(bool, unsent);
    QFETCH(QString, paragraph);
    QFETCH(bool, recent);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    TillChoice till = backTill();
    if (device != "-") till.deviceName = device;
    if (os != "-") till.os = os;
    // Read once, so the age the dialog works out is exactly the row's minutes.
    const Instant now = tillNow();
    if (minutesAgo >= 0) till.lastSeenAt = now - std::chrono::minutes(minutesAgo);
    till.hasUnsent = unsent;

    auto answer = askToMoveTill(qobject_cast<QQuickItem*>(harness.root()), now, till);
    harness.settle();
    QCOMPARE(harness.find("dialog-title")->property("text").toString(), QStringLiteral("Use Back till on this PC?"));
    QCOMPARE(drawnParagraph(harness), paragraph);
    QCOMPARE(shown(harness, "move-till-recent"), recent);
    QCOMPARE(shown(harness, "move-till-unsent"), unsent);
    QVERIFY(shown(harness, "move-till-stops"));
    harness.saveScreen(QStringLiteral("move-till-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));

    // Answering also ends the pending task before the harness goes out of scope.
    harness.click("move-till-close");
    QCOMPARE(awaitTask(answer), false);
  }

  void answersYesOnlyFromItsMainButton_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Use it on this PC") << "confirm" << true;
    QTest::newRow("Close") << "close" << false;
    QTest::newRow("a tap outside") << "outside" << false;
  }

  void answersYesOnlyFromItsMainButton() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto answer = askToMoveTill(qobject_cast<QQuickItem*>(harness.root()), tillNow(), backTill());
    harness.settle();
    // Proves the button was there, so its absence at the end means the dialog has closed.
    QVERIFY(shown(harness, "move-till-confirm"));
    if (how == "confirm") {
      harness.click("move-till-confirm");
    } else if (how == "close") {
      harness.click("move-till-close");
    } else {
      // A point in the top left corner of the window, clear of the dialog.
      QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(8, 8));
    }
    QCOMPARE(awaitTask(answer), yes);
    harness.settle();
    QVERIFY(!harness.find("move-till-confirm"));
  }

 private:
  std::unique_ptr<FakeClock> _clock;
};

QTEST_MAIN(TestMoveTillDialog)
#include "tst_move_till_dialog.moc"

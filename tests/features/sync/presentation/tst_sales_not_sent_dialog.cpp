// The "Sync" dialog on screen: the waiting records, the last sync time and the
// offline note as they change, a list that could not be read, "Send now"
// while it sends and after, and closing while a send goes on.
#include <QQuickItem>
#include <QTest>

#include "features/sync/presentation/sales_not_sent_controller.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// A bare root item is enough: each dialog test casts the harness root to QQuickItem and hands it
// to the dialog as the item to open over.
const QByteArray kScreen = R"(
import QtQuick
Item { objectName: "screen"; width: 1440; height: 900 }
)";

// An item that is not found reads as "<missing>", so a comparison fails with a readable text
// instead of crashing on null. A check for non-empty text would pass on that marker, so pair it
// with shown(), as failedListAndSendNow does.
QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// isVisible() is false when an ancestor is hidden too. A missing item also reads as not shown, so
// a negated check accepts both cases; use find() where the item must not exist at all.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// A reader that counts its calls and answers with the list it holds, or fails.
struct Reader {
  std::vector<UnsentItem> items;
  bool fail = false;
  int calls = 0;
  // The lambda keeps a pointer to this Reader, so the Reader must stay in place until the dialog
  // is done with it. It returns a copy of the items, and a throw inside the coroutine reaches
  // whoever awaits the task, not the caller that starts it.
  UnsentReader reader() {
    return [this]() -> QCoro::Task<std::vector<UnsentItem>> {
      // Counted before the failure check, so a failed read counts as a call as well.
      ++calls;
      if (fail) throw std::runtime_error("the queue could not be read");
      co_return items;
    };
  }
};

// The time is converted with shopTime() right here, so a test that expects certain clock times
// sets its time zone before it builds items.
UnsentItem item(Instant at, const char* what, std::optional<QString> number, std::optional<qint64> pence) {
  return UnsentItem{shopTime(at), QString::fromLatin1(what), std::move(number), pence};
}

}  // namespace

// The dialog tests share one course: load the blank screen, open the dialog with a notifier and a
// reader, settle, act on items by object name, then close and await the dialog's task. The task
// ends only after the close, so awaiting it earlier would wait for a click that never comes.
class TestSalesNotSentDialog : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this after every test and every data row, so a zone set by useTimeZone() does not
  // carry over to the next one.
  void cleanup() { resetShopTimeForTests(); }

  void lastSyncTexts_data() {
    QTest::addColumn<int>("minutesAgo");  // -1: never
    QTest::addColumn<QString>("text");
    QTest::newRow("never") << -1 << "Last sync never";
    // 95 minutes before 12:00 is 10:25 on the same day, so the time stands alone.
    QTest::newRow("today") << 95 << "Last sync 10:25";
    // 13 hours before noon on 9 March is 23:00 the day before, so the date is added.
    QTest::newRow("yesterday") << 13 * 60 << "Last sync 8 Mar 23:00";
  }
  void lastSyncTexts() {
    QFETCH(int, minutesAgo);
    QFETCH(QString, text);
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    // London is still on winter time on 9 March 2025, so noon UTC is also noon in the shop and the
    // expected texts need no offset.
    const Instant now = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h;
    const std::optional<Instant> at =
        minutesAgo < 0 ? std::nullopt : std::optional<Instant>(now - std::chrono::minutes(minutesAgo));
    QCOMPARE(lastSyncText(at, now), text);
  }

  void showsWaitingRecordsAndFollowsTheStatus() {
    FakeClock clock;
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    SyncStatusNotifier status;
    Reader reader;
    // One record with every field and one without number and amount. The fake clock stands at noon
    // in the shop, so five minutes earlier must show as 11:55, and 1250 pence as £12.50.
    reader.items = {item(clock.pcNow() - 5min, "Sale", QStringLiteral("R-1001"), 1250),
                    item(clock.pcNow() - 20min, "Wastage", std::nullopt, std::nullopt)};
    auto dialog = showSalesNotSentDialog(qobject_cast<QQuickItem*>(harness.root()), status, reader.reader());
    harness.settle();

    QCOMPARE(textOf(harness, "dialog-title"), QStringLiteral("Sync"));
    QVERIFY(!shown(harness, "sales-not-sent-offline"));
    QQuickItem* first = harness.find("unsent-waiting-0");
    QVERIFY(first);
    QCOMPARE(first->findChild<QQuickItem*>("unsent-time")->property("text").toString(), QStringLiteral("11:55"));
    QCOMPARE(first->findChild<QQuickItem*>("unsent-what")->property("text").toString(), QStringLiteral("Sale"));
    QCOMPARE(first->findChild<QQuickItem*>("unsent-number")->property("text").toString(), QStringLiteral("R-1001"));
    QCOMPARE(first->findChild<QQuickItem*>("unsent-amount")->property("text").toString(), QStringLiteral("£12.50"));
    QQuickItem* second = harness.find("unsent-waiting-1");
    // An absent number or amount leaves its text empty; it must not turn into a zero or a
    // placeholder.
    QCOMPARE(second->findChild<QQuickItem*>("unsent-number")->property("text").toString(), QString());
    QCOMPARE(second->findChild<QQuickItem*>("unsent-amount")->property("text").toString(), QString());
    QVERIFY(first->height() >= 52);
    QVERIFY(!shown(harness, "sales-not-sent-empty"));
    harness.saveScreen("sales-not-sent");

    // Going offline shows the note and the time of the last sync, live.
    status.toggleOnline();
    harness.settle();
    QVERIFY(shown(harness, "sales-not-sent-offline"));
    QCOMPARE(textOf(harness, "last-sync"), QStringLiteral("Last sync 12:00"));
    // Being offline does not disable the button: the user can still try to send.
    QVERIFY(harness.find("send-now")->property("acts").toBool());
    harness.saveScreen("sales-not-sent-offline");

    harness.click("sales-not-sent-close");
    awaitTask(dialog);
  }

  // Nothing overrides unsentReaderProvider in this container, so the dialog works with the
  // provider's own reader, which must give an empty list and not a failure.
  void containerWithoutTheTillsReaderShowsEverythingSent() {
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    SyncStatusNotifier status;
    ProviderContainer container;
    auto dialog = showSalesNotSentDialog(qobject_cast<QQuickItem*>(harness.root()), status,
                                         *container.read(unsentReaderProvider));
    harness.settle();
    QVERIFY(shown(harness, "sales-not-sent-empty"));
    // The row must not exist at all, which is stricter than being hidden.
    QVERIFY(!harness.find("unsent-waiting-0"));
    harness.click("sales-not-sent-close");
    awaitTask(dialog);
  }

  void failedListAndSendNow() {
    FakeClock clock;
    QmlHarness harness;
    QVERIFY(harness.load(kScreen));
    SyncStatusNotifier status;
    // Puts a record in the count first, so that the zero checked at the end is the work of the
    // send.
    status.queued();
    Reader reader;
    reader.fail = true;
    auto dialog = showSalesNotSentDialog(qobject_cast<QQuickItem*>(harness.root()), status, reader.reader());
    harness.settle();
    QVERIFY(shown(harness, "sales-not-sent-failure"));
    QVERIFY(!textOf(harness, "sales-not-sent-failure").isEmpty());

    // Must be cleared before the click, because the list is read again once the send is over.
    reader.fail = false;
    harness.click("send-now");
    harness.settle();
    // The send waits on the fake clock, so this state holds until the test advances the time.
    QCOMPARE(harness.find("send-now")->property("label").toString(), QStringLiteral("Sending…"));
    QVERIFY(!harness.find("send-now")->property("acts").toBool());
    clock.advance(SyncStatusNotifier::kDemoSendTime);
    QTRY_COMPARE(harness.find("send-now")->property("label").toString(), QStringLiteral("Send now"));
    QTRY_VERIFY(shown(harness, "sales-not-sent-empty"));
    // One read on opening, which failed, and one after the send. The click alone and the wait
    // cause no further read.
    QCOMPARE(reader.calls, 2);
    QCOMPARE(status.status().unsent, 0);

    harness.click("sales-not-sent-close");
    awaitTask(dialog);
  }

  // The dialog is closed and its task awaited before the clock moves, so the send is still under
  // way when the dialog is gone. The count reaching zero shows that the send does not depend on
  // the dialog, and the single read shows that nothing reloads the list for a closed dialog.
  void closingWhileSendingLetsTheSendFinish() {
    FakeClock clock;
    QmlHarness harness;
    QVERIFY(harness.load(kScreen));
    SyncStatusNotifier status;
    status.queued();
    Reader reader;
    auto dialog = showSalesNotSentDialog(qobject_cast<QQuickItem*>(harness.root()), status, reader.reader());
    harness.settle();
    harness.click("send-now");
    harness.settle();
    harness.click("sales-not-sent-close");
    awaitTask(dialog);
    clock.advance(SyncStatusNotifier::kDemoSendTime);
    QTRY_COMPARE(status.status().unsent, 0);
    QCOMPARE(reader.calls, 1);
  }
};

// QTEST_MAIN sets up a GUI application, which Qt Quick items need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSalesNotSentDialog)
#include "tst_sales_not_sent_dialog.moc"

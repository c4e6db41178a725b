/*
 * A notifier emits its change signal on every set, even when the value stays the same, and the
 * handler made by reported takes an exception without throwing it on, adding one entry that
 * carries the query's name to the recent errors.
 */
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "keelson/errors.h"
#include "keelson/platform/value_notifier.h"

class TestValueNotifier : public QObject {
  Q_OBJECT

 private slots:
  void setTellsListenersEvenWhenEqual() {
    ValueNotifierOf<int> notifier(3);
    QSignalSpy changed(&notifier, &ValueNotifier::changed);
    QCOMPARE(notifier.value(), 3);
    QCOMPARE(notifier.set(4), 4);
    QCOMPARE(notifier.value(), 4);
    notifier.set(4);
    QCOMPARE(changed.count(), 2);
  }

  void reportedNamesTheQueryAndSwallows() {
    // Compared as a growth of one, so entries already in the list do not matter.
    const int before = static_cast<int>(recentErrors().size());
    auto onError = reported(QStringLiteral("watchTillSettings"));
    onError(std::make_exception_ptr(std::runtime_error("disk I/O error")));
    QCOMPARE(static_cast<int>(recentErrors().size()), before + 1);
    QVERIFY(recentErrors().back().contains(QStringLiteral("watchTillSettings")));
  }
};

QTEST_GUILESS_MAIN(TestValueNotifier)
#include "tst_value_notifier.moc"

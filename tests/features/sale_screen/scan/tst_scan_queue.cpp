// The scan queue: one look-up at a time, the rest waiting oldest first, at
// most 20 waiting, and nothing left once the screen goes.
#include <QTest>

#include "features/sale_screen/domain/scan/scan_queue.h"

namespace {

// Gives each n its own 13-digit code, so code(3) carries 5012345000003 and a result shows which
// submission came back. The same n gives an equal Submission.
Submission code(int n) { return {QString::number(5012345000000 + n), ScanVia::scannerKeys}; }

}  // namespace

// Drives ScanQueue by hand, with no real look-ups. admit answers whether a code runs now, waits or
// is refused; finish ends the running one and returns the next, which is then running itself.
class TestScanQueue : public QObject {
  Q_OBJECT
 private slots:
  void codesRunOneAtATimeInTheOrderTheyCame() {
    ScanQueue queue;
    QCOMPARE(queue.admit(code(1)), ScanQueue::Admit::run);
    QVERIFY(queue.busy());
    QCOMPARE(queue.admit(code(2)), ScanQueue::Admit::queued);
    QCOMPARE(queue.admit(code(3)), ScanQueue::Admit::queued);
    QCOMPARE(queue.waiting(), 2);

    QCOMPARE(queue.finish(), std::optional(code(2)));
    QVERIFY(queue.busy());
    // A code arriving while the second runs waits behind the third.
    QCOMPARE(queue.admit(code(4)), ScanQueue::Admit::queued);
    QCOMPARE(queue.finish(), std::optional(code(3)));
    QCOMPARE(queue.finish(), std::optional(code(4)));
    // It is the finish that finds nothing waiting that frees the queue, so code 5 below runs at
    // once instead of waiting.
    QCOMPARE(queue.finish(), std::nullopt);
    QVERIFY(!queue.busy());
    QCOMPARE(queue.admit(code(5)), ScanQueue::Admit::run);
  }

  void theTwentyFirstWaitingCodeIsDropped() {
    ScanQueue queue;
    QCOMPARE(queue.admit(code(0)), ScanQueue::Admit::run);
    for (int n = 1; n <= ScanQueue::kMaxWaiting; ++n) QCOMPARE(queue.admit(code(n)), ScanQueue::Admit::queued);
    // The running code does not count towards the limit: code 0 runs, 1 to 20 wait, and 21 is the
    // first refused.
    QCOMPARE(queue.admit(code(21)), ScanQueue::Admit::full);
    QCOMPARE(queue.waiting(), 20);
    // Draining gives 1 to 20 in order and then nothing, so the refused code neither replaced a
    // waiting one nor joined them.
    for (int n = 1; n <= ScanQueue::kMaxWaiting; ++n) QCOMPARE(queue.finish(), std::optional(code(n)));
    QCOMPARE(queue.finish(), std::nullopt);
  }

  void nothingRunsOrWaitsOnceCleared() {
    ScanQueue queue;
    queue.admit(code(1));
    queue.admit(code(2));
    queue.clear();
    QVERIFY(!queue.busy());
    QCOMPARE(queue.waiting(), 0);
    // A finish that comes after clear must not bring code 2 back.
    QCOMPARE(queue.finish(), std::nullopt);
  }

  void viaWordsGoBothWays() {
    for (ScanVia via : {ScanVia::searchBox, ScanVia::scannerKeys, ScanVia::pasted, ScanVia::numberPad})
      QCOMPARE(scanViaFromText(toText(via)), std::optional(via));
    QCOMPARE(toText(ScanVia::scannerKeys), QStringLiteral("scanner keys"));
    // Words that name no way of scanning give nullopt, not some default way.
    QCOMPARE(scanViaFromText(QStringLiteral("keyboard")), std::nullopt);
  }
};

QTEST_APPLESS_MAIN(TestScanQueue)
#include "tst_scan_queue.moc"

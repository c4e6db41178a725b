// Turns for calls to one host: the first few go at once, the rest wait in the
// order they came and go as slots are given up, and a call that goes away
// gives up its slot or its place in the queue.
#include <QTest>

#include <memory>
#include <vector>

#include "keelson/api/host_slots.h"
#include "support/destroyable_coroutine.h"

namespace {

const QString kBackend = QStringLiteral("https://api.example:443");

// A call that takes a turn, notes when it got its slot and holds it until told.
struct Call {
  Call(HostSlots& all, QString host, QStringList& started, QString name)
      : turn(all, std::move(host)), started(started), name(std::move(name)) {}
  HostTurn turn;
  QStringList& started;
  QString name;
};

DestroyableCoroutine take(Call& call) {
  co_await call.turn.taken();
  call.started << call.name;
}

// A call whose turn lives in its own frame, as in the client: it holds its
// slot until the frame is destroyed.
DestroyableCoroutine holdTurn(HostSlots& all, QString host, QStringList& started, QString name) {
  HostTurn turn(all, std::move(host));
  co_await turn.taken();
  started << name;
  co_await std::suspend_always{};
}

}  // namespace

class TestHostSlots : public QObject {
  Q_OBJECT
 private slots:
  void callsBeyondTheLimitWaitInOrder() {
    HostSlots all(2);
    QStringList started;
    std::vector<std::unique_ptr<Call>> calls;
    std::vector<DestroyableCoroutine> running;
    for (const char* name : {"a", "b", "c", "d"}) {
      calls.push_back(std::make_unique<Call>(all, kBackend, started, name));
      running.push_back(take(*calls.back()));
    }
    QCOMPARE(started, (QStringList{"a", "b"}));
    QCOMPARE(all.inFlight(kBackend), 2);
    QCOMPARE(all.waiting(kBackend), 2);

    calls[1]->turn.release();
    QCOMPARE(started, (QStringList{"a", "b", "c"}));
    calls[1]->turn.release();  // a second release gives nothing more away
    QCOMPARE(started, (QStringList{"a", "b", "c"}));
    calls[0]->turn.release();
    QCOMPARE(started, (QStringList{"a", "b", "c", "d"}));
    calls[2]->turn.release();
    calls[3]->turn.release();
    QCOMPARE(all.inFlight(kBackend), 0);
  }

  void eachHostHasItsOwnSlots() {
    HostSlots all(1);
    QStringList started;
    Call first(all, kBackend, started, "backend");
    Call other(all, QStringLiteral("http://127.0.0.1:8080"), started, "elsewhere");
    auto a = take(first);
    auto b = take(other);
    QCOMPARE(started, (QStringList{"backend", "elsewhere"}));
  }

  void aCallThatGoesAwayLeavesTheQueueOrGivesUpItsSlot() {
    HostSlots all(1);
    QStringList started;
    auto holder = holdTurn(all, kBackend, started, "holder");
    auto gone = holdTurn(all, kBackend, started, "gone");
    auto last = holdTurn(all, kBackend, started, "last");
    QCOMPARE(all.waiting(kBackend), 2);

    gone.destroy();
    QCOMPARE(all.waiting(kBackend), 1);
    // The holder goes without releasing: its slot passes to the next in line.
    holder.destroy();
    QCOMPARE(started, (QStringList{"holder", "last"}));
    QCOMPARE(all.inFlight(kBackend), 1);
    last.destroy();
    QCOMPARE(all.inFlight(kBackend), 0);
    QCOMPARE(all.waiting(kBackend), 0);
  }
};

QTEST_GUILESS_MAIN(TestHostSlots)
#include "tst_host_slots.moc"

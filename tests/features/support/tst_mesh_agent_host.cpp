// The remote-control agent's host: the service started and stopped through
// the service control program, the node id learned from the agent, and the
// words staff see when either fails, through a scripted process runner; and
// the system process runner on real programs.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "features/support/platform/mesh_agent_host.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Drives MeshAgentHost on a scripted ProcessRunner, so starting, asking the node id and stopping
// are checked by the exact commands they run. Each test sets the runner's answer, builds the host
// from a Host fixture, lets runThrough finish the coroutine on fake time and then reads the
// recorded calls. The answer has to be in place before the host's step begins. The last two tests
// leave the script aside and run real programs through SystemProcessRunner.
const QString kSc = QStringLiteral("C:/Windows/System32/sc.exe");
// 41 characters, with $ and @ among them, so a pattern of letters and digits alone would not match
// it whole.
const QString kId = QStringLiteral("Ab3$Cd4@Ef5Gh6Ij7Kl8Mn9Op0Qr1St2Uv3Wx4Yz5");

struct Call {
  QString program;
  QStringList arguments;
  // Lets QCOMPARE check a whole QList<Call>, order included.
  bool operator==(const Call&) const = default;
};

// Answers by what is run; records every run.
class ScriptedRunner final : public ProcessRunner {
 public:
  // Unless a test replaces it, each run exits 0 and prints nothing.
  std::function<ProgramRun(const Call&)> answer = [](const Call&) { return ProgramRun{0, {}}; };
  QList<Call> calls;

  QCoro::Task<ProgramRun> run(QString program, QStringList arguments) override {
    const Call call{program, arguments};
    // Recorded before answering, so a run whose answer throws still counts. The tests with
    // throwing answers rely on this.
    calls << call;
    co_return answer(call);
  }
};

bool isStart(const Call& call) { return call.arguments == QStringList{"start", "Mesh Agent"}; }
bool isStop(const Call& call) { return call.arguments == QStringList{"stop", "Mesh Agent"}; }
// Looks at the arguments alone; the agent's own path is checked where the full call list is
// compared.
bool isNodeId(const Call& call) { return call.arguments == QStringList{"-nodeid"}; }

// Runs the host's step to its end, letting the fake clock's pauses pass at
// once and counting them.
template <typename T>
T runThrough(FakeClock& clock, QCoro::Task<T> task, int* pauses = nullptr) {
  while (!task.isReady()) {
    QCoreApplication::processEvents();
    // A negative value means no timer is due, in which case the loop just goes on handling events.
    // Otherwise the clock jumps exactly to the next timer, so one jump is one pause.
    if (const Micros next = clock.nextDueIn(); next.count() >= 0) {
      if (pauses) ++*pauses;
      clock.advance(next);
    }
  }
  return awaitTask(task);
}

struct Host {
  Host() {
    // An empty file is enough, since the host looks for the agent's presence and the runs
    // themselves are scripted.
    QFile agent(dir.filePath("MeshAgent.exe"));
    if (!agent.open(QIODevice::WriteOnly)) qFatal("no agent file");
  }
  MeshAgentHost make(bool installed = true) {
    // The runner is shared with the host, so a test can still change its answers and read its
    // calls afterwards.
    return MeshAgentHost(runner, MeshAgentPaths{kSc, installed ? dir.filePath("MeshAgent.exe") : dir.filePath("none")});
  }
  QTemporaryDir dir;
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
};

// Turns a failed start into its message for comparing. Just RemoteHostException is caught: an
// error from the runner that the host let through would escape and fail the test. A start that
// works gives "<started>", which matches none of the expected messages.
QString failureOf(FakeClock& clock, MeshAgentHost& host, int* pauses = nullptr) {
  try {
    runThrough(clock, host.start(), pauses);
  } catch (const RemoteHostException& failure) {
    return failure.message();
  }
  return QStringLiteral("<started>");
}

}  // namespace

class TestMeshAgentHost : public QObject {
  Q_OBJECT
 private slots:
  void startsTheServiceAndLearnsTheNodeIdOnce_data() {
    QTest::addColumn<int>("startExit");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("started") << 0 << ("node//" + kId.toUtf8() + "\r\n");
    // Exit code 1056 from the start counts as success, so the id is asked for just as after a
    // fresh start.
    QTest::newRow("already running") << 1056 << kId.toUtf8();
  }
  void startsTheServiceAndLearnsTheNodeIdOnce() {
    QFETCH(int, startExit);
    QFETCH(QByteArray, output);
    FakeClock clock;
    Host pc;
    // The start gets the row's exit code and -nodeid gets its output; other runs exit 0 with no
    // words.
    pc.runner->answer = [&](const Call& call) {
      return ProgramRun{isStart(call) ? startExit : 0, isNodeId(call) ? output : QByteArray()};
    };
    MeshAgentHost host = pc.make();
    QVERIFY(host.installed());
    QCOMPARE(runThrough(clock, host.start()), kId);
    QCOMPARE(pc.runner->calls, (QList<Call>{{kSc, {"start", "Mesh Agent"}}, {pc.dir.filePath("MeshAgent.exe"), {"-nodeid"}}}));
    // A second session asks the service again, but the id is known.
    QCOMPARE(runThrough(clock, host.start()), kId);
    // Start, -nodeid, start: the second session adds one run, not two.
    QCOMPARE(pc.runner->calls.size(), 3);
    QVERIFY(isStart(pc.runner->calls.last()));
  }

  // Every failure stops the service again, so no session stays open that
  // nobody allowed, and staff see the words for it.
  void failuresStopTheServiceAndSayWhy() {
    FakeClock clock;
    {
      Host pc;
      MeshAgentHost host = pc.make(false);
      QVERIFY(!host.installed());
      QCOMPARE(failureOf(clock, host), RemoteHost::kNotReady);
      QVERIFY2(pc.runner->calls.isEmpty(), "nothing is run without the agent");
    }
    {
      Host pc;
      pc.runner->answer = [](const Call& call) { return ProgramRun{isStart(call) ? 5 : 0, {}}; };
      MeshAgentHost host = pc.make();
      QCOMPARE(failureOf(clock, host), RemoteHost::kCouldNotStart);
      QVERIFY(isStop(pc.runner->calls.last()));
      // Start and stop only: after a refused start the agent is not asked for its id.
      QCOMPARE(pc.runner->calls.size(), 2);
    }
    {
      // The agent never tells a whole id: five tries a second apart.
      Host pc;
      pc.runner->answer = [](const Call& call) {
        // The prefix is right but the 11 characters after it are too few, so this reads as no id
        // although the program exits 0.
        return ProgramRun{0, isNodeId(call) ? QByteArray("node//tooShort123") : QByteArray()};
      };
      MeshAgentHost host = pc.make();
      int pauses = 0;
      QCOMPARE(failureOf(clock, host, &pauses), RemoteHost::kCouldNotStart);
      QCOMPARE(std::count_if(pc.runner->calls.begin(), pc.runner->calls.end(), isNodeId), 5);
      // The pauses fall between the tries: five tries make four, with no wait after the last.
      QCOMPARE(pauses, 4);
      QVERIFY(isStop(pc.runner->calls.last()));
    }
    {
      // A program that cannot be run at all is a start that failed.
      Host pc;
      pc.runner->answer = [](const Call& call) -> ProgramRun {
        if (isStart(call)) throw std::runtime_error("could not start sc");
        return ProgramRun{0, {}};
      };
      MeshAgentHost host = pc.make();
      // The runner's runtime_error has to come out as the host's own exception, with the same
      // words as a refused start.
      QCOMPARE(failureOf(clock, host), RemoteHost::kCouldNotStart);
      QVERIFY(isStop(pc.runner->calls.last()));
    }
  }

  void stopIgnoresFailuresAndADisabledHostRunsNothing() {
    FakeClock clock;
    Host pc;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which std::function<ProgramRun(...)> does not accept.
    pc.runner->answer = [](const Call&) -> ProgramRun { throw std::runtime_error("gone"); };
    MeshAgentHost host = pc.make();
    // The host is passed as an argument, not captured: the lambda object is gone after this
    // statement, while a reference to the host stays good for as long as the coroutine runs.
    runThrough(clock, [](MeshAgentHost& h) -> QCoro::Task<bool> {
      co_await h.stop();
      co_return true;
    }(host));
    // One stop was tried, its exception was swallowed and it was not tried again.
    QCOMPARE(pc.runner->calls.size(), 1);
    // The agent's file exists here, so it is the last argument alone that makes installed() false
    // and stop() do nothing.
    MeshAgentHost disabled(pc.runner, MeshAgentPaths{kSc, pc.dir.filePath("MeshAgent.exe")}, false);
    QVERIFY(!disabled.installed());
    runThrough(clock, [](MeshAgentHost& h) -> QCoro::Task<bool> {
      co_await h.stop();
      co_return true;
    }(disabled));
    QCOMPARE(pc.runner->calls.size(), 1);
  }

  void nodeIdInTheAgentsWords_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("id");
    QTest::newRow("prefixed") << "node//" + kId << kId;
    QTest::newRow("bare, with a line end") << kId + "\n" << kId;
    QTest::newRow("after other words") << "Node id: " + kId << kId;
    // One end of the length rule: 31 characters are refused, while the full 41 above are accepted.
    QTest::newRow("31 characters") << kId.left(31) << QString();
    QTest::newRow("nothing") << QString() << QString();
  }
  void nodeIdInTheAgentsWords() {
    QFETCH(QString, output);
    QFETCH(QString, id);
    // No id becomes an empty string, which is what the last two rows expect.
    QCOMPARE(nodeIdIn(output).value_or(QString()), id);
  }

  void theSystemRunnerRunsProgramsWithoutAShell() {
    SystemProcessRunner runner;
    // A shell would split the text at the semicolon and expand $HOME. Coming back unchanged shows
    // it reached the program as one plain argument.
    const ProgramRun echoed = awaitTask(runner.run(QStringLiteral("/bin/echo"), {QStringLiteral("a;b $HOME")}));
    QCOMPARE(echoed.exitCode, 0);
    QCOMPARE(echoed.output, QByteArray("a;b $HOME\n"));
    // A program that runs and fails gives its exit code; an exception is kept for one that cannot
    // be started, as below.
    QCOMPARE(awaitTask(runner.run(QStringLiteral("/bin/false"), {})).exitCode, 1);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             awaitTask(runner.run(QStringLiteral("/nonexistent/program"), {})));
  }

  void theSystemRunnerStopsAProgramThatHangs() {
    FakeClock clock;
    SystemProcessRunner runner;
    QCoro::Task<ProgramRun> hanging = runner.run(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    // Waits until the run has set its time limit on the fake clock. Advancing sooner would pass
    // before the timer exists, and the limit would then count from the later time.
    QTRY_COMPARE(clock.nextDueIn(), Micros(std::chrono::seconds(SystemProcessRunner::kLimitSeconds)));
    clock.advance(std::chrono::seconds(SystemProcessRunner::kLimitSeconds));
    // A program stopped at the limit reports -1 as a normal result, not as an exception.
    QCOMPARE(awaitTask(hanging).exitCode, -1);
  }
};

QTEST_GUILESS_MAIN(TestMeshAgentHost)
#include "tst_mesh_agent_host.moc"

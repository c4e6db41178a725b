// The card machines: the unlinked machine approves at once; the practice
// machine waits as a real one would on the fake clock and plays declined,
// signature, lost touch, not answering and too slow; a cancel reaches a charge
// already waiting; the logging machine writes each operation once and a
// second, failed entry for any result but approved.
#include <QTest>

#include <chrono>

#include "core/hardware/card_terminal.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

// These let the enums be used as test data columns; they must stand at global scope.
Q_DECLARE_METATYPE(PracticeFault)
Q_DECLARE_METATYPE(CardOutcome)

namespace {

QString machineSays(DeviceProblem problem) { return deviceMessage(problem, DeviceKind::terminal); }

// Returns the failure as a value for further checks. Exceptions of other types pass through, and
// an operation that succeeds throws below, so neither can be mistaken for the expected failure.
template <typename Task>
HardwareException failureOf(Task& task) {
  try {
    awaitTask(task);
  } catch (const HardwareException& failure) {
    return failure;
  }
  throw std::runtime_error("the operation did not fail");
}

}  // namespace

class TestCardTerminal : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and again before each data row, so no fault, log
  // entry or clock time carries over.
  void init() {
    _clock = std::make_unique<FakeClock>();
    _log = std::make_shared<DeviceLog>();
    _faults = std::make_shared<PracticeFaults>();
  }
  // Dropping the clock here means the old one is gone before init builds the next. Assignment
  // alone would create the new clock while the old one still lived.
  void cleanup() {
    _log.reset();
    _clock.reset();
  }

  void standaloneApprovesAtOnceWithOnlyTheReference() {
    StandaloneTerminal terminal;
    // The clock is not advanced, so the charge must finish without waiting. The amount and the
    // cashback do not appear in the result.
    const CardResult result = awaitTask(terminal.charge(123456, QStringLiteral("R1"), {.cashbackPence = 2000}));
    QCOMPARE(result, (CardResult{.outcome = CardOutcome::approved, .reference = QStringLiteral("R1")}));
    QVERIFY(!terminal.linked());
    // This machine has no record to look up, so recovery gives no result at all, not an unknown
    // one.
    QCOMPARE(awaitTask(terminal.recover(QStringLiteral("R1"), {})), std::nullopt);
    const DeviceStatus status = awaitTask(terminal.status());
    QCOMPARE(status.state, DeviceState::unknown);
    QCOMPARE(status.message, QStringLiteral("Not linked"));
  }

  void practiceMachinePlaysItsFault_data() {
    QTest::addColumn<PracticeFault>("fault");
    QTest::addColumn<CardOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("works") << PracticeFault::none << CardOutcome::approved << "";
    QTest::newRow("declined") << PracticeFault::declined << CardOutcome::declined
                              << "The card was declined. Ask for another way to pay.";
    // Lost touch is a result and not an exception: the outcome is unknown and there is no message.
    QTest::newRow("lost touch") << PracticeFault::lostTouch << CardOutcome::unknown << "";
  }
  void practiceMachinePlaysItsFault() {
    QFETCH(PracticeFault, fault);
    QFETCH(CardOutcome, outcome);
    QFETCH(QString, message);
    _faults->set(DeviceKind::terminal, fault);
    PracticeTerminal terminal(_faults);
    // The progress callback holds a reference to this list, so the list must outlive the charge.
    QList<CardStage> stages;

    auto charge = terminal.charge(1250, QStringLiteral("R7"),
                                  {.onProgress = [&stages](CardStage stage) { stages.append(stage); }});
    // 899 ms must not be enough and one more must be, which pins the wait at exactly 900 ms.
    _clock->advance(899ms);
    QVERIFY(!charge.isReady());
    _clock->advance(1ms);
    const CardResult result = awaitTask(charge);

    QCOMPARE(stages, QList<CardStage>{CardStage::waiting});
    QCOMPARE(result.outcome, outcome);
    // A missing message is compared as an empty one, which is how the rows write it.
    QCOMPARE(result.message.value_or(QString()), message);
    // Declined and unknown results must not carry a provider reference, as no payment was
    // approved.
    QCOMPARE(result.providerRef.has_value(), outcome == CardOutcome::approved);
    if (outcome == CardOutcome::approved) {
      QCOMPARE(result.providerRef, QStringLiteral("practice-R7"));
      QCOMPARE(result.cardLast4, QStringLiteral("0000"));
    }
    // The machine remembers the payment for a follow-up after a restart.
    QCOMPARE(awaitTask(terminal.recover(QStringLiteral("R7"), {})), result);
  }

  void practiceMachineAsksForASignature_data() {
    QTest::addColumn<int>("answer");  // -1: no one to ask
    QTest::addColumn<CardOutcome>("outcome");
    QTest::newRow("accepted") << 1 << CardOutcome::approved;
    QTest::newRow("refused") << 0 << CardOutcome::declined;
    QTest::newRow("no one to ask") << -1 << CardOutcome::declined;
  }
  void practiceMachineAsksForASignature() {
    QFETCH(int, answer);
    QFETCH(CardOutcome, outcome);
    _faults->set(DeviceKind::terminal, PracticeFault::signature);
    PracticeTerminal terminal(_faults);
    QList<CardStage> stages;
    CardChargeOptions options{.onProgress = [&stages](CardStage stage) { stages.append(stage); }};
    // For -1 the callback stays unset. The captured answer lives in the closure and not in the
    // coroutine's frame, so options has to outlive the charge.
    if (answer >= 0) options.confirmSignature = [answer]() -> QCoro::Task<bool> { co_return answer == 1; };

    auto charge = terminal.charge(500, QStringLiteral("R2"), options);
    _clock->advance(900ms);
    const CardResult result = awaitTask(charge);

    // The signature stage is reported even when there is no one to ask.
    QCOMPARE(stages, (QList<CardStage>{CardStage::waiting, CardStage::signature}));
    QCOMPARE(result.outcome, outcome);
    // A refusal and a missing callback end alike, with the same message: without a confirmed
    // signature the payment is not approved.
    if (outcome == CardOutcome::declined) {
      QCOMPARE(result.message, QStringLiteral("The signature didn’t match, so the card was declined."));
    }
  }

  void practiceMachineFailsWhenNotAnsweringOrTooSlow_data() {
    QTest::addColumn<PracticeFault>("fault");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("not answering") << PracticeFault::offline << 900 << "offline"
                                   << machineSays(DeviceProblem::notAnswering);
    // The slow fault takes three times the usual 900 ms before it fails.
    QTest::newRow("too slow") << PracticeFault::timeout << 2700 << "timeout" << machineSays(DeviceProblem::tookTooLong);
  }
  void practiceMachineFailsWhenNotAnsweringOrTooSlow() {
    QFETCH(PracticeFault, fault);
    QFETCH(int, afterMs);
    QFETCH(QString, code);
    QFETCH(QString, message);
    _faults->set(DeviceKind::terminal, fault);
    PracticeTerminal terminal(_faults);

    auto charge = terminal.charge(500, QStringLiteral("R3"), {});
    // Stops 1 ms short, at 899 or 2699, to show that the failure does not come early.
    _clock->advance(Millis(afterMs - 1));
    QVERIFY(!charge.isReady());
    _clock->advance(1ms);
    const HardwareException failure = failureOf(charge);
    QCOMPARE(failure.code(), code);
    QCOMPARE(failure.message(), message);
    QCOMPARE(failure.detail(), QStringLiteral("practice fault"));
    // The status shows the same fault as the charge but returns it as a value, and without any
    // wait on the clock.
    const DeviceStatus status = awaitTask(terminal.status());
    QCOMPARE(status.state, DeviceState::offline);
    QCOMPARE(status.message, message);
  }

  void aCancelReachesTheChargeAlreadyWaitingAndOnlyThatOne() {
    PracticeTerminal terminal(_faults);
    auto charge = terminal.charge(500, QStringLiteral("R4"), {});
    _clock->advance(400ms);
    // The cancel arrives 400 ms into the wait; the 500 ms that follow complete the 900.
    awaitTask(terminal.cancel(QStringLiteral("R4"), false));
    _clock->advance(500ms);
    const CardResult cancelled = awaitTask(charge);
    QCOMPARE(cancelled.outcome, CardOutcome::cancelled);
    QCOMPARE(cancelled.message, QStringLiteral("The card payment was cancelled."));

    // The same reference is charged again: a cancel must be used up by the charge it stopped, or
    // this payment would be cancelled too.
    auto again = terminal.charge(500, QStringLiteral("R4"), {});
    _clock->advance(900ms);
    QCOMPARE(awaitTask(again).outcome, CardOutcome::approved);
  }

  void loggedMachineWritesEachOperationAndEveryResultButApproved() {
    _faults->set(DeviceKind::terminal, PracticeFault::declined);
    LoggedTerminal terminal(std::make_shared<PracticeTerminal>(_faults), _log);

    // The kind sets the first word of the log entry, so this reads "refund 500" where a sale reads
    // "charge 500".
    auto refund = terminal.charge(500, QStringLiteral("R1"), {.kind = CardKind::refund});
    _clock->advance(900ms);
    QCOMPARE(awaitTask(refund).outcome, CardOutcome::declined);

    // A declined card gives two entries: one saying that the operation ran, marked ok, and a
    // second, not ok, with the result.
    QCOMPARE(_log->entries().size(), std::size_t(2));
    const DeviceLogEntry& run = _log->entries().at(0);
    const DeviceLogEntry& declined = _log->entries().at(1);
    QCOMPARE(run.op, QStringLiteral("refund 500"));
    QVERIFY(run.ok);
    QCOMPARE(run.device, QStringLiteral("Practice card machine"));
    QCOMPARE(declined.op, QStringLiteral("refund 500"));
    QVERIFY(!declined.ok);
    QCOMPARE(declined.code, QStringLiteral("declined"));
    QCOMPARE(declined.message, QStringLiteral("The card was declined. Ask for another way to pay."));
    // The detail lists just the fields that are set. The message has its own place in the entry
    // and is left out here.
    QCOMPARE(declined.detail, QStringLiteral("{outcome: declined, reference: R1}"));

    awaitTask(terminal.cancel(QStringLiteral("R1"), true));
    QCOMPARE(_log->entries().back().op, QStringLiteral("cancel R1"));
    // Recovery follows the same rule as a charge: the declined result adds a failed entry after
    // the one for the operation, and that is the last one seen here.
    auto recovered = terminal.recover(QStringLiteral("R1"), {});
    QCOMPARE(awaitTask(recovered)->outcome, CardOutcome::declined);
    QCOMPARE(_log->entries().back().op, QStringLiteral("recover R1"));
    QVERIFY(!_log->entries().back().ok);
  }

  void loggedMachineRecordsAFailedChargeWithItsCode() {
    _faults->set(DeviceKind::terminal, PracticeFault::offline);
    LoggedTerminal terminal(std::make_shared<PracticeTerminal>(_faults), _log);
    auto charge = terminal.charge(1250, QStringLiteral("R9"), {});
    _clock->advance(900ms);
    // The logging machine passes the exception on to the caller after recording it.
    QCOMPARE(failureOf(charge).code(), QStringLiteral("offline"));
    // An operation that throws leaves one entry, the failed one, with no ok entry before it.
    QCOMPARE(_log->entries().size(), std::size_t(1));
    QCOMPARE(_log->entries().back().op, QStringLiteral("charge 1250"));
    QCOMPARE(_log->entries().back().code, QStringLiteral("offline"));

    awaitTask(terminal.status());
    // Asking twice with the same answer adds one entry, not two, so the log grows from 1 to 2.
    // Regular status checks would otherwise crowd out the rest.
    awaitTask(terminal.status());
    QCOMPARE(_log->entries().size(), std::size_t(2));
    QCOMPARE(_log->entries().back().op, QStringLiteral("status"));
  }

  void resultAndItemLineForms() {
    const CardResult approved{.outcome = CardOutcome::approved,
                              .reference = QStringLiteral("R1"),
                              .providerRef = QStringLiteral("practice-R1"),
                              .cardType = QStringLiteral("VISA"),
                              .cardLast4 = QStringLiteral("0000"),
                              .authCode = QStringLiteral("907381")};
    // The order of the fields is fixed, and cardLast4 is written under the shorter name last4.
    QCOMPARE(approved.toLogText(), QStringLiteral("{outcome: approved, reference: R1, providerRef: practice-R1, "
                                                  "cardType: VISA, last4: 0000, authCode: 907381}"));
    const CardItemLine line{.name = QStringLiteral("Milk"), .quantity = 2, .grossPence = 240, .discountPence = 0};
    // A discount of 0 is written out and not dropped, and the amounts stay whole pence.
    QCOMPARE(QString::fromStdString(line.toJson().dump()),
             QStringLiteral(R"({"name":"Milk","quantity":2,"grossPence":240,"discountPence":0})"));
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  // Shared with the logging machine, so a test can read the entries while the machine writes them.
  std::shared_ptr<DeviceLog> _log;
  // Shared with the practice machine, so a fault is set here and not on the machine itself.
  std::shared_ptr<PracticeFaults> _faults;
};

QTEST_GUILESS_MAIN(TestCardTerminal)
#include "tst_card_terminal.moc"

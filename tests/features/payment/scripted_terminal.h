// A card machine the test scripts in-process: each charge gives the next
// result, optionally after the test lets it go on or after asking staff to
// check a signature; it can refuse to start, and it remembers every charge.
#pragma once

#include <QList>
#include <QStringList>

#include <coroutine>
#include <optional>
#include <utility>

#include "core/hardware/card_terminal.h"
#include "core/hardware/hardware_exception.h"
#include "features/payment/data/linked_card_terminal.h"

// Answers the payment code from fields the test sets beforehand and keeps what it was asked for
// the test to read afterwards. A charge goes through fixed steps: it is noted, may throw, may wait
// for release(), takes its result, and may ask for a signature. Recovering and cancelling are
// noted in the same way but do not touch a waiting charge, which goes on only through release().
class ScriptedTerminal final : public CardTerminal {
 public:
  struct Charge {
    qint64 amountPence;
    QString reference;
    CardChargeOptions options;
  };

  bool isLinked = true;
  // Used up from the front; once empty, each further charge is approved.
  QList<CardResult> results;
  // Charges wait until release() while set.
  bool holding = false;
  bool startFails = false;
  bool asksSignature = false;
  bool cancelTooLate = false;
  // What recover finds; none when the machine never heard of the payment.
  std::optional<CardResult> recovered;
  QList<Charge> charges;
  QStringList recovers;
  QStringList cancels;

  static CardResult approved(const QString& providerRef = QStringLiteral("P1")) {
    return CardResult{.outcome = CardOutcome::approved,
                      .reference = {},
                      .message = {},
                      .provider = QStringLiteral("dojo"),
                      .providerRef = providerRef,
                      .cardType = QStringLiteral("VISA"),
                      .cardLast4 = QStringLiteral("4242"),
                      .authCode = QStringLiteral("A1")};
  }
  static CardResult outcome(CardOutcome outcome) { return CardResult{.outcome = outcome, .reference = {}}; }

  void release() {
    holding = false;
    // The handle is cleared before resuming because the charge runs on inside this call, and what
    // it sets off may look at waiting() or hold a new charge.
    if (_waiting) std::exchange(_waiting, {}).resume();
  }
  [[nodiscard]] bool waiting() const { return static_cast<bool>(_waiting); }

  QString describe() const override { return QStringLiteral("Scripted card machine"); }
  bool linked() const override { return isLinked; }

  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override {
    // Noted before the failure check, so a charge that refuses to start still counts.
    charges << Charge{amountPence, reference, options};
    if (startFails) {
      throw deviceProblem(DeviceKind::terminal, DeviceProblem::notAnswering, QStringLiteral("start"));
    }
    if (holding) co_await Hold{this};
    // Taken after the wait, so a test can still choose the result while the charge is held.
    CardResult result = results.isEmpty() ? approved() : results.takeFirst();
    result.reference = reference;
    if (asksSignature) {
      auto asking = options.confirmSignature();
      // A refused signature turns even an approved result into a declined one.
      if (!co_await asking) result = CardResult{.outcome = CardOutcome::declined, .reference = reference};
    }
    co_return result;
  }
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions) override {
    recovers << reference;
    std::optional<CardResult> found = recovered;
    if (found) found->reference = reference;
    co_return found;
  }
  QCoro::Task<> cancel(QString reference, bool) override {
    cancels << reference;
    if (cancelTooLate) throw CardTooLateToCancel(QStringLiteral("409"));
    co_return;
  }
  QCoro::Task<DeviceStatus> status() override {
    DeviceStatus ready;
    ready.state = DeviceState::ready;
    co_return ready;
  }

 private:
  struct Hold {
    ScriptedTerminal* terminal;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { terminal->_waiting = handle; }
    void await_resume() const noexcept {}
  };
  // Room for one handle, so at most one charge may wait at a time.
  std::coroutine_handle<> _waiting{};
};

// A point where a fake's answer waits until the test lets it go, and the
// approval question of a fake till built on it: who approves (none refuses),
// how often it was asked, and whether the answer waits at the gate, so a test
// can look at a screen while its approval dialog would be up.
#pragma once

#include <QObject>

#include <optional>
#include <utility>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

class TestGate : public QObject {
  Q_OBJECT

 public:
  // Lets every answer waiting at the gate go.
  void open() { emit opened(); }
  // Waits at the gate until the test opens it.
  QCoro::Task<> pass() { co_await qCoro(this, &TestGate::opened); }

 signals:
  void opened();
};

template <typename Approver>
struct HeldApproval {
  explicit HeldApproval(std::optional<Approver> approver = std::nullopt) : approves(std::move(approver)) {}

  std::optional<Approver> approves;
  // The answer waits at the gate until the test opens it.
  bool held = false;
  int asked = 0;
  TestGate gate;

  QCoro::Task<std::optional<Approver>> ask() {
    ++asked;
    if (held) co_await gate.pass();
    co_return approves;
  }
};

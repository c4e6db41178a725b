// What the count screens' tests share: a fake drawer, and the session pieces
// a count screen is built from over a given shift repository.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/platform/value_notifier.h"

// Builds the inputs a count screen takes and records what the screen does through them. inputs()
// hands out pointers to the shift repository, the reason lists and the current shift, with a
// session object that reads CountSession's fields at each call. A test can therefore change a
// field after the screen is made and the next question gets the new answer. Queued writes, syncs,
// journal entries, approvals and drawer openings collect in the same struct for the test to check.
struct FakeDrawer {
  bool opens = true;
  int openings = 0;
};

// The session the count screens read, answered by the test's fields.
struct CountSession {
  // The repository is held by reference and also feeds the reason lists, so it must outlive the
  // session; owners declare it before the session.
  explicit CountSession(ShiftRepository& repository) : shifts(repository), reasons(repository) {}

  ShiftRepository& shifts;
  ShiftReasonLists reasons;
  ValueNotifierOf<std::optional<Shift>> current{std::nullopt};
  FakeDrawer drawer;
  std::optional<QString> staff = QStringLiteral("staff-1");
  std::optional<TillIdentity> till{};
  bool mayOpenDrawer = true;
  bool openByHand = false;
  // A sale open behind the count.
  bool saleOpen = false;
  std::optional<QString> approver = QStringLiteral("manager-1");
  // Counts both kinds of approval, since approveSafeDrop goes through approveReopen.
  int approvalsAsked = 0;
  QList<TillJournalEntry> journal;
  int writesQueued = 0;
  int syncs = 0;

  int trainingExits = 0;

  CountScreenInputs inputs() {
    CountScreenInputs in;
    in.shifts = &shifts;
    in.currentShift = &current;
    // Each call makes a new Answers, but all of them refer to this one session and so share its
    // counters.
    in.session = std::make_shared<Answers>(*this);
    in.reasons = &reasons;
    return in;
  }

 private:
  // The fixture outlives every screen made from it.
  class Answers final : public CountScreenSession {
   public:
    explicit Answers(CountSession& s) : _s(s) {}
    [[nodiscard]] std::optional<QString> signedInStaffId() const override { return _s.staff; }
    [[nodiscard]] std::optional<TillIdentity> till() const override { return _s.till; }
    [[nodiscard]] bool saleOpen() const override { return _s.saleOpen; }
    void writeQueued() override { ++_s.writesQueued; }
    [[nodiscard]] bool mayOpenDrawer() const override { return _s.mayOpenDrawer; }
    void journal(const TillJournalEntry& entry) override { _s.journal.append(entry); }
    void syncNow() override { ++_s.syncs; }
    [[nodiscard]] bool openByHand() const override { return _s.openByHand; }
    QCoro::Task<std::optional<QString>> approveReopen(QQuickItem*) override {
      ++_s.approvalsAsked;
      const std::optional<QString> answer = _s.approver;
      co_return answer;
    }
    QCoro::Task<std::optional<QString>> approveSafeDrop(QQuickItem* over) override {
      co_return co_await approveReopen(over);
    }
    QCoro::Task<bool> openDrawerForCash() override {
      // Counted before the answer is read, so an attempt on a drawer that does not open still adds
      // one.
      ++_s.drawer.openings;
      const bool opens = _s.drawer.opens;
      co_return opens;
    }
    bool exitTraining(QQuickItem*) override {
      ++_s.trainingExits;
      return true;
    }

   private:
    CountSession& _s;
  };
};

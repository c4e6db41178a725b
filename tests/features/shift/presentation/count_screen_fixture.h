// What the count screens' tests share: a fake drawer, and the session pieces
// a count screen is built from over a given shift repository.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/shift/presentation/count_drawer.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/platform/value_notifier.h"

class FakeDrawer final : public CountDrawer {
 public:
  bool opens = true;
  int openings = 0;
  QCoro::Task<bool> openForCash() override {
    ++openings;
    co_return opens;
  }
};

struct CountSession {
  explicit CountSession(ShiftRepository& repository) : shifts(repository), reasons(repository) {}

  ShiftRepository& shifts;
  ShiftReasonLists reasons;
  ValueNotifierOf<std::optional<Shift>> current{std::nullopt};
  FakeDrawer drawer;
  std::optional<QString> staff = QStringLiteral("staff-1");
  std::optional<TillIdentity> till{};
  bool mayOpenDrawer = true;
  bool openByHand = false;
  std::optional<QString> approver = QStringLiteral("manager-1");
  int approvalsAsked = 0;
  QList<TillJournalEntry> journal;
  int writesQueued = 0;
  int syncs = 0;

  CountScreenInputs inputs() {
    CountScreenInputs in;
    in.shifts = &shifts;
    in.currentShift = &current;
    in.signedInStaffId = [this] { return staff; };
    in.till = [this] { return till; };
    in.writeQueued = [this] { ++writesQueued; };
    in.reasons = &reasons;
    in.drawer = &drawer;
    in.mayOpenDrawer = [this] { return mayOpenDrawer; };
    in.journal = [this](const TillJournalEntry& entry) { journal.append(entry); };
    in.syncNow = [this] { ++syncs; };
    in.openByHand = [this] { return openByHand; };
    in.approveReopen = [this]() -> QCoro::Task<std::optional<QString>> {
      ++approvalsAsked;
      co_return approver;
    };
    return in;
  }
};

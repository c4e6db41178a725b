// A shop's staff for the staff code tests: people, their PINs, a real PIN
// lockout, answers that can wait on the fake clock or fail, and a host that
// checks the entry the way the sign-in screen and the dialogs do.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <variant>

#include "features/auth/data/staff_repository.h"
#include "features/staff_login/presentation/staff_code_entry.h"
#include "keelson/errors.h"

inline const QString kShop = QStringLiteral("site-high-street");

inline StaffMember staffPerson(const char* id, const char* name, qint64 staffNumber,
                               StaffRole role = StaffRole::cashier) {
  StaffMember member;
  member.id = QString::fromLatin1(id);
  member.name = QString::fromUtf8(name);
  member.role = role;
  member.staffNumber = staffNumber;
  return member;
}

class FakeStaff final : public StaffRepository {
 public:
  QList<StaffMember> people;
  QHash<QString, QString> pins;
  QList<StaffMember> saved;
  // Every answer but savedStaff waits this long on the clock.
  Millis delay{0};
  bool failStaff = false;
  bool failSaved = false;
  bool failVerify = false;
  int verifies = 0;
  int quietChecks = 0;
  std::shared_ptr<PinLockout> lockout = std::make_shared<PinLockout>();

  QCoro::Task<QList<StaffMember>> staffForSite(QString) override {
    co_await sleepFor(delay);
    if (failStaff)
      throw StaffSyncException(QStringLiteral("Can’t reach the server, and this till has no saved staff list yet."));
    // Copied first: a member named in co_return would be moved out.
    const QList<StaffMember> answer = people;
    co_return answer;
  }
  QCoro::Task<QList<StaffMember>> savedStaff() override {
    if (failSaved) throw std::runtime_error("the kept list is damaged");
    const QList<StaffMember> answer = saved;
    co_return answer;
  }
  QCoro::Task<PinResult> verifyPin(QString pin, QString personId) override {
    ++verifies;
    co_await sleepFor(delay);
    if (failVerify) throw std::runtime_error("the hash worker stopped");
    if (const auto locked = lockout->check(personId)) co_return *locked;
    for (const StaffMember& member : people) {
      if (member.id == personId && pins.value(personId) == pin) {
        lockout->succeeded(personId);
        co_return PinAccepted{member};
      }
    }
    co_return lockout->failed(personId);
  }
  QCoro::Task<bool> pinMatches(QString pin, QString personId) override {
    ++quietChecks;
    co_await sleepFor(delay);
    if (!lockout->takeQuietCheck(personId)) co_return false;
    co_return pins.value(personId) == pin;
  }
  QCoro::Task<std::optional<Instant>> lockedUntil(QString personId) override {
    if (const auto locked = lockout->check(personId)) co_return locked->until;
    co_return std::nullopt;
  }
};

// Owns an entry and checks it when it submits: says what is missing, or
// verifies against the shop's staff and signs in or shows the refusal.
class StaffHost final : private StaffCodeOwner {
 public:
  std::shared_ptr<FakeStaff> staff;
  StaffCodeEntry entry;
  QList<StaffMember> signedIn;
  int submits = 0;

  explicit StaffHost(std::shared_ptr<FakeStaff> shopStaff, bool askIdExists = false)
      : staff(std::move(shopStaff)), entry(staff, *this, askIdExists ? std::optional<QString>(kShop) : std::nullopt) {}
  StaffHost(const StaffHost&) = delete;
  StaffHost& operator=(const StaffHost&) = delete;

  void type(const QString& digits) {
    for (const QChar digit : digits) entry.key(QString(digit));
  }

 private:
  void codeSubmitted() override {
    ++submits;
    auto checking = check();
  }

  QCoro::Task<> check() {
    if (!entry.filled()) {
      entry.sayWhatIsMissing();
      co_return;
    }
    entry.setBusy(true);
    entry.setError(std::nullopt, false);
    try {
      const StaffCodeResult result = co_await entry.verify(staff, kShop);
      if (const auto* accepted = std::get_if<StaffCodeAccepted>(&result)) {
        signedIn << accepted->member;
      } else {
        entry.showRefused(std::get<StaffCodeRefused>(result));
      }
    } catch (...) {
      entry.setError(describeError(std::current_exception(), currentStack(), QStringLiteral("sign in")));
    }
    entry.setBusy(false);
  }
};

// Bea has a four-digit PIN, Cal a six-digit one; Ann and Dan have no Staff ID.
inline std::shared_ptr<FakeStaff> highStreetStaff() {
  auto staff = std::make_shared<FakeStaff>();
  staff->people = {staffPerson("user-cal", "Cal Reid", 1003), staffPerson("user-bea", "Bea Moss", 1002),
                   staffPerson("user-ann", "Ann Ward", 0), staffPerson("user-dan", "Dan Hope", 0)};
  staff->pins = {{QStringLiteral("user-bea"), QStringLiteral("2468")},
                 {QStringLiteral("user-cal"), QStringLiteral("135790")},
                 {QStringLiteral("user-ann"), QStringLiteral("1111")},
                 {QStringLiteral("user-dan"), QStringLiteral("4321")}};
  return staff;
}

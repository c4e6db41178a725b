// The rules of proving who you are with a Staff ID and PIN: the answer a check
// gives, the exact words staff see for a refusal or a lock, how a typed Staff
// ID finds a person, and how the name picker names and orders people.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

#include "features/auth/domain/staff_member.h"
#include "keelson/platform/clock.h"

// The PIN and the Staff ID were right for this person.
struct StaffCodeAccepted {
  StaffMember member;
  bool operator==(const StaffCodeAccepted&) const = default;
};

// The check failed: the sentence to show, whose PIN was refused (none when
// nobody matched the Staff ID) and, when they are locked, the lock's end.
struct StaffCodeRefused {
  QString message;
  std::optional<QString> personId{};
  std::optional<Instant> lockedUntil{};
  bool operator==(const StaffCodeRefused&) const = default;
};

using StaffCodeResult = std::variant<StaffCodeAccepted, StaffCodeRefused>;

inline constexpr int kPinMostDigits = 6;
inline constexpr int kPinLeastDigits = 4;
// What the keypad may put into the Staff ID; the field itself takes fewer.
inline constexpr int kKeypadStaffIdMost = 30;

namespace staff_code_text {
inline const QString chooseYourName = QStringLiteral("Choose your name.");
inline const QString enterStaffId = QStringLiteral("Enter your Staff ID.");
inline const QString enterPin = QStringLiteral("Enter your PIN.");
inline const QString fullPin = QStringLiteral("Please enter your full PIN.");
inline const QString notOnList = QStringLiteral("We can’t find you on the list. Pick your name again.");
inline const QString incorrect = QStringLiteral("Staff ID or PIN is incorrect.");
inline const QString unknownStaffId = QStringLiteral("We can’t find that Staff ID. Check it and try again.");
}  // namespace staff_code_text

// "Too many wrong tries. Ask a manager, or wait 1 minute 30 seconds." for the
// time left, counted in whole seconds rounded up and held to 1 second..1 hour.
[[nodiscard]] QString lockedMessage(Micros left);
// "Incorrect PIN. Please try again. 2 tries left." (the picker's wording).
[[nodiscard]] QString incorrectPinMessage(int triesLeft);
// "Staff ID or PIN is incorrect. 1 try left." (the typed Staff ID's wording).
[[nodiscard]] QString incorrectStaffCodeMessage(int triesLeft);

// The first person whose Staff ID is the trimmed text read as a whole number;
// text that is not a number finds nobody, and neither does 0: it is how a
// person without a Staff ID is stored, not an ID anyone can type.
[[nodiscard]] std::optional<StaffMember> findByStaffId(const QList<StaffMember>& people, const QString& text);

// How the picker names a person: the display name, else the name.
[[nodiscard]] QString pickerName(const StaffMember& person);
// The people in picker order: by pickerName in lower case, ties kept in order.
[[nodiscard]] QList<StaffMember> inPickerOrder(QList<StaffMember> people);

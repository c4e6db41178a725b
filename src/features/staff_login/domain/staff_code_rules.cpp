// Staff code refusal wording, the lock countdown text and the Staff ID look-up.
#include "features/staff_login/domain/staff_code_rules.h"

#include <algorithm>

namespace {

QString triesLeftText(int triesLeft) {
  return QString::number(triesLeft) + (triesLeft == 1 ? QStringLiteral(" try") : QStringLiteral(" tries")) +
         QStringLiteral(" left.");
}

// Adds a plain "s" for every number but 1, so the word must form its plural that way.
QString countOf(qint64 number, const char* word) {
  return QString::number(number) + QLatin1Char(' ') + QLatin1String(word) +
         (number == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QString lockedMessage(Micros left) {
  // Whole seconds, rounded up, so 0.2 seconds still reads "1 second".
  qint64 seconds = (left.count() + 999'999) / 1'000'000;
  if (left.count() < 0) seconds = 0;
  // The lower limit keeps the parts below from both being empty. At the upper limit two hours read
  // "60 minutes".
  seconds = std::clamp<qint64>(seconds, 1, 3600);
  const qint64 minutes = seconds / 60;
  const qint64 rest = seconds % 60;
  QStringList parts;
  // A part that is zero is left out: 90 gives "1 minute 30 seconds", 60 just "1 minute".
  if (minutes > 0) parts << countOf(minutes, "minute");
  if (rest > 0) parts << countOf(rest, "second");
  return QStringLiteral("Too many wrong tries. Ask a manager, or wait ") + parts.join(QLatin1Char(' ')) +
         QLatin1Char('.');
}

QString incorrectPinMessage(int triesLeft) {
  return QStringLiteral("Incorrect PIN. Please try again. ") + triesLeftText(triesLeft);
}

QString incorrectStaffCodeMessage(int triesLeft) {
  return staff_code_text::incorrect + QLatin1Char(' ') + triesLeftText(triesLeft);
}

std::optional<StaffMember> findByStaffId(const QList<StaffMember>& people, const QString& text) {
  bool number = false;
  // Leading zeros do not matter, as " 007 " finds number 7; "12a" fails as a whole.
  const qint64 staffNumber = text.trimmed().toLongLong(&number);
  if (!number || staffNumber <= 0) return std::nullopt;
  for (const StaffMember& person : people) {
    if (person.staffNumber == staffNumber) return person;
  }
  return std::nullopt;
}

QString pickerName(const StaffMember& person) {
  // A display name of nothing but spaces counts as none.
  if (person.displayName && !person.displayName->trimmed().isEmpty()) return *person.displayName;
  return person.name;
}

QList<StaffMember> inPickerOrder(QList<StaffMember> people) {
  std::stable_sort(people.begin(), people.end(), [](const StaffMember& a, const StaffMember& b) {
    // Compares character codes, not the rules of a language, so "Émile" sorts after "Zoe".
    return pickerName(a).toLower() < pickerName(b).toLower();
  });
  return people;
}

// Hints, the action label and initials of the staff code form.
#include "features/staff_login/presentation/staff_code_form.h"

QString staffIdHint(bool dialogStyle) { return dialogStyle ? QStringLiteral("1002") : QString(); }

QString pinHint(bool dialogStyle, const QString& given) {
  if (!dialogStyle) return {};
  return given.isEmpty() ? QStringLiteral("Approver’s PIN") : given;
}

QString staffActionText(bool busy, bool onCode, const QString& actionLabel, const QString& busyLabel) {
  if (busy) return busyLabel;
  return onCode ? actionLabel : QStringLiteral("Next");
}

QString nameInitial(const QString& name) {
  if (name.isEmpty()) return {};
  // A character outside the basic plane takes two code units.
  const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(length).toUpper();
}

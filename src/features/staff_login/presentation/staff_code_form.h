// The words of the staff code form that depend on how a host sets it up:
// the hints of the dialog style, the action button's label and a person's
// initial in the name picker.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The Staff ID box's hint: "1002" in the dialog style, none otherwise.
[[nodiscard]] QString staffIdHint(bool dialogStyle);
// The PIN box's hint: in the dialog style the host's hint, or "Approver’s PIN"
// when it gives none; none otherwise.
[[nodiscard]] QString pinHint(bool dialogStyle, const QString& given);
// The action button: the busy label while busy, the host's label on the PIN
// step, "Next" on the Staff ID step.
[[nodiscard]] QString staffActionText(bool busy, bool onCode, const QString& actionLabel, const QString& busyLabel);
// The first character of a name in upper case; empty for an empty name.
[[nodiscard]] QString nameInitial(const QString& name);

class StaffCodeForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString idHint(bool dialogStyle) const { return staffIdHint(dialogStyle); }
  Q_INVOKABLE QString pinHint(bool dialogStyle, const QString& given) const { return ::pinHint(dialogStyle, given); }
  Q_INVOKABLE QString actionText(bool busy, bool onCode, const QString& actionLabel, const QString& busyLabel) const {
    return staffActionText(busy, onCode, actionLabel, busyLabel);
  }
  Q_INVOKABLE QString initial(const QString& name) const { return nameInitial(name); }
};

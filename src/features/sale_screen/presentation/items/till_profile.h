// The signed-in person as the sale screen's action bar shows them: their
// avatar with an offline dot, and the profile dialog with the connection
// state and "Lock till". The session tells it who is signed in and how the
// link to the cloud is; it tells the screen to lock the till or switch the
// link by hand.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

#include "features/auth/domain/staff_member.h"

class TillProfile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(QString connectionIcon READ connectionIcon NOTIFY changed)
  Q_PROPERTY(QString connectionText READ connectionText NOTIFY changed)
  Q_PROPERTY(bool connectionWaiting READ connectionWaiting NOTIFY changed)
  Q_PROPERTY(bool canSwitchLink READ canSwitchLink NOTIFY changed)

 public:
  using QObject::QObject;

  void setPerson(const std::optional<StaffMember>& person);
  // `canSwitch`: the link may be switched on and off by hand (the demo).
  void setLink(bool online, int unsent, bool canSwitch);

  [[nodiscard]] bool signedIn() const { return _person.has_value(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] bool offline() const { return !_online; }
  [[nodiscard]] QString connectionIcon() const;
  [[nodiscard]] QString connectionText() const;
  [[nodiscard]] bool connectionWaiting() const;
  [[nodiscard]] bool canSwitchLink() const { return _canSwitch; }

  Q_INVOKABLE void switchLink() {
    if (_canSwitch) emit linkSwitchAsked();
  }
  Q_INVOKABLE void lock() { emit lockAsked(); }
  // The profile dialog closed, however it ended.
  Q_INVOKABLE void dialogDone() { emit dialogClosed(); }

 signals:
  void changed();
  void linkSwitchAsked();
  // "Lock till" was pressed in the profile dialog.
  void lockAsked();
  void dialogClosed();

 private:
  std::optional<StaffMember> _person;
  bool _online = true;
  int _unsent = 0;
  bool _canSwitch = false;
};

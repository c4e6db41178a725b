// The controller behind every place where staff prove who they are with a
// Staff ID (or a picked name) and a PIN: the sign-in screen, the approval
// dialog and the staff-purchase dialog. It holds what has been typed, the
// people to pick from, the message under the fields and the lock countdown;
// it moves between the "who" step and the PIN step, submits by itself when
// six digits are typed or a quiet check finds the PIN right, and turns a
// staff repository's answer into the words staff see. The host owns it, runs
// the check from its submit callback and disposes it with itself.
//
// The PIN is held here only while it is typed: it is no stored property, it
// is never logged, and it is overwritten when it is cleared.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/staff_login/domain/staff_code_rules.h"
#include "keelson/platform/clock.h"

class SeamTimer;
class StaffRepository;

// Where a filled staff code goes: the form that owns the entry checks it.
class StaffCodeOwner {
 public:
  virtual ~StaffCodeOwner() = default;
  virtual void codeSubmitted() = 0;
};

class StaffCodeEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen or dialog that hosts it")

  // What was typed.
  Q_PROPERTY(QString staffId READ staffId NOTIFY typedChanged)
  // Shown in the PIN box (as dots unless showCode); never stored.
  Q_PROPERTY(QString pin READ pin NOTIFY typedChanged STORED false)
  Q_PROPERTY(bool filled READ filled NOTIFY typedChanged)
  Q_PROPERTY(bool full READ full NOTIFY typedChanged)
  Q_PROPERTY(bool showCode READ showCode NOTIFY showCodeChanged)
  // The check's progress.
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool canPick READ canPick NOTIFY busyChanged)
  // The message under the fields, the lock countdown included.
  Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  // The people to pick from, as they load, and the person picked.
  Q_PROPERTY(bool loading READ loading NOTIFY peopleChanged)
  Q_PROPERTY(bool pickMode READ pickMode NOTIFY peopleChanged)
  // The name picker stands in for the Staff ID field.
  Q_PROPERTY(bool showsPicker READ showsPicker NOTIFY peopleChanged)
  Q_PROPERTY(QString pickerHint READ pickerHint NOTIFY peopleChanged)
  // The people in picker order as {value: id, label: name}.
  Q_PROPERTY(QVariantList people READ peopleItems NOTIFY peopleChanged)
  // Staff IDs of 1 or more by person id, shown beside the name and searched.
  Q_PROPERTY(QVariantMap staffIds READ staffIds NOTIFY peopleChanged)
  // The picker's name of each person, by id.
  Q_PROPERTY(QVariantMap names READ names NOTIFY peopleChanged)
  // The picked person's id, or null.
  Q_PROPERTY(QVariant pickedId READ pickedId NOTIFY peopleChanged)
  // The step ("who" or PIN) and the focus.
  Q_PROPERTY(bool onCode READ onCode NOTIFY stepChanged)
  Q_PROPERTY(bool idFocused READ idFocused NOTIFY stepChanged)
  Q_PROPERTY(bool pinFocused READ pinFocused NOTIFY stepChanged)

 public:
  // The box the form should give the keyboard focus to; `None` takes it off the PIN.
  enum class FocusBox { Pin, StaffId, None };
  Q_ENUM(FocusBox)

  using Keep = std::function<bool(const StaffMember&)>;

  // Locks and quiet PIN checks are the shop's staff's; a filled code goes to
  // `owner`, which outlives the entry. With `idCheckSite` (the approval
  // dialog), a typed Staff ID must belong to someone of that shop.
  StaffCodeEntry(std::shared_ptr<StaffRepository> staff, StaffCodeOwner& owner,
                 std::optional<QString> idCheckSite = std::nullopt, QObject* parent = nullptr);
  ~StaffCodeEntry() override;

  [[nodiscard]] QString staffId() const { return _staffId; }
  [[nodiscard]] QString pin() const { return _pin; }
  [[nodiscard]] bool showCode() const { return _showCode; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] bool disposed() const { return _disposed; }
  [[nodiscard]] bool pickMode() const { return _people && !_people->isEmpty(); }
  [[nodiscard]] bool onCode() const { return pickMode() || _codeStep; }
  [[nodiscard]] bool filled() const;
  [[nodiscard]] bool full() const { return filled() && _pin.size() == kPinMostDigits; }
  [[nodiscard]] bool hasMessage() const { return _message.has_value(); }
  [[nodiscard]] QString message() const { return _message.value_or(QString()); }
  // A lock countdown is running.
  [[nodiscard]] bool counting() const;
  [[nodiscard]] bool showsPicker() const { return pickMode() || (_loading && !_people); }
  [[nodiscard]] bool canPick() const { return !_busy && !(_loading && !_people); }
  [[nodiscard]] QString pickerHint() const;
  [[nodiscard]] QVariantList peopleItems() const;
  [[nodiscard]] QVariantMap staffIds() const;
  [[nodiscard]] QVariantMap names() const;
  [[nodiscard]] QVariant pickedId() const;
  [[nodiscard]] bool idFocused() const { return _idFocus; }
  [[nodiscard]] bool pinFocused() const { return _pinFocus; }

  // The people held (none until a list arrived), in picker order.
  [[nodiscard]] const std::optional<QList<StaffMember>>& people() const { return _people; }
  [[nodiscard]] const std::optional<StaffMember>& picked() const { return _picked; }

  // --- Messages ---
  // Stops the countdown and shows `message` (none clears it); empties the PIN
  // unless `clearCode` is false.
  void setError(const std::optional<QString>& message, bool clearCode = true);
  void setBusy(bool busy);
  // Tells staff what is still missing, keeping what they typed.
  Q_INVOKABLE void sayWhatIsMissing();
  // Shows a refusal: its message, or the countdown to the end of its lock.
  void showRefused(const StaffCodeRefused& refused);

  // --- Checking ---
  // Checks the Staff ID (or the picked person) and the PIN against the shop's
  // staff. Repository failures reach the caller.
  QCoro::Task<StaffCodeResult> verify(std::shared_ptr<StaffRepository> repository, QString siteId);
  // Whether a typed Staff ID belongs to someone of the shop.
  static QCoro::Task<bool> staffIdExists(std::shared_ptr<StaffRepository> repository, QString siteId, QString text);

  // --- People ---
  // Shows the people kept on this PC at once, then the shop's current list.
  QCoro::Task<> loadPeople(std::shared_ptr<StaffRepository> repository, QString siteId, Keep keep);
  void setPeople(const QList<StaffMember>& people);
  Q_INVOKABLE void pick(const QString& personId);

  // --- Typing ---
  // A digit from the keypad.
  Q_INVOKABLE void key(const QString& digit);
  // Backspace and clear take the message away, even with nothing to remove.
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  // What the Staff ID box holds after an edit: digits only, at most six.
  Q_INVOKABLE void typeStaffId(const QString& typed);
  // What the PIN box holds after an edit: digits only, at most six.
  Q_INVOKABLE void typePin(const QString& typed);
  Q_INVOKABLE void toggleShowCode();

  // --- Steps ---
  // The action button, and the Staff ID box's next key.
  Q_INVOKABLE void next();
  // The PIN box's done key: the host's submit.
  Q_INVOKABLE void submit();
  // Focus as the form's boxes report it.
  Q_INVOKABLE void setIdFocused(bool focused);
  Q_INVOKABLE void setPinFocused(bool focused);

  // Stops the countdown and every step still waiting; the entry answers
  // nothing more.
  Q_INVOKABLE void dispose();

 signals:
  // The Staff ID or the PIN.
  void typedChanged();
  void showCodeChanged();
  // Busy checking; also when the list starts or ends loading, which decides
  // with it whether a name can be picked.
  void busyChanged();
  // A new message, or the next second of the lock countdown.
  void messageChanged();
  // The list, its loading, or the person picked.
  void peopleChanged();
  // The step or the focus; also when the list comes, since a list puts the
  // entry on the PIN step.
  void stepChanged();
  // The form should move the focus.
  void focusRequested(StaffCodeEntry::FocusBox target);

 private:
  [[nodiscard]] bool _idEmpty() const { return _staffId.trimmed().isEmpty(); }
  [[nodiscard]] QString _need() const;
  void _setStaffId(const QString& text, bool typed, bool forceNotify = false);
  void _setPin(const QString& text, bool forceNotify = false);
  // Takes the message away; whether there was one.
  bool _dropMessage();
  // The list or its loading changed.
  void _peopleChanged();
  void _codeEdited();
  QCoro::Task<> _goIfRight(QString personId, QString pin);
  QCoro::Task<> _showLockIfAny(QString personId);
  QCoro::Task<> _next();
  void _backToWho();
  void _focusChanged();
  void _moveFocus(FocusBox target);
  void _countLockDown(Instant until);
  void _tick();
  void _stopCountdown();

  std::shared_ptr<StaffRepository> _staff;
  StaffCodeOwner& _owner;
  std::optional<QString> _idCheckSite;

  QString _staffId;
  QString _pin;
  bool _idFocus = false;
  bool _pinFocus = false;
  bool _codeStep = false;
  std::optional<QList<StaffMember>> _people;
  std::optional<StaffMember> _picked;
  bool _loading = false;
  bool _showCode = false;
  bool _busy = false;
  bool _disposed = false;
  std::optional<QString> _message;
  QString _messageStaffId;
  SeamTimer* _countdown = nullptr;
  std::optional<Instant> _countdownEnd;
};

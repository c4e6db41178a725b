/*
 * Backs the three small set-up forms with one object whose kind decides the labels, the choices
 * and the setting it edits. The constructor copies the current settings and works out the choice
 * to show; choose changes only that working copy. Saving goes through saveNow, which merges the
 * choice into the copy, asks for approval where one is needed, stores the result and then hands
 * control back to the host. saveNow can resume after the form has gone, so nothing of the form is
 * touched after a wait until the weak pointer to _alive has been checked.
 */
#include "features/hardware/presentation/device_setup_form.h"

#include "core/hardware/till_printer.h"
#include "keelson/errors.h"

DeviceSetupForm::DeviceSetupForm(Kind kind, std::shared_ptr<TillDevices> devices, SetUpFormHost& host,
                                 std::shared_ptr<PracticeMachineApproval> practice,
                                 const std::optional<QList<MonitorInfo>>& monitors, QObject* parent)
    : QObject(parent),
      _kind(kind),
      _devices(std::move(devices)),
      _host(host),
      _practice(std::move(practice)),
      _start(_devices->config()) {
  // _chosen uses the same numbers as choices(): the driver's enum value for the drawer and card
  // machine, a list position for the display.
  switch (kind) {
    case Kind::drawer:
      _chosen = static_cast<int>(_start.drawer);
      break;
    case Kind::terminal:
      _chosen = static_cast<int>(_start.terminal);
      break;
    case Kind::display: {
      _monitors = otherMonitors(monitors.value_or(QList<MonitorInfo>{}));
      _screen = _start.displayScreen;
      // A saved monitor that is not plugged in now shows as automatic, but is
      // kept unless staff choose otherwise.
      for (qsizetype i = 0; i < _monitors.size(); ++i) {
        // Position 0 is "Automatic", so the monitor at index 1 becomes choice 2. With no match
        // _chosen keeps its 0 while _screen still holds the saved id.
        if (_screen == _monitors.at(i).id) _chosen = static_cast<int>(i) + 1;
      }
      break;
    }
  }
  // The block on a drawer through the printer follows the printer.
  connect(_devices.get(), &TillDevices::devicesChanged, this, &DeviceSetupForm::changed);
}

// A save still waiting learns of this from its weak_ptr, which expires when the members are
// destroyed right after this body.
DeviceSetupForm::~DeviceSetupForm() { *_alive = false; }

QString DeviceSetupForm::title() const {
  switch (_kind) {
    case Kind::drawer:
      return QStringLiteral("Cash drawer");
    case Kind::terminal:
      return QStringLiteral("Card machine");
    case Kind::display:
      return QStringLiteral("Customer display");
  }
  return {};
}

QString DeviceSetupForm::fieldLabel() const {
  switch (_kind) {
    case Kind::drawer:
      return QStringLiteral("Connection");
    case Kind::terminal:
      return QStringLiteral("Card machine");
    case Kind::display:
      return QStringLiteral("Screen");
  }
  return {};
}

QString DeviceSetupForm::fieldKey() const {
  switch (_kind) {
    case Kind::drawer:
      return QStringLiteral("drawer-connection");
    case Kind::terminal:
      return QStringLiteral("terminal-choice");
    case Kind::display:
      return QStringLiteral("display-screen");
  }
  return {};
}

// The value in each entry is what choose() takes back, so the two must agree: driver numbers are
// cast back to the enum in edited(), and display values are one above the index in _monitors.
QVariantList DeviceSetupForm::choices() const {
  QVariantList list;
  const auto add = [&list](int value, const QString& text) {
    list << QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), text}};
  };
  if (_kind == Kind::display) {
    add(0, QStringLiteral("Automatic"));
    for (qsizetype i = 0; i < _monitors.size(); ++i) {
      add(static_cast<int>(i) + 1, screenChoiceLabel(static_cast<int>(i), _monitors.at(i)));
    }
  } else if (_kind == Kind::drawer) {
    for (DrawerDriver driver : {DrawerDriver::none, DrawerDriver::printer, DrawerDriver::practice}) {
      add(static_cast<int>(driver), label(driver));
    }
  } else {
    for (TerminalDriver driver : {TerminalDriver::automatic, TerminalDriver::standalone, TerminalDriver::practice}) {
      add(static_cast<int>(driver), label(driver));
    }
  }
  return list;
}

// Only a drawer driven through the printer can be refused. The printer is asked on each call, so
// setting one up while the form is open lifts the block once devicesChanged is relayed.
bool DeviceSetupForm::canSave() const {
  if (_kind != Kind::drawer || _chosen != static_cast<int>(DrawerDriver::printer)) return true;
  return _devices->printer()->canKickDrawer();
}

// Follows the choice on the form, not the saved setting, so the advice changes before anything is
// stored.
QString DeviceSetupForm::note() const {
  if (_kind == Kind::display) return {};
  if (_kind == Kind::drawer) {
    if (_chosen != static_cast<int>(DrawerDriver::printer)) return {};
    return canSave() ? QStringLiteral("Plug the drawer’s cable into the socket on the back of the receipt printer.")
                     : QStringLiteral("Set up the receipt printer first: the drawer plugs into it.");
  }
  switch (static_cast<TerminalDriver>(_chosen)) {
    case TerminalDriver::automatic:
      return QStringLiteral(
          "The card machine linked to this till in the back office (Devices) gets the amount by itself. With none "
          "linked, key the amount on the card machine.");
    case TerminalDriver::standalone:
      return QStringLiteral("Key the amount on the card machine. Once it’s approved, press Approved on the till.");
    case TerminalDriver::practice:
      return QStringLiteral("Nothing is charged. Use it to try card payments without a card machine.");
  }
  return {};
}

void DeviceSetupForm::choose(int value) {
  if (_kind == Kind::display) {
    // Choosing "Automatic" while it shows still forgets a saved monitor that is unplugged.
    if (value < 0 || value > _monitors.size()) return;
    _chosen = value;
    _screen = value == 0 ? std::nullopt : std::optional<QString>(_monitors.at(value - 1).id);
    emit changed();
    return;
  }
  // Choosing what is already chosen emits nothing, unlike on the display form.
  if (value < 0 || value > 2 || value == _chosen) return;
  _chosen = value;
  emit changed();
}

void DeviceSetupForm::goBack() { _host.backToList(); }

// Builds on the copy taken at opening, so settings this form does not edit go back as they were
// then.
HardwareConfig DeviceSetupForm::edited() const {
  HardwareConfig config = _start;
  if (_kind == Kind::display) {
    config.displayScreen = _screen;
  } else if (_kind == Kind::drawer) {
    const auto drawer = static_cast<DrawerDriver>(_chosen);
    // A learned sensor belongs to the drawer it was learned on.
    if (drawer != _start.drawer) config.drawerSensor = DrawerSensor::none;
    config.drawer = drawer;
  } else {
    config.terminal = static_cast<TerminalDriver>(_chosen);
  }
  return config;
}

// Dropping the task does not stop it: a QCoro coroutine runs on by itself after its Task is
// destroyed.
void DeviceSetupForm::save() { auto saving = saveNow(); }

QCoro::Task<> DeviceSetupForm::saveNow() {
  // Checked again here because a save can be asked for without the button's state being consulted.
  if (!canSave()) co_return;
  const std::weak_ptr<bool> alive = _alive;
  const QString phrase = _kind == Kind::drawer     ? QStringLiteral("save drawer set-up")
                         : _kind == Kind::terminal ? QStringLiteral("save card machine set-up")
                                                   : QStringLiteral("save customer display set-up");
  // Fixed before the first wait, so a choice made while the manager is being asked does not slip
  // into what was approved.
  const HardwareConfig config = edited();
  // Kept here: the approval may outlive the form.
  const std::shared_ptr<PracticeMachineApproval> practice = _practice;
  // Approval is for switching to the practice machine. Saving again when it was already the
  // practice machine asks nobody.
  const bool toPractice = _kind == Kind::terminal && config.terminal == TerminalDriver::practice &&
                          _start.terminal != TerminalDriver::practice;
  std::optional<QString> approvedBy;
  if (toPractice) {
    approvedBy = co_await practice->approvePracticeMachine();
    if (alive.expired()) co_return;
    // No approver means the save ends here with the form still open and the reason shown.
    if (!approvedBy) {
      _failure = QStringLiteral(
          "The practice card machine charges nothing, so it needs a manager’s approval here. Nothing was saved.");
      emit changed();
      co_return;
    }
  }
  // Held in a local until the form is known to be alive, since the save below may outlast it.
  QString failure;
  try {
    auto notifier = _devices->configNotifier();
    co_await notifier->save(config);
  } catch (...) {
    failure = describeError(std::current_exception(), currentStack(), phrase,
                            QStringLiteral("Something went wrong. Nothing was saved; please try again."));
  }
  // Runs before the alive check on purpose: once the practice machine is stored, the approver is
  // passed on even if the form has closed. A failed save passes nothing on.
  if (failure.isEmpty() && approvedBy) co_await practice->practiceMachineChosen(*approvedBy);
  if (alive.expired()) co_return;
  // Also clears an earlier failure, as the text is empty after a successful save.
  _failure = failure;
  emit changed();
  // Comes last because going back makes the host let go of this form. After a failure the form
  // stays so staff can try again.
  if (failure.isEmpty()) _host.backToList();
}

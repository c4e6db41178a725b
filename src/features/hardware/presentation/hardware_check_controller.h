// The System diagnostics dialog: the five devices with their chips, the card
// of the selected one with its test and set-up buttons, the practice faults,
// the scan field, the drawer sensor read every 2 s, the version taps that
// unlock the Data tab, and the device's set-up form that "Change" or "Set up"
// shows in place of the dialog. Every text the dialog shows is made here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_status.h"
#include "core/hardware/till_devices.h"
#include "features/hardware/domain/data_code.h"
#include "features/hardware/domain/hardware_check_texts.h"
#include "features/hardware/domain/monitor_info.h"
#include "features/hardware/presentation/data_code_entry.h"
#include "features/hardware/presentation/data_panel.h"
#include "features/hardware/presentation/hardware_check_session.h"
#include "features/hardware/presentation/printer_setup.h"
#include "keelson/platform/clock.h"

// "printer", "drawer", "terminal", "scanner", "display".
[[nodiscard]] QString kindName(DeviceKind kind);
[[nodiscard]] std::optional<DeviceKind> kindFromName(const QString& name);

class HardwareCheckController : public QObject, private SetUpFormHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's menu")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString version READ version CONSTANT)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(int tab READ tab NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
  // The set-up form shown instead of the dialog, none on the device list.
  Q_PROPERTY(QObject* form READ form NOTIFY formChanged)
  Q_PROPERTY(FormFace formFace READ formFace NOTIFY formChanged)
  // The Data tab's panel (none in a till without one), and the code dialog's entry while it is open.
  Q_PROPERTY(QObject* dataPanel READ dataPanel CONSTANT)
  // The Updates tab's page and what it shows; the tab is offered only when updates are on.
  Q_PROPERTY(QObject* updates READ updates CONSTANT)
  Q_PROPERTY(QString updatesPage READ updatesPage CONSTANT)
  Q_PROPERTY(bool updatesTabSelected READ updatesTabSelected NOTIFY changed)
  Q_PROPERTY(QObject* codeEntry READ codeEntry NOTIFY codeEntryChanged)
  Q_PROPERTY(bool dataTabSelected READ dataTabSelected NOTIFY changed)

 public:
  // The device list, the printer's own set-up form, or the form the other devices share.
  enum class FormFace { List, Printer, Device };
  Q_ENUM(FormFace)

  static constexpr Millis kSensorEvery{2000};
  static constexpr Millis kPinSettle{700};

  struct Inputs {
    std::shared_ptr<TillDevices> devices;
    // The receipt printer's latest status; none reads no status yet.
    std::shared_ptr<PrinterStatusWatch> printerStatus;
    // What the dialog reads of the session and asks of it; always given.
    std::shared_ptr<CardMachineLookUp> lookUp;
    std::shared_ptr<CustomerDisplayCheck> display;
    // Told when the customer display's state changes (its process ending or
    // starting again), so its card is drawn afresh; none watches nothing.
    std::shared_ptr<ValueNotifier> displayState;
    std::shared_ptr<DrawerQuestion> drawerQuestion;
    std::shared_ptr<PracticeMachineApproval> practiceApproval;
    // Lists this PC's printers for the printer form; always given.
    PrinterSetup::Finder findPrinters;
    // The session's access code gate (its lock outlives the dialog), always
    // given: the version taps ask for the code through `codeEntry`.
    std::shared_ptr<DataCodeGate> dataCodeGate;
    // What the Data tab reads and repairs; none leaves the tab empty.
    std::optional<DataPanel::Inputs> dataTab;
    // "Till 3 · High Street" for test pages, none without an identity.
    std::optional<QString> tillLine;
    // The build's version text ("1.7.0+211").
    QString versionText;
    bool updatesEnabled = false;
    // The update controller and the page of the Updates tab ("Vantrel/…/X.qml").
    QObject* updates = nullptr;
    QString updatesPage;
  };

  HardwareCheckController(Inputs inputs, DeviceKind device = DeviceKind::printer, QObject* parent = nullptr);
  ~HardwareCheckController() override;

  [[nodiscard]] QString title() const { return QStringLiteral("System diagnostics"); }
  [[nodiscard]] QString version() const { return versionLabel(_inputs.versionText); }
  [[nodiscard]] QVariantList tabs() const;
  [[nodiscard]] int tab() const;
  [[nodiscard]] QString selected() const;
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] QVariantMap card() const;
  [[nodiscard]] QVariantMap cardOf(DeviceKind kind) const;
  [[nodiscard]] std::optional<bool> drawerOpen() const { return _drawerOpen; }
  [[nodiscard]] bool underTest(DeviceKind kind) const { return _underTest.contains(kind); }
  [[nodiscard]] QObject* form() const { return _form; }
  [[nodiscard]] QObject* dataPanel() const { return _dataPanel; }
  [[nodiscard]] QObject* codeEntry() const { return _codeEntry; }
  [[nodiscard]] bool dataTabSelected() const { return _dataShown && tab() == tabs().size() - 1; }
  [[nodiscard]] QObject* updates() const { return _inputs.updates; }
  [[nodiscard]] QString updatesPage() const { return _inputs.updatesPage; }
  [[nodiscard]] bool updatesTabSelected() const { return _inputs.updatesEnabled && tab() == 1; }
  // The shown form's device, "" on the device list.
  [[nodiscard]] QString formKind() const { return _form ? kindName(_formKind) : QString(); }
  [[nodiscard]] FormFace formFace() const;

  Q_INVOKABLE void selectDevice(const QString& kind);
  Q_INVOKABLE void selectTab(int index);
  Q_INVOKABLE void versionTapped();
  Q_INVOKABLE void runTest(const QString& kind);
  Q_INVOKABLE void scanned(const QString& text);
  Q_INVOKABLE void choosePracticeFault(const QString& kind, const QString& fault);
  // The practice drawer reads as opened by hand for the next 6 seconds.
  Q_INVOKABLE void practiceKey();
  // "Change" or "Set up": that device's form replaces the dialog.
  Q_INVOKABLE void setUp(const QString& kind);
  // Back from a form (its "Back" or a save): the form goes and every test result is forgotten.
  Q_INVOKABLE void back();
  // Stops the sensor timer; later outcomes of running tests are dropped.
  Q_INVOKABLE void close();
  // The code dialog closed without the right code.
  Q_INVOKABLE void codeDismissed();

  // The test as a task, for callers that wait for it.
  QCoro::Task<> test(DeviceKind kind);
  // One reading of the drawer sensor.
  QCoro::Task<> readSensor();

 signals:
  void changed();
  void setUpRequested(const QString& kind);
  void formChanged();
  void codeEntryChanged();
  void closed();

 private:
  QCoro::Task<std::optional<QString>> action(DeviceKind kind);
  QCoro::Task<std::optional<QString>> testDrawer();
  QCoro::Task<std::optional<QString>> testCard();
  QCoro::Task<std::optional<QString>> checkTerminal();
  QCoro::Task<> readTerminalStatus();
  [[nodiscard]] std::optional<StatusChip> chipOf(DeviceKind kind) const;
  [[nodiscard]] StatusChip rowChip(DeviceKind kind) const;
  [[nodiscard]] QString fallbackText(DeviceKind kind) const;
  [[nodiscard]] bool terminalLinked() const;
  [[nodiscard]] QVariantMap resultOf(DeviceKind kind) const;
  [[nodiscard]] DisplayMonitors monitors() const;
  void backToList() override { back(); }
  void showDataTab();
  void codeAnswered(bool right);

  Inputs _inputs;
  DeviceKind _selected;
  QPointer<QObject> _form;
  DataPanel* _dataPanel = nullptr;
  QPointer<DataCodeEntry> _codeEntry;
  DeviceKind _formKind = DeviceKind::printer;
  int _tab = 0;
  bool _dataShown = false;
  bool _closed = false;
  VersionTaps _taps;
  std::map<DeviceKind, TestResult> _results;
  std::set<DeviceKind> _underTest;
  std::optional<QString> _lastScan;
  std::optional<bool> _drawerOpen;
  std::optional<DeviceStatus> _terminalStatus;
  SeamTimer _sensorTimer;
  bool _sensorBusy = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

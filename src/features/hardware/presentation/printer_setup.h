// The printer set-up form of the System diagnostics dialog: the printers
// found on this PC with the network printer, the print window and the
// practice printer, the model and port settings of an ESC/POS printer, a test
// page printed with the values on screen before anything is saved, and the
// save that stores them (and so rebuilds the till's printer).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/hardware_config.h"
#include "core/hardware/till_devices.h"
#include "core/hardware/transport/printer_discovery.h"
#include "features/hardware/presentation/hardware_check_session.h"

class PrinterSetup : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the diagnostics dialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(bool searching READ searching NOTIFY listChanged)
  Q_PROPERTY(QString searchFailure READ searchFailure NOTIFY listChanged)
  Q_PROPERTY(QString pick READ pick NOTIFY pickChanged)
  Q_PROPERTY(QString note READ note NOTIFY pickChanged)
  Q_PROPERTY(bool escpos READ escpos NOTIFY pickChanged)
  Q_PROPERTY(bool serial READ serial NOTIFY pickChanged)
  Q_PROPERTY(bool network READ network NOTIFY pickChanged)
  Q_PROPERTY(QVariantList profiles READ profiles CONSTANT)
  Q_PROPERTY(QString profile READ profile NOTIFY settingsChanged)
  Q_PROPERTY(QVariantList ports READ ports NOTIFY pickChanged)
  Q_PROPERTY(QVariantList bauds READ bauds CONSTANT)
  Q_PROPERTY(QVariantList dataBitChoices READ dataBitChoices CONSTANT)
  Q_PROPERTY(QVariantList parities READ parities CONSTANT)
  Q_PROPERTY(QVariantList stopBitChoices READ stopBitChoices CONSTANT)
  Q_PROPERTY(QVariantList flows READ flows CONSTANT)
  Q_PROPERTY(int baud READ baud NOTIFY settingsChanged)
  Q_PROPERTY(int dataBits READ dataBits NOTIFY settingsChanged)
  Q_PROPERTY(int parity READ parity NOTIFY settingsChanged)
  Q_PROPERTY(int stopBits READ stopBits NOTIFY settingsChanged)
  Q_PROPERTY(int flow READ flow NOTIFY settingsChanged)
  Q_PROPERTY(bool moreOpen READ moreOpen NOTIFY moreOpenChanged)
  Q_PROPERTY(QString moreIcon READ moreIcon NOTIFY moreOpenChanged)
  Q_PROPERTY(QString host READ host NOTIFY settingsChanged)
  Q_PROPERTY(QString port READ port NOTIFY settingsChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(bool messageIsSuccess READ messageIsSuccess NOTIFY messageChanged)
  Q_PROPERTY(QString error READ error NOTIFY messageChanged)
  Q_PROPERTY(QString testText READ testText NOTIFY actionsChanged)
  Q_PROPERTY(bool canTest READ canTest NOTIFY actionsChanged)
  Q_PROPERTY(QString saveText READ saveText NOTIFY actionsChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY actionsChanged)

 public:
  // Lists the printers and ports of this PC.
  using Finder = std::function<QCoro::Task<QList<FoundPrinter>>()>;

  struct Inputs {
    std::shared_ptr<TillDevices> devices;
    // Always given (`findPrinters` looks at this PC itself).
    Finder findPrinters;
    // "Till 3 · High Street" for the test page, none without an identity.
    std::optional<QString> tillLine;
    // Where "Back" and a save return to.
    SetUpFormHost& host;
  };

  // Starts from the settings as they are now and looks for printers at once.
  explicit PrinterSetup(Inputs inputs, QObject* parent = nullptr);
  ~PrinterSetup() override;

  [[nodiscard]] QString title() const { return QStringLiteral("Receipt printer"); }
  // {pick, title, detail, blocked, usable, selected, spoken} in the order
  // listed; `spoken` is the row as a screen reader says it.
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool searching() const { return _searching; }
  [[nodiscard]] QString searchFailure() const;
  [[nodiscard]] QString pick() const { return _pick; }
  // The settings card's sentence when there is nothing to set.
  [[nodiscard]] QString note() const;
  [[nodiscard]] bool escpos() const;
  [[nodiscard]] bool serial() const;
  [[nodiscard]] bool network() const;
  [[nodiscard]] QVariantList profiles() const;
  [[nodiscard]] QString profile() const { return _profile; }
  // The picked COM port, the only entry of its drop-down.
  [[nodiscard]] QVariantList ports() const;
  [[nodiscard]] QVariantList bauds() const;
  [[nodiscard]] QVariantList dataBitChoices() const;
  [[nodiscard]] QVariantList parities() const;
  [[nodiscard]] QVariantList stopBitChoices() const;
  [[nodiscard]] QVariantList flows() const;
  [[nodiscard]] int baud() const { return _serial.baud; }
  [[nodiscard]] int dataBits() const { return _serial.dataBits; }
  [[nodiscard]] int parity() const { return static_cast<int>(_serial.parity); }
  [[nodiscard]] int stopBits() const { return _serial.stopBits; }
  [[nodiscard]] int flow() const { return static_cast<int>(_serial.flow); }
  [[nodiscard]] bool moreOpen() const { return _moreOpen; }
  // The arrow of "More settings": down while open.
  [[nodiscard]] QString moreIcon() const {
    return _moreOpen ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_right");
  }
  [[nodiscard]] QString host() const { return _host; }
  [[nodiscard]] QString port() const { return _port; }
  [[nodiscard]] QString message() const { return _message; }
  [[nodiscard]] bool messageIsSuccess() const { return _messageIsSuccess; }
  [[nodiscard]] QString error() const { return _error; }
  [[nodiscard]] QString testText() const;
  [[nodiscard]] bool canTest() const;
  [[nodiscard]] QString saveText() const;
  [[nodiscard]] bool canSave() const;
  // The connection the values on screen make, if any.
  [[nodiscard]] std::optional<PrinterConnection> connection() const;

  Q_INVOKABLE void lookAgain();
  Q_INVOKABLE void choose(const QString& pick);
  Q_INVOKABLE void chooseProfile(const QString& id);
  Q_INVOKABLE void chooseBaud(int baud);
  Q_INVOKABLE void toggleMore();
  Q_INVOKABLE void chooseDataBits(int bits);
  Q_INVOKABLE void chooseParity(int parity);
  Q_INVOKABLE void chooseStopBits(int bits);
  Q_INVOKABLE void chooseFlow(int flow);
  Q_INVOKABLE void setHost(const QString& host);
  Q_INVOKABLE void setPort(const QString& port);
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void save();
  Q_INVOKABLE void printTest();

  // The actions as tasks, for callers that wait for them.
  QCoro::Task<> search();
  QCoro::Task<> saveNow();
  QCoro::Task<> printTestNow();

 signals:
  // The printers found, and the search for them.
  void listChanged();
  // Which printer is picked, and so which settings apply.
  void pickChanged();
  // The model, line and address values on screen.
  void settingsChanged();
  void moreOpenChanged();
  // A test's message and the form's error.
  void messageChanged();
  // Whether the test page and the save can run, and their labels.
  void actionsChanged();

 private:
  Inputs _inputs;
  HardwareConfig _start;
  QString _profile;
  QString _pick;
  SerialConnection _serial;
  QString _host;
  QString _port;
  bool _moreOpen = false;
  std::optional<QList<FoundPrinter>> _found;
  bool _searching = false;
  bool _searchFailed = false;
  QString _error;
  bool _saving = false;
  bool _testing = false;
  QString _message;
  bool _messageIsSuccess = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

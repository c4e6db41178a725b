/*
 * Holds the state behind the printer set-up form and runs its search, test page and save. The
 * constructor copies the till's current configuration, fills the pick and the editable values from
 * it and starts a search. The choose and set methods change only these members and emit the
 * signals whose properties depend on them, so nothing reaches the till's configuration before a
 * save. Both the test and the save turn the pick and the values into a connection through
 * connection(). Search, test and save are coroutines that may outlive the form, so each checks
 * that the form still exists after its wait before touching a member.
 */
#include "features/hardware/presentation/printer_setup.h"

#include "core/hardware/till_printer.h"
#include "core/hardware/transport/open_transport.h"
#include "features/hardware/domain/hardware_check_texts.h"
#include "features/hardware/domain/printer_picks.h"
#include "keelson/errors.h"
#include "keelson/platform/stopwatch.h"

namespace {

const QString kNoAddress = QStringLiteral("Type the printer’s address first.");

QVariantMap choice(const QVariant& value, const QString& label) {
  return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

// "Title, detail", and why it cannot be picked when it cannot.
QString spokenRow(const PrinterRow& row) {
  // A row with title A, detail B and block reason C is spoken as "A, B, C", and one that can be
  // picked as "A, B".
  QString spoken = row.title + QStringLiteral(", ") + row.detail;
  if (row.blocked) spoken += QStringLiteral(", ") + *row.blocked;
  return spoken;
}

}  // namespace

// The parameter is moved into _inputs first, so _start has to read the configuration through the
// member. This relies on _inputs being declared before _start.
PrinterSetup::PrinterSetup(Inputs inputs, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)), _start(_inputs.devices->config()) {
  _profile = _start.profile().id;
  _pick = firstPick(_start, _inputs.devices->printWindowNeedsPicking());
  if (_start.connection) {
    if (const auto* serial = std::get_if<SerialConnection>(&*_start.connection)) _serial = *serial;
  }
  // Without a saved network connection the host stays empty and only the port gets a starting
  // value.
  if (const auto* network = _start.connection ? std::get_if<NetworkConnection>(&*_start.connection) : nullptr) {
    _host = network->host;
    _port = QString::number(network->port);
  } else {
    _port = QStringLiteral("9100");
  }
  // The task starts running at once and goes on after this local handle is dropped. Its outcome
  // arrives through listChanged.
  auto searching = search();
}

PrinterSetup::~PrinterSetup() { *_alive = false; }

QVariantList PrinterSetup::rows() const {
  QVariantList list;
  // The rows come from the last successful search and the saved settings, while the current pick
  // only decides which row is marked as selected.
  for (const PrinterRow& row : printerRows(_found, _start)) {
    list << QVariantMap{
        {QStringLiteral("pick"), row.pick},        {QStringLiteral("title"), row.title},
        {QStringLiteral("detail"), row.detail},    {QStringLiteral("blocked"), row.blocked.value_or(QString())},
        {QStringLiteral("usable"), !row.blocked},  {QStringLiteral("selected"), row.pick == _pick},
        {QStringLiteral("spoken"), spokenRow(row)}};
  }
  return list;
}

QString PrinterSetup::searchFailure() const {
  return _searchFailed ? QStringLiteral("Couldn’t look at this PC’s printers. Try again.") : QString();
}

QString PrinterSetup::note() const {
  if (_pick.isEmpty()) return QStringLiteral("Pick the receipt printer on the left.");
  if (_pick == picks::system) {
    return QStringLiteral(
        "Every receipt opens the print window. Pick a receipt printer to print straight away and open the drawer.");
  }
  if (_pick == picks::practice) return QStringLiteral("Nothing is printed. Use it to try the till without a printer.");
  // An ESC/POS pick has settings to show, so it needs no sentence.
  return {};
}

bool PrinterSetup::escpos() const { return isEscPosPick(_pick); }
bool PrinterSetup::serial() const { return isSerialPick(_pick); }
bool PrinterSetup::network() const { return _pick == picks::network; }

QVariantList PrinterSetup::profiles() const {
  QVariantList list;
  for (const PrinterProfile& profile : PrinterProfile::builtIn()) list << choice(profile.id, profile.name);
  return list;
}

QVariantList PrinterSetup::ports() const {
  if (!serial()) return {};
  // The port name follows the first two characters of a serial pick. Another port is chosen by
  // picking another row, not here.
  return {choice(_pick.mid(2), _pick.mid(2))};
}

QVariantList PrinterSetup::bauds() const {
  QVariantList list;
  for (int baud : {9600, 19200, 38400, 57600, 115200}) list << choice(baud, QString::number(baud));
  return list;
}

QVariantList PrinterSetup::dataBitChoices() const {
  return {choice(8, QStringLiteral("8")), choice(7, QStringLiteral("7"))};
}

QVariantList PrinterSetup::parities() const {
  QVariantList list;
  for (SerialParity parity : {SerialParity::none, SerialParity::odd, SerialParity::even}) {
    // The enum's number is the value QML hands back to chooseParity, which casts it to the enum
    // again.
    list << choice(static_cast<int>(parity), label(parity));
  }
  return list;
}

QVariantList PrinterSetup::stopBitChoices() const {
  return {choice(1, QStringLiteral("1")), choice(2, QStringLiteral("2"))};
}

QVariantList PrinterSetup::flows() const {
  QVariantList list;
  for (SerialFlow flow : {SerialFlow::none, SerialFlow::software, SerialFlow::hardware}) {
    list << choice(static_cast<int>(flow), label(flow));
  }
  return list;
}

QString PrinterSetup::testText() const {
  return _testing ? QStringLiteral("Printing…") : QStringLiteral("Print test page");
}

// A save blocks a test, but a test does not block a save: the test prints through its own printer,
// and its result is dropped if the save has closed the form.
bool PrinterSetup::canTest() const { return escpos() && !_testing && !_saving; }

QString PrinterSetup::saveText() const { return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save"); }

bool PrinterSetup::canSave() const { return !_saving && !_pick.isEmpty(); }

std::optional<PrinterConnection> PrinterSetup::connection() const {
  return connectionFor(_pick, _serial, _host, _port);
}

void PrinterSetup::lookAgain() {
  // One search at a time, so a slow earlier one cannot overwrite the list of a later one.
  if (!_searching) auto searching = search();
}

QCoro::Task<> PrinterSetup::search() {
  // The form holds the shared pointer, so this weak one expires when the form is destroyed.
  const std::weak_ptr<bool> alive = _alive;
  _searching = true;
  _searchFailed = false;
  emit listChanged();
  // Stays none only when the search throws. An empty list is a successful search and replaces the
  // old one.
  std::optional<QList<FoundPrinter>> found;
  try {
    auto finding = _inputs.findPrinters();
    found = co_await std::move(finding);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("list printers"));
  }
  if (alive.expired()) co_return;
  _searching = false;
  // A failed search keeps the list it had, so the saved printer's row stays.
  if (found) {
    _found = std::move(found);
  } else {
    _searchFailed = true;
  }
  emit listChanged();
}

void PrinterSetup::choose(const QString& pick) {
  const auto list = printerRows(_found, _start);
  const auto row = std::find_if(list.cbegin(), list.cend(), [&](const PrinterRow& r) { return r.pick == pick; });
  // An unknown or blocked pick is ignored and the current one stays.
  if (row == list.cend() || row->blocked) return;
  _pick = pick;
  // The last message and error were about the former pick.
  _message.clear();
  _error.clear();
  emit pickChanged();
  emit messageChanged();
  // Whether a test or save can run depends on the pick, and each row carries its selected mark, so
  // both signals follow.
  emit actionsChanged();
  emit listChanged();
}

void PrinterSetup::chooseProfile(const QString& id) {
  const auto& all = PrinterProfile::builtIn();
  if (std::none_of(all.cbegin(), all.cend(), [&](const PrinterProfile& p) { return p.id == id; })) return;
  _profile = id;
  _message.clear();
  emit settingsChanged();
  emit messageChanged();
}

void PrinterSetup::chooseBaud(int baud) {
  _serial.baud = baud;
  _message.clear();
  emit settingsChanged();
  emit messageChanged();
}

void PrinterSetup::toggleMore() {
  _moreOpen = !_moreOpen;
  emit moreOpenChanged();
}

// The finer line settings leave a test's message standing: they rarely decide
// whether a page prints at all.
void PrinterSetup::chooseDataBits(int bits) {
  if (bits != 7 && bits != 8) return;
  _serial.dataBits = bits;
  emit settingsChanged();
}

void PrinterSetup::chooseParity(int parity) {
  // The bound relies on even having the highest value. A parity added after it would be refused
  // until the bound moves.
  if (parity < 0 || parity > static_cast<int>(SerialParity::even)) return;
  _serial.parity = static_cast<SerialParity>(parity);
  emit settingsChanged();
}

void PrinterSetup::chooseStopBits(int bits) {
  if (bits != 1 && bits != 2) return;
  _serial.stopBits = bits;
  emit settingsChanged();
}

void PrinterSetup::chooseFlow(int flow) {
  if (flow < 0 || flow > static_cast<int>(SerialFlow::hardware)) return;
  _serial.flow = static_cast<SerialFlow>(flow);
  emit settingsChanged();
}

void PrinterSetup::setHost(const QString& host) {
  // Setting the same text again emits nothing, so a field writing back its own value cannot start
  // a loop.
  if (host == _host) return;
  _host = host;
  emit settingsChanged();
}

void PrinterSetup::setPort(const QString& port) {
  if (port == _port) return;
  _port = port;
  emit settingsChanged();
}

void PrinterSetup::goBack() { _inputs.host.backToList(); }

void PrinterSetup::save() { auto saving = saveNow(); }

QCoro::Task<> PrinterSetup::saveNow() {
  if (!canSave()) co_return;
  const auto link = connection();
  // Only an ESC/POS pick needs a connection; the print window and the practice printer are saved
  // without one.
  if (escpos() && !link) {
    _error = kNoAddress;
    emit messageChanged();
    co_return;
  }
  const std::weak_ptr<bool> alive = _alive;
  _saving = true;
  _error.clear();
  emit actionsChanged();
  emit messageChanged();
  // Built before the wait, so values changed on screen during the save are not part of it.
  const HardwareConfig settings = printerSettingsToSave(_start, _pick, _profile, link);
  // Empty stands for success further down, where it decides whether the form closes.
  QString failure;
  try {
    auto notifier = _inputs.devices->configNotifier();
    co_await notifier->save(settings);
  } catch (...) {
    failure = describeError(std::current_exception(), currentStack(), QStringLiteral("save printer set-up"),
                            QStringLiteral("Something went wrong. Nothing was saved; please try again."));
  }
  if (alive.expired()) co_return;
  _saving = false;
  _error = failure;
  emit actionsChanged();
  emit messageChanged();
  // Kept last because the host takes the form away here. After a failure the form stays open with
  // its values and the error.
  if (failure.isEmpty()) goBack();
}

void PrinterSetup::printTest() { auto printing = printTestNow(); }

QCoro::Task<> PrinterSetup::printTestNow() {
  if (!canTest()) co_return;
  const auto link = connection();
  if (!link) {
    _error = kNoAddress;
    emit messageChanged();
    co_return;
  }
  const std::weak_ptr<bool> alive = _alive;
  _testing = true;
  _error.clear();
  _message.clear();
  emit actionsChanged();
  emit messageChanged();
  Stopwatch watch;
  watch.start();
  const auto& all = PrinterProfile::builtIn();
  const auto chosen =
      std::find_if(all.cbegin(), all.cend(), [this](const PrinterProfile& p) { return p.id == _profile; });
  // The saved model may not be among the built-in ones; its own profile is then used.
  const PrinterProfile profile = chosen != all.cend() ? *chosen : _start.profile();
  QString message;
  bool worked = false;
  try {
    // A printer of its own, so nothing unsaved reaches the till's printer.
    auto printer = std::make_shared<EscPosPrinter>(*link, profile, openTransport(*link));
    co_await printer->testPage(_inputs.tillLine);
    // The time runs from before the connection is opened until the page is done.
    message = resultText(TestResult{.took = Millis(watch.elapsedMs())});
    worked = true;
  } catch (...) {
    message = describeError(std::current_exception(), currentStack(), QStringLiteral("printer test page"),
                            QStringLiteral("That didn’t work. Use Contact support in Menu and we’ll help."));
  }
  if (alive.expired()) co_return;
  _testing = false;
  // Success and failure of a test share this text and differ by the flag, while _error is left to
  // a missing address and failed saves.
  _message = message;
  _messageIsSuccess = worked;
  emit actionsChanged();
  emit messageChanged();
}

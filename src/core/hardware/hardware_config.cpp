/*
 * Converts the PC's device settings between HardwareConfig and the stored JSON document, and loads
 * and saves them. The name() functions supply the stored spellings and byName looks them up again
 * on reading, so the two directions share one set of strings; the label() functions are for
 * display only. readHardwareConfig loads through fromJson and falls back to the defaults on
 * failure. HardwareConfigNotifier holds the current value, and its save stores the document, swaps
 * the value, signals the change and logs it, in that order.
 */
#include "core/hardware/hardware_config.h"

#include <QStringList>

#include <array>
#include <utility>

#include "keelson/errors.h"

namespace {

// Finds the enumerator whose name() equals the stored text exactly, case included. For terminals
// "auto" gives automatic, while "Auto" or a missing text gives the fallback.
template <typename Enum, std::size_t N>
Enum byName(const std::optional<QString>& text, const std::array<Enum, N>& values, Enum fallback) {
  if (!text) return fallback;
  for (Enum value : values) {
    if (name(value) == *text) return value;
  }
  return fallback;
}

// Only values listed in these arrays can be read back. A new enumerator missing here would still
// be written by toJson but would load as the fallback.
constexpr std::array kPrinterDrivers{PrinterDriver::system, PrinterDriver::escpos, PrinterDriver::practice};
constexpr std::array kDrawerDrivers{DrawerDriver::none, DrawerDriver::printer, DrawerDriver::practice};
constexpr std::array kTerminalDrivers{TerminalDriver::automatic, TerminalDriver::standalone, TerminalDriver::practice};
constexpr std::array kDrawerSensors{DrawerSensor::none, DrawerSensor::openHigh, DrawerSensor::openLow};

}  // namespace

// These spellings are in documents already stored on PCs. Changing one makes byName miss the old
// text, and the setting silently returns to its fallback.
QString name(PrinterDriver driver) {
  switch (driver) {
    case PrinterDriver::system:
      return QStringLiteral("system");
    case PrinterDriver::escpos:
      return QStringLiteral("escpos");
    case PrinterDriver::practice:
      return QStringLiteral("practice");
  }
  return {};
}

QString name(DrawerDriver driver) {
  switch (driver) {
    case DrawerDriver::none:
      return QStringLiteral("none");
    case DrawerDriver::printer:
      return QStringLiteral("printer");
    case DrawerDriver::practice:
      return QStringLiteral("practice");
  }
  return {};
}

QString name(TerminalDriver driver) {
  switch (driver) {
    case TerminalDriver::automatic:
      // Stored as "auto", not as the enumerator is spelt; byName matches this text.
      return QStringLiteral("auto");
    case TerminalDriver::standalone:
      return QStringLiteral("standalone");
    case TerminalDriver::practice:
      return QStringLiteral("practice");
  }
  return {};
}

QString name(DrawerSensor sensor) {
  switch (sensor) {
    case DrawerSensor::none:
      return QStringLiteral("none");
    case DrawerSensor::openHigh:
      return QStringLiteral("openHigh");
    case DrawerSensor::openLow:
      return QStringLiteral("openLow");
  }
  return {};
}

QString label(PrinterDriver driver) {
  switch (driver) {
    case PrinterDriver::system:
      return QStringLiteral("Print window");
    case PrinterDriver::escpos:
      return QStringLiteral("Receipt printer");
    case PrinterDriver::practice:
      return QStringLiteral("Practice printer");
  }
  return {};
}

QString label(DrawerDriver driver) {
  switch (driver) {
    case DrawerDriver::none:
      return QStringLiteral("Not connected");
    case DrawerDriver::printer:
      return QStringLiteral("Through the receipt printer");
    case DrawerDriver::practice:
      return QStringLiteral("Practice drawer");
  }
  return {};
}

QString label(TerminalDriver driver) {
  switch (driver) {
    case TerminalDriver::automatic:
      return QStringLiteral("As linked in the back office");
    case TerminalDriver::standalone:
      return QStringLiteral("Not linked");
    case TerminalDriver::practice:
      return QStringLiteral("Practice card machine");
  }
  return {};
}

QString label(CardMachineMaker maker) {
  switch (maker) {
    case CardMachineMaker::dojo:
      return QStringLiteral("Dojo card machine");
    case CardMachineMaker::teya:
      return QStringLiteral("Teya card machine");
    case CardMachineMaker::paymentsave:
      return QStringLiteral("Paymentsave card machine");
  }
  return {};
}

// The prefix is tested first, so "teya:a@b" is Teya although it holds "@". Both tests are exact,
// and an empty id ends up as Dojo.
CardMachineMaker cardMachineMakerOf(const QString& linkedId) {
  if (linkedId.startsWith(QStringLiteral("teya:"))) return CardMachineMaker::teya;
  if (linkedId.contains(QLatin1Char('@'))) return CardMachineMaker::paymentsave;
  return CardMachineMaker::dojo;
}

// Built once on first use and kept until the program ends, so the reference stays valid for
// callers.
const HardwareConfig& HardwareConfig::defaults() {
  static const HardwareConfig config;
  return config;
}

// A document that isn't a JSON object, such as null or an array, counts as none. With {"printer":
// "escpos", "drawer": "xyz"} the printer is escpos and the unknown drawer name becomes none,
// without disturbing the printer.
HardwareConfig HardwareConfig::fromJson(const std::optional<OrderedJson>& document) {
  if (!document || !document->is_object()) return defaults();
  const OrderedJson& json = *document;
  HardwareConfig config;
  config.printer = byName(optionalText(json, "printer"), kPrinterDrivers, PrinterDriver::system);
  const OrderedJson* chosen = fieldOf(json, "printWindowChosen");
  // Only a JSON true counts; the type is checked before get, so another type reads as false here
  // instead of throwing.
  config.printWindowChosen = chosen != nullptr && chosen->is_boolean() && chosen->get<bool>();
  config.printerProfileId = optionalText(json, "printerProfileId");
  if (const OrderedJson* connection = fieldOf(json, "connection")) {
    config.connection = printerConnectionFromJson(*connection);
  }
  config.drawer = byName(optionalText(json, "drawer"), kDrawerDrivers, DrawerDriver::none);
  config.terminal = byName(optionalText(json, "terminal"), kTerminalDrivers, TerminalDriver::automatic);
  config.drawerSensor = byName(optionalText(json, "drawerSensor"), kDrawerSensors, DrawerSensor::none);
  config.displayScreen = optionalText(json, "displayScreen");
  return config;
}

// The four enum choices are written even when they hold their defaults, while unset optional
// settings leave no key behind.
OrderedJson HardwareConfig::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["printer"] = jsonText(name(printer));
  if (printWindowChosen) json["printWindowChosen"] = true;
  putIfSet(json, "printerProfileId", printerProfileId);
  // The leading :: is needed: inside this member, a plain toJson would find
  // HardwareConfig::toJson, which hides the free function.
  if (connection) json["connection"] = ::toJson(*connection);
  json["drawer"] = jsonText(name(drawer));
  json["terminal"] = jsonText(name(terminal));
  json["drawerSensor"] = jsonText(name(drawerSensor));
  putIfSet(json, "displayScreen", displayScreen);
  return json;
}

// An empty optional in Changes means "keep what is there", so it can't also mean "remove"; the
// separate clear flags do that.
HardwareConfig HardwareConfig::copyWith(const Changes& changes) const {
  HardwareConfig config = *this;
  if (changes.printer) config.printer = *changes.printer;
  if (changes.printWindowChosen) config.printWindowChosen = *changes.printWindowChosen;
  if (changes.printerProfileId) config.printerProfileId = changes.printerProfileId;
  if (changes.connection) config.connection = changes.connection;
  // Must stay after the assignment above: with both a connection and clearConnection given, the
  // new connection is set and then reset. The display screen works the same way.
  if (changes.clearConnection) config.connection.reset();
  if (changes.drawer) config.drawer = *changes.drawer;
  if (changes.terminal) config.terminal = *changes.terminal;
  if (changes.drawerSensor) config.drawerSensor = *changes.drawerSensor;
  if (changes.displayScreen) config.displayScreen = changes.displayScreen;
  if (changes.clearDisplayScreen) config.displayScreen.reset();
  return config;
}

// Objects are walked recursively, so a nested connection gets its own braces. Numbers, booleans
// and null go through dump(), which gives 9100 or true as they are.
QString plainText(const OrderedJson& value) {
  if (value.is_object()) {
    QStringList pairs;
    for (const auto& [key, item] : value.items()) {
      pairs.append(QString::fromStdString(key) + QStringLiteral(": ") + plainText(item));
    }
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
  }
  // Strings are taken out before dump(), which would add quotes and escapes.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// The coroutine keeps only a reference to the store, so the store must outlive the task. A missing
// document gives the defaults without a report; an exception from reading or from fromJson is
// reported first.
QCoro::Task<HardwareConfig> readHardwareConfig(LocalStore& store) {
  try {
    const std::optional<OrderedJson> document =
        co_await store.readJson(QString::fromLatin1(HardwareConfigNotifier::kDocument));
    co_return HardwareConfig::fromJson(document);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("read hardware settings"));
  }
  co_return HardwareConfig::defaults();
}

HardwareConfigNotifier::HardwareConfigNotifier(HardwareConfig initial, std::shared_ptr<LocalStore> store,
                                               std::shared_ptr<DeviceLog> log, QObject* parent)
    : ValueNotifier(parent), _value(std::move(initial)), _store(std::move(store)), _log(std::move(log)) {}

// Takes the config by value so that the coroutine owns it while the write is suspended; a
// reference could dangle by then.
QCoro::Task<> HardwareConfigNotifier::save(HardwareConfig config) {
  // Made before config is moved from, and used twice: for the store and for the log text.
  const OrderedJson document = config.toJson();
  // An exception here leaves the coroutine before the value, the signal and the log entry are
  // reached.
  co_await _store->writeJson(QString::fromLatin1(kDocument), document);
  _value = std::move(config);
  // Emitted after _value is replaced, so a listener that calls value() gets the new settings.
  emit changed();
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("hardware settings saved"), true);
  entry.detail = plainText(document);
  _log->add(std::move(entry));
}

/*
 * Converts printer connections between their stored JSON and the typed variant, and gives them
 * display text and hashes. The "type" field links the two directions: each toJson writes it, and
 * printerConnectionFromJson chooses the alternative by it. Reading is strict about what identifies
 * the printer and lenient about serial line settings, which fall back to defaults one by one. A
 * new field or kind of connection therefore has to be added to reading, writing and hashing
 * together.
 */
#include "core/hardware/transport/printer_connection.h"

#include <QHashFunctions>

#include <initializer_list>
#include <limits>

#include "keelson/copy_with.h"

namespace {

// The first value listed is the fallback for a missing, non-text or unknown entry, so the list
// must not be empty and its order matters. Matching is exact: for parity, both "mark" and "Even"
// give none.
template <class Enum>
Enum byName(const OrderedJson& json, const char* key, std::initializer_list<Enum> values) {
  const OrderedJson* field = fieldOf(json, key);
  if (field == nullptr || !field->is_string()) return *values.begin();
  const QString stored = textOf(*field);
  for (const Enum value : values) {
    if (name(value) == stored) return value;
  }
  return *values.begin();
}

// None covers both a missing field and one that is not a whole number, so callers have only the
// range left to check.
std::optional<std::int64_t> wholeField(const OrderedJson& json, const char* key) {
  const OrderedJson* field = fieldOf(json, key);
  if (field == nullptr || !isWhole(*field)) return std::nullopt;
  return field->get<std::int64_t>();
}

}  // namespace

QString label(SerialParity parity) {
  switch (parity) {
    case SerialParity::none:
      return QStringLiteral("None");
    case SerialParity::odd:
      return QStringLiteral("Odd");
    case SerialParity::even:
      return QStringLiteral("Even");
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new enumerator is not handled.
  return {};
}

QString label(SerialFlow flow) {
  switch (flow) {
    case SerialFlow::none:
      return QStringLiteral("None");
    case SerialFlow::software:
      return QStringLiteral("XON/XOFF");
    case SerialFlow::hardware:
      return QStringLiteral("Hardware");
  }
  return {};
}

// These words are the stored form, written by toJson and matched by byName. If "even" were
// renamed, settings already saved with it would read back as none.
QString name(SerialParity parity) {
  switch (parity) {
    case SerialParity::none:
      return QStringLiteral("none");
    case SerialParity::odd:
      return QStringLiteral("odd");
    case SerialParity::even:
      return QStringLiteral("even");
  }
  return {};
}

QString name(SerialFlow flow) {
  switch (flow) {
    case SerialFlow::none:
      return QStringLiteral("none");
    case SerialFlow::software:
      return QStringLiteral("software");
    case SerialFlow::hardware:
      return QStringLiteral("hardware");
  }
  return {};
}

OrderedJson QueueConnection::toJson() const { return OrderedJson{{"type", "queue"}, {"name", jsonText(name)}}; }

OrderedJson NetworkConnection::toJson() const {
  return OrderedJson{{"type", "network"}, {"host", jsonText(host)}, {"port", port}};
}

// Starts from the defaults and replaces a field only when the stored value is usable, so one bad
// entry does not cost the others.
SerialConnection SerialConnection::fromJson(const OrderedJson& json) {
  SerialConnection connection;
  const OrderedJson* port = fieldOf(json, "port");
  if (port != nullptr && port->is_string()) {
    // COM port names are read in capitals (com3 is COM3); a device node path
    // is case-sensitive and kept as stored.
    const QString stored = textOf(*port).trimmed();
    connection.port = stored.startsWith(QLatin1Char('/')) ? stored : stored.toUpper();
  }
  const auto baud = wholeField(json, "baud");
  // The upper bound keeps the cast to int exact: 0 and 3000000000 both leave the default baud rate
  // in place.
  if (baud && *baud >= 1 && *baud <= std::numeric_limits<int>::max()) connection.baud = int(*baud);
  const auto dataBits = wholeField(json, "dataBits");
  if (dataBits && *dataBits >= 5 && *dataBits <= 8) connection.dataBits = int(*dataBits);
  connection.parity = byName(json, "parity", {SerialParity::none, SerialParity::odd, SerialParity::even});
  const auto stopBits = wholeField(json, "stopBits");
  if (stopBits && (*stopBits == 1 || *stopBits == 2)) connection.stopBits = int(*stopBits);
  connection.flow = byName(json, "flow", {SerialFlow::none, SerialFlow::software, SerialFlow::hardware});
  return connection;
}

// Parity and flow are stored by name rather than number, so reordering the enumerators does not
// change the meaning of saved settings.
OrderedJson SerialConnection::toJson() const {
  return OrderedJson{{"type", "serial"},
                     {"port", jsonText(port)},
                     {"baud", baud},
                     {"dataBits", dataBits},
                     {"parity", jsonText(name(parity))},
                     {"stopBits", stopBits},
                     {"flow", jsonText(name(flow))}};
}

// Works on a copy and leaves this object as it was. The range checks of fromJson are not repeated
// here.
SerialConnection SerialConnection::copyWith(const Changes& changes) const {
  SerialConnection copy = *this;
  takeChange(copy.port, changes.port);
  takeChange(copy.baud, changes.baud);
  takeChange(copy.dataBits, changes.dataBits);
  takeChange(copy.parity, changes.parity);
  takeChange(copy.stopBits, changes.stopBits);
  takeChange(copy.flow, changes.flow);
  return copy;
}

// Gives nullopt for anything that is not an object, has no known type or lacks the field that
// identifies the printer. A network port of the wrong kind throws JsonTypeError instead.
std::optional<PrinterConnection> printerConnectionFromJson(const OrderedJson& json) {
  if (!json.is_object()) return std::nullopt;
  const OrderedJson* type = fieldOf(json, "type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  const std::string kind = type->get<std::string>();
  if (kind == "queue") {
    const OrderedJson* name = fieldOf(json, "name");
    if (name == nullptr || !name->is_string()) return std::nullopt;
    return QueueConnection{.name = textOf(*name)};
  }
  if (kind == "network") {
    const OrderedJson* host = fieldOf(json, "host");
    if (host == nullptr || !host->is_string()) return std::nullopt;
    const OrderedJson* port = fieldOf(json, "port");
    // The whole-number test must come first, as the comparisons read the value as an integer. The
    // bounds are those of int, so 5000000000 throws rather than being cut down by the cast below.
    if (port != nullptr && (!isWhole(*port) || port->get<std::int64_t>() < std::numeric_limits<int>::min() ||
                            port->get<std::int64_t>() > std::numeric_limits<int>::max())) {
      throw JsonTypeError("printer connection: \"port\" is not a whole number");
    }
    return NetworkConnection{.host = textOf(*host), .port = port == nullptr ? 9100 : int(port->get<std::int64_t>())};
  }
  if (kind == "serial") {
    const OrderedJson* port = fieldOf(json, "port");
    // A blank port is refused here because fromJson would accept it without complaint.
    if (port == nullptr || !port->is_string() || textOf(*port).trimmed().isEmpty()) return std::nullopt;
    return SerialConnection::fromJson(json);
  }
  return std::nullopt;
}

// Every alternative must have its own toJson, or this does not compile.
OrderedJson toJson(const PrinterConnection& connection) {
  return std::visit([](const auto& variant) { return variant.toJson(); }, connection);
}

QString describe(const PrinterConnection& connection) {
  if (const auto* serial = std::get_if<SerialConnection>(&connection)) {
    return QStringLiteral("Serial %1 · %2").arg(serial->port).arg(serial->baud);
  }
  if (const auto* network = std::get_if<NetworkConnection>(&connection)) {
    // Port 9100 is also the one assumed when none is stored, so it is left out of the text; any
    // other is shown, as in "Network: printer:9101".
    if (network->port == 9100) return QStringLiteral("Network: ") + network->host;
    return QStringLiteral("Network: %1:%2").arg(network->host).arg(network->port);
  }
  return QStringLiteral("On this PC: ") + std::get<QueueConnection>(connection).name;
}

// The constants 0, 1 and 2 in these overloads mix the kind into the hash, which keeps different
// kinds with similar fields apart. Connections that compare equal must hash equal, so hash only
// fields that take part in the comparison.
size_t qHash(const QueueConnection& connection, size_t seed) noexcept { return qHashMulti(seed, 0, connection.name); }

size_t qHash(const NetworkConnection& connection, size_t seed) noexcept {
  return qHashMulti(seed, 1, connection.host, connection.port);
}

size_t qHash(const SerialConnection& connection, size_t seed) noexcept {
  return qHashMulti(seed, 2, connection.port, connection.baud, connection.dataBits, int(connection.parity),
                    connection.stopBits, int(connection.flow));
}

size_t qHash(const PrinterConnection& connection, size_t seed) noexcept {
  return std::visit([seed](const auto& variant) { return qHash(variant, seed); }, connection);
}

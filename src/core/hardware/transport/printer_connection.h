// How the till reaches its ESC/POS receipt printer: a Windows print queue, a
// raw printing port on the shop's network, or a COM port with its line
// settings. Stored in this PC's hardware settings as a small JSON object and
// shown to staff as one short description.
#pragma once

#include <QString>

#include <optional>
#include <variant>

#include "keelson/json_fields.h"

enum class SerialParity { none, odd, even };
enum class SerialFlow { none, software, hardware };

// "None", "Odd", "Even" / "None", "XON/XOFF", "Hardware".
[[nodiscard]] QString label(SerialParity parity);
[[nodiscard]] QString label(SerialFlow flow);
// The names the JSON form stores: "none", "odd", "even" / "none", "software", "hardware".
[[nodiscard]] QString name(SerialParity parity);
[[nodiscard]] QString name(SerialFlow flow);

struct QueueConnection {
  QString name;

  [[nodiscard]] OrderedJson toJson() const;
  friend bool operator==(const QueueConnection&, const QueueConnection&) = default;
};

struct NetworkConnection {
  QString host;
  int port = 9100;

  [[nodiscard]] OrderedJson toJson() const;
  friend bool operator==(const NetworkConnection&, const NetworkConnection&) = default;
};

struct SerialConnection {
  QString port;
  int baud = 19200;
  int dataBits = 8;
  SerialParity parity = SerialParity::none;
  int stopBits = 1;
  SerialFlow flow = SerialFlow::none;

  // Each field read on its own: a missing or unusable value takes its default
  // (19200 baud, 8 data bits, no parity, 1 stop bit, no flow control); the
  // port is trimmed and upper-cased, except a device node path (/dev/…),
  // which keeps its case.
  [[nodiscard]] static SerialConnection fromJson(const OrderedJson& json);
  [[nodiscard]] OrderedJson toJson() const;

  struct Changes {
    std::optional<QString> port{};
    std::optional<int> baud{};
    std::optional<int> dataBits{};
    std::optional<SerialParity> parity{};
    std::optional<int> stopBits{};
    std::optional<SerialFlow> flow{};
  };
  [[nodiscard]] SerialConnection copyWith(const Changes& changes) const;

  friend bool operator==(const SerialConnection&, const SerialConnection&) = default;
};

using PrinterConnection = std::variant<QueueConnection, NetworkConnection, SerialConnection>;

// None for anything that is not one of the three connections; fails with
// JsonTypeError when a network connection's "port" is there but not a whole
// number.
[[nodiscard]] std::optional<PrinterConnection> printerConnectionFromJson(const OrderedJson& json);
[[nodiscard]] OrderedJson toJson(const PrinterConnection& connection);
// "Serial COM3 · 19200", "Network: 10.0.0.9", "Network: 10.0.0.9:9101",
// "On this PC: Receipt".
[[nodiscard]] QString describe(const PrinterConnection& connection);

[[nodiscard]] size_t qHash(const QueueConnection& connection, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const NetworkConnection& connection, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const SerialConnection& connection, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const PrinterConnection& connection, size_t seed = 0) noexcept;

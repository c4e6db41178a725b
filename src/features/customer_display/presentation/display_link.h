// The display process's end of the link to the till: one WebSocket to the
// till's loopback server, every text frame one whole display message. Only
// the newest message is kept; the process ends when the link does.
#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <optional>

#include "keelson/customer_display/display_message.h"

// The newest message from the till, or none before the first arrives. Every
// well-formed message counts as a change: the display data have no equality.
class CurrentDisplayMessage : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  [[nodiscard]] const std::optional<DisplayMessage>& value() const { return _value; }
  void set(DisplayMessage message);

 signals:
  void changed();

 private:
  std::optional<DisplayMessage> _value;
};

// The value after the last "=" of the first argument that begins with
// `prefix` ("--port="), or the empty text when none does.
[[nodiscard]] QString switchValue(const QStringList& arguments, const QString& prefix);

// The link key the till hands down the display's standard input: the first
// line of `input`, without its line end; empty when nothing came. A key is a
// few dozen characters, so no more than a short line is read.
[[nodiscard]] QString readLinkKey(QIODevice& input);

// The address the display connects to, or none when the port or the key
// cannot make one (missing, not a port number, a key with anything but
// letters and digits).
[[nodiscard]] std::optional<QUrl> displayLinkAddress(const QString& port, const QString& key);

class DisplayLink : public QObject {
  Q_OBJECT

 public:
  // How the link ended: closed by the till; never opened (refused, a wrong
  // key, a bad address); or lost after it opened (the till gone without
  // closing it, an error on the way).
  enum class End { closed, neverOpened, lost };
  Q_ENUM(End)

  explicit DisplayLink(CurrentDisplayMessage& current, QObject* parent = nullptr);

  // Connects to the till. A link that cannot be made at all ends at once.
  void open(const std::optional<QUrl>& address);

  // Whether the link ever opened: a link that ended before it opened failed.
  [[nodiscard]] bool everOpened() const { return _opened; }

 signals:
  // The link has ended, once; every end but a close by the till has been
  // reported, once.
  void ended(DisplayLink::End how);

 private:
  void received(const QString& text);
  void failed(const QString& why);
  void end();

  CurrentDisplayMessage& _current;
  QWebSocket _socket;
  bool _opened = false;
  bool _failed = false;
  bool _ended = false;
};

// A stand-in for the customer display process in the driver's tests: it takes
// the key from its standard input and links to the till the way the display
// does, and writes down, in a file of its own under $DISPLAY_LINK_CHILD_LOG,
// its command line, the key and every text it receives. It ends with 0 when
// the link closes.
#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QWebSocket>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString port;
  for (const QString& argument : app.arguments()) {
    if (argument.startsWith(QStringLiteral("--port="))) port = argument.mid(7);
  }
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) return 4;
  const QString key = QString::fromLatin1(input.readLine(1024)).trimmed();

  QFile log(qEnvironmentVariable("DISPLAY_LINK_CHILD_LOG") + QLatin1Char('/') +
            QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".log"));
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return 3;
  const auto note = [&log](const QString& line) { log.write((line + QLatin1Char('\n')).toUtf8()); };
  note(QStringLiteral("args ") + app.arguments().mid(1).join(QLatin1Char(' ')));
  note(QStringLiteral("key ") + key);

  QWebSocket link;
  QObject::connect(&link, &QWebSocket::connected, [&] { note(QStringLiteral("connected")); });
  QObject::connect(&link, &QWebSocket::textMessageReceived,
                   [&](const QString& text) { note(QStringLiteral("text ") + text); });
  QObject::connect(&link, &QWebSocket::disconnected, [&] {
    note(QStringLiteral("closed"));
    app.exit(0);
  });
  link.open(QUrl(QStringLiteral("ws://127.0.0.1:") + port + QStringLiteral("/?k=") + key));
  return app.exec();
}

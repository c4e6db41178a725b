/*
 * Turns raw listings of print queues and COM ports into one list of printers to pick from.
 * findPrinters splits the queues with isUsableQueue and hands both groups, with the scanned ports,
 * to mergeFound, which orders them and notes which queue already prints to a COM port. The
 * unusable queues go along just for that note. Queue ports are compared after bare and
 * upper-casing, so "com3:" and "COM3" meet on one key. The vendor id scan stands apart: it runs on
 * a worker thread, while findPrinters does its listing on the caller's thread.
 */
#include "core/hardware/transport/printer_discovery.h"

#include <QFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// The port trimmed, with one trailing colon removed.
QString bare(const QString& port) {
  QString out = port.trimmed();
  // Trimming has to come first, or a blank after the colon would hide it: "COM3: " becomes "COM3".
  if (out.endsWith(QLatin1Char(':'))) out.chop(1);
  return out;
}

// Expects upper-case text; "com3" does not match.
bool isComPort(const QString& upper) {
  static const QRegularExpression pattern(QStringLiteral("^COM[0-9]+$"));
  return pattern.match(upper).hasMatch();
}

}  // namespace

bool isUsableQueue(const QueueEntry& queue) {
  // decodePrinterStatus reads these same status and attribute bits as not connected, so the two
  // places must change together.
  if ((queue.status & 0x801080u) || (queue.attributes & 0x400u)) return false;
  const QString port = bare(QString::fromStdString(queue.port)).toUpper();
  // bare has already taken the colon off, so a port stored as "FILE:" is compared as "FILE".
  if (port.isEmpty() || port == QLatin1String("FILE") || port == QLatin1String("PORTPROMPT") ||
      port == QLatin1String("NUL") || port.startsWith(QLatin1String("SHRFAX"))) {
    return false;
  }
  static const char* const kWriters[] = {"microsoft print to pdf",
                                         "microsoft xps document writer",
                                         "onenote",
                                         "fax",
                                         "send to ",
                                         "pdf creator",
                                         "cutepdf",
                                         "dopdf",
                                         "bullzip"};
  // Name and driver are searched as one text, so a word found in either rules the queue out. The
  // words in kWriters must stay lower case to match.
  const QString text =
      (QString::fromStdString(queue.name) + QLatin1Char(' ') + QString::fromStdString(queue.driver)).toLower();
  return std::none_of(std::begin(kWriters), std::end(kWriters),
                      [&text](const char* word) { return text.contains(QLatin1String(word)); });
}

// The first matching test wins, and each compares upper-case text: "com3:" gives "On COM3",
// "usb001" gives "USB". The address pattern has no end anchor, so a port with a suffix after the
// four numbers still counts as network.
QString describeWindowsPort(const QString& port) {
  const QString trimmed = bare(port);
  const QString upper = trimmed.toUpper();
  static const QRegularExpression localPort(QStringLiteral("^(COM|LPT)[0-9]+$"));
  static const QRegularExpression address(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
  if (upper.startsWith(QLatin1String("USB")) || upper.startsWith(QLatin1String("DOT4"))) return QStringLiteral("USB");
  if (localPort.match(upper).hasMatch()) return QStringLiteral("On ") + upper;
  if (upper.startsWith(QLatin1String("IP_")) || upper.startsWith(QLatin1String("WSD")) ||
      upper.startsWith(QLatin1String("\\\\")) || address.match(upper).hasMatch()) {
    return QStringLiteral("Network");
  }
  if (upper.startsWith(QLatin1String("BTH")) || upper.contains(QLatin1String("BLUETOOTH"))) {
    return QStringLiteral("Bluetooth");
  }
  if (upper == QLatin1String("FILE") || upper == QLatin1String("PORTPROMPT")) return QStringLiteral("No port");
  return trimmed;
}

int portNumber(const QString& port) {
  QString digits;
  for (const QChar c : port) {
    if (c.isDigit()) digits.append(c);
  }
  // A name without digits, or with more than an int can hold, fails to convert and counts as 0,
  // which sorts it before the numbered ports.
  bool ok = false;
  const int number = digits.toInt(&ok);
  return ok ? number : 0;
}

QList<FoundPrinter> mergeFound(QList<QueueOnPort> usable, QList<ComPortEntry> ports, const QList<QueueOnPort>& others) {
  // The stable sort keeps names that differ only in case in the order they were listed.
  std::stable_sort(usable.begin(), usable.end(),
                   [](const QueueOnPort& a, const QueueOnPort& b) { return a.name.toLower() < b.name.toLower(); });
  QHash<QString, QString> queueOfPort;
  // Usable queues are walked first and a port already in the map is left alone, so a usable queue
  // on COM3 wins over an offline one there. The cast gives both pointers one type, which the
  // braced list needs.
  for (const QList<QueueOnPort>* queues : {static_cast<const QList<QueueOnPort>*>(&usable), &others}) {
    for (const QueueOnPort& queue : *queues) {
      const QString port = bare(queue.port).toUpper();
      if (isComPort(port) && !queueOfPort.contains(port)) queueOfPort.insert(port, queue.name);
    }
  }
  std::stable_sort(ports.begin(), ports.end(), [](const ComPortEntry& a, const ComPortEntry& b) {
    return portNumber(QString::fromStdString(a.port)) < portNumber(QString::fromStdString(b.port));
  });
  QList<FoundPrinter> found;
  for (const QueueOnPort& queue : usable) {
    found.append({.kind = FoundKind::windows,
                  .name = queue.name,
                  .detail = QStringLiteral("Windows printer · ") + describeWindowsPort(queue.port),
                  .usedBy = std::nullopt});
  }
  for (const ComPortEntry& entry : ports) {
    const QString port = QString::fromStdString(entry.port);
    // The map holds upper-case COM names only, so a port named any other way finds no queue and
    // stays unmarked.
    const auto user = queueOfPort.constFind(port.toUpper());
    found.append({.kind = FoundKind::serial,
                  .name = port,
                  .detail = QString::fromStdString(entry.description),
                  .usedBy = user == queueOfPort.cend() ? std::nullopt : std::optional<QString>(*user)});
  }
  return found;
}

QCoro::Task<QList<FoundPrinter>> findPrinters(QStringList linkFolders) {
  QList<QueueOnPort> usable;
  QList<QueueOnPort> others;
  for (const QueueEntry& entry : listPrintQueues()) {
    QueueOnPort queue{QString::fromStdString(entry.name), QString::fromStdString(entry.port)};
    (isUsableQueue(entry) ? usable : others).append(std::move(queue));
  }
  std::vector<std::string> folders;
  for (const QString& folder : linkFolders) folders.push_back(folder.toStdString());
  const std::vector<ComPortEntry> scanned = listComPorts(folders);
  co_return mergeFound(std::move(usable), QList<ComPortEntry>(scanned.begin(), scanned.end()), others);
}

QCoro::Task<QSet<int>> presentUsbVendorIds() {
  std::function<QSet<int>()> scan = [] {
    const std::set<int> found = listUsbVendorIds();
    return QSet<int>(found.cbegin(), found.cend());
  };
  QFuture<QSet<int>> job = QtConcurrent::run(std::move(scan));
  try {
    co_return co_await job;
  } catch (const QUnhandledException& e) {
    // QtConcurrent wraps an exception that is not a QException. Rethrowing the inner one lets the
    // caller catch the type the scan threw, such as the std::runtime_error of the Windows scan.
    if (e.exception()) std::rethrow_exception(e.exception());
    throw;
  }
}

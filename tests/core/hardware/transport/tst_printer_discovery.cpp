// Printer and port discovery: which queues can be receipt printers, how their
// ports read for staff, the order of the list and the serial ports a queue
// already uses, and a scan of this machine that finds a pseudo-terminal
// through its device link.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/hardware/transport/printer_discovery.h"
#include "support/fake_serial_printer.h"
#include "support/task_wait.h"

namespace {

// The defaults describe a queue that passes, so a row changes just what it tests. The arguments
// are in a different order from the struct's fields, which is why the fields are named below.
QueueEntry queue(const char* name, const char* port, const char* driver = "Generic / Text Only",
                 std::uint32_t status = 0, std::uint32_t attributes = 0) {
  return QueueEntry{.attributes = attributes, .driver = driver, .name = name, .port = port, .status = status};
}

// Leaving out usedBy means that no queue prints through the port.
FoundPrinter serial(const char* port, const char* detail, std::optional<QString> usedBy = std::nullopt) {
  return {.kind = FoundKind::serial, .name = port, .detail = detail, .usedBy = std::move(usedBy)};
}

// Builds the detail as the merged list shows it: "On COM3" becomes "Windows printer · On COM3".
FoundPrinter windows(const char* name, const char* where) {
  return {.kind = FoundKind::windows,
          .name = name,
          .detail = QStringLiteral("Windows printer · ") + QString::fromUtf8(where),
          .usedBy = std::nullopt};
}

}  // namespace

// Needed so a QueueEntry can travel through a test data column. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QueueEntry)

class TestPrinterDiscovery : public QObject {
  Q_OBJECT

 private slots:
  void usableQueues_data() {
    QTest::addColumn<QueueEntry>("entry");
    QTest::addColumn<bool>("usable");
    QTest::newRow("receipt printer on USB") << queue("Receipt", "USB001") << true;
    // One status bit is enough to refuse a queue, but not just any bit: 0x1 in the paused row is
    // accepted.
    QTest::newRow("offline") << queue("Receipt", "USB001", "x", 0x80) << false;
    QTest::newRow("not available") << queue("Receipt", "USB001", "x", 0x1000) << false;
    QTest::newRow("server unknown") << queue("Receipt", "USB001", "x", 0x800000) << false;
    // Status is 0 here, so the refusal must come from the attributes, the last argument.
    QTest::newRow("set to work offline") << queue("Receipt", "USB001", "x", 0, 0x400) << false;
    QTest::newRow("paused but there") << queue("Receipt", "USB001", "x", 0x1) << true;
    QTest::newRow("prints to a file") << queue("Receipt", "FILE:") << false;
    // Port names are compared without regard to case or surrounding blanks.
    QTest::newRow("asks for a port") << queue("Receipt", " portprompt: ") << false;
    QTest::newRow("no port") << queue("Receipt", "  ") << false;
    QTest::newRow("nul") << queue("Receipt", "nul") << false;
    QTest::newRow("fax share") << queue("Office", "SHRFAX:") << false;
    QTest::newRow("pdf writer by name") << queue("Microsoft Print to PDF", "PORTPROMPT:") << false;
    QTest::newRow("xps writer by driver") << queue("Docs", "XPSPort:", "Microsoft XPS Document Writer v4") << false;
    // The port and driver are ordinary, so the name alone refuses this queue. The word is found at
    // the start of a longer one, not just on its own.
    QTest::newRow("fax inside a longer word") << queue("Faxmachine 2", "USB002") << false;
    QTest::newRow("send to onenote") << queue("Send To OneNote 2016", "nul:") << false;
    QTest::newRow("cutepdf driver") << queue("Writer", "CPW2:", "CutePDF Writer") << false;
    // Written as one word, the name does not count as a "send to" queue, and the queue stays
    // usable.
    QTest::newRow("send to with its blank") << queue("Sendtoprinter", "USB003") << true;
  }
  void usableQueues() {
    QFETCH(QueueEntry, entry);
    QFETCH(bool, usable);
    QCOMPARE(isUsableQueue(entry), usable);
  }

  void portDescriptions_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("description");
    QTest::newRow("usb") << "USB001"
                         << "USB";
    QTest::newRow("dot4") << "DOT4_001"
                          << "USB";
    QTest::newRow("lpt with colon") << "LPT1:"
                                    << "On LPT1";
    // The colon is dropped and the name put in upper case, so "com3:" and "COM3" read alike for
    // staff.
    QTest::newRow("com lower case") << "com3:"
                                    << "On COM3";
    QTest::newRow("address") << "192.168.1.50"
                             << "Network";
    QTest::newRow("standard tcp port") << "IP_192.168.1.50"
                                       << "Network";
    QTest::newRow("wsd") << "WSD-1234"
                         << "Network";
    // With the escapes resolved, the port is \\server\till; the leading double backslash marks a
    // share.
    QTest::newRow("share") << "\\\\server\\till"
                           << "Network";
    QTest::newRow("bluetooth") << "BTHENUM01"
                               << "Bluetooth";
    QTest::newRow("file") << "FILE:"
                          << "No port";
    // The fallback trims the blanks and drops the final colon but leaves the case alone, unlike
    // COM and LPT names.
    QTest::newRow("anything else keeps its case") << " Ne01: "
                                                  << "Ne01";
    // COM has to be followed by digits up to the end. Otherwise the name falls through to the
    // plain form, without "On".
    QTest::newRow("com with letters is not a port") << "COM3A"
                                                    << "COM3A";
  }
  void portDescriptions() {
    QFETCH(QString, port);
    QFETCH(QString, description);
    QCOMPARE(describeWindowsPort(port), description);
  }

  void mergedListInDisplayOrder() {
    // The queues are given out of order, and two share one port under different spellings, "COM3:"
    // and "com3". Both must match the port COM3.
    const QList<QueueOnPort> usable{{QStringLiteral("zebra"), QStringLiteral("USB001")},
                                    {QStringLiteral("Back office"), QStringLiteral("COM3:")},
                                    {QStringLiteral("Kitchen"), QStringLiteral("com3")},
                                    {QStringLiteral("Alpha"), QStringLiteral("192.168.1.50")}};
    // Each entry holds the descriptive text first and the port name second.
    const QList<ComPortEntry> ports{
        {"USB Serial", "COM10"}, {"Serial", "COM2"}, {"Serial 3", "COM3"}, {"Comms", "COM1"}, {"Modem", "COM4"}};
    // COM3 is also used by an unusable queue here, and that must not displace Back office, which
    // is usable.
    const QList<QueueOnPort> others{{QStringLiteral("Offline queue"), QStringLiteral("COM4:")},
                                    {QStringLiteral("Another"), QStringLiteral("COM3")}};
    // Queues come first, by name, then serial ports by number, so COM10 follows COM4.
    const QList<FoundPrinter> expected{
        windows("Alpha", "Network"),
        windows("Back office", "On COM3"),
        windows("Kitchen", "On COM3"),
        windows("zebra", "USB"),
        serial("COM1", "Comms"),
        serial("COM2", "Serial"),
        // The first usable queue in name order wins the port.
        serial("COM3", "Serial 3", QStringLiteral("Back office")),
        // An unusable queue marks a port no usable queue uses.
        serial("COM4", "Modem", QStringLiteral("Offline queue")),
        serial("COM10", "USB Serial"),
    };
    // The first and last arguments have the same type, so the compiler would not notice a swap,
    // which would list the unusable queues as printers.
    QCOMPARE(mergeFound(usable, ports, others), expected);
  }

  void portNumbersSortByValue() {
    // Compared as text, COM10 would come before COM2; the number puts it after.
    QCOMPARE(portNumber(QStringLiteral("COM10")), 10);
    QCOMPARE(portNumber(QStringLiteral("COM2")), 2);
    // A name without digits gives 0 and not an error.
    QCOMPARE(portNumber(QStringLiteral("COM")), 0);
    QCOMPARE(portNumber(QStringLiteral("/dev/ttyUSB1")), 1);
  }

  void findsThePseudoTerminalThroughItsLink() {
    FakeSerialPrinter printer;
    QTemporaryDir links;
    // The link's file name is expected as the detail and its target as the port name.
    QVERIFY(QFile::link(printer.port(), links.filePath(QStringLiteral("usb-Receipt_Printer-if00"))));
    // This link leads to something that is not a serial port, so the scan has to judge the target
    // and not accept each link it meets.
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), links.filePath(QStringLiteral("not-a-port"))));
    const QList<FoundPrinter> found = awaitTask(findPrinters({links.path()}));
    // The machine may have ports of its own, so the test looks for its own entry and does not
    // compare the whole list.
    const auto pty =
        std::find_if(found.begin(), found.end(), [&](const FoundPrinter& p) { return p.name == printer.port(); });
    // A failed check returns from the test here, before the iterator is dereferenced below.
    QVERIFY2(pty != found.end(), "the pseudo-terminal was not found");
    QCOMPARE(pty->kind, FoundKind::serial);
    QCOMPARE(pty->detail, QStringLiteral("usb-Receipt_Printer-if00"));
    for (const FoundPrinter& each : found) QVERIFY(each.name != QStringLiteral("/etc/hostname"));
  }

  void usbVendorIds_data() {
    QTest::addColumn<QString>("instanceId");
    QTest::addColumn<int>("vendor");  // -1: none
    QTest::newRow("usb printer") << "USB\\VID_04B8&PID_0202\\5&1234" << 0x04b8;
    QTest::newRow("hid scanner, lower-case digits") << "HID\\vid_05e0&pid_1200\\7&abc" << 0x05e0;
    // The case of the bus name matters, while the row above shows that vid_ may be in lower case.
    QTest::newRow("prefix in lower case") << "usb\\VID_04B8&PID_0202" << -1;
    QTest::newRow("other bus") << "PCI\\VEN_8086&DEV_1234" << -1;
    // Four digits are required; three are not padded to 0x004b.
    QTest::newRow("too few digits") << "USB\\VID_04B" << -1;
    QTest::newRow("not hexadecimal") << "USB\\VID_04BG&PID_1" << -1;
    QTest::newRow("first VID counts") << "USB\\VID_0001&VID_0002" << 1;
  }
  void usbVendorIds() {
    QFETCH(QString, instanceId);
    QFETCH(int, vendor);
    const std::optional<int> read = usbVendorIdOf(instanceId.toStdString());
    // A vendor id is never negative, so -1 can stand for "none" without hiding a real value.
    QCOMPARE(read.value_or(-1), vendor);
  }

  void usbScanOfThisMachineDoesNotFail() {
    // A container may have no USB bus at all: then the scan says so.
    try {
      const QSet<int> vendors = awaitTask(presentUsbVendorIds());
      // The devices present differ by machine, so only the range is checked: four hexadecimal
      // digits reach at most 0xffff.
      for (const int vendor : vendors) QVERIFY(vendor >= 0 && vendor <= 0xffff);
    } catch (const std::runtime_error& failure) {
      QVERIFY(QString::fromUtf8(failure.what()).contains(QStringLiteral("USB")));
    }
  }

  void nothingToFindIsAnEmptyList() {
    QTemporaryDir empty;
    // One folder is empty and the other does not exist; neither may make the scan fail. Real ports
    // of this machine can still turn up, so the test checks their names and not that the list is
    // empty.
    const QList<FoundPrinter> found =
        awaitTask(findPrinters({empty.path(), empty.filePath(QStringLiteral("missing"))}));
    for (const FoundPrinter& each : found) QVERIFY(!each.name.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestPrinterDiscovery)
#include "tst_printer_discovery.moc"

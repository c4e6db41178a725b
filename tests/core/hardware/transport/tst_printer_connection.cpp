// Printer connections as the hardware settings store them: reading each JSON
// form with its defaults and refusals, writing it back, equality across the
// three kinds, and the description staff see.
#include <QTest>

#include "core/hardware/transport/printer_connection.h"

namespace {

OrderedJson parsed(const char* text) { return OrderedJson::parse(text); }

}  // namespace

class TestPrinterConnection : public QObject {
  Q_OBJECT

 private slots:
  void readsEachForm_data() {
    // The rows cover the queue, network and serial forms in turn, then types and root values that
    // are refused.
    QTest::addColumn<QString>("json");
    // Empty when the JSON reads as no connection.
    QTest::addColumn<QString>("description");
    QTest::newRow("network without port") << R"({"type":"network","host":"10.0.0.9"})"
                                          << "Network: 10.0.0.9";
    // A null port reads like an absent one: neither gives an error, and the text ends at the host.
    // The 9101 in the next row is shown after a colon.
    QTest::newRow("network null port") << R"({"type":"network","host":"10.0.0.9","port":null})"
                                       << "Network: 10.0.0.9";
    QTest::newRow("network other port") << R"({"type":"network","host":"printer.local","port":9101})"
                                        << "Network: printer.local:9101";
    // An empty name still makes a connection, while the row further down with no name key makes
    // none. The text ends in a blank after the colon.
    QTest::newRow("queue, empty name") << R"({"type":"queue","name":""})"
                                       << "On this PC: ";
    // Queue names are not trimmed. One of the two blanks after the colon belongs to the label and
    // the other to the name.
    QTest::newRow("queue, name kept") << R"({"type":"queue","name":" Receipt "})"
                                      << "On this PC:  Receipt ";
    // The port is trimmed and put in upper case, so " com3 " becomes COM3.
    QTest::newRow("serial") << R"({"type":"serial","port":" com3 ","baud":9600})"
                            << "Serial COM3 · 9600";
    QTest::newRow("serial device node keeps its case") << R"({"type":"serial","port":" /dev/ttyUSB0 ","baud":9600})"
                                                       << "Serial /dev/ttyUSB0 · 9600";
    // Trimming leaves nothing here, so a blank port is refused just like a missing one.
    QTest::newRow("serial, blank port") << R"({"type":"serial","port":"   "})"
                                        << "";
    QTest::newRow("serial, no port") << R"({"type":"serial","baud":9600})"
                                     << "";
    QTest::newRow("queue without name") << R"({"type":"queue"})"
                                        << "";
    QTest::newRow("network without host") << R"({"type":"network","port":9100})"
                                          << "";
    QTest::newRow("unknown type") << R"({"type":"usb","name":"x"})"
                                  << "";
    QTest::newRow("no type") << R"({"name":"x"})"
                             << "";
    // A root that is not an object is refused quietly, even if the list holds a valid connection.
    // No exception is expected.
    QTest::newRow("a list") << R"([{"type":"queue","name":"x"}])"
                            << "";
    QTest::newRow("a text") << R"("queue")"
                            << "";
  }

  void readsEachForm() {
    QFETCH(QString, json);
    QFETCH(QString, description);
    const auto connection = printerConnectionFromJson(OrderedJson::parse(json.toStdString()));
    // An empty description can stand for "no connection" because even a queue with an empty name
    // is described as "On this PC: ".
    QCOMPARE(connection.has_value(), !description.isEmpty());
    if (connection) QCOMPARE(describe(*connection), description);
  }

  void networkPortOfTheWrongKindFailsTheRead_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("text") << R"({"type":"network","host":"h","port":"9100"})";
    // A fraction must not be cut down to 9100; it fails like text does.
    QTest::newRow("fraction") << R"({"type":"network","host":"h","port":9100.5})";
    QTest::newRow("bool") << R"({"type":"network","host":"h","port":true})";
  }

  void networkPortOfTheWrongKindFailsTheRead() {
    QFETCH(QString, json);
    // A wrong kind of network port throws, while null or absence does not. Serial fields behave
    // differently: there a wrong kind gives the default.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)printerConnectionFromJson(OrderedJson::parse(json.toStdString())));
  }

  void serialFieldsFallBackOneByOne() {
    // Each bad field is replaced alone and the good ones stay: baud 0 becomes 19200, 9 data bits
    // become 8, "Even" fails on its capital and becomes none, 3 stop bits become 1, and hardware
    // flow is kept.
    const auto connection = printerConnectionFromJson(parsed(
        R"({"type":"serial","port":" com3 ","baud":0,"dataBits":9,"parity":"Even","stopBits":3,"flow":"hardware"})"));
    QVERIFY(connection);
    const SerialConnection expected{.port = QStringLiteral("COM3"),
                                    .baud = 19200,
                                    .dataBits = 8,
                                    .parity = SerialParity::none,
                                    .stopBits = 1,
                                    .flow = SerialFlow::hardware};
    QCOMPARE(std::get<SerialConnection>(*connection), expected);

    const SerialConnection wrongKinds = SerialConnection::fromJson(
        parsed(R"({"type":"serial","port":"COM1","baud":"9600","dataBits":7.5,"parity":1,"stopBits":null})"));
    // Naming just the port leaves the rest to the struct's own defaults, so the fallbacks in the
    // reader and the defaults in the struct must stay the same.
    QCOMPARE(wrongKinds, SerialConnection{.port = QStringLiteral("COM1")});
  }

  void writtenConnectionsReadBackEqual() {
    // The serial values differ from the fallbacks 19200, 8, none and 1, so a field lost on the way
    // out or back would show.
    const QList<PrinterConnection> connections{
        QueueConnection{.name = QStringLiteral("EPSON TM-T20")},
        NetworkConnection{.host = QStringLiteral("10.0.0.9"), .port = 9101},
        SerialConnection{.port = QStringLiteral("COM4"),
                         .baud = 38400,
                         .dataBits = 7,
                         .parity = SerialParity::odd,
                         .stopBits = 2,
                         .flow = SerialFlow::software},
    };
    for (const PrinterConnection& connection : connections) {
      const auto back = printerConnectionFromJson(toJson(connection));
      QVERIFY(back);
      QVERIFY(*back == connection);
      // Equal connections must hash alike, or they could not serve as keys in a QHash or QSet.
      QCOMPARE(qHash(*back), qHash(connection));
    }
    // Comparing the dumped text also pins the key order and the spelling of the enum values. The
    // indexes here and below depend on the order of the list above.
    QCOMPARE(toJson(connections.at(2)).dump(),
             std::string(R"({"type":"serial","port":"COM4","baud":38400,"dataBits":7,"parity":"odd",)"
                         R"("stopBits":2,"flow":"software"})"));
    QCOMPARE(toJson(connections.at(1)).dump(), std::string(R"({"type":"network","host":"10.0.0.9","port":9101})"));
  }

  void connectionsOfDifferentKindsAreNeverEqual() {
    // Both hold the text COM3, so the kind alone has to make them differ.
    const PrinterConnection queue = QueueConnection{.name = QStringLiteral("COM3")};
    const PrinterConnection serial = SerialConnection{.port = QStringLiteral("COM3")};
    QVERIFY(queue != serial);
    // copyWith replaces the fields it is given and keeps the others: baud becomes 9600 and the
    // port stays COM3.
    const SerialConnection slower = std::get<SerialConnection>(serial).copyWith({.baud = 9600});
    QCOMPARE(slower.baud, 9600);
    QCOMPARE(slower.port, QStringLiteral("COM3"));
    QVERIFY(PrinterConnection(slower) != serial);
  }

  void labelsForStaff() {
    // Labels are separate from the stored words: this same value is written to JSON as "software".
    QCOMPARE(label(SerialFlow::software), QStringLiteral("XON/XOFF"));
    QCOMPARE(label(SerialParity::even), QStringLiteral("Even"));
  }
};

// The guiless main runs without a display. The moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPrinterConnection)
#include "tst_printer_connection.moc"

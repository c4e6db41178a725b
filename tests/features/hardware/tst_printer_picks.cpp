// The printer set-up's choices: which one the form opens on, the list of rows
// (the saved printer that is gone, the one that is there, a COM port a queue
// uses), the connection typed values make, and what a save stores.
#include <QTest>

#include "features/hardware/domain/printer_picks.h"

// This lets a test table hold a HardwareConfig in a column, as QVariant needs the type declared.
// It has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(HardwareConfig)

namespace {

// The parameter takes a queue, serial or network connection directly, so a table row can name the
// kind it needs in place.
HardwareConfig escposOn(PrinterConnection connection) {
  HardwareConfig config;
  config.printer = PrinterDriver::escpos;
  config.connection = std::move(connection);
  return config;
}

// A connection as its stored JSON, "none" for none.
QString jsonOf(const std::optional<PrinterConnection>& connection) {
  // Turning both sides into text lets a missing connection be compared with a real one, and a
  // failed comparison then prints the two values in readable form.
  return connection ? QString::fromStdString(toJson(*connection).dump()) : QStringLiteral("none");
}

// Puts each row on one line so that a whole list can be compared at once. The reason a row is
// blocked is added as a fourth part when there is one, as for COM1 below.
QStringList describe(const QList<PrinterRow>& rows) {
  QStringList lines;
  for (const PrinterRow& row : rows) {
    lines << row.pick + " | " + row.title + " | " + row.detail + (row.blocked ? " | " + *row.blocked : QString());
  }
  return lines;
}

// These rows close every expected list below in this order, whatever was found or saved.
const QStringList kFixedRows{"network | Network printer | Type its address",
                             "system | Print window | Opens the print window",
                             "practice | Practice printer | Nothing is printed"};

}  // namespace

// The functions tested here get all they need as arguments, so no form, device or store is set up.
class TestPrinterPicks : public QObject {
  Q_OBJECT

 private slots:
  void theFormOpensOnTheSavedPrinter_data() {
    QTest::addColumn<HardwareConfig>("start");
    // Tells whether the print window must have been chosen on purpose. With true, a fresh
    // configuration opens on no row; with false, it opens on "system".
    QTest::addColumn<bool>("needsPicking");
    QTest::addColumn<QString>("pick");
    HardwareConfig chosenWindow;
    // The print window is also what a fresh configuration stands for, so this flag is what tells a
    // deliberate choice from none made yet.
    chosenWindow.printWindowChosen = true;
    HardwareConfig practice;
    practice.printer = PrinterDriver::practice;
    HardwareConfig escposWithout;
    escposWithout.printer = PrinterDriver::escpos;
    QTest::newRow("print window never picked") << HardwareConfig{} << true << "";
    QTest::newRow("print window picked") << chosenWindow << true << "system";
    QTest::newRow("print window needs no pick") << HardwareConfig{} << false << "system";
    QTest::newRow("practice") << practice << true << "practice";
    // A pick is "w:" and the queue's name, or "s:" and the port's name. A network printer's pick
    // is just "network", with the address kept apart from it.
    QTest::newRow("queue") << escposOn(QueueConnection{"EPSON TM-T20"}) << true << "w:EPSON TM-T20";
    QTest::newRow("serial") << escposOn(SerialConnection{.port = "COM3"}) << true << "s:COM3";
    QTest::newRow("network") << escposOn(NetworkConnection{"10.0.0.9", 9100}) << true << "network";
    // With the driver saved but no connection, the form opens on the network row, where an address
    // can be typed.
    QTest::newRow("escpos, no connection") << escposWithout << true << "network";
  }
  void theFormOpensOnTheSavedPrinter() {
    QFETCH(HardwareConfig, start);
    QFETCH(bool, needsPicking);
    QFETCH(QString, pick);
    QCOMPARE(firstPick(start, needsPicking), pick);
  }

  void theRowsOfTheList_data() {
    QTest::addColumn<HardwareConfig>("start");
    // False passes no list at all, which stands for a search that is still running or has failed.
    // That is not the same as a search that found nothing.
    QTest::addColumn<bool>("searched");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("nothing saved, nothing searched yet") << HardwareConfig{} << false << kFixedRows;
    QTest::newRow("nothing saved")
        << HardwareConfig{} << true
        << QStringList{"w:Kitchen | Kitchen | Windows printer · USB",
                       "s:COM1 | COM1 | Communications Port | Used by the Windows printer Label printer",
                       "s:COM3 | COM3 | USB Serial Port"} +
               kFixedRows;
    // A saved printer missing from the search gets a row of its own at the top, so the form can
    // still show what the till is set to.
    QTest::newRow("saved queue gone")
        << escposOn(QueueConnection{"Old Epson"}) << true
        << QStringList{"w:Old Epson | Old Epson | Windows printer · not found on this PC · the printer now",
                       "w:Kitchen | Kitchen | Windows printer · USB",
                       "s:COM1 | COM1 | Communications Port | Used by the Windows printer Label printer",
                       "s:COM3 | COM3 | USB Serial Port"} +
               kFixedRows;
    // A saved port that was found is marked in its usual place, and no second row is added for it.
    QTest::newRow("saved port found")
        << escposOn(SerialConnection{.port = "COM3"}) << true
        << QStringList{"w:Kitchen | Kitchen | Windows printer · USB",
                       "s:COM1 | COM1 | Communications Port | Used by the Windows printer Label printer",
                       "s:COM3 | COM3 | USB Serial Port · the printer now"} +
               kFixedRows;
    QTest::newRow("saved port, search failed")
        << escposOn(SerialConnection{.port = "COM7"}) << false
        << QStringList{"s:COM7 | COM7 | Not found on this PC · the printer now"} + kFixedRows;
    // The fixed network row already stands for it, so the list stays as it is with nothing saved.
    QTest::newRow("saved network printer is no row of its own")
        << escposOn(NetworkConnection{"10.0.0.9", 9100}) << false << kFixedRows;
  }
  void theRowsOfTheList() {
    QFETCH(HardwareConfig, start);
    QFETCH(bool, searched);
    QFETCH(QStringList, rows);
    // A queue, a COM port a label printer's queue prints to, and a free COM port.
    const QList<FoundPrinter> found{
        {FoundKind::windows, "Kitchen", "Windows printer · USB", std::nullopt},
        {FoundKind::serial, "COM1", "Communications Port", QStringLiteral("Label printer")},
        {FoundKind::serial, "COM3", "USB Serial Port", std::nullopt},
    };
    QCOMPARE(describe(printerRows(searched ? std::optional(found) : std::nullopt, start)), rows);
  }

  void theConnectionTypedValuesMake_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("connection");
    // Spaces are cut from both the host and the port: " 9101" gives port 9101.
    QTest::newRow("spaces around") << "network"
                                   << "  10.0.0.9 "
                                   << " 9101" << jsonOf(NetworkConnection{"10.0.0.9", 9101});
    QTest::newRow("highest port") << "network"
                                  << "printer.local"
                                  << "65535" << jsonOf(NetworkConnection{"printer.local", 65535});
    // Ports run from 1 to 65535. This row and the next try the values just outside, and "highest
    // port" above tries the last one allowed.
    QTest::newRow("port 0") << "network"
                            << "10.0.0.9"
                            << "0"
                            << "none";
    QTest::newRow("port 65536") << "network"
                                << "10.0.0.9"
                                << "65536"
                                << "none";
    QTest::newRow("port of letters") << "network"
                                     << "10.0.0.9"
                                     << "ab"
                                     << "none";
    // A host made of spaces is empty once they are cut off, so it gives no connection.
    QTest::newRow("blank host") << "network"
                                << "   "
                                << "9100"
                                << "none";
    QTest::newRow("queue") << "w:Kitchen"
                           << ""
                           << "" << jsonOf(QueueConnection{"Kitchen"});
    QTest::newRow("COM port keeps the edited line settings")
        << "s:COM4"
        << ""
        << "" << jsonOf(SerialConnection{.port = "COM4", .baud = 9600, .parity = SerialParity::even});
    // The host and port are valid here and in the next row, which shows that the pick decides and
    // that typed values left on the form are ignored.
    QTest::newRow("print window") << "system"
                                  << "10.0.0.9"
                                  << "9100"
                                  << "none";
    QTest::newRow("practice") << "practice"
                              << "10.0.0.9"
                              << "9100"
                              << "none";
  }
  void theConnectionTypedValuesMake() {
    QFETCH(QString, pick);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, connection);
    // COM port settings being edited on the form.
    const SerialConnection edited{.port = "", .baud = 9600, .parity = SerialParity::even};
    QCOMPARE(jsonOf(connectionFor(pick, edited, host, port)), connection);
  }

  void whatASaveStores_data() {
    QTest::addColumn<QString>("pick");
    // The enum values travel through the table as int and are turned back when compared, so the
    // enums need no metatype of their own.
    QTest::addColumn<int>("printer");
    QTest::addColumn<bool>("windowChosen");
    QTest::addColumn<int>("drawer");
    QTest::addColumn<bool>("hasConnection");
    // The starting settings have the drawer on the printer. The print window can't open one, so
    // saving it also sets the drawer to none.
    QTest::newRow("print window: no drawer behind it")
        << "system" << int(PrinterDriver::system) << true << int(DrawerDriver::none) << false;
    QTest::newRow("practice keeps the drawer")
        << "practice" << int(PrinterDriver::practice) << false << int(DrawerDriver::printer) << false;
    QTest::newRow("network") << "network" << int(PrinterDriver::escpos) << false << int(DrawerDriver::printer) << true;
  }
  void whatASaveStores() {
    QFETCH(QString, pick);
    QFETCH(int, printer);
    QFETCH(bool, windowChosen);
    QFETCH(int, drawer);
    QFETCH(bool, hasConnection);
    // Fields the save should leave alone are given values here, so a save that rebuilt the
    // settings from scratch would fail the checks at the end.
    HardwareConfig start = escposOn(NetworkConnection{"10.0.0.9", 9100});
    start.drawer = DrawerDriver::printer;
    start.drawerSensor = DrawerSensor::openHigh;
    start.terminal = TerminalDriver::practice;
    // This address ends in 7 and the saved one in 9, so the check on the connection fails if the
    // old one is kept.
    const auto connection = connectionFor(pick, {}, "10.0.0.7", "9100");
    const HardwareConfig saved = printerSettingsToSave(start, pick, "generic-58", connection);
    QVERIFY(saved.printer == PrinterDriver(printer));
    QCOMPARE(saved.printWindowChosen, windowChosen);
    QVERIFY(saved.drawer == DrawerDriver(drawer));
    QCOMPARE(saved.connection.has_value(), hasConnection);
    if (hasConnection) QVERIFY(saved.connection == connection);
    // The model is kept whatever the driver; the rest is left as it was.
    QCOMPARE(saved.printerProfileId, std::optional<QString>("generic-58"));
    QVERIFY(saved.terminal == TerminalDriver::practice);
    QVERIFY(saved.drawerSensor == DrawerSensor::openHigh);
  }
};

// The moc code has to be included here too, since the test class is declared in this .cpp file.
QTEST_MAIN(TestPrinterPicks)
#include "tst_printer_picks.moc"

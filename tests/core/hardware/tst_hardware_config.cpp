// This PC's hardware settings: the document round trip, each choice falling
// back on its own, a damaged document starting the till on the defaults (and
// saying so), and a save that is stored before it applies and is logged once.
#include <QSignalSpy>
#include <QTest>

#include "core/hardware/hardware_config.h"
#include "keelson/errors.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

// QTest columns store their values in a QVariant, so the type must be known to Qt's meta-type
// system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(HardwareConfig)

namespace {

// Matches on part of a line, since a reported error also carries other text. With no recent errors
// the answer is false.
bool wasReported(const QString& phrase) {
  for (const QString& line : recentErrors()) {
    if (line.contains(phrase)) return true;
  }
  return false;
}

// A store whose writes fail, like a full disk.
class BrokenStore final : public LocalStore {
 public:
  QCoro::Task<std::optional<LocalDocument>> readJson(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeJson(QString, LocalDocument) override {
    // In a coroutine the exception is kept in the task and comes out where the task is awaited,
    // which is how a real failed write would reach the caller.
    throw std::runtime_error("disk full");
    // Never reached, but its presence makes this function a coroutine. Without it the throw would
    // happen during the call itself, before there is a task.
    co_return;
  }
  QCoro::Task<> deleteJson(QString) override { co_return; }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

}  // namespace

class TestHardwareConfig : public QObject {
  Q_OBJECT

 private slots:
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void roundTripsEverySetting() {
    // Each value differs from its default (system printer, no drawer, automatic terminal, no
    // sensor), so a field that toJson or fromJson forgot would show as a difference.
    const HardwareConfig config{
        .printer = PrinterDriver::escpos,
        .printWindowChosen = true,
        .printerProfileId = QStringLiteral("epson-tm-t20"),
        .connection = PrinterConnection(SerialConnection{
            .port = QStringLiteral("COM3"), .baud = 9600, .parity = SerialParity::even, .flow = SerialFlow::hardware}),
        .drawer = DrawerDriver::printer,
        .terminal = TerminalDriver::practice,
        .drawerSensor = DrawerSensor::openLow,
        .displayScreen = QStringLiteral("\\\\.\\DISPLAY2")};
    QCOMPARE(HardwareConfig::fromJson(config.toJson()), config);
  }

  void writesOnlyTheKeysThatAreSet() {
    // The four choices are written even at their defaults, while unset settings such as the
    // connection get no key at all.
    QCOMPARE(QString::fromStdString(HardwareConfig::defaults().toJson().dump()),
             QStringLiteral(R"({"printer":"system","drawer":"none","terminal":"auto","drawerSensor":"none"})"));
  }

  void readsEachDocument_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<HardwareConfig>("expected");
    const HardwareConfig defaults = HardwareConfig::defaults();
    QTest::newRow("printer without a connection")
        << R"({"printer": "escpos"})" << defaults.copyWith({.printer = PrinterDriver::escpos});
    // A text that names no known driver resets that one choice: the printer goes back to the
    // default and the drawer setting next to it is kept.
    QTest::newRow("an unknown printer spoils only the printer")
        << R"({"printer": "laser", "drawer": "printer"})" << defaults.copyWith({.drawer = DrawerDriver::printer});
    // A quoted "true" is a string, and the flag is set by the JSON value true alone.
    QTest::newRow("the text true is not true") << R"({"printWindowChosen": "true"})" << defaults;
    // Two spaces count as blank. The connection is dropped, but the escpos printer stays chosen.
    QTest::newRow("a serial port left blank is no connection")
        << R"({"printer": "escpos", "connection": {"type": "serial", "port": "  "}})"
        << defaults.copyWith({.printer = PrinterDriver::escpos});
    QTest::newRow("network port defaults to 9100")
        << R"({"connection": {"type": "network", "host": "10.0.0.9"}})"
        << defaults.copyWith({.connection = PrinterConnection(NetworkConnection{QStringLiteral("10.0.0.9"), 9100})});
    QTest::newRow("unknown keys are ignored") << R"({"terminal": "standalone", "colour": "red"})"
                                              << defaults.copyWith({.terminal = TerminalDriver::standalone});
    // A document that isn't an object is read as if it had no keys, without an exception.
    QTest::newRow("not an object") << R"([1, 2])" << defaults;
  }
  void readsEachDocument() {
    QFETCH(QString, document);
    QFETCH(HardwareConfig, expected);
    QCOMPARE(HardwareConfig::fromJson(OrderedJson::parse(document.toStdString())), expected);
  }

  // A value of the wrong type is treated more severely than an unknown text: it discards the whole
  // document. In the first row even the valid "escpos" is lost because the profile id is a number.
  void aDamagedDocumentStartsTheTillOnTheDefaults_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("profile id of the wrong type") << R"({"printer": "escpos", "printerProfileId": 5})";
    QTest::newRow("driver of the wrong type") << R"({"drawer": true})";
    QTest::newRow("network port not a number")
        << R"({"connection": {"type": "network", "host": "10.0.0.9", "port": "x"}})";
  }
  void aDamagedDocumentStartsTheTillOnTheDefaults() {
    QFETCH(QString, document);
    MemoryLocalStore store;
    // Writes straight to the store under the name readHardwareConfig reads, since a HardwareConfig
    // could not hold values of these wrong types.
    awaitTask(store.writeJson(QStringLiteral("hardware"), OrderedJson::parse(document.toStdString())));
    QCOMPARE(awaitTask(readHardwareConfig(store)), HardwareConfig::defaults());
    QVERIFY(wasReported(QStringLiteral("read hardware settings")));
  }

  void anEmptyStoreGivesTheDefaults() {
    MemoryLocalStore store;
    QCOMPARE(awaitTask(readHardwareConfig(store)), HardwareConfig::defaults());
    // Reading must not write the defaults back: the store is still empty afterwards.
    QCOMPARE(awaitTask(store.readJson(QStringLiteral("hardware"))), std::nullopt);
  }

  // A clear flag wins over a new value given in the same call, so both settings end up empty.
  void copyWithClearsWhateverElseIsGiven() {
    const HardwareConfig config = HardwareConfig::defaults().copyWith(
        {.connection = PrinterConnection(QueueConnection{QStringLiteral("Receipt")}),
         .clearConnection = true,
         .displayScreen = QStringLiteral("DISPLAY2"),
         .clearDisplayScreen = true});
    QCOMPARE(config.connection, std::nullopt);
    QCOMPARE(config.displayScreen, std::nullopt);
  }

  void saveStoresThenAppliesThenLogs() {
    // The store and the log are shared with the notifier, so the test can look into them after the
    // save.
    auto store = std::make_shared<MemoryLocalStore>();
    auto log = std::make_shared<DeviceLog>();
    HardwareConfigNotifier notifier(HardwareConfig::defaults(), store, log);
    // The spy must be connected before the save, or it would miss the signal.
    QSignalSpy changed(&notifier, &ValueNotifier::changed);
    const HardwareConfig config = HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::escpos,
         .connection = PrinterConnection(NetworkConnection{QStringLiteral("10.0.0.9"), 9100}),
         .drawer = DrawerDriver::printer});

    awaitTask(notifier.save(config));

    QCOMPARE(notifier.value(), config);
    QCOMPARE(changed.count(), 1);
    // Read from the store again, so this proves the write and not just the value in memory.
    QCOMPARE(awaitTask(readHardwareConfig(*store)), config);
    QCOMPARE(log->entries().size(), std::size_t(1));
    QCOMPARE(log->entries().back().op, QStringLiteral("hardware settings saved"));
    // The detail follows the key order of the JSON without its quotes, and leaves out settings
    // that aren't set.
    QCOMPARE(log->entries().back().detail,
             QStringLiteral("{printer: escpos, connection: {type: network, host: 10.0.0.9, port: 9100}, "
                            "drawer: printer, terminal: auto, drawerSensor: none}"));
  }

  void aFailedSaveChangesNothing() {
    auto log = std::make_shared<DeviceLog>();
    HardwareConfigNotifier notifier(HardwareConfig::defaults(), std::make_shared<BrokenStore>(), log);
    QSignalSpy changed(&notifier, &ValueNotifier::changed);
    // The store's exception passes through save() to the caller, who can then tell staff that
    // nothing was saved.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        awaitTask(notifier.save(HardwareConfig::defaults().copyWith({.drawer = DrawerDriver::practice}))));
    // The write comes first, so its failure ends the save before the value, the signal and the log
    // entry.
    QCOMPARE(notifier.value(), HardwareConfig::defaults());
    QCOMPARE(changed.count(), 0);
    QVERIFY(log->entries().empty());
  }

  void cardMachineMakerComesFromTheLinkedId_data() {
    QTest::addColumn<QString>("id");
    // The maker is passed as an int, which needs no meta-type declaration of its own.
    QTest::addColumn<int>("maker");
    QTest::newRow("teya") << "teya:abc" << int(CardMachineMaker::teya);
    // The prefix before the colon is decisive: an id with that prefix keeps its maker even with an
    // @ later on.
    QTest::newRow("teya with @") << "teya:a@b" << int(CardMachineMaker::teya);
    QTest::newRow("paymentsave") << "till@shop" << int(CardMachineMaker::paymentsave);
    QTest::newRow("dojo") << "tm_123" << int(CardMachineMaker::dojo);
    // An id with neither the prefix nor an @, an empty one included, falls back to the same maker
    // as the row above.
    QTest::newRow("empty") << "" << int(CardMachineMaker::dojo);
  }
  void cardMachineMakerComesFromTheLinkedId() {
    QFETCH(QString, id);
    QFETCH(int, maker);
    QCOMPARE(int(cardMachineMakerOf(id)), maker);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestHardwareConfig)
#include "tst_hardware_config.moc"

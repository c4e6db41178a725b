// The diagnostics document of a support request: its keys in order, the
// newest 50 device problems and error lines, upload errors as plain objects,
// and no card number anywhere in it.
#include <QTest>

#include "core/hardware/device_log.h"
#include "core/hardware/diagnostics_report.h"
#include "core/hardware/hardware_config.h"
#include "support/fake_clock.h"

// Compares a JSON value, showing it when it differs.
#define JSON_COMPARE(actual, expected) QVERIFY2((actual) == (expected), OrderedJson(actual).dump().c_str())

namespace {

// Passes the Luhn check.
constexpr auto kCard = "4111111111111111";
// The same 16 digits in groups of four, so a search for one unbroken run would not find them.
constexpr auto kCardSpaced = "4111 1111 1111 1111";

// Builds a printer entry whose op carries n, so a test can tell which entries survived a cut. An
// empty message leaves the one newEntry chose.
DeviceLogEntry entry(int n, bool ok, QString message = {}) {
  DeviceLogEntry e = DeviceLog::newEntry(LogSource::printer, QStringLiteral("print: receipt %1").arg(n), ok);
  if (!message.isEmpty()) e.message = message;
  return e;
}

QString dumpOf(const OrderedJson& value) { return QString::fromStdString(value.dump()); }

}  // namespace

class TestDiagnosticsReport : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test. The inputs are built afresh so that errors one test adds don't reach
  // the next.
  void init() {
    _clock = std::make_unique<FakeClock>();
    _inputs = DiagnosticsInputs{};
    // A fixed zone keeps the times in the document the same on any PC.
    _inputs.zone = LogTimeZone(QTimeZone::utc());
    _inputs.appErrors = QStringList();
  }
  void cleanup() { _clock.reset(); }

  void anEmptyTillGivesEmptyListsAndItsKeysInOrder() {
    DeviceLog log;
    // The about part is passed through as given, a null till included.
    _inputs.about = OrderedJson{{"made", "2025-03-09T12:00:00Z"}, {"till", nullptr}};
    const OrderedJson document = buildDiagnostics(_inputs, HardwareConfig::defaults(), log);
    // Collecting the keys by iterating checks their order as well as their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    QCOMPARE(keys, (std::vector<std::string>{"about", "hardware", "deviceProblems", "appErrors", "uploadErrors"}));
    JSON_COMPARE(document["about"], _inputs.about);
    JSON_COMPARE(document["hardware"], HardwareConfig::defaults().toJson());
    // Settings that were never chosen are left out of the hardware part, not written as null or
    // false.
    QVERIFY(!document["hardware"].contains("printWindowChosen"));
    QVERIFY(!document["hardware"].contains("connection"));
    // A section with nothing to tell is an empty array, so a reader can loop over it without
    // checking for null.
    JSON_COMPARE(document["deviceProblems"], OrderedJson::array());
    JSON_COMPARE(document["appErrors"], OrderedJson::array());
    JSON_COMPARE(document["uploadErrors"], OrderedJson::array());
  }

  void onlyTheNewest50FailuresGoNewestFirst() {
    DeviceLog log;
    // A success follows each failure, so the order of filtering and cutting shows: cutting the
    // newest 50 entries first would leave 25 failures, not 50.
    for (int n = 0; n < 120; ++n) {
      log.add(entry(n, false, QStringLiteral("The printer is offline")));
      log.add(entry(n, true));
    }
    const OrderedJson problems = buildDiagnostics(_inputs, HardwareConfig::defaults(), log)["deviceProblems"];
    QCOMPARE(problems.size(), std::size_t(50));
    JSON_COMPARE(problems.front()["op"], "print: receipt 119");
    // Failures 119 down to 70 are exactly 50.
    JSON_COMPARE(problems.back()["op"], "print: receipt 70");
    for (const auto& problem : problems) JSON_COMPARE(problem["ok"], false);
    // The last entry in the log is the success of receipt 119, so its failure is the one before,
    // hence size() - 2.
    JSON_COMPARE(problems.front(), log.entries().at(log.entries().size() - 2).toJson(*_inputs.zone));
  }

  void errorLinesGoNewestFirstCutTo50() {
    QStringList lines;
    // The lines are given oldest first, as a log file grows. The report turns them round and keeps
    // 59 down to 10.
    for (int n = 0; n < 60; ++n) lines << QStringLiteral("line %1").arg(n);
    _inputs.appErrors = lines;
    DeviceLog log;
    const OrderedJson errors = buildDiagnostics(_inputs, HardwareConfig::defaults(), log)["appErrors"];
    QCOMPARE(errors.size(), std::size_t(50));
    JSON_COMPARE(errors.front(), "line 59");
    JSON_COMPARE(errors.back(), "line 10");
  }

  void uploadErrorsGoInTheirOrderCutTo50() {
    // Unlike the two lists above, these are not turned round: rows 0 to 49 stay and the last five
    // are dropped.
    for (int n = 0; n < 55; ++n) {
      _inputs.uploadErrors.push_back(OrderedJson{{"table_name", "sales"}, {"row_id", n}, {"code", "23505"}});
    }
    DeviceLog log;
    const OrderedJson rows = buildDiagnostics(_inputs, HardwareConfig::defaults(), log)["uploadErrors"];
    QCOMPARE(rows.size(), std::size_t(50));
    JSON_COMPARE(rows.front()["row_id"], 0);
    JSON_COMPARE(rows.back()["row_id"], 49);
    // A row has to arrive as an object, not as JSON packed into a string.
    QVERIFY(rows.front().is_object());
  }

  // A card number in a device message, an error line or an upload error's
  // data never leaves the till; a 12-digit run (a barcode) is kept.
  void noCardNumberLeavesTheTill() {
    DeviceLog log;
    // The spaced number goes into the message and the unbroken one into the detail, so both fields
    // and both spellings are tried.
    DeviceLogEntry failed = entry(1, false, QStringLiteral("Declined card %1").arg(QLatin1String(kCardSpaced)));
    failed.detail = QStringLiteral("pan=%1").arg(QLatin1String(kCard));
    log.add(failed);
    _inputs.appErrors = QStringList{QStringLiteral("charge failed for %1").arg(QLatin1String(kCard))};
    // The "data" value is JSON held inside a string and "nested" is an object one level down, so
    // cleaning has to reach into texts and into deeper levels alike.
    _inputs.uploadErrors.push_back(OrderedJson{
        {"table_name", "payments"},
        {"data", QStringLiteral(R"({"card":"%1","barcode":"501234567890"})").arg(QLatin1String(kCard)).toStdString()},
        {"nested", {{"pan", kCardSpaced}}}});
    HardwareConfig hardware = HardwareConfig::defaults();
    hardware.printer = PrinterDriver::escpos;
    hardware.connection = PrinterConnection(NetworkConnection{QStringLiteral("10.0.0.9"), 9100});

    const OrderedJson document = buildDiagnostics(_inputs, hardware, log);
    const QString text = dumpOf(document);
    QVERIFY(!text.contains(QLatin1String(kCard)));
    QVERIFY(!text.contains(QLatin1String(kCardSpaced)));
    // Catches a number removed only in part: a single group of four left over would still fail.
    QVERIFY(!text.contains(QStringLiteral("1111")));
    QVERIFY(text.contains(QStringLiteral("501234567890")));
    QVERIFY(text.contains(QStringLiteral("[card number removed]")));
    // The value was nothing but the card number, so the whole string becomes the marker.
    JSON_COMPARE(document["uploadErrors"][0]["nested"]["pan"], "[card number removed]");
    // Cleaning leaves the hardware part as it was, with the printer's host and port still
    // readable.
    JSON_COMPARE(document["hardware"], hardware.toJson());
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  DiagnosticsInputs _inputs;
};

QTEST_MAIN(TestDiagnosticsReport)
#include "tst_diagnostics_report.moc"

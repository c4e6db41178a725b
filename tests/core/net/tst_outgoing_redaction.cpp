// The one scrubber of what leaves the till: each kind of secret taken out of
// a text with the words around it kept, the same in JSON however nested, and
// every way out (a support ticket's diagnostics, the support request's
// report, the device log's upload) passing through it.
#include <QTest>

#include <deque>

#include "core/hardware/device_events.h"
#include "core/hardware/device_log.h"
#include "core/hardware/diagnostics_report.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/support_diagnostics.h"
#include "core/net/outgoing_redaction.h"
#include "support/fake_clock.h"

namespace {

// Each secret the till may meet in an error, and the words that must stay.
struct Secret {
  const char* name;
  QString text;
  QString secret;
};

QList<Secret> secrets() {
  return {
      {"the till's Authorization header", QStringLiteral("sign-in failed, Authorization: Till t1:Zq7credential"),
       QStringLiteral("Zq7credential")},
      {"the till's credential alone", QStringLiteral("sign-in failed for Till t1:Zq7credential"),
       QStringLiteral("Zq7credential")},
      {"a bearer token", QStringLiteral("sign-in failed: Bearer abc.def.Zq7token"), QStringLiteral("Zq7token")},
      {"a password parameter", QStringLiteral("sign-in failed ?user=a&password=Zq7word&x=1"),
       QStringLiteral("Zq7word")},
      {"a token parameter", QStringLiteral("sign-in failed ?token=Zq7token"), QStringLiteral("Zq7token")},
      {"a token field", QStringLiteral(R"(sign-in failed {"refresh_token":"Zq7token"})"), QStringLiteral("Zq7token")},
      {"a card number", QStringLiteral("sign-in failed 4111 1111 1111 1111"), QStringLiteral("1111 1111")},
      {"a PIN", QStringLiteral("sign-in failed pin=4826"), QStringLiteral("4826")},
  };
}

void addSecretRows() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("secret");
  for (const Secret& secret : secrets()) QTest::newRow(secret.name) << secret.text << secret.secret;
}

QString dumpOf(const OrderedJson& value) { return QString::fromStdString(value.dump()); }

}  // namespace

class TestOutgoingRedaction : public QObject {
  Q_OBJECT

 private slots:
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void aSecretGoesAndItsWordsStay_data() { addSecretRows(); }
  void aSecretGoesAndItsWordsStay() {
    QFETCH(QString, text);
    QFETCH(QString, secret);
    const QString sent = redactForOutside(text);
    QVERIFY2(!sent.contains(secret), qPrintable(sent));
    QVERIFY2(sent.startsWith(QStringLiteral("sign-in failed")), qPrintable(sent));
  }

  // A value kept under a secret's name goes whatever its type; a flag that
  // says whether there is one, and the keys themselves, stay.
  void jsonIsScrubbedByTextAndByName() {
    const OrderedJson value{{"pin", 4826},
                            {"hasToken", true},
                            {"apiKey", nullptr},
                            {"nested", {{"list", {"token=Zq7token", 12}}, {"password", "Zq7word"}}}};
    const OrderedJson expected{{"pin", "…"},
                               {"hasToken", true},
                               {"apiKey", nullptr},
                               {"nested", {{"list", {"token=…", 12}}, {"password", "…"}}}};
    QVERIFY2(redactForOutside(value) == expected, redactForOutside(value).dump().c_str());
  }

  // Each secret as an app error, as a device's message and as a log detail.
  void aSupportTicketCarriesNoSecret_data() { addSecretRows(); }
  void aSupportTicketCarriesNoSecret() {
    QFETCH(QString, text);
    QFETCH(QString, secret);
    DeviceLogEntry problem = DeviceLog::newEntry(LogSource::terminal, QStringLiteral("sign in"), false);
    problem.message = text;
    problem.detail = text;
    const std::deque<DeviceLogEntry> log{problem};
    const OrderedJson ticket = buildDiagnostics(OrderedJson{{"note", text.toStdString()}}, HardwareConfig::defaults(),
                                                log, QStringList{text}, {}, LogTimeZone(QTimeZone::utc()));
    const QString sent = dumpOf(ticket);
    QVERIFY2(!sent.contains(secret), qPrintable(sent));
    QCOMPARE(ticket["appErrors"].size(), std::size_t(1));
    QCOMPARE(ticket["deviceProblems"].size(), std::size_t(1));
  }

  void theSupportReportCarriesNoSecret_data() { addSecretRows(); }
  void theSupportReportCarriesNoSecret() {
    QFETCH(QString, text);
    QFETCH(QString, secret);
    DeviceLog log;
    DeviceLogEntry problem = DeviceLog::newEntry(LogSource::terminal, QStringLiteral("sign in"), false);
    problem.message = text;
    log.add(problem);
    DiagnosticsInputs inputs;
    inputs.zone = LogTimeZone(QTimeZone::utc());
    inputs.appErrors = QStringList{text};
    inputs.uploadErrors = {OrderedJson{{"message", text.toStdString()}}};
    const QString sent = dumpOf(buildDiagnostics(inputs, HardwareConfig::defaults(), log));
    QVERIFY2(!sent.contains(secret), qPrintable(sent));
  }

  // The device log keeps a device's own words as they came; they are
  // scrubbed as they are uploaded.
  void theDeviceLogsUploadCarriesNoSecret_data() { addSecretRows(); }
  void theDeviceLogsUploadCarriesNoSecret() {
    QFETCH(QString, text);
    QFETCH(QString, secret);
    DeviceLogEntry entry = DeviceLog::newEntry(LogSource::terminal, QStringLiteral("sign in"), false);
    entry.message = text;
    entry.detail = text;
    const OrderedJson event = toEvent(entry);
    QVERIFY2(!dumpOf(event).contains(secret), qPrintable(dumpOf(event)));
    QCOMPARE(QString::fromStdString(event["id"].get<std::string>()), entry.id);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestOutgoingRedaction)
#include "tst_outgoing_redaction.moc"

// Crash reports as a collector on loopback receives them: redacted, tagged,
// with their breadcrumbs; and the till's tags, breadcrumbs and scan reports.
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "app/crash/crash_reporting.h"
#include "app/crash/sentry_client.h"
#include "core/net/outgoing_redaction.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

class FakeCollector final : public LoopbackHttpServer {
 public:
  FakeCollector() : LoopbackHttpServer("crash collector") {}
  QList<RawHttpRequest> received;

 protected:
  void handle(Connection& connection, const RawHttpRequest& request) override {
    received.append(request);
    writeReply(connection.socket, 200, {{"Content-Type", "application/json"}}, R"({"id":"1"})");
  }
};

// Records what the till hands the client, without sending anything.
class RecordingReporter final : public CrashReporter {
 public:
  std::map<QString, QString> tags;
  QList<Breadcrumb> breadcrumbs;
  QList<CrashEvent> events;

  void setTag(const QString& key, const QString& value) override { tags[key] = value; }
  void removeTag(const QString& key) override { tags.erase(key); }
  void addBreadcrumb(Breadcrumb breadcrumb) override { breadcrumbs.append(std::move(breadcrumb)); }
  void capture(CrashEvent event) override { events.append(std::move(event)); }
};

// A Visa test number, a bearer token, a web token, a till credential, a PIN
// and a password, as they might turn up in an error or a log line.
const QString kCard = "4111 1111 1111 1111";
const QStringList kSecrets{"4111 1111 1111 1111",
                           "4111111111111111",
                           "s3cr3t-bearer-value",
                           "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl",
                           "till-credential-xyz",
                           "pin=4826",
                           "hunter22"};
const QString kLeakyText = "card " + kCard + " Authorization: Bearer s3cr3t-bearer-value token " +
                           "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl Till t-77:till-credential-xyz pin=4826 "
                           "password: hunter22";

QString textOf(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

RecordingReporter* useRecorder() {
  auto recorder = std::make_unique<RecordingReporter>();
  RecordingReporter* raw = recorder.get();
  CrashReporting::instance().use(std::move(recorder));
  return raw;
}

}  // namespace

class TestCrashReporting : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { CrashReporting::instance().use(nullptr); }

  void aDsnNamesTheStoreAndTheKey() {
    const auto dsn = SentryDsn::parse("https://abc123@reports.example.com/77");
    QVERIFY(dsn);
    QCOMPARE(dsn->storeUrl.toString(), QString("https://reports.example.com/api/77/store/"));
    QCOMPARE(dsn->publicKey, QString("abc123"));
    QCOMPARE(SentryDsn::parse("https://reports.example.com/77"), std::nullopt);
    QCOMPARE(SentryDsn::parse("https://abc@reports.example.com/"), std::nullopt);
  }

  void redactionKeepsOrdinaryWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    QTest::newRow("card number") << "paid with 4111-1111-1111-1111 ok"
                                 << "paid with [card number removed] ok";
    QTest::newRow("pin parameter") << "check?pin=4826&x=1"
                                   << "check?pin=…&x=1";
    QTest::newRow("pin field") << R"({"staff":"s1","pin":"4826"})"
                               << R"({"staff":"s1","pin":"…"})";
    QTest::newRow("pin pad words") << "PIN pad not connected"
                                   << "PIN pad not connected";
    QTest::newRow("spinner") << "spinner stuck"
                             << "spinner stuck";
    QTest::newRow("password") << "password: hunter22 rejected"
                              << "password: … rejected";
    QTest::newRow("credential field") << R"({"credential":"abc.def"})"
                                      << R"({"credential":"…"})";
    QTest::newRow("bearer") << "Bearer abc.def.ghi failed"
                            << "Bearer … failed";
    QTest::newRow("a receipt number is not a card") << "receipt 000123-45"
                                                    << "receipt 000123-45";
  }
  void redactionKeepsOrdinaryWords() {
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QCOMPARE(redactForOutside(text), sent);
  }

  void noSecretReachesTheCollector() {
    FakeClock clock;
    FakeCollector collector;
    const auto dsn = SentryDsn::parse(QString("http://pubkey@127.0.0.1:%1/42").arg(collector.port()));
    SentryClient client(*dsn);
    QSignalSpy sent(&client, &SentryClient::sent);
    client.setTag("shop", "S1 " + kLeakyText);
    client.addBreadcrumb({"scan", kLeakyText, Json{{"via", kLeakyText.toStdString()}, {"length", 16}}});
    CrashEvent event;
    event.message = "payment failed: " + kLeakyText;
    event.errorType = QString("std::runtime_error");
    event.stack = "at pay(" + kLeakyText + ")";
    event.tags["context"] = kLeakyText;
    event.context = Json{{"detail", kLeakyText.toStdString()}};
    event.fingerprint = {kLeakyText};
    client.capture(event);
    QVERIFY(sent.wait(5000));

    QCOMPARE(collector.received.size(), 1);
    const RawHttpRequest& request = collector.received.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/api/42/store/"));
    QVERIFY(request.header("X-Sentry-Auth").contains("sentry_key=pubkey"));
    const QString body = QString::fromUtf8(request.body);
    for (const QString& secret : kSecrets) QVERIFY2(!body.contains(secret), qPrintable(secret));
    QVERIFY(body.contains("[card number removed]"));

    const Json json = Json::parse(request.body.toStdString());
    QCOMPARE(textOf(json["environment"]), QString("production"));
    QCOMPARE(textOf(json["exception"]["values"][0]["type"]), QString("std::runtime_error"));
    QCOMPARE(json["breadcrumbs"]["values"].size(), std::size_t(1));
    QCOMPARE(textOf(json["breadcrumbs"]["values"][0]["category"]), QString("scan"));
    QCOMPARE(json["breadcrumbs"]["values"][0]["data"]["length"].get<int>(), 16);
  }

  void aReportedErrorReachesTheCollectorWithItsContext() {
    FakeClock clock;
    FakeCollector collector;
    CrashReporting::instance().start(QString("http://pubkey@127.0.0.1:%1/7").arg(collector.port()));
    QVERIFY(CrashReporting::instance().isOn());
    CrashReporting::instance().tellTill(QString("SHOP1"), QString("Front till"), 1);
    reportError(std::make_exception_ptr(std::runtime_error("declined card " + kCard.toStdString())), std::nullopt,
                "payment");
    QTRY_COMPARE(collector.received.size(), 1);
    const Json json = Json::parse(collector.received.first().body.toStdString());
    QCOMPARE(textOf(json["tags"]["context"]), QString("payment"));
    QCOMPARE(textOf(json["tags"]["till_number"]), QString("1"));
    QCOMPARE(textOf(json["exception"]["values"][0]["value"]), QString("declined card [card number removed]"));
  }

  void onlyTheLastTwoHundredBreadcrumbsAreKept() {
    FakeClock clock;
    SentryClient client(*SentryDsn::parse("https://k@example.com/1"));
    for (int i = 0; i < 205; ++i) client.addBreadcrumb({"scan.step", QString("step %1").arg(i)});
    const Json crumbs = client.eventJson(CrashEvent{})["breadcrumbs"]["values"];
    QCOMPARE(crumbs.size(), std::size_t(200));
    QCOMPARE(textOf(crumbs[0]["message"]), QString("step 5"));
  }

  void withoutAnAddressNothingIsReported() {
    CrashReporting::instance().start(QString());
    QVERIFY(!CrashReporting::instance().isOn());
    QCOMPARE(builtInCrashReportDsn(), QString());  // the test build has none
  }

  void errorsCarryTheirContextTag() {
    RecordingReporter* recorder = useRecorder();
    CrashReporting::instance().sendError("sale", std::make_exception_ptr(std::runtime_error("disk full")),
                                         QString("stack"));
    CrashReporting::instance().sendError(" ", std::make_exception_ptr(std::logic_error("x")), std::nullopt);
    QCOMPARE(recorder->events.size(), 2);
    QCOMPARE(recorder->events[0].message, QString("disk full"));
    QCOMPARE(recorder->events[0].errorType, QString("std::runtime_error"));
    QCOMPARE(recorder->events[0].tags.at("context"), QString("sale"));
    QVERIFY(!recorder->events[1].tags.contains("context"));
  }

  void tillTagsFollowTheIdentity() {
    RecordingReporter* recorder = useRecorder();
    CrashReporting::instance().tellTill(QString("SHOP1"), QString(" Till 2 "), 2);
    QCOMPARE(recorder->tags, (std::map<QString, QString>{{"shop", "SHOP1"}, {"till", "Till 2"}, {"till_number", "2"}}));
    CrashReporting::instance().tellTill(QString("  "), QString("Till 2"), 2);
    QVERIFY(!recorder->tags.contains("shop"));
    CrashReporting::instance().tellTill(std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(recorder->tags.empty());
  }

  void breadcrumbsOfScansAndTaps() {
    RecordingReporter* recorder = useRecorder();
    CrashReporting& reporting = CrashReporting::instance();
    reporting.scanBreadcrumb(13, 42, std::nullopt, "scanner");
    reporting.scanBreadcrumb(5, 7, QString("not found"), "keyboard");
    reporting.tapBreadcrumb("tap Pay", Json{{"label", "Pay"}}, true);
    reporting.scanKeysBreadcrumb("typed (paused)", 4);
    QCOMPARE(recorder->breadcrumbs.size(), 4);
    QCOMPARE(recorder->breadcrumbs[0].message, QString("ok"));
    QCOMPARE(recorder->breadcrumbs[0].level, CrashLevel::info);
    QVERIFY(recorder->breadcrumbs[0].data == (Json{{"via", "scanner"}, {"length", 13}, {"ms", 42}}));
    QCOMPARE(recorder->breadcrumbs[1].level, CrashLevel::warning);
    QCOMPARE(recorder->breadcrumbs[2].level, CrashLevel::warning);
    QCOMPARE(recorder->breadcrumbs[3].category, QString("scan.keys"));
  }

  void scanReportsCarryTheirFingerprints() {
    RecordingReporter* recorder = useRecorder();
    CrashReporting::instance().reportScanStuck("product box", 3, 12, "lookup", "scanner");
    CrashReporting::instance().reportScanQueueFull(20, "lookup");
    QCOMPARE(recorder->events[0].message, QString("Scan stuck at: lookup"));
    QCOMPARE(recorder->events[0].fingerprint, (QList<QString>{"scan-stuck", "lookup"}));
    QCOMPARE(recorder->events[0].tags.at("scan.via"), QString("scanner"));
    QCOMPARE(recorder->events[1].message, QString("Scan dropped: queue full while stuck at: lookup"));
    QCOMPARE(recorder->events[1].fingerprint, (QList<QString>{"scan-queue-full", "lookup"}));
  }

  void keysLostIsReportedAtMostOnceAMinute() {
    FakeClock clock;
    RecordingReporter* recorder = useRecorder();
    CrashReporting& reporting = CrashReporting::instance();
    reporting.reportScanKeysLost("nothing");
    clock.advance(20s);
    reporting.reportScanKeysLost("nothing");
    clock.advance(20s);
    reporting.reportScanKeysLost("customer box");
    QCOMPARE(recorder->events.size(), 1);
    clock.advance(20s);
    reporting.reportScanKeysLost("customer box");
    QCOMPARE(recorder->events.size(), 2);
    QCOMPARE(recorder->events[1].fingerprint, (QList<QString>{"scan-keys-lost", "customer box"}));
  }
};

QTEST_GUILESS_MAIN(TestCrashReporting)
#include "tst_crash_reporting.moc"

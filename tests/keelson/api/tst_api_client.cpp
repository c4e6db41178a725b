// The REST client against a loopback backend: how answers of every shape
// become data or ApiException, what each call sends, and how failures of the
// network read (time-outs driven on fake time).
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include "keelson/api/api_client.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Awaits the call and turns its ApiException into a value. An empty result means that the call
// succeeded, so callers check it with QVERIFY before they look inside. Other exception types pass
// through and fail the test.
template <typename T>
std::optional<ApiException> failureOf(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const ApiException& e) {
    return e;
  }
  return std::nullopt;
}

// The dump has no spaces and ordered_json keeps the keys in the order they came, so results can be
// compared as exact strings.
QString text(const Json& json) { return QString::fromStdString(json.dump()); }

// A loopback port that nothing listens on.
quint16 closedPort() {
  QTcpServer probe;
  // Port 0 lets the system pick a free port. The number has to be read before close(), because a
  // server that is not listening reports 0.
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// Kinds and details grow together, so the same index in both lists belongs to one failure.
struct NetworkLog {
  QStringList kinds;
  QStringList details;
  void attach(ApiClient& client) {
    // The handler points at this log, so the log must neither move nor go away while the client
    // has calls running.
    client.onNetworkError = [this](const QString& kind, const QString& detail) {
      kinds << kind;
      details << detail;
    };
  }
};

}  // namespace

// Most cases script a route on a FakeBackend, point an ApiClient at its baseUrl() and then check
// two sides: what the call returned or threw, and what the backend recorded as received. Where
// time matters, a FakeClock is created before both, so that the client's limits and the backend's
// delays fall due only when the test advances it.
class TestApiClient : public QObject {
  Q_OBJECT
 private slots:
  void answersBecomeDataOrApiException_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("requestIdHeader");
    QTest::addColumn<QByteArray>("data");  // the data given back, or empty when the call throws
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("requestId");  // empty: none
    QTest::addColumn<QString>("reason");     // empty: none

    // The envelope decides, not the status: "success":true gives the data back even under 404.
    QTest::newRow("success under a 404 status")
        << 404 << QByteArray(R"({"success":true,"data":5})") << QByteArray() << QByteArray("5") << ""
        << ""
        << ""
        << "";
    // Missing data comes back as JSON null. The expected "null" is not empty, so this row still
    // takes the success branch of the test.
    QTest::newRow("success without data")
        << 200 << QByteArray(R"({"success":true})") << QByteArray() << QByteArray("null") << ""
        << ""
        << ""
        << "";
    // The other way round: an error object makes the call throw although the status is 200 and
    // there is no "success" field.
    QTest::newRow("error under a 200 status") << 200 << QByteArray(R"({"error":{"code":"conflict","message":"Taken"}})")
                                              << QByteArray() << QByteArray() << "conflict"
                                              << "Taken"
                                              << ""
                                              << "";
    // Code and message get their defaults one by one while the other parts of the error survive.
    // The id in the body, req-1, wins over hdr-9 from the header.
    QTest::newRow("error without code or message, id and reason kept")
        << 409
        << QByteArray(
               R"({"success":false,"error":{"details":{"reason":"till_replaced"}},"meta":{"requestId":"req-1"}})")
        << QByteArray("hdr-9") << QByteArray() << "internal_error"
        << "Request failed"
        << "req-1"
        << "till_replaced";
    // A reason of the wrong type counts as none and does not spoil the code and message beside it.
    QTest::newRow("reason that is not text")
        << 422 << QByteArray(R"({"error":{"code":"validation_failed","message":"Bad","details":{"reason":7}}})")
        << QByteArray() << QByteArray() << "validation_failed"
        << "Bad"
        << ""
        << "";
    // A body that is not JSON still leaves a useful failure: a fixed code and message, with the id
    // taken from the header.
    QTest::newRow("html from a proxy, id from the header") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                                           << QByteArray("edge-7") << QByteArray() << "internal_error"
                                                           << "Unexpected response from the server"
                                                           << "edge-7"
                                                           << "";
    QTest::newRow("meta without request id falls back to the header")
        << 500 << QByteArray(R"({"error":{"code":"internal_error","message":"Oops"},"meta":{}})") << QByteArray("hdr-1")
        << QByteArray() << "internal_error"
        << "Oops"
        << "hdr-1"
        << "";
    // With neither source present the id is absent, not an empty string.
    QTest::newRow("no id anywhere") << 503
                                    << QByteArray(
                                           R"({"error":{"code":"service_unavailable","message":"Later"},"meta":{}})")
                                    << QByteArray() << QByteArray() << "service_unavailable"
                                    << "Later"
                                    << ""
                                    << "";
    // Valid JSON is not enough; the top level must be an object.
    QTest::newRow("json that is no object")
        << 200 << QByteArray("[1,2]") << QByteArray() << QByteArray() << "internal_error"
        << "Unexpected response from the server"
        << ""
        << "";
    // "success":false without an error object is no known shape, so its data is not handed out.
    QTest::newRow("object with neither success nor error")
        << 200 << QByteArray(R"({"success":false,"data":1})") << QByteArray() << QByteArray() << "internal_error"
        << "Unexpected response from the server"
        << ""
        << "";
    // An empty body is a failure even under a success status such as 204.
    QTest::newRow("empty body") << 204 << QByteArray() << QByteArray() << QByteArray() << "internal_error"
                                << "Unexpected response from the server"
                                << ""
                                << "";
  }
  void answersBecomeDataOrApiException() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, requestIdHeader);
    QFETCH(QByteArray, data);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, requestId);
    QFETCH(QString, reason);
    FakeBackend backend;
    FakeHeaders headers;
    // The header is left out, not sent empty, in rows that have no id for it.
    if (!requestIdHeader.isEmpty()) headers.append({"X-Request-Id", requestIdHeader});
    backend.on("GET", "/tills/me").replyRaw(status, body, headers);
    ApiClient client(backend.baseUrl());

    // Empty bytes can stand for "the call throws" because no JSON value dumps to an empty string;
    // even null gives four letters.
    if (!data.isEmpty()) {
      QCOMPARE(text(awaitTask(client.get("/tills/me", std::nullopt))), QString::fromUtf8(data));
      return;
    }
    const auto failure = failureOf(client.get("/tills/me", std::nullopt));
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QCOMPARE(failure->message(), message);
    // The status is kept whatever it was, so the conflict row reports 200.
    QCOMPARE(failure->status(), std::optional<int>(status));
    QCOMPARE(failure->requestId(), requestId.isEmpty() ? std::nullopt : std::optional<QString>(requestId));
    QCOMPARE(failure->reason(), reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
    // Something answered, so none of these rows may read as a network failure, not even the HTML
    // page.
    QVERIFY(!failure->connectFailed());
    QVERIFY(!failure->isNetwork());
    // The conflict row, for example, gives "ApiException(conflict, 200): Taken".
    QCOMPARE(failure->toString(), QStringLiteral("ApiException(%1, %2): %3").arg(code).arg(status).arg(message));
  }

  void authorizationSentOnlyWithAToken_data() {
    QTest::addColumn<std::optional<QString>>("authorization");
    QTest::addColumn<ApiHeaders>("headers");
    QTest::addColumn<QByteArray>("sent");  // empty: no Authorization header
    QTest::newRow("none") << std::optional<QString>() << ApiHeaders{} << QByteArray();
    // An empty value and the bare word "Bearer " are treated like no authorization at all, so the
    // header is left out instead of going out without a token.
    QTest::newRow("empty") << std::optional<QString>("") << ApiHeaders{} << QByteArray();
    QTest::newRow("bearer word without token") << std::optional<QString>("Bearer ") << ApiHeaders{} << QByteArray();
    QTest::newRow("bearer token") << std::optional<QString>("Bearer t0k3n") << ApiHeaders{}
                                  << QByteArray("Bearer t0k3n");
    // The extra header takes the place of the bearer token; the two are not joined or sent side by
    // side.
    QTest::newRow("extra header replaces it") << std::optional<QString>("Bearer t0k3n")
                                              << ApiHeaders{{"Authorization", "Till abc"}} << QByteArray("Till abc");
  }
  void authorizationSentOnlyWithAToken() {
    QFETCH(std::optional<QString>, authorization);
    QFETCH(ApiHeaders, headers);
    QFETCH(QByteArray, sent);
    FakeBackend backend;
    backend.on("GET", "/sync/staff").reply(200, envelopeOk(Json::array()));
    ApiClient client(backend.baseUrl());
    awaitTask(client.get("/sync/staff", authorization, {.headers = headers}));
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(backend.requests().size(), 1);
    const auto header = backend.requests().first().header("authorization");
    QCOMPARE(header.value_or(QByteArray()), sent);
    // value_or() makes a missing header and an empty one look alike, so presence is compared on
    // its own.
    QCOMPARE(header.has_value(), !sent.isEmpty());
  }

  // The calls are awaited one after another, so the backend's list is in call order and the checks
  // below can pick a request by index. Adding or moving a call shifts those indexes.
  void eachCallSendsItsMethodPathQueryAndBody() {
    FakeBackend backend;
    backend.on("GET", "/tills/me/loyalty/members").reply(200, envelopeOk({{"found", 1}}));
    backend.on("POST", "/tills/heartbeat").reply(200, envelopeOk({{"ok", true}}));
    backend.on("PUT", "/tills/me/database-key").reply(200, envelopeOk());
    backend.on("PATCH", "/staff/s1").reply(200, envelopeOk());
    backend.on("DELETE", "/staff/s1").reply(200, envelopeOk());
    // Neither a success status nor an envelope: only raw() can hand such an answer on as it is.
    backend.on("POST", "/auth/sign-out").reply(401, {{"status", "gone"}}, {{"Set-Cookie", "session=abc"}});
    ApiClient client(backend.baseUrl());

    QUrlQuery query;
    // The plus sign, spaces and ampersand all have a meaning in a query string, so each one shows
    // up if it is encoded wrongly.
    query.addQueryItem("phone", "+44 7700 900123");
    query.addQueryItem("q", "fish & chips");
    QCOMPARE(text(awaitTask(client.get("/tills/me/loyalty/members", "Bearer a", {.query = query}))), R"({"found":1})");
    Json beat = {{"tillId", "t1"}, {"appVersion", "1.7.0"}, {"counters", {{"receipt", 12}}}};
    QCOMPARE(text(awaitTask(client.post("/tills/heartbeat", "Bearer a", {.body = beat}))), R"({"ok":true})");
    // envelopeOk() without an argument carries no data, which put() gives back as JSON null.
    QVERIFY(awaitTask(client.put("/tills/me/database-key", "Bearer a", {{"key", "wrapped"}})).is_null());
    awaitTask(client.patch("/staff/s1", "Bearer a", {{"name", "Sam"}}, {{"If-Match", "v3"}}));
    awaitTask(client.deleteResource("/staff/s1", "Bearer a"));
    // raw() returns the 401 with its body and headers instead of throwing. The method is given in
    // lower case and must still arrive as POST.
    const ApiRawAnswer answer =
        awaitTask(client.raw("post", "/auth/sign-out", {.authorization = "Bearer a", .body = Json::object()}));

    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.body, QByteArray(R"({"status":"gone"})"));
    // Set as "Set-Cookie" and read as "set-cookie": the lookup ignores case.
    QCOMPARE(answer.header("set-cookie"), QByteArray("session=abc"));

    const QList<FakeRequest> sent = backend.requests();
    QCOMPARE(sent.size(), 6);
    QStringList lines;
    for (const FakeRequest& request : sent) {
      // Method, path, query and body are joined by single spaces, so an empty query leaves two
      // spaces before the body, and a call with neither ends in two spaces, as in the DELETE line.
      lines << QString::fromLatin1(request.method) + ' ' + request.path + ' ' +
                   request.query.toString(QUrl::FullyDecoded) + ' ' + QString::fromUtf8(request.body);
    }
    QCOMPARE(lines, (QStringList{
                        "GET /tills/me/loyalty/members phone=+44 7700 900123&q=fish & chips ",
                        R"(POST /tills/heartbeat  {"tillId":"t1","appVersion":"1.7.0","counters":{"receipt":12}})",
                        R"(PUT /tills/me/database-key  {"key":"wrapped"})",
                        R"(PATCH /staff/s1  {"name":"Sam"})",
                        "DELETE /staff/s1  ",
                        "POST /auth/sign-out  {}",
                    }));
    // The decoded lines above would look the same if the ampersand had split the query; reading
    // the value by its key shows that it stayed whole.
    QCOMPARE(sent[0].query.queryItemValue("q", QUrl::FullyDecoded), QString("fish & chips"));
    // A "+" goes out encoded, so a backend that reads "+" as a space still gets the phone number.
    QVERIFY2(sent[0].query.query(QUrl::FullyEncoded).startsWith("phone=%2B44%207700"),
             qPrintable(sent[0].query.query(QUrl::FullyEncoded)));
    QCOMPARE(sent[1].header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent[3].header("if-match"), QByteArray("v3"));
    // The client keeps no state between calls: the cookie set above is not sent back.
    awaitTask(client.deleteResource("/staff/s1", std::nullopt));
    // The request must be the one just sent, hence last(): the list now holds seven.
    QVERIFY(!backend.requests().last().header("cookie"));
  }

  // Another port makes another origin. Following the redirect could carry the bearer token to a
  // server it was not meant for, so the call ends as a network failure and the second backend must
  // see no request at all.
  void redirectToAnotherOriginIsNotFollowed() {
    FakeBackend elsewhere;
    elsewhere.on("GET", "/staff").reply(200, envelopeOk(Json::array()));
    FakeBackend backend;
    backend.on("GET", "/staff").replyRaw(302, {}, {{"Location", (elsewhere.baseUrl() + "/staff").toUtf8()}});
    ApiClient client(backend.baseUrl());
    const auto failure = failureOf(client.get("/staff", "Bearer s3cr3t"));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QString("network"));
    QVERIFY(elsewhere.requests().isEmpty());
  }

  // A refused connection is the case where the caller can be sure the request was not acted on,
  // and connectFailed() is what tells it apart from a time-out or a dropped connection.
  void refusedConnectionNeverReachedTheBackend() {
    ApiClient client(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort()));
    NetworkLog log;
    log.attach(client);
    // The query and the token hold recognisable values, so the checks at the end can prove that
    // neither ends up in the logged detail.
    const auto failure =
        failureOf(client.get("/sync/pull", "Bearer s3cr3t", {.query = QUrlQuery("cursor=c9&token=zz")}));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QString("network"));
    QCOMPARE(failure->message(), QString("Can’t reach the server. Check the connection."));
    // No answer came, so there is no status, and toString() prints null in its place.
    QCOMPARE(failure->status(), std::nullopt);
    QVERIFY(failure->connectFailed());
    QVERIFY(failure->isNetwork());
    QCOMPARE(failure->toString(),
             QString("ApiException(network, null): Can’t reach the server. Check the connection."));
    QCOMPARE(log.kinds, QStringList{"connectionError"});
    // value(0) gives an empty string when nothing was logged, so the checks below fail cleanly
    // instead of reading past the end.
    const QString detail = log.details.value(0);
    // The detail names the method and the address without its query; the wording after the dot is
    // left open because it is not the test's concern.
    QVERIFY2(detail.startsWith("GET " + client.baseUrl() + "/sync/pull · "), qPrintable(detail));
    QVERIFY2(!detail.contains("cursor") && !detail.contains("zz") && !detail.contains("s3cr3t"), qPrintable(detail));
  }

  void silentServerTimesOutOnReceive_data() {
    QTest::addColumn<std::optional<Millis>>("perCall");
    QTest::addColumn<Millis>("limit");
    QTest::addColumn<bool>("withBody");
    // No limit given for the call, so the client's own 20 seconds must apply.
    QTest::newRow("usual 20 s") << std::optional<Millis>() << Millis(20s) << true;
    QTest::newRow("40 s for this call") << std::optional<Millis>(40s) << Millis(40s) << true;
    // A POST that only names its target (abandon, cancel) sends no body.
    QTest::newRow("40 s, no body") << std::optional<Millis>(40s) << Millis(40s) << false;
  }
  void silentServerTimesOutOnReceive() {
    QFETCH(std::optional<Millis>, perCall);
    QFETCH(Millis, limit);
    QFETCH(bool, withBody);
    FakeClock clock;
    FakeBackend backend;
    // The backend takes the request and never answers, so only a limit can end the call.
    backend.on("POST", "/card-payments").hang();
    ApiClient client(backend.baseUrl());
    NetworkLog log;
    log.attach(client);
    const std::optional<Json> body = withBody ? std::optional<Json>(Json{{"amountPence", 1250}}) : std::nullopt;
    // The task starts running as soon as it is created, so the request goes out while the test
    // polls, without being awaited yet.
    auto call = client.post("/card-payments", "Bearer s3cr3t", {.body = body, .receiveTimeout = perCall});

    // Once the request is out, only the receive limit is left waiting.
    QTRY_COMPARE(backend.requests().size(), 1);
    QTRY_COMPARE(clock.nextDueIn(), Micros(limit));
    // One millisecond short of the limit, so 19.999 s in the first row: the call must still be
    // open. The next millisecond has to end it, which pins the limit from both sides.
    clock.advance(limit - 1ms);
    QVERIFY(!call.isReady());
    clock.advance(1ms);
    const auto failure = failureOf(std::move(call));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QString("network"));
    // The backend has the request, so the payment may have gone through. Reading this as a failed
    // connection would tell the caller that nothing had happened.
    QVERIFY(!failure->connectFailed());
    QCOMPARE(failure->status(), std::nullopt);
    QCOMPARE(log.kinds, QStringList{"receiveTimeout"});
    QVERIFY2(!log.details.value(0).contains("s3cr3t"), qPrintable(log.details.value(0)));
  }

  // 15 seconds is inside the usual 20 second limit, so the delayed answer must win over the
  // time-out.
  void answerHeldBackWithinTheLimitArrives() {
    FakeClock clock;
    FakeBackend backend;
    backend.on("GET", "/tills/support-tickets/open").delay(15s).reply(200, envelopeOk({{"open", 2}}));
    ApiClient client(backend.baseUrl());
    auto call = client.get("/tills/support-tickets/open", "Bearer a");
    QTRY_COMPARE(clock.nextDueIn(), Micros(15s));  // the backend's delay comes due first
    clock.advance(15s);
    QCOMPARE(text(awaitTask(call)), R"({"open":2})");
  }

  // The HTTP layer keeps at most six connections to a host and queues the
  // rest; a call waiting there has not been sent, so its connect limit must not run.
  void callsBeyondTheConnectionsOfAHostWaitTheirTurn() {
    FakeClock clock;
    FakeBackend backend;
    backend.on("GET", "/tills/me/price-check/501").delay(15s).reply(200, envelopeOk({{"rrpPence", 145}}));
    ApiClient client(backend.baseUrl());
    NetworkLog log;
    log.attach(client);
    // Keeps all eight tasks together, so they are in flight at the same time and can be awaited in
    // order at the end.
    std::vector<QCoro::Task<Json>> calls;
    for (int i = 0; i < 8; ++i) calls.push_back(client.get("/tills/me/price-check/501", "Bearer a"));

    QTRY_COMPARE(backend.requests().size(), 6);
    // The backend may hold a request before the client has seen it sent;
    // only then is its connect limit stopped, and nothing sooner than the
    // backend's delay is due.
    QTRY_COMPARE(clock.nextDueIn(), Micros(15s));
    // If the two queued calls were already counting, their connect limit would run out here and
    // show up as a failure in the log.
    clock.advance(ApiClient::kConnectTimeout);
    // Nothing is supposed to happen, so there is no condition to wait for. A fixed number of event
    // rounds gives a wrongly expired limit the chance to be acted on before time moves again.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // The rest of the 15 seconds, counted from the first six requests, so their answers fall due
    // now.
    clock.advance(15s - ApiClient::kConnectTimeout);
    // The first six have their answers; the other two went out as slots freed.
    QTRY_COMPARE(backend.requests().size(), 8);
    // The last two requests start their own 15 second delay on arrival, so the whole run takes 30
    // seconds of fake time.
    QTRY_COMPARE(clock.nextDueIn(), Micros(15s));
    clock.advance(15s);
    for (auto& call : calls) QCOMPARE(text(awaitTask(call)), R"({"rrpPence":145})");
    // An empty log shows that neither the wait in the queue nor the second round was taken for a
    // failure.
    QCOMPARE(log.kinds, QStringList{});
  }

  // A 407 that carries the backend's envelope is the backend's answer, not a
  // failure of the network.
  void proxyAuthenticationStatusWithAnEnvelopeIsAnAnswer() {
    FakeBackend backend;
    // Qt reports 407 as a proxy error of its own, which makes it easy to mistake for a network
    // failure.
    backend.on("POST", "/tills/heartbeat")
        .reply(407, envelopeError(QStringLiteral("till_locked"), QStringLiteral("Till locked"), std::nullopt,
                                  QStringLiteral("req-407")));
    ApiClient client(backend.baseUrl());
    NetworkLog log;
    log.attach(client);
    const auto failure = failureOf(client.post("/tills/heartbeat", "Bearer a", {.body = Json::object()}));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QString("till_locked"));
    QCOMPARE(failure->message(), QString("Till locked"));
    QCOMPARE(failure->status(), std::optional<int>(407));
    QCOMPARE(failure->requestId(), std::optional<QString>("req-407"));
    QVERIFY(!failure->isNetwork());
    QVERIFY(!failure->connectFailed());
    // An answer from the backend must not be reported through onNetworkError either.
    QCOMPARE(log.kinds, QStringList{});
  }

  // The connection drops only after the refund request has arrived, so the caller must not be told
  // that connecting failed: it could then repeat a refund that was already made.
  void connectionClosedAfterTheRequestMayHaveBeenActedOn() {
    FakeBackend backend;
    backend.on("POST", "/card-payments/refunds").closeConnection();
    ApiClient client(backend.baseUrl());
    const auto failure = failureOf(client.post("/card-payments/refunds", "Bearer a", {.body = Json{{"pence", 5}}}));
    QVERIFY(failure);
    QCOMPARE(failure->code(), QString("network"));
    QVERIFY(!failure->connectFailed());
  }
};

// The client needs an event loop for its network traffic but no window, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"

// A live till end to end in its own process: tillfront started against the
// fake backend and the fake sync service on loopback, in an empty app
// folder. The test drives its screens as staff would: the owner approves
// the PC (e-mail, two-step code, shop, till), a member of the shop's staff,
// who came down from the sync service, signs in with their PIN, and the till
// reaches the float count. Killed there and started again, it resumes the
// member's session without asking again.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <nlohmann/json.hpp>

#include "support/fake_backend.h"
#include "support/fake_sync_service.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr int kWaitMs = 60000;
const QString kEmail = QStringLiteral("owner@shop.example");
const QString kPassword = QStringLiteral("Tr0ub4dor-owner-pw");
const QString kCode = QStringLiteral("246810");
// echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e
const char* const kHash1234 =
    "$argon2id$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM";

FakeReply jsonReply(int status, const Json& body, FakeHeaders headers = {}) {
  headers.prepend({"Content-Type", "application/json"});
  return {status, std::move(headers), QByteArray::fromStdString(body.dump())};
}

Json shop(const char* id, const char* name) { return Json{{"id", id}, {"name", name}, {"address", "3 Church Lane"}}; }

// The till process's screens, through its test driver.
class Driver {
 public:
  explicit Driver(QString name) : _name(std::move(name)) {}

  bool connect() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWaitMs) {
      _socket.connectToServer(_name);
      if (_socket.waitForConnected(200)) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }

  Json send(const Json& command) {
    _socket.write(QByteArray::fromStdString(command.dump()) + '\n');
    _socket.flush();
    QElapsedTimer timer;
    timer.start();
    // The test's own fakes answer the till meanwhile, so events keep running.
    while (!_socket.canReadLine() && timer.elapsed() < kWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      _socket.waitForReadyRead(5);
    }
    if (!_socket.canReadLine()) return Json{{"ok", false}, {"error", "no answer"}};
    return Json::parse(_socket.readLine().toStdString(), nullptr, false);
  }

  QString route() { return QString::fromStdString(send(Json{{"do", "route"}}).value("route", std::string())); }

  bool waitForRoute(const QString& route) {
    return waitUntil([&] { return this->route() == route; });
  }

  // Connected to the sync service with its first download stored.
  bool waitForSync() {
    return waitUntil([&] { return send(Json{{"do", "sync"}}).value("live", false); });
  }

  bool waitForShown(const QString& name) {
    return waitUntil([&] {
      const Json found = send(Json{{"do", "find"}, {"name", name.toStdString()}});
      return found.value("found", false) && found.value("visible", false);
    });
  }

  bool waitForProperty(const QString& name, const char* property, const QString& value) {
    return waitUntil([&] {
      const Json answer = send(Json{{"do", "property"}, {"name", name.toStdString()}, {"property", property}});
      return answer.value("value", std::string()) == value.toStdString();
    });
  }

  // Clicked once it is shown and has stopped moving: a dialog sliding in has
  // its keys elsewhere until it settles.
  bool click(const QString& name) {
    if (!waitForShown(name)) return false;
    Json before;
    const bool settled = waitUntil([&] {
      const Json now = send(Json{{"do", "find"}, {"name", name.toStdString()}});
      const bool same = before.is_object() && now.value("x", -1.0) == before.value("x", -2.0) &&
                        now.value("y", -1.0) == before.value("y", -2.0);
      before = now;
      return same;
    });
    return settled && send(Json{{"do", "click"}, {"name", name.toStdString()}}).value("ok", false);
  }

  bool typeInto(const QString& name, const QString& text) {
    if (!click(name)) return false;
    return send(Json{{"do", "type"}, {"text", text.toStdString()}}).value("ok", false);
  }

  // Pad keys carry no names: the visible one showing the digit.
  bool tapKey(const QString& digit) {
    return send(Json{{"do", "click"}, {"property", "keyText"}, {"value", digit.toStdString()}}).value("ok", false);
  }

 private:
  template <typename Check>
  bool waitUntil(Check check) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWaitMs) {
      if (check()) return true;
      QTest::qWait(50);
    }
    return false;
  }

  QString _name;
  QLocalSocket _socket;
};

}  // namespace

class TestLiveRoad : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Each test is a PC of its own.
    _home = std::make_unique<QTemporaryDir>();
    _twoStep = "needs_code";
    serveBackend();
    // The shop's staff come down with the shop's data.
    _sync.put("shop", "till_staff", "staff-7",
              Json{{"organisation_id", "ws-2"},
                   {"site_id", "site-b"},
                   {"user_id", "u-7"},
                   {"name", "Priya Shah"},
                   {"display_name", nullptr},
                   {"username", nullptr},
                   {"staff_number", 1007},
                   {"role", "cashier"},
                   {"role_name", "Till staff"},
                   {"permissions", nullptr},
                   {"login_code_hash", kHash1234},
                   {"active", 1}});
    // And a product to sell.
    _sync.put("shop", "products", "p-milk",
              Json{{"organisation_id", "ws-2"},
                   {"name", "Semi-skimmed milk"},
                   {"barcode", "5012345000046"},
                   {"active", 1},
                   {"price_pence", 135},
                   {"vat_rate", 0}});
    _sync.publish();
  }

  void theOwnerApprovesThePcAMemberSignsInAndARestartResumes() {
    startTill();
    Driver driver(_driverName);
    QVERIFY(driver.connect());
    QVERIFY(driver.waitForRoute(QStringLiteral("/login")));

    // The owner approves this PC as a till of the shop.
    QVERIFY(driver.typeInto(QStringLiteral("auth-Email"), kEmail));
    QVERIFY(driver.typeInto(QStringLiteral("auth-Password"), kPassword));
    QVERIFY(driver.click(QStringLiteral("sign-in")));
    QVERIFY(driver.typeInto(QStringLiteral("two-step-code"), kCode));
    QVERIFY(driver.click(QStringLiteral("two-step-continue")));
    QVERIFY(driver.click(QStringLiteral("shop-site-b")));
    QVERIFY(driver.click(QStringLiteral("till-till-2")));
    QVERIFY(driver.click(QStringLiteral("go-till")));
    const QList<FakeRequest> enrols = _backend.requestsTo(QStringLiteral("/tills/enrol"));
    // The first asked which till; the second took the one chosen.
    QCOMPARE(enrols.size(), 2);
    QVERIFY(enrols.last().json()["tillId"] == Json("till-2"));

    // A member the sync service brought signs in with their Staff ID and
    // PIN (a new till has no saved list to pick a name from), once the
    // shop's data is down.
    QVERIFY2(driver.waitForSync(), qPrintable(diagnosis()));
    QVERIFY2(driver.typeInto(QStringLiteral("auth-Staff ID"), QStringLiteral("1007")), qPrintable(diagnosis()));
    QVERIFY(driver.typeInto(QStringLiteral("auth-PIN"), QStringLiteral("1234")));
    QVERIFY(driver.click(QStringLiteral("keypad-next")));
    QVERIFY2(driver.waitForRoute(QStringLiteral("/getting-started")), qPrintable(diagnosis()));
    QVERIFY(driver.click(QStringLiteral("getting-started-done")));
    QVERIFY(driver.waitForRoute(QStringLiteral("/open-till")));
    QVERIFY(!_sync.streamRequests().isEmpty());

    // Killed on the float count, as a power cut would; started again, the
    // till resumes the member's session (and then sells, below).
    _till.kill();
    QVERIFY(_till.waitForFinished(kWaitMs));
    const qsizetype beatsBefore = _backend.requestsTo(QStringLiteral("/tills/heartbeat")).size();
    startTill();
    Driver again(_driverName);
    QVERIFY(again.connect());
    QVERIFY2(again.waitForRoute(QStringLiteral("/open-till")), qPrintable(again.route() + "\n" + output()));
    // The time of the first download was kept, and is reported from then on.
    QTRY_VERIFY_WITH_TIMEOUT(_backend.requestsTo(QStringLiteral("/tills/heartbeat")).size() > beatsBefore, kWaitMs);
    QVERIFY(_backend.requestsTo(QStringLiteral("/tills/heartbeat")).last().json().contains("firstSyncSeconds"));

    // The float counted, the till opens; a pint of milk scanned and paid
    // with a £5 note.
    QVERIFY(again.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000")));
    QVERIFY(again.click(QStringLiteral("open-till-card")));
    QVERIFY(again.click(QStringLiteral("open-till")));
    QVERIFY2(again.waitForRoute(QStringLiteral("/sale")), qPrintable(again.route() + "\n" + output()));
    // The till's layout is the classic counter: its own note and cash keys
    // take the payment on the sale screen.
    QVERIFY(again.waitForShown(QStringLiteral("key-cash")));
    QVERIFY(again.send(Json{{"do", "type"}, {"text", "5012345000046"}}).value("ok", false));
    QVERIFY(again.send(Json{{"do", "enter"}}).value("ok", false));
    QVERIFY2(again.waitForProperty(QStringLiteral("total-value"), "text", QStringLiteral("£1.35")),
             qPrintable(output()));
    QVERIFY(again.click(QStringLiteral("key-note-500")));
    QVERIFY(again.click(QStringLiteral("key-cash")));
    QVERIFY2(again.waitForProperty(QStringLiteral("change-due"), "text", QStringLiteral("£3.65")),
             qPrintable(output()));
    QCOMPARE(_backend.requestsTo(QStringLiteral("/tills/enrol")).size(), 2);
  }

  void aDamagedDatabaseShowsTheErrorScreenAndTryAgainRecovers() {
    startTill();
    Driver driver(_driverName);
    QVERIFY(driver.connect());
    QVERIFY(driver.waitForRoute(QStringLiteral("/login")));
    QDirIterator files(_home->path(), {QStringLiteral("pos.db")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    const QString database = files.next();
    _till.kill();
    QVERIFY(_till.waitForFinished(kWaitMs));

    // A till folder the PC cannot use: a file stands where it should be.
    const QString folder = QFileInfo(database).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    startTill();
    Driver again(_driverName);
    QVERIFY(again.connect());
    QVERIFY(again.waitForShown(QStringLiteral("startup-error")));
    QVERIFY(!again.send(Json{{"do", "route"}}).value("running", true));

    QVERIFY(QFile::remove(folder));
    QVERIFY(again.click(QStringLiteral("startup-retry")));
    QVERIFY2(again.waitForRoute(QStringLiteral("/login")), qPrintable(output()));
  }

  void cleanup() {
    if (_till.state() != QProcess::NotRunning) {
      _till.kill();
      _till.waitForFinished(kWaitMs);
    }
  }

 private:
  void startTill() {
    _driverName = QStringLiteral("till-driver-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _home->path());
    environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), _backend.baseUrl());
    environment.insert(QStringLiteral("TILL_TEST_SECRETS_FILE"), _home->filePath(QStringLiteral("secrets.json")));
    environment.insert(QStringLiteral("TILL_TEST_DRIVER"), _driverName);
    _till.setProcessEnvironment(environment);
    _till.setProcessChannelMode(QProcess::MergedChannels);
    _till.start(QStringLiteral(TILLFRONT_PATH), {});
    QVERIFY2(_till.waitForStarted(), qPrintable(_till.errorString()));
  }

  QString output() { return QString::fromUtf8(_till.readAll()); }

  // What the till asked and said, for a failure's message.
  QString diagnosis() {
    QStringList asked;
    for (const FakeRequest& request : _backend.requests()) asked << request.method + ' ' + request.path;
    return asked.join(QLatin1Char('\n')) + QStringLiteral("\nsync streams: ") +
           QString::number(_sync.streamRequests().size()) + QLatin1Char('\n') + output();
  }

  void serveBackend() {
    _backend.on("POST", "/auth/sign-in/email").handle([](const FakeRequest& request) {
      if (request.json().value("password", std::string()) != kPassword.toStdString())
        return jsonReply(401, Json{{"message", "Invalid email or password"}});
      return jsonReply(200, Json{{"token", "tok-8f3a91c2e7"}, {"user", {{"id", "u-1"}}}},
                       {{"set-auth-token", "tok-8f3a91c2e7"}});
    });
    _backend.on("GET", "/me/two-step").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(Json{{"state", _twoStep}}));
    });
    _backend.on("POST", "/me/two-step/verify").handle([this](const FakeRequest& request) {
      if (request.json().value("code", std::string()) != kCode.toStdString()) {
        return jsonReply(422, envelopeError(QStringLiteral("validation_failed"),
                                            QStringLiteral("That code has run out"), Json{{"field", "code"}}));
      }
      _twoStep = "ok";
      return jsonReply(200, envelopeOk());
    });
    _backend.on("GET", "/me/workspaces")
        .reply(200, envelopeOk(Json::array({Json{{"id", "ws-1"},
                                                 {"name", "Corner Shop Ltd"},
                                                 {"role", "owner"},
                                                 {"shops", Json::array({shop("site-a", "High Street")})}},
                                            Json{{"id", "ws-2"},
                                                 {"name", "Harbour Stores"},
                                                 {"role", "owner"},
                                                 {"shops", Json::array({shop("site-b", "Hillside")})}}})));
    _backend.on("POST", "/auth/organization/set-active").reply(200, Json::object());
    _backend.on("GET", "/auth/organization/get-active-member").reply(200, Json{{"role", "owner"}});
    _backend.on("POST", "/tills/enrol").handle([](const FakeRequest& request) {
      const Json tills =
          Json::array({Json{{"id", "till-2"}, {"number", 2}, {"name", "Back till"}, {"status", "inactive"}}});
      if (!request.json().contains("tillId")) {
        return jsonReply(409, envelopeError(QStringLiteral("conflict"), QStringLiteral("Choose a till"),
                                            Json{{"reason", "choose_till"},
                                                 {"tills", tills},
                                                 {"timezone", "Europe/London"},
                                                 {"serverTime", "2025-03-09T12:00:00.000Z"}}));
      }
      return jsonReply(
          200, envelopeOk(Json{{"till", {{"id", "till-2"}, {"number", 2}, {"name", "Back till"}}},
                               {"organisation", {{"id", "ws-2"}, {"name", "Harbour Stores"}, {"slug", "harbour"}}},
                               {"site", shop("site-b", "Hillside")},
                               {"locale", {{"country", "GB"}, {"currency", "GBP"}, {"timezone", "Europe/London"}}},
                               {"counters", {{"seq", 0}, {"receiptSeq", 0}}},
                               {"credential", "till-cred-5d41402abc4b"}}));
    });
    _backend.on("POST", "/auth/sign-out").reply(200, Json{{"success", true}});
    _backend.on("POST", "/tills/powersync-token").handle([this](const FakeRequest&) {
      return jsonReply(200, envelopeOk(Json{{"endpoint", _sync.endpoint().toString().toStdString()},
                                            {"token", "sync-token-1"},
                                            {"expiresAt", "2099-01-01T00:00:00.000Z"}}));
    });
  }

  FakeBackend _backend;
  FakeSyncService _sync;
  std::unique_ptr<QTemporaryDir> _home;
  QProcess _till;
  QString _driverName;
  std::string _twoStep;
};

QTEST_GUILESS_MAIN(TestLiveRoad)
#include "tst_live_road.moc"

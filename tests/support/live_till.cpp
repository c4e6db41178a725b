/*
 * Runs the till program as a child process against fakes living in the test, and drives its
 * screens over a local socket. TillDriver sends a JSON command and reads its answer, and builds
 * its waits by asking again until the answer fits. LiveTill prepares the child's environment,
 * starts and kills it, and gathers its output. The fakes answer from the test's own event loop, so
 * waiting for an answer has to keep that loop turning. The order is: put rows and publish,
 * start(), then connect a driver under the name that start() has just chosen.
 */
#include "support/live_till.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include "support/offscreen_screens.h"
#include "support/test_paths.h"

using live::Json;
using live::kWaitMs;

namespace {

FakeReply reply(int status, const Json& body, FakeHeaders headers = {}) {
  // `headers` is this function's own copy, so the content type goes in front of whatever the
  // caller added.
  headers.prepend({"Content-Type", "application/json"});
  return {status, std::move(headers), QByteArray::fromStdString(body.dump())};
}

Json shop(const char* id, const char* name) { return Json{{"id", id}, {"name", name}, {"address", "3 Church Lane"}}; }

}  // namespace

// Runs the check at once and then about every 50 ms. The clock is read between checks, so a slow
// check that began just inside the limit can end after it.
bool live::waitUntil(const std::function<bool()>& check) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < kWaitMs) {
    if (check()) return true;
    QTest::qWait(50);
  }
  return false;
}

// --- TillDriver ---

bool TillDriver::connect() {
  QElapsedTimer timer;
  timer.start();
  // The process may be up before its driver socket listens, so a refused connection is tried again
  // until the time is up.
  while (timer.elapsed() < kWaitMs) {
    _socket.connectToServer(_name);
    if (_socket.waitForConnected(200)) {
      // Tells a till that has closed its end from one never reached: gone() needs this to have
      // been set.
      _connected = true;
      return true;
    }
    // waitForConnected does not run the event loop, so the fakes get their turn here to answer a
    // till that is still starting.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return false;
}

Json TillDriver::send(const Json& command) {
  // The refusal has the shape of a till's answer, so callers read "ok" as false and need no
  // separate case.
  if (_socket.state() != QLocalSocket::ConnectedState) return Json{{"ok", false}, {"error", "the till has gone"}};
  // dump() without an indent writes one line and escapes newlines inside strings, so the newline
  // added here is the one that ends the command.
  _socket.write(QByteArray::fromStdString(command.dump()) + '\n');
  _socket.flush();
  QElapsedTimer timer;
  timer.start();
  // The test's own fakes answer the till meanwhile, so events keep running.
  // A killed till closes its end of the socket: no answer is coming then.
  while (!_socket.canReadLine() && timer.elapsed() < kWaitMs && _socket.state() == QLocalSocket::ConnectedState) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Besides taking in the answer's bytes, this pauses for up to 5 ms, which keeps the loop from
    // spinning when there are no events.
    _socket.waitForReadyRead(5);
  }
  // Asks for a line rather than the socket's state: an answer that arrived whole before the till
  // closed is still used.
  if (!_socket.canReadLine()) {
    return Json{{"ok", false}, {"error", gone() ? "the till has gone" : "no answer"}};
  }
  // With exceptions turned off, a line that is not JSON comes back as a discarded value instead of
  // throwing from the parser.
  return Json::parse(_socket.readLine().toStdString(), nullptr, false);
}

bool TillDriver::until(const std::function<bool()>& check) {
  // gone() inside the wait ends it early, and gone() after it turns that early end into a failure.
  // A till that dies during a check that passed counts as failed too.
  return live::waitUntil([&] { return gone() || check(); }) && !gone();
}

QString TillDriver::route() {
  // A failed command carries no route and reads as an empty string, so waitForRoute simply asks
  // again.
  return QString::fromStdString(send(Json{{"do", "route"}}).value("route", std::string()));
}

bool TillDriver::waitForRoute(const QString& route) {
  return until([&] { return this->route() == route; });
}

bool TillDriver::waitForSync() {
  return until([&] { return syncState().value("live", false); });
}

bool TillDriver::waitForShown(const QString& name) {
  return until([&] {
    const Json found = send(Json{{"do", "find"}, {"name", name.toStdString()}});
    return found.value("found", false) && found.value("visible", false);
  });
}

bool TillDriver::waitForGone(const QString& name) {
  return until([&] {
    const Json found = send(Json{{"do", "find"}, {"name", name.toStdString()}});
    // "ok" is required here, so a command that failed is not taken for an item that went away. An
    // answer without "visible" counts as hidden.
    return found.value("ok", false) && !found.value("visible", false);
  });
}

bool TillDriver::waitForProperty(const QString& name, const char* property, const QString& value) {
  return until([&] {
    const Json answer = send(Json{{"do", "property"}, {"name", name.toStdString()}, {"property", property}});
    // An answer with no "value" reads as empty text, so waiting for an empty `value` is met by
    // that as well.
    return answer.value("value", std::string()) == value.toStdString();
  });
}

bool TillDriver::waitForSaleSaved() {
  return until([&] {
    const Json sale = send(Json{{"do", "sale"}});
    // The defaults all stand against success: an answer lacking "running", "busy" or "empty" keeps
    // the wait going.
    return sale.value("running", false) && !sale.value("busy", true) && sale.value("empty", false);
  });
}

bool TillDriver::click(const QString& name) {
  if (!waitForShown(name)) return false;
  return clickSettled(Json{{"name", name.toStdString()}});
}

// Compares the item's place in two answers in a row and clicks when they agree. With x at 400,
// 120, 40 and 40, the first answer has nothing to compare with, the next two differ from the one
// before, and the fourth settles it.
bool TillDriver::clickSettled(const Json& target) {
  Json find = target;
  find["do"] = "find";
  Json before;
  const bool settled = until([&] {
    const Json now = send(find);
    // The fallbacks -1 and -2 differ on purpose, so two answers without coordinates never pass for
    // an item at rest. `before` starts as null, which rules out the first answer.
    const bool same = before.is_object() && now.value("visible", false) &&
                      now.value("x", -1.0) == before.value("x", -2.0) &&
                      now.value("y", -1.0) == before.value("y", -2.0);
    before = now;
    return same;
  });
  Json click = target;
  click["do"] = "click";
  return settled && send(click).value("ok", false);
}

bool TillDriver::typeInto(const QString& name, const QString& text, bool replace) {
  // The click comes first because the type command names no field: the text goes wherever the
  // focus is.
  if (!click(name)) return false;
  return send(Json{{"do", "type"}, {"text", text.toStdString()}, {"replace", replace}}).value("ok", false);
}

bool TillDriver::type(const QString& text) {
  return send(Json{{"do", "type"}, {"text", text.toStdString()}}).value("ok", false);
}

bool TillDriver::enter() { return send(Json{{"do", "enter"}}).value("ok", false); }

bool TillDriver::tapKey(const QString& digit, const QString& pad) {
  // The target is a property and its value instead of a name, so waitForShown, which looks by
  // name, is passed over; clickSettled does its own check that the key is visible.
  Json key{{"property", "keyText"}, {"value", digit.toStdString()}};
  if (!pad.isEmpty()) key["within"] = pad.toStdString();
  return clickSettled(key);
}

QStringList TillDriver::values(const char* property) {
  QStringList found;
  const Json answer = send(Json{{"do", "values"}, {"property", property}});
  // A failed command has no "values" and gives an empty list, the same as when no item matched.
  // The entries must be strings, as get<std::string>() throws on other types.
  if (answer.contains("values") && answer["values"].is_array()) {
    for (const Json& value : answer["values"]) found << QString::fromStdString(value.get<std::string>());
  }
  return found;
}

bool TillDriver::screenshot(const QString& name) {
  // TILL_TEST_SCREENS chooses the folder when set; otherwise it is test-screens in the build
  // folder. It is made before the path is sent to the till.
  QString folder = qEnvironmentVariable("TILL_TEST_SCREENS");
  if (folder.isEmpty()) folder = QDir(testBuildDir()).filePath(QStringLiteral("test-screens"));
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
  return send(Json{{"do", "screenshot"}, {"file", file.toStdString()}}).value("ok", false);
}

// --- LiveTill ---

LiveTill::LiveTill(QString program) : _program(std::move(program)), _home(std::make_unique<QTemporaryDir>()) {
  // The routes are set up once, before any start(), and stay through a kill and a new start.
  serveBackend();
}

// The destructor's body runs before the members are destroyed, so the process has been told to end
// while its fakes and its folder still exist.
LiveTill::~LiveTill() { kill(); }

void LiveTill::start() {
  // A fresh name keeps a driver from reaching an earlier process, so the test must make its
  // TillDriver after start(), and a new one after a restart. `_home` stays the same, which is how
  // the database and secrets outlast a kill.
  _driverName = QStringLiteral("till-driver-") + QUuid::createUuid().toString(QUuid::Id128);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The till shows itself maximised: a monitor of its design size keeps its
  // screens at full scale.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     screens.isEmpty() ? offscreenPlatform(_home->path()) : offscreenPlatform(_home->path(), screens));
  if (screens.size() > 1) {
    environment.insert(QStringLiteral("TILL_TEST_LIST_MONITORS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TILL_TEST_DISPLAY_DRIVER"), displayDriverName());
  }
  environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  // Points the app's data folder into the temporary one, where databasePath looks for the file.
  environment.insert(QStringLiteral("XDG_DATA_HOME"), _home->path());
  environment.insert(QStringLiteral("TILL_TEST_BACKEND_URL"), backend.baseUrl());
  environment.insert(QStringLiteral("TILL_TEST_SECRETS_FILE"), _home->filePath(QStringLiteral("secrets.json")));
  environment.insert(QStringLiteral("TILL_TEST_DRIVER"), _driverName);
  if (testDisk) environment.insert(QStringLiteral("TILL_TEST_DISK"), QStringLiteral("1"));
  _till.setProcessEnvironment(environment);
  // Error output joins standard output, so the single readAll in output() collects both in the
  // order they came.
  _till.setProcessChannelMode(QProcess::MergedChannels);
  _till.start(_program, {});
  // A failed start is a warning here; the test meets it as a driver that cannot connect.
  if (!_till.waitForStarted()) qWarning("tillfront did not start: %s", qPrintable(_till.errorString()));
}

// True when nothing is running, so the destructor may follow a test's own kill. Waiting for the
// end matters: the database may be read or the till started again straight afterwards.
bool LiveTill::kill() {
  if (_till.state() == QProcess::NotRunning) return true;
  _till.kill();
  return _till.waitForFinished(kWaitMs);
}

bool LiveTill::step(const char* what, bool done) {
  // Success does not clear the name, so a failure noted once stays in the diagnosis until a later
  // one replaces it.
  if (!done) _failedStep = QString::fromUtf8(what);
  return done;
}

// The names `shop-site-b` and `till-till-2` end in ids that serveBackend hands out, so a change to
// those ids has to be made here too.
bool LiveTill::approvePc(TillDriver& driver) {
  return step("the sign-in screen", driver.waitForRoute(QStringLiteral("/login"))) &&
         step("the e-mail", driver.typeInto(QStringLiteral("auth-Email"), live::kEmail)) &&
         step("the password", driver.typeInto(QStringLiteral("auth-Password"), live::kPassword)) &&
         step("sign in", driver.click(QStringLiteral("sign-in"))) &&
         step("the two-step code", driver.typeInto(QStringLiteral("two-step-code"), live::kCode)) &&
         step("continue", driver.click(QStringLiteral("two-step-continue"))) &&
         step("the shop", driver.click(QStringLiteral("shop-site-b"))) &&
         step("the till", driver.click(QStringLiteral("till-till-2"))) &&
         step("go to the till", driver.click(QStringLiteral("go-till")));
}

bool LiveTill::signIn(TillDriver& driver, const QString& staffId, const QString& pin) {
  // A new till has no saved list to pick a name from.
  return step("the first download", driver.waitForSync()) &&
         step("the Staff ID", driver.typeInto(QStringLiteral("auth-Staff ID"), staffId)) &&
         step("the PIN", driver.typeInto(QStringLiteral("auth-PIN"), pin)) &&
         step("next", driver.click(QStringLiteral("keypad-next"))) &&
         step("the getting-started guide", driver.waitForRoute(QStringLiteral("/getting-started"))) &&
         step("done", driver.click(QStringLiteral("getting-started-done"))) &&
         step("the float count", driver.waitForRoute(QStringLiteral("/open-till")));
}

void LiveTill::putStaff(const QString& id, int staffNumber, const QString& name, const QString& role,
                        const char* pinHash) {
  // `pinHash` goes into the row as given, so callers pass the argon2 string and not the PIN. The
  // role "cashier" is shown as "Till staff" and any other as "Manager".
  sync.put("shop", "till_staff", id,
           Json{{"organisation_id", live::kOrganisation},
                {"site_id", live::kShop},
                {"user_id", "u-" + id.toStdString()},
                {"name", name.toStdString()},
                {"display_name", nullptr},
                {"username", nullptr},
                {"staff_number", staffNumber},
                {"role", role.toStdString()},
                {"role_name", role == QLatin1String("cashier") ? "Till staff" : "Manager"},
                {"permissions", nullptr},
                {"login_code_hash", pinHash},
                {"active", 1}});
}

void LiveTill::putProduct(const QString& id, const QString& name, const QString& barcode, qint64 pence) {
  // The price is in whole pence, so 135 is £1.35. Like putStaff, this leaves publishing to the
  // caller.
  sync.put("shop", "products", id,
           Json{{"organisation_id", live::kOrganisation},
                {"name", name.toStdString()},
                {"barcode", barcode.toStdString()},
                {"active", 1},
                {"price_pence", pence},
                {"vat_rate", 0}});
}

QString LiveTill::output() {
  // readAll empties the process's buffer, so the text is added to what was kept and a second call
  // still returns the earlier output.
  _output += QString::fromUtf8(_till.readAll());
  return _output;
}

QString LiveTill::diagnosis() {
  QStringList asked;
  for (const FakeRequest& request : backend.requests()) asked << request.method + ' ' + request.path;
  const QString failed = _failedStep.isEmpty() ? QString() : QStringLiteral("stopped at: ") + _failedStep + '\n';
  return failed + asked.join(QLatin1Char('\n')) + QStringLiteral("\nsync streams: ") +
         QString::number(sync.streamRequests().size()) + QLatin1Char('\n') + output();
}

void LiveTill::reportFailure(const QString& screen) {
  if (_till.state() == QProcess::Running) {
    // Opens a connection of its own, so a caller needs no driver at hand; without a connection the
    // picture is left out and the text is still written.
    TillDriver shot(_driverName);
    if (shot.connect()) shot.screenshot(screen);
  }
  qWarning().noquote() << "till" << (_till.state() == QProcess::Running ? "running" : "stopped") << '\n'
                       << diagnosis().right(6000);
}

QString LiveTill::databasePath() const {
  // Searched by name through the subfolders, so the till's folder layout is not repeated here. The
  // path is empty while no such file exists.
  QDirIterator files(_home->path(), {QStringLiteral("pos.db")}, QDir::Files, QDirIterator::Subdirectories);
  return files.hasNext() ? files.next() : QString();
}

QString LiveTill::databaseKey() const {
  QFile file(_home->filePath(QStringLiteral("secrets.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Reads the secrets file that start() names to the till. A missing file, text that is not a JSON
  // object or an absent entry all give an empty key.
  return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("pos_db_key")).toString();
}

// Routes with fixed answers use reply; those that depend on the request or on state use handle,
// which works the answer out on each call. The sign-in looks at the password and not at the
// e-mail.
void LiveTill::serveBackend() {
  backend.on("POST", "/auth/sign-in/email").handle([](const FakeRequest& request) {
    if (request.json().value("password", std::string()) != live::kPassword.toStdString())
      return reply(401, Json{{"message", "Invalid email or password"}});
    return reply(200, Json{{"token", "tok-8f3a91c2e7"}, {"user", {{"id", "u-1"}}}},
                 {{"set-auth-token", "tok-8f3a91c2e7"}});
  });
  backend.on("GET", "/me/two-step").handle([this](const FakeRequest&) {
    // `_twoStep` is read when the till asks: "needs_code" until a right code is verified, then
    // "ok" for the rest of this object's life, restarts included.
    return reply(200, envelopeOk(Json{{"state", _twoStep}}));
  });
  backend.on("POST", "/me/two-step/verify").handle([this](const FakeRequest& request) {
    if (request.json().value("code", std::string()) != live::kCode.toStdString()) {
      return reply(422, envelopeError(QStringLiteral("validation_failed"), QStringLiteral("That code has run out"),
                                      Json{{"field", "code"}}));
    }
    _twoStep = "ok";
    return reply(200, envelopeOk());
  });
  // Two workspaces with a shop each, and approvePc picks the second one's. The ids ws-2 and site-b
  // must equal kOrganisation and kShop, which the seeded rows carry.
  backend.on("GET", "/me/workspaces")
      .reply(200, envelopeOk(Json::array({Json{{"id", "ws-1"},
                                               {"name", "Corner Shop Ltd"},
                                               {"role", "owner"},
                                               {"shops", Json::array({shop("site-a", "High Street")})}},
                                          Json{{"id", "ws-2"},
                                               {"name", "Harbour Stores"},
                                               {"role", "owner"},
                                               {"shops", Json::array({shop("site-b", "Hillside")})}}})));
  backend.on("POST", "/auth/organization/set-active").reply(200, Json::object());
  backend.on("GET", "/auth/organization/get-active-member").reply(200, Json{{"role", "owner"}});
  backend.on("POST", "/tills/enrol").handle([](const FakeRequest& request) {
    const Json tills =
        Json::array({Json{{"id", "till-2"}, {"number", 2}, {"name", "Back till"}, {"status", "inactive"}}});
    // Enrolment takes two calls: one without "tillId" gets the conflict and the list of tills, and
    // one with it gets the credential. The value sent is not compared, so the answer is till-2
    // whichever id was asked for.
    if (!request.json().contains("tillId")) {
      return reply(409, envelopeError(QStringLiteral("conflict"), QStringLiteral("Choose a till"),
                                      Json{{"reason", "choose_till"},
                                           {"tills", tills},
                                           {"timezone", "Europe/London"},
                                           {"serverTime", "2025-03-09T12:00:00.000Z"}}));
    }
    return reply(200,
                 envelopeOk(Json{{"till", {{"id", "till-2"}, {"number", 2}, {"name", "Back till"}}},
                                 {"organisation", {{"id", "ws-2"}, {"name", "Harbour Stores"}, {"slug", "harbour"}}},
                                 {"site", shop("site-b", "Hillside")},
                                 {"locale", {{"country", "GB"}, {"currency", "GBP"}, {"timezone", "Europe/London"}}},
                                 {"counters", {{"seq", 0}, {"receiptSeq", 0}}},
                                 {"credential", "till-cred-5d41402abc4b"}}));
  });
  backend.on("POST", "/auth/sign-out").reply(200, Json{{"success", true}});
  // The endpoint is looked up on each request instead of being fixed when the routes are set up.
  // The expiry lies far beyond any test run.
  backend.on("POST", "/tills/powersync-token").handle([this](const FakeRequest&) {
    return reply(200, envelopeOk(Json{{"endpoint", sync.endpoint().toString().toStdString()},
                                      {"token", "sync-token-1"},
                                      {"expiresAt", "2099-01-01T00:00:00.000Z"}}));
  });
}

// A live till in its own process for the end-to-end tests: tillfront started
// against the fake backend and the fake sync service on loopback, in an
// empty app folder of the test's own, and a driver for its screens through
// the test driver's local socket. The backend approves the PC as till 2 of
// the "Hillside" shop of "Harbour Stores" after the owner's e-mail, password
// and two-step code; the shop's data is whatever the test puts in the sync
// service.
//
//   LiveTill till(tillfrontPath());
//   till.sync.put("shop", "till_staff", ...);   till.sync.publish();
//   till.start();
//   TillDriver driver(till.driverName());
//   QVERIFY(driver.connect());
//   QVERIFY(till.approvePc(driver));
#pragma once

#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fake_backend.h"
#include "support/fake_sync_service.h"
#include "support/offscreen_screens.h"

namespace live {

using Json = nlohmann::ordered_json;

// Every wait on the till is this long at most; under load it may take a while.
constexpr int kWaitMs = 60000;
inline const QString kEmail = QStringLiteral("owner@shop.example");
inline const QString kPassword = QStringLiteral("Tr0ub4dor-owner-pw");
inline const QString kCode = QStringLiteral("246810");
// echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e
inline const char* const kHash1234 =
    "$argon2id$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM";
inline const char* const kOrganisation = "ws-2";
inline const char* const kShop = "site-b";
inline const char* const kTill = "till-2";

// Waits up to kWaitMs for `check`, keeping the test's own fakes answering.
bool waitUntil(const std::function<bool()>& check);

}  // namespace live

// The till process's screens, through its test driver: one JSON command a
// line, one answer a line.
class TillDriver {
 public:
  explicit TillDriver(QString name) : _name(std::move(name)) {}

  bool connect();
  // The till's answer; once the till has gone (killed, or ended) every
  // command fails at once rather than waiting for an answer that cannot come.
  live::Json send(const live::Json& command);
  // The connection to the till was made and has since closed.
  [[nodiscard]] bool gone() const { return _connected && _socket.state() != QLocalSocket::ConnectedState; }

  QString route();
  bool waitForRoute(const QString& route);
  // Connected to the sync service with its first download stored.
  bool waitForSync();
  // What the sync status says of the writes waiting to go and those refused.
  live::Json syncState() { return send(live::Json{{"do", "sync"}}); }
  bool waitForShown(const QString& name);
  // Hidden or gone.
  bool waitForGone(const QString& name);
  bool waitForProperty(const QString& name, const char* property, const QString& value);
  // The last sale saved and its basket empty: the sale screen takes the next
  // customer's scans.
  bool waitForSaleSaved();
  // Clicked once it is shown and has stopped moving: a dialog sliding in has
  // its keys elsewhere until it settles.
  bool click(const QString& name);
  // Typed into the named field after what it holds already, or over it.
  bool typeInto(const QString& name, const QString& text, bool replace = false);
  // Typed wherever the focus is (the sale screen takes scans so).
  bool type(const QString& text);
  bool enter();
  // Pad keys carry no names: the visible one showing the digit, inside the
  // pad named `pad` when one is given (the sale screen's own pad stays shown
  // behind its dialogs), clicked once it has stopped moving.
  bool tapKey(const QString& digit, const QString& pad = {});
  // The visible items' values of `property` ("note" of the sale's lines).
  QStringList values(const char* property);
  // The window as it is now, as a PNG under the test screens folder.
  bool screenshot(const QString& name);

 private:
  // Waits as live::waitUntil does, giving up at once when the till has gone.
  bool until(const std::function<bool()>& check);
  // Clicks the item `target` names (its "name", or its "property" and
  // "value") once it is shown and has stopped moving: a dialog just opened
  // lays out its keys, or slides in, before they are where they show.
  bool clickSettled(const live::Json& target);

  QString _name;
  QLocalSocket _socket;
  bool _connected = false;
};

// One PC with its till process and the loopback services it talks to.
class LiveTill {
 public:
  // `program` is the tillfront the test was built with.
  explicit LiveTill(QString program);
  ~LiveTill();

  FakeBackend backend;
  FakeSyncService sync;
  // The till's databases on the test disk, which the driver's "disk" command
  // fills and empties; set before start().
  bool testDisk = false;
  // The PC's monitors, the till's first; set before start(). With more than
  // one, the till lists them and puts its customer display on another, whose
  // screen the display's own driver (`displayDriverName`) shows.
  QList<OffscreenScreen> screens{};

  // Starts tillfront (again) on this PC; a new driver name each time.
  void start();
  // Ends the process at once, as a power cut would.
  bool kill();
  [[nodiscard]] QProcess& process() { return _till; }
  [[nodiscard]] const QString& driverName() const { return _driverName; }
  [[nodiscard]] QString displayDriverName() const { return _driverName + QStringLiteral("-display"); }
  [[nodiscard]] QString home() const { return _home->path(); }

  // The owner approves this PC as till 2 of the shop, from the sign-in screen.
  bool approvePc(TillDriver& driver);
  // Once the shop's data is down, a member signs in with their Staff ID and
  // PIN and leaves the getting-started guide, reaching the float count.
  bool signIn(TillDriver& driver, const QString& staffId, const QString& pin);

  // A member of the shop's staff, as the sync service sends them.
  void putStaff(const QString& id, int staffNumber, const QString& name, const QString& role, const char* pinHash);
  // A product of the organisation with a barcode, zero-rated.
  void putProduct(const QString& id, const QString& name, const QString& barcode, qint64 pence);

  // Everything the till has said on its output, from every start.
  QString output();
  // The step that failed last, what the till asked and what it said, for a
  // failure's message.
  QString diagnosis();
  // For a failed test: the screen the till stopped on, when it still runs,
  // as `screen` under the test screens folder, and its last words.
  void reportFailure(const QString& screen);

  // The database file of the till and the key it is kept under.
  [[nodiscard]] QString databasePath() const;
  [[nodiscard]] QString databaseKey() const;

 protected:
  // Notes the step when it was not done.
  bool step(const char* what, bool done);

 private:
  void serveBackend();

  QString _program;
  std::unique_ptr<QTemporaryDir> _home;
  QProcess _till;
  QString _driverName;
  std::string _twoStep = "needs_code";
  QString _failedStep;
  QString _output;
};

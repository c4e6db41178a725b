// The contact-support dialog through the real support outbox against a fake
// backend: a tap on a reason posts one ticket, offline it waits and goes once
// at the next flush, an open request is shown instead of the reasons, and the
// diagnostics a ticket carries leave out what a refused upload held.
#include <QQuickItem>
#include <QTest>

#include <memory>

#include "core/hardware/support_diagnostics.h"
#include "features/support/data/api_support_repository.h"
#include "features/support/presentation/contact_support_dialog.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Wires the dialog, ApiSupportRepository and ApiClient to a fake backend, an in-memory store and a
// fake clock, then works the screen by clicking items found by name. Scene holds the set: open()
// starts the dialog's task, tap() clicks, and posted() returns the ticket bodies the backend
// received, by which the tests judge what was sent. Since the screen changes asynchronously, tests
// set a reply before the step that needs it and wait with QTRY_VERIFY before going on. The
// diagnostics test needs no Scene and calls buildDiagnostics directly.
const QString kTickets = QStringLiteral("/tills/support-tickets");
const QString kOpen = QStringLiteral("/tills/support-tickets/open");

// Stands in for the till the dialog asks about staff and diagnostics. A test resets staffId to act
// as if nobody were signed in; the fixed diagnostics let a test recognise them inside the posted
// ticket.
class Till final : public ContactSupportTill {
 public:
  std::optional<QString> staffId = QStringLiteral("staff-7");
  int gathered = 0;
  [[nodiscard]] std::optional<QString> signedInStaffId() const override { return staffId; }
  QCoro::Task<OrderedJson> diagnostics() override {
    ++gathered;
    co_return OrderedJson{{"about", {{"pc", {{"os", "windows"}}}}}};
  }
};

// A missing item and a hidden one both give false, so a negated check does not tell which of the
// two it met.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

struct Scene {
  Scene() {
    // By default the backend has no open request, so the dialog offers its reasons; a test that
    // needs another answer sets its own before open().
    backend.on("GET", kOpen).reply(200, envelopeOk(Json{{"open", nullptr}}));
    if (!harness.load("import QtQuick\nItem { anchors.fill: parent }", {}, QSize(1280, 800))) qFatal("no screen");
  }
  // A dialog a test leaves open is closed before the repository goes.
  ~Scene() {
    if (!showing || showing->isReady()) return;
    // The dialog is found through the window's children by their controller property; for an item
    // without such a controller the cast gives null and the item is passed over.
    for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
      if (auto* open = qobject_cast<ContactSupportDialogController*>(item->property("controller").value<QObject*>()))
        open->close();
    }
    // The event loop has to run for the dialog's task to finish, and qWaitFor() runs it. It gives
    // up after its default of five seconds, with a warning in place of a hang.
    if (!QTest::qWaitFor([this] { return showing->isReady(); })) qWarning("the dialog never closed");
  }
  void open() {
    // The task is kept, not awaited, because it ends only when the dialog closes; awaiting it here
    // would leave no chance to tap anything.
    showing = std::make_unique<QCoro::Task<>>(
        showContactSupportDialog(qobject_cast<QQuickItem*>(harness.root()), repository, till));
    harness.settle();
  }
  void tap(const QString& name) {
    QQuickItem* item = harness.find(name);
    // A failed QVERIFY2 returns from tap() only. The failure is recorded, but the calling test
    // runs on to its next line.
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    harness.click(item);
  }
  [[nodiscard]] QList<Json> posted() const {
    QList<Json> bodies;
    // Other methods on the same path are left out, and arrival order is kept, so first() is the
    // earliest ticket sent.
    for (const FakeRequest& request : backend.requestsTo(kTickets))
      if (request.method == "POST") bodies << request.json();
    return bodies;
  }
  [[nodiscard]] bool closed() const { return showing && showing->isReady(); }

  // Members are built in this order and destroyed in reverse: the backend must exist before api
  // asks for its address, and api and store before the repository that uses them.
  FakeClock clock;
  FakeBackend backend;
  ApiClient api{backend.baseUrl()};
  MemoryLocalStore store;
  ApiSupportRepository repository{
      api, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Till t-1:secret"); }, store};
  Till till;
  QmlHarness harness;
  std::unique_ptr<QCoro::Task<>> showing;
};

}  // namespace

class TestContactSupportDialogUi : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  // Two quick taps on different reasons send one ticket, with the first.
  void aReasonTappedSendsOneTicketAndShowsTheRequest() {
    Scene s;
    s.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 4711}}));
    s.open();
    QTRY_VERIFY(shown(s.harness, "contact-support-reason-printer"));
    s.harness.saveScreen(QStringLiteral("contact-support-reasons"));
    s.tap(QStringLiteral("contact-support-reason-printer"));
    // Nothing waits between the two taps, so the second comes before the test has seen any answer
    // to the first.
    s.tap(QStringLiteral("contact-support-reason-drawer"));
    QTRY_VERIFY(shown(s.harness, "contact-support-request"));
    QCOMPARE(s.posted().size(), 1);
    const Json body = s.posted().first();
    QCOMPARE(body.value("reason", ""), "printer");
    QCOMPARE(body.value("staffId", ""), "staff-7");
    QCOMPARE(body["diagnostics"]["about"]["pc"].value("os", ""), "windows");
    QVERIFY(!shown(s.harness, "contact-support-close"));
    s.harness.saveScreen(QStringLiteral("contact-support-request"));
    s.tap(QStringLiteral("contact-support-ok"));
    QTRY_VERIFY(s.closed());
  }

  void offlineTheTicketWaitsAndGoesOnceAtTheNextFlush() {
    Scene s;
    s.till.staffId.reset();
    // The backend still records the request before it drops the connection, so posted() can show
    // the attempt although the ticket never got an answer.
    s.backend.on("POST", kTickets).closeConnection();
    s.open();
    QTRY_VERIFY(shown(s.harness, "contact-support-reason-scanner"));
    s.tap(QStringLiteral("contact-support-reason-scanner"));
    QTRY_VERIFY(shown(s.harness, "contact-support-request"));
    QVERIFY2(s.harness.find("contact-support-error") == nullptr || !shown(s.harness, "contact-support-error"),
             "offline is no error");
    QVERIFY(!s.posted().isEmpty());
    QVERIFY2(!s.posted().first().contains("staffId"), "nobody signed in");
    s.harness.saveScreen(QStringLiteral("contact-support-queued"));
    const std::string id = s.posted().first().value("id", "");

    // Back online, the next flush sends it, and it is sent no more.
    s.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 12}}));
    awaitTask(s.repository.flush());
    // The number of attempts so far is not fixed, so the count is taken after the first flush and
    // compared after the second; equal counts mean nothing was left waiting.
    const qsizetype sent = s.posted().size();
    awaitTask(s.repository.flush());
    QCOMPARE(s.posted().size(), sent);
    // Each attempt must carry the id of the first, which marks them as one ticket sent again and
    // not several.
    for (const Json& body : s.posted()) QCOMPARE(body.value("id", ""), id);
  }

  // A refusal keeps the reasons, nothing chosen, and the next tap sends the
  // same ticket again.
  void aRefusedSendSaysWhyAndTriesTheSameTicketAgain() {
    Scene s;
    // A 422 is an answer, unlike the dropped connection above, so the dialog must show an error
    // and not treat the ticket as queued.
    s.backend.on("POST", kTickets).reply(422, envelopeError("validation_failed", "Bad reason"));
    s.open();
    QTRY_VERIFY(shown(s.harness, "contact-support-reason-stock"));
    s.tap(QStringLiteral("contact-support-reason-stock"));
    QTRY_VERIFY(shown(s.harness, "contact-support-error"));
    QVERIFY(shown(s.harness, "contact-support-reasons"));
    s.harness.saveScreen(QStringLiteral("contact-support-refused"));
    s.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 13}}));
    s.tap(QStringLiteral("contact-support-reason-stock"));
    QTRY_VERIFY(shown(s.harness, "contact-support-request"));
    QCOMPARE(s.posted().size(), 2);
    QCOMPARE(s.posted().at(0).value("id", ""), s.posted().at(1).value("id", ""));
  }

  void anOpenRequestIsShownUntilTheBackendHasNone() {
    Scene s;
    // The saved request must be in the store before the dialog opens, as it is what the screen
    // shows while the backend has yet to answer.
    awaitTask(s.store.writeJson(ApiSupportRepository::kOpen, Json{{"number", 3}, {"sentAt", "2025-03-09T10:00:00Z"}}));
    s.backend.on("GET", kOpen).delay(5s).reply(200, envelopeOk(Json{{"open", nullptr}}));
    s.open();
    QTRY_VERIFY(shown(s.harness, "contact-support-request"));
    // The request must have reached the backend before the clock moves, or the five seconds could
    // pass before the delayed reply is pending and it would never come due.
    QTRY_VERIFY(!s.backend.requestsTo(kOpen).isEmpty());
    s.clock.advance(5s);
    QTRY_VERIFY(shown(s.harness, "contact-support-reasons"));
  }

  void theDiagnosticsKeepOnlyWhatSupportNeeds() {
    HardwareConfig hardware;
    std::deque<DeviceLogEntry> log;
    for (int i = 0; i < 60; ++i) {
      DeviceLogEntry entry;
      entry.op = QStringLiteral("print %1").arg(i);
      // Even numbers stay failed, which makes 30 of the 60 entries problems, the last of them
      // print 58.
      entry.ok = i % 2 == 1;
      log.push_back(entry);
    }
    const QStringList appErrors{QStringLiteral("old"), QStringLiteral("card 4111111111111111 refused")};
    const std::vector<OrderedJson> uploads{
        OrderedJson{{"table_name", "customers"},
                    {"row_id", "c-1"},
                    {"code", "refused"},
                    {"message", "bad phone for Jane Smith"},
                    {"data", R"({"op":"PATCH","table":"customers","id":"c-1","data":{"name":"Jane Smith"}})"},
                    {"created_at", "2025-03-09T10:00:00Z"}}};
    const OrderedJson made =
        buildDiagnostics(OrderedJson{{"pc", "x"}}, hardware, log, appErrors, uploads, LogTimeZone::current());
    QVERIFY(made["about"] == OrderedJson({{"pc", "x"}}));
    QCOMPARE(made["deviceProblems"].size(), std::size_t(30));
    // The newest failure comes first, so index 0 holds 58 and not 0.
    QCOMPARE(made["deviceProblems"][0].value("op", ""), "print 58");
    QCOMPARE(made["appErrors"].size(), std::size_t(2));
    QVERIFY(made["appErrors"][0].get<std::string>().find("4111111111111111") == std::string::npos);
    // Of the upload only these four keys may remain. op is lifted out of the JSON text in data,
    // while the message and the row's contents, which can hold customer details, are dropped.
    const OrderedJson refused =
        OrderedJson::array({{{"table_name", "customers"}, {"op", "PATCH"}, {"row_id", "c-1"}, {"code", "refused"}}});
    QVERIFY2(made["uploadErrors"] == refused, made["uploadErrors"].dump().c_str());
  }
};

// The dialog needs a window, so this main creates a GUI application, where the stock tests do with
// the guiless one.
QTEST_MAIN(TestContactSupportDialogUi)
#include "tst_contact_support_dialog_ui.moc"

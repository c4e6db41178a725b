// Support tickets through the backend on fake time: what is sent and kept,
// the outbox that holds tickets while the till is offline, the flush every
// two minutes, tickets that survive a crash mid-send, and refusals.
#include <QTest>

#include "features/support/data/api_support_repository.h"
#include "features/support/data/mock_support_repository.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The path tickets are posted to. Handlers, request counts and postedIds() all use it, so they
// look at the same traffic.
const QString kTickets = QStringLiteral("/tills/support-tickets");

// Builds a ticket stamped with the till's present time, so a test needs its FakeClock before
// calling this. Without a staffId the field stays empty, which the body checks rely on.
SupportTicket ticket(const QString& id, std::optional<QString> staffId = std::nullopt) {
  SupportTicket made;
  made.id = id;
  made.reason = SupportReason::printer;
  made.staffId = std::move(staffId);
  made.createdAt = tillNow();
  made.diagnostics = Json{{"printer", "offline"}};
  return made;
}

// Counts the reports made while it lives.
struct Reports {
  // The place names of the reports in the order they came, so a test can compare both how many
  // there were and where they arose.
  QStringList wheres;
  // Adds a listener to the process-wide list. It captures this object, so the object must stay
  // where it is until the destructor takes the listener away.
  Reports() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  // Removes the last listener, whichever that is. Objects of this kind must therefore end in
  // reverse order, with no other listener added and left behind in between.
  ~Reports() { errorListeners().pop_back(); }
};

// One till with its backend, store and repository. The repository comes last because make() uses
// the members above it, and it is destroyed first, while they still exist. Its callback holds a
// pointer to the rig, so the rig must not move.
struct Rig {
  FakeClock clock;
  FakeBackend backend;
  ApiClient api{backend.baseUrl()};
  MemoryLocalStore store;
  // Looked up through the callback whenever the repository asks for it, so a test can take the
  // credential away after the repository is built.
  std::optional<QString> authorization = QStringLiteral("Till t-1:secret");
  std::unique_ptr<ApiSupportRepository> repository = make();

  // Builds a repository over the rig's own store. Calling it a second time plays a restart of the
  // app: memory is new, but the stored outbox is still there.
  std::unique_ptr<ApiSupportRepository> make() {
    return std::make_unique<ApiSupportRepository>(
        api, [this]() -> QCoro::Task<std::optional<QString>> { co_return authorization; }, store);
  }

  // Reads the stored document itself, not the repository's view of it, so it shows what would
  // survive a crash. No document and an empty ticket list both give an empty result.
  [[nodiscard]] QStringList outboxIds() {
    QStringList ids;
    const auto outbox = awaitTask(store.readJson(ApiSupportRepository::kOutbox));
    if (!outbox) return ids;
    for (const auto& entry : (*outbox)["tickets"]) ids << QString::fromStdString(entry["id"].get<std::string>());
    return ids;
  }
  // The id in each post the backend received. Repeats stay in, so a ticket sent twice appears
  // twice.
  [[nodiscard]] QStringList postedIds() const {
    QStringList ids;
    for (const FakeRequest& request : backend.requestsTo(kTickets)) {
      ids << QString::fromStdString(request.json()["id"].get<std::string>());
    }
    return ids;
  }
  // Drops the connection without a reply, which the repository treats as being offline rather than
  // as a refusal.
  void offline() { backend.on("POST", kTickets).closeConnection(); }
  void online() {
    backend.on("POST", kTickets).handle([](const FakeRequest& request) {
      // The number follows from the length of the id: "tk-1" has four characters and gets 504.
      const int number = 500 + int(request.json()["id"].get<std::string>().size());
      return FakeReply{
          200, {}, QByteArray::fromStdString(envelopeOk(Json{{"number", number}, {"phone", "0161 000"}}).dump())};
    });
  }
};

}  // namespace

class TestSupportTickets : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  void aSentTicketCarriesItsFieldsAndLeavesNothingQueued() {
    Rig rig;
    rig.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 4711}, {"phone", "0161 496 0000"}}));
    const SupportTicket sent = ticket(QStringLiteral("tk-1"));
    const SupportRequest request = awaitTask(rig.repository->send(sent));
    QCOMPARE(request.number, std::optional<qint64>(4711));
    // The backend gave no time: the ticket's own is kept.
    QCOMPARE(request.sentAt, std::optional<Instant>(sent.createdAt));
    const FakeRequest posted = rig.backend.requestsTo(kTickets).constFirst();
    QCOMPARE(posted.header("authorization"), std::optional<QByteArray>("Till t-1:secret"));
    const Json body = posted.json();
    QCOMPARE(body["reason"].dump(), std::string(R"("printer")"));
    // The time travels as text, so it is compared in the form isoNow gives for the ticket's own
    // time.
    QCOMPARE(QString::fromStdString(body["createdAt"].get<std::string>()), isoNow(sent.createdAt));
    QCOMPARE(body["diagnostics"].dump(), std::string(R"({"printer":"offline"})"));
    QVERIFY(body.contains("appVersion"));
    // A ticket without staff leaves the key out instead of sending null.
    QVERIFY(!body.contains("staffId"));
    QVERIFY(rig.outboxIds().isEmpty());
    // The answer is kept as well as returned, so the till can still show the request later.
    QCOMPARE(awaitTask(rig.repository->saved()), std::optional<SupportRequest>(request));
  }

  void aResolvedAnswerForgetsTheOpenRequest() {
    Rig rig;
    rig.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 12}, {"status", "resolved"}}));
    // Plants an older open request, so the final check can tell that it was removed and not simply
    // absent from the start.
    awaitTask(rig.store.writeJson(ApiSupportRepository::kOpen, Json{{"number", 3}}));
    const SupportRequest request =
        awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1"), QStringLiteral("p-7"))));
    // The caller still gets the resolved request back; only the stored copy is forgotten.
    QCOMPARE(request.number, std::optional<qint64>(12));
    QCOMPARE(rig.backend.requestsTo(kTickets).constFirst().json()["staffId"].dump(), std::string(R"("p-7")"));
    QCOMPARE(awaitTask(rig.repository->saved()), std::nullopt);
  }

  // Time is the thread of this test. Start is at 0 s, a flush by hand comes at 119 s and the
  // timer's round at 120 s, and after stop() nothing more is sent.
  void offlineTheTicketWaitsOnceAndTheTimerSendsIt() {
    Rig rig;
    rig.offline();
    // A retry from the same dialog keeps one entry.
    QVERIFY(awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1")))).queued());
    // The same id again: the outbox is keyed by ticket, so the second send replaces or keeps the
    // entry and does not add another.
    QVERIFY(awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1")))).queued());
    QCOMPARE(rig.outboxIds(), QStringList({"tk-1"}));
    QVERIFY(awaitTask(rig.repository->saved())->queued());

    // Started twice (the till got its identity twice): one timer, one flush a round.
    rig.repository->start();
    rig.repository->start();
    awaitTask(rig.repository->flush());
    // Taken as a baseline after all failed tries, so the checks below count only what comes later
    // and do not depend on how many tries went before.
    const auto tries = rig.backend.requestsTo(kTickets).size();
    QCOMPARE(rig.outboxIds(), QStringList({"tk-1"}));

    rig.online();
    // One second short of the timer's round, so the single new post can only come from the flush
    // called next.
    rig.clock.advance(119s);
    awaitTask(rig.repository->flush());
    QCOMPARE(rig.backend.requestsTo(kTickets).size(), tries + 1);  // the flush asked for by hand
    QVERIFY(rig.outboxIds().isEmpty());
    // Two minutes after the start, the timer's round.
    awaitTask(rig.store.writeJson(ApiSupportRepository::kOutbox, Json{{"tickets", {ticket("tk-2").toJson()}}}));
    // 119 s and 1 s make the 120 s of the round. The flush after it lets the work finish, and the
    // count still rises by just one, so the ticket is not sent twice.
    rig.clock.advance(1s);
    awaitTask(rig.repository->flush());
    QCOMPARE(rig.backend.requestsTo(kTickets).size(), tries + 2);
    QCOMPARE(rig.postedIds().last(), QStringLiteral("tk-2"));
    QVERIFY(rig.outboxIds().isEmpty());

    // Stopped: two more rounds send nothing.
    rig.repository->stop();
    awaitTask(rig.store.writeJson(ApiSupportRepository::kOutbox, Json{{"tickets", {ticket("tk-3").toJson()}}}));
    // Long enough for two rounds of 120 s. No flush is called by hand here, since that would send
    // the ticket regardless of the timer.
    rig.clock.advance(240s);
    QCOMPARE(rig.backend.requestsTo(kTickets).size(), tries + 2);
    QCOMPARE(rig.outboxIds(), QStringList({"tk-3"}));
  }

  // Each row says how the backend answers ticket b, what the outbox then holds, which posts were
  // made and which reports were raised. Tickets a and c are always accepted when they are posted.
  void aFlushStopsAtAFailureAndDropsOnlyRefusals_data() {
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<QString>("secondCode");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("reported");
    // A 500 may pass, so b stays at the head and the flush stops: c is not even tried and the
    // order is kept. Ticket a was accepted before that and is gone.
    QTest::newRow("server error keeps it first") << 500 << "internal_error" << QStringList{"b", "c"}
                                                 << QStringList{"a", "b"} << QStringList{"send support ticket"};
    // A 409 would come back at each try, so b is dropped and reported, and c still goes out.
    // Keeping b would block the tickets behind it for good.
    QTest::newRow("conflict drops it") << 409 << "conflict" << QStringList{} << QStringList{"a", "b", "c"}
                                       << QStringList{"send support ticket"};
    QTest::newRow("refused as invalid drops it") << 422 << "validation_failed" << QStringList{}
                                                 << QStringList{"a", "b", "c"} << QStringList{"send support ticket"};
  }
  void aFlushStopsAtAFailureAndDropsOnlyRefusals() {
    QFETCH(int, secondStatus);
    QFETCH(QString, secondCode);
    QFETCH(QStringList, left);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, reported);
    Rig rig;
    Json tickets = Json::array();
    // The ids are single letters so that the handler and the expected lists stay short. The
    // tickets are stored in the order they should be sent.
    for (const char* id : {"a", "b", "c"}) tickets.push_back(ticket(id).toJson());
    // An entry whose stored form no longer reads goes unsent.
    tickets.insert(tickets.begin() + 1, Json{{"id", "broken"}, {"reason", "no-such-reason"}});
    awaitTask(rig.store.writeJson(ApiSupportRepository::kOutbox, Json{{"tickets", tickets}}));
    // Only b gets the row's answer. The handler refers to the row's variables, which live as long
    // as the test function.
    rig.backend.on("POST", kTickets).handle([&](const FakeRequest& request) {
      if (request.json()["id"] == "b") {
        return FakeReply{secondStatus, {}, QByteArray::fromStdString(envelopeError(secondCode, "no").dump())};
      }
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(Json{{"number", 1}}).dump())};
    });
    // Listening starts just before the flush. Each row expects a single report, the one for b, so
    // the unreadable entry disappears without a report of its own.
    Reports reports;
    awaitTask(rig.repository->flush());
    QCOMPARE(rig.postedIds(), posted);
    // In the 500 row this also shows that the unreadable entry has left the store and not merely
    // been skipped.
    QCOMPARE(rig.outboxIds(), left);
    QCOMPARE(reports.wheres, reported);
  }

  // The order under test is store first, post second. The other way round, a crash during the post
  // would lose the ticket.
  void aTicketIsKeptBeforeItIsSentSoACrashLosesNothing() {
    Rig rig;
    rig.backend.on("POST", kTickets).hang();
    // The task is held and not awaited, because the backend never answers and waiting would hang
    // the test.
    auto sending = rig.repository->send(ticket(QStringLiteral("tk-1")));
    // Waits until the post has reached the backend, so the store is looked at in the middle of the
    // send.
    QTRY_COMPARE(rig.backend.requestsTo(kTickets).size(), 1);
    // In the store while the backend still has it in hand.
    QCOMPARE(rig.outboxIds(), QStringList({"tk-1"}));
    // The process dies with the send in flight; the next one sends it again.
    rig.repository.reset();
    rig.backend.on("POST", kTickets).reply(200, envelopeOk(Json{{"number", 9}}));
    rig.repository = rig.make();
    // The restarted till works like the ordinary one: start(), then a flush that is awaited so
    // that the resending has finished before the checks.
    rig.repository->start();
    awaitTask(rig.repository->flush());
    // Both posts carry the same id, which gives the backend the means to recognise the second as a
    // repeat.
    QCOMPARE(rig.postedIds(), QStringList({"tk-1", "tk-1"}));
    QVERIFY(rig.outboxIds().isEmpty());
    // An answer obtained by a flush is saved in the same way as one obtained by send().
    QCOMPARE(awaitTask(rig.repository->saved())->number, std::optional<qint64>(9));
  }

  // The ticket sits in the outbox while its send is under way, so a flush finds it there and must
  // leave it alone, or the backend would get it twice at once.
  void aFlushLeavesATicketItsSendIsPostingAlone() {
    Rig rig;
    rig.backend.on("POST", kTickets).hang();
    auto sending = rig.repository->send(ticket(QStringLiteral("tk-1")));
    QTRY_COMPARE(rig.backend.requestsTo(kTickets).size(), 1);
    awaitTask(rig.repository->flush());
    QCOMPARE(rig.backend.requestsTo(kTickets).size(), 1);
  }

  // The ticket is stored before it is posted, so a refusal has to take it out again; otherwise
  // later flushes would repeat a send the caller was already told had failed.
  void aSendRefusedOtherwiseReachesTheCallerAndQueuesNothing() {
    Rig rig;
    rig.backend.on("POST", kTickets).reply(422, envelopeError("validation_failed", "Bad reason"));
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1")))));
    QVERIFY(rig.outboxIds().isEmpty());
  }

  void withoutACredentialNothingIsSentOrKept() {
    Rig rig;
    rig.authorization.reset();
    // The backend would accept the ticket, so an empty request list shows that the repository
    // stopped by itself.
    rig.online();
    try {
      awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1"))));
      QFAIL("sent without a credential");
    } catch (const std::logic_error& error) {
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("not a till yet"));
    }
    QVERIFY(rig.backend.requestsTo(kTickets).isEmpty());
    // No document at all, not just an empty list: the credential is checked before anything is
    // written.
    QVERIFY(!awaitTask(rig.store.readJson(ApiSupportRepository::kOutbox)));
  }

  // While a ticket still waits here, the backend cannot know about it, and its answer about the
  // open request would hide the queued one.
  void refreshAsksTheBackendOnlyOnceTheOutboxIsEmpty() {
    Rig rig;
    rig.offline();
    awaitTask(rig.repository->send(ticket(QStringLiteral("tk-1"))));
    // Still offline, so the outbox cannot be emptied and the answer is the queued request, without
    // a question to the backend.
    QVERIFY(awaitTask(rig.repository->refresh())->queued());
    QVERIFY(rig.backend.requestsTo(QStringLiteral("/tills/support-tickets/open")).isEmpty());

    rig.online();
    // From here refresh() gets the waiting ticket out first and then asks. Null for the time and
    // the phone must be accepted.
    rig.backend.on("GET", "/tills/support-tickets/open")
        .reply(200, envelopeOk(Json{{"open", {{"number", 77}, {"sentAt", nullptr}, {"phone", nullptr}}}}));
    QCOMPARE(awaitTask(rig.repository->refresh())->number, std::optional<qint64>(77));
    rig.backend.on("GET", "/tills/support-tickets/open").reply(200, envelopeOk(Json{{"open", nullptr}}));
    QCOMPARE(awaitTask(rig.repository->refresh()), std::nullopt);
    // A null answer also clears the stored copy, so the closed request does not come back at the
    // next start.
    QCOMPARE(awaitTask(rig.repository->saved()), std::nullopt);
  }

  // The demo repository keeps one request: the first send creates it, and later sends and
  // refreshes return that same one.
  void theDemoMakesUpOneRequest() {
    FakeClock clock;
    MockSupportRepository demo;
    QCOMPARE(awaitTask(demo.saved()), std::nullopt);
    const SupportRequest first = awaitTask(demo.send(ticket(QStringLiteral("tk-1"))));
    QCOMPARE(first.number, std::optional<qint64>(MockSupportRepository::kNumber));
    // An hour passes so that a newly made request would carry another time and fail the comparison
    // below.
    clock.advance(1h);
    QCOMPARE(awaitTask(demo.send(ticket(QStringLiteral("tk-2")))), first);
    QCOMPARE(awaitTask(demo.refresh()), std::optional<SupportRequest>(first));
  }

  // Stored entries are read strictly: one bad field makes the whole entry unreadable. Only
  // diagnostics may be missing and staffId null.
  void anOutboxEntryReadsBackOrNotAtAll_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("reads");
    QTest::newRow("whole")
        << QByteArray(
               R"({"id":"a","reason":"drawer","staffId":"p","createdAt":"2025-03-09T12:00:00.000Z","diagnostics":{}})")
        << true;
    QTest::newRow("no diagnostics, null staff")
        << QByteArray(R"({"id":"a","reason":"drawer","staffId":null,"createdAt":"2025-03-09T12:00:00Z"})") << true;
    QTest::newRow("unknown reason") << QByteArray(R"({"id":"a","reason":"coffee","createdAt":"2025-03-09T12:00:00Z"})")
                                    << false;
    QTest::newRow("no id") << QByteArray(R"({"reason":"drawer","createdAt":"2025-03-09T12:00:00Z"})") << false;
    QTest::newRow("bad time") << QByteArray(R"({"id":"a","reason":"drawer","createdAt":"soon"})") << false;
    // A staffId of the wrong type is not treated as missing; the entry as a whole is refused.
    QTest::newRow("staff not text")
        << QByteArray(R"({"id":"a","reason":"drawer","staffId":4,"createdAt":"2025-03-09T12:00:00Z"})") << false;
  }
  void anOutboxEntryReadsBackOrNotAtAll() {
    QFETCH(QByteArray, entry);
    QFETCH(bool, reads);
    const auto ticket = SupportTicket::tryParse(Json::parse(entry.toStdString()));
    QCOMPARE(ticket.has_value(), reads);
    if (ticket) {
      QCOMPARE(ticket->reason, SupportReason::drawer);
      // Writing the ticket and reading it back must give an equal one, including where the entry
      // had no diagnostics or a null staffId.
      QVERIFY(SupportTicket::tryParse(ticket->toJson()) == ticket);
    }
  }
};

QTEST_MAIN(TestSupportTickets)
#include "tst_support_tickets.moc"

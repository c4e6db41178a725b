// The shift records' exchanges with the backend, against the loopback fake:
// the cloud's open shift of this till and the shop-wide Z status and close,
// with and without a till credential, and when the backend cannot be reached.
#include <QTest>

#include <chrono>

#include "core/db/till_db_fixture.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "keelson/api/api_exception.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;

namespace {

// Adds the cloud calls and the shift store under test to the till fixture. Members are built in
// the order they are declared, after the base, so `cloud` can use the fixture's `api` and `till`,
// and must stay above `shifts`, whose initialiser calls `cloud.calls()`.
struct Till : TillFixture {
  explicit Till(TillFixtureOptions options = {}) : TillFixture(std::move(options)) {}
  ApiShiftCloud cloud{api, till};
  // The store is handed the sample identity even when the fixture is built from `notSetUp()`, so
  // in those tests the missing identity comes in through the fixture alone.
  PowerSyncShiftRepository shifts{db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }, cloud.calls()};
};

TillFixtureOptions notSetUp() {
  TillFixtureOptions options;
  options.identity = std::nullopt;
  return options;
}

// Each till counts 12'000 pence and leaves 10'000 as float; just the shift and the count by
// denomination vary. No count is given for the float, which is why the request is expected to hold
// a null `floatLeftCount`.
StoreZClose counted(const QString& shiftId, std::optional<CashCount> count) {
  return StoreZClose{shiftId, 12'000, std::move(count), 10'000};
}

Json cloudShift(const QString& id, bool xDone) {
  return {{"id", id.toStdString()},
          {"openedBy", "staff-1"},
          {"openedAt", "2025-03-09T08:00:00.000Z"},
          {"floatPence", 100},
          {"xDone", xDone}};
}

}  // namespace

class TestShiftCloudCalls : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs `init()` before each test function and each data row, so none of them starts with
  // shop time left over from another.
  void init() { resetShopTimeForTests(); }

  void cloudOpenShiftReadsTheShift() {
    Till till;
    till.backend.on("GET", "/tills/me/open-shift")
        .reply(200, envelopeOk({{"shift",
                                 {{"id", "cloud-1"},
                                  {"openedBy", "staff-9"},
                                  {"openedAt", "2025-03-09T08:00:00.000Z"},
                                  {"floatPence", 7'500},
                                  {"xDone", true}}}}));
    const std::optional<Shift> shift = awaitTask(till.shifts.cloudOpenShift());
    QCOMPARE(shift, std::optional<Shift>(Shift{"cloud-1", "staff-9", *parseIso("2025-03-09T08:00:00Z"), 7'500, true}));
    QCOMPARE(till.backend.requests().at(0).header("authorization"), QByteArray("Till t1:secret"));

    // A second `on()` for the same route takes over from the first. A null shift inside a
    // successful answer means no shift is open, which is not an error.
    till.backend.on("GET", "/tills/me/open-shift").reply(200, envelopeOk({{"shift", nullptr}}));
    QCOMPARE(awaitTask(till.shifts.cloudOpenShift()), std::nullopt);
  }

  void cloudOpenShiftWithoutCredentialAsksNothing() {
    Till till(notSetUp());
    QCOMPARE(awaitTask(till.shifts.cloudOpenShift()), std::nullopt);
    // Without a credential the status is the default-built one. The empty request list below shows
    // that both answers were made on the till.
    QCOMPARE(awaitTask(till.shifts.storeZStatus(QStringLiteral("shift-1"))), StoreZStatus{});
    QVERIFY(till.backend.requests().isEmpty());
  }

  void cloudSaysXMissingOnlyWhenNothingWaitsToGoUp() {
    Till till;
    // Opening the shift writes its row to the till database, which also queues it in `ps_crud`,
    // the table where PowerSync keeps changes until they are uploaded.
    const Shift shift = awaitTask(till.shifts.openShift("staff-1", 100));
    till.backend.on("GET", "/tills/me/open-shift").reply(200, envelopeOk({{"shift", cloudShift(shift.id, false)}}));
    // The shift's own row still waits to go up, so the cloud cannot know yet.
    QVERIFY(!awaitTask(till.shifts.cloudSaysXMissing(shift)));
    // The queue is looked at before the cloud is asked, so a waiting row costs no request at all.
    QVERIFY(till.backend.requests().isEmpty());

    // Emptying the queue stands in for a finished upload. From here on the cloud's word on this
    // shift counts.
    awaitTask(till.db->execute(QStringLiteral("DELETE FROM ps_crud")));
    QVERIFY(awaitTask(till.shifts.cloudSaysXMissing(shift)));
    // The till has recorded no X itself, so the yes from `xDoneSince` below can come just from the
    // cloud's `xDone`.
    till.backend.on("GET", "/tills/me/open-shift").reply(200, envelopeOk({{"shift", cloudShift(shift.id, true)}}));
    QVERIFY(!awaitTask(till.shifts.cloudSaysXMissing(shift)));
    QVERIFY(awaitTask(till.shifts.xDoneSince(shift)));
    // An X done on a shift with another id says nothing about this one, so the ids must match
    // before `xDone` is used.
    till.backend.on("GET", "/tills/me/open-shift").reply(200, envelopeOk({{"shift", cloudShift("other", true)}}));
    QVERIFY(!awaitTask(till.shifts.xDoneSince(shift)));
  }

  void slowCloudAnswersNoAfterThreeSeconds() {
    Till till;
    const Shift shift = awaitTask(till.shifts.openShift("staff-1", 100));
    // With a row still queued, `cloudSaysXMissing` would answer without asking, and the wait for
    // its request below would fail.
    awaitTask(till.db->execute(QStringLiteral("DELETE FROM ps_crud")));
    till.backend.on("GET", "/tills/me/open-shift").hang();
    const ReportedErrors reported;

    // The task is held rather than awaited at once, because the test has to move the fake clock
    // while the call is in flight.
    auto missing = till.shifts.cloudSaysXMissing(shift);
    // The request must have arrived before the clock moves. Advancing earlier could pass the three
    // seconds before the wait for an answer had begun, and the call would then hang.
    QTRY_COMPARE(till.backend.requests().size(), 1);
    till.clock.advance(std::chrono::seconds(3));
    QVERIFY(!awaitTask(missing));
    auto done = till.shifts.xDoneSince(shift);
    QTRY_COMPARE(till.backend.requests().size(), 2);
    till.clock.advance(std::chrono::seconds(3));
    QVERIFY(!awaitTask(done));
    // The caller just sees a no, so the reported phrases are what tells a timeout from a real
    // answer. Each check reports under its own phrase, once.
    QCOMPARE(reported.wheres, (QStringList{"x report check (cloud)", "x report check"}));
  }

  void storeZStatusAsksAboutTheShift() {
    Till till;
    till.backend.on("GET", "/tills/me/store-z")
        .reply(200, envelopeOk({{"master", {{"number", 2}}}, {"mayRunZ", false}}));
    const StoreZStatus status = awaitTask(till.shifts.storeZStatus(QStringLiteral("shift-1")));
    QCOMPARE(status.masterNumber, std::optional<int>(2));
    QVERIFY(!status.mayRunZ);
    QCOMPARE(till.backend.requests().at(0).query.queryItemValue("shiftId"), "shift-1");

    // Asked for the tills, it sends no shift.
    QVERIFY(awaitTask(till.shifts.storeZTills()).isEmpty());
    // Both calls use the same route; the one without a shift leaves the parameter out rather than
    // sending it empty.
    QVERIFY(!till.backend.requests().at(1).query.hasQueryItem("shiftId"));
  }

  void storeZStatusRefusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("backOffice");
    QTest::newRow("day closed in the back office") << 403 << true;
    QTest::newRow("server error") << 500 << false;
  }
  void storeZStatusRefusals() {
    QFETCH(int, status);
    QFETCH(bool, backOffice);
    Till till;
    // Both rows send the same error code and message, so the HTTP status alone decides: 403
    // becomes an ordinary status value, while 500 is thrown to the caller.
    till.backend.on("GET", "/tills/me/store-z").reply(status, envelopeError("refused", "No"));
    if (backOffice) {
      QCOMPARE(awaitTask(till.shifts.storeZStatus()), StoreZStatus::backOffice());
    } else {
      QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(till.shifts.storeZStatus()));
    }
  }

  void storeZCloseSendsEachTillsCount() {
    Till till;
    till.backend.on("POST", "/tills/me/store-z")
        .reply(200, envelopeOk({{"closed", {"shift-1", "shift-2"}}, {"skipped", {"shift-3"}}}));
    const Instant closedAt = *parseIso("2025-03-09T21:00:00Z");

    // The first till's count has five of 2000 and none of 500. The zero entry is dropped, so the
    // body holds just `{"2000": 5}`. Those five make 10'000, not the 12'000 counted: both figures
    // are sent as given.
    const StoreZCloseAnswer answer = awaitTask(till.shifts.closeStoreZ(
        std::nullopt, closedAt, "manager-1",
        {counted("shift-1", CashCount{{2000, 5}, {500, 0}}), counted("shift-2", std::nullopt)}, "shift-1"));

    QCOMPARE(answer.closed, (QStringList{"shift-1", "shift-2"}));
    QCOMPARE(answer.skipped, QStringList{"shift-3"});
    const Json body = till.backend.requestsTo("/tills/me/store-z").at(0).json();
    const Json expected = {{"zShiftId", "shift-1"},
                           {"closedBy", "manager-1"},
                           {"closedAt", "2025-03-09T21:00:00.000Z"},
                           {"tills",
                            {{{"shiftId", "shift-1"},
                              {"countedCashPence", 12'000},
                              {"cashCount", {{"2000", 5}}},
                              {"floatLeftPence", 10'000},
                              {"floatLeftCount", nullptr}},
                             {{"shiftId", "shift-2"},
                              {"countedCashPence", 12'000},
                              {"cashCount", nullptr},
                              {"floatLeftPence", 10'000},
                              {"floatLeftCount", nullptr}}}}};
    // `ordered_json` keeps keys in the order they were added, so comparing the dumped text checks
    // the order of the fields as well as their values. With no approver, `approvedBy` is absent
    // rather than null.
    QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));

    // An approver goes after the closer.
    awaitTask(
        till.shifts.closeStoreZ(QStringLiteral("owner"), closedAt, "manager-1", {counted("shift-1", {})}, "shift-1"));
    const Json approved = till.backend.requestsTo("/tills/me/store-z").at(1).json();
    // Counting from zero, entry 2 is the third key: `zShiftId`, `closedBy`, then `approvedBy`.
    QCOMPARE(QString::fromStdString(std::next(approved.begin(), 2).key()), "approvedBy");
    QCOMPARE(QString::fromStdString(approved.at("approvedBy").get<std::string>()), "owner");
  }

  void storeZCloseWithNoTillsSendsNothing() {
    Till till;
    const StoreZCloseAnswer answer =
        awaitTask(till.shifts.closeStoreZ(std::nullopt, *parseIso("2025-03-09T21:00:00Z"), "manager-1", {}, "s"));
    // An empty list of tills is answered with nothing closed and nothing skipped, instead of being
    // refused.
    QCOMPARE(answer, StoreZCloseAnswer{});
    QVERIFY(till.backend.requests().isEmpty());
  }

  void storeZCloseOfATillNotSetUpIsRefused() {
    Till till(notSetUp());
    try {
      awaitTask(till.shifts.closeStoreZ(std::nullopt, *parseIso("2025-03-09T21:00:00Z"), "manager-1",
                                        {counted("shift-1", std::nullopt)}, "shift-1"));
      // `QFAIL` returns from the test function, so the request check at the end is reached just
      // when the refusal was thrown and caught.
      QFAIL("the close went ahead");
    } catch (const ShiftException& refusal) {
      QCOMPARE(refusal.message(), QString::fromUtf8("This till isn\u2019t set up. Ask a manager."));
    }
    QVERIFY(till.backend.requests().isEmpty());
  }

  void storeZCloseOfflineReachesTheCaller() {
    Till till;
    till.backend.on("POST", "/tills/me/store-z").closeConnection();
    try {
      awaitTask(till.shifts.closeStoreZ(std::nullopt, *parseIso("2025-03-09T21:00:00Z"), "manager-1",
                                        {counted("shift-1", std::nullopt)}, "shift-1"));
      QFAIL("the close went ahead");
    } catch (const ApiException& error) {
      // Unlike the X checks, which turn a silent cloud into a no, a Z close lets the network error
      // through, so the caller can tell that no answer came back.
      QVERIFY(error.isNetwork());
    }
  }
};

// The guiless main gives the tests a `QCoreApplication`, whose event loop the awaited tasks and
// the `QTRY_` checks need, without a display.
QTEST_GUILESS_MAIN(TestShiftCloudCalls)
#include "tst_shift_cloud_calls.moc"

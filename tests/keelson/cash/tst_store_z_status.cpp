// The shop-wide Z status as the cloud answers it: what an empty or refused
// answer means, how a till is read with its defaults, which answers are
// malformed, and what staff are told about a till that stops the Z.
#include <QTest>

#include "keelson/cash/store_z_status.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {
// Holds the four members this test counts as required. In update, members of extra replace those
// of the same name and add the others.
Json till(Json extra = Json::object()) {
  Json json{{"tillId", "t2"}, {"number", 2}, {"shiftId", "s2"}, {"openedAt", "2025-03-09T08:00:00Z"}};
  json.update(extra);
  return json;
}
}  // namespace

// Most answers enter through StoreZStatus::fromJson, which reads the tills and blockers within
// them. StoreZTill and StoreZBlocker are also read on their own, where a case concerns one of them
// alone.
class TestStoreZStatus : public QObject {
  Q_OBJECT
 private slots:
  void anEmptyAnswerIsTheDefaultStatus() {
    const StoreZStatus status = StoreZStatus::fromJson(Json::object());
    QCOMPARE(status, StoreZStatus{});
    QCOMPARE(status.masterNumber, std::nullopt);
    QVERIFY(!status.dayInBackOffice);
    // The default permits the Z, so an answer that leaves mayRunZ out does not stop it.
    QVERIFY(status.mayRunZ);
    QVERIFY(status.tills.isEmpty() && status.blockers.isEmpty());
  }

  // Only the two flags are turned from their defaults here. There is still no master number, till
  // or blocker, so a caller has to look at dayInBackOffice to learn why the Z may not run.
  void theBackOfficeStatusStopsTheZ() {
    const StoreZStatus status = StoreZStatus::backOffice();
    QVERIFY(status.dayInBackOffice);
    QVERIFY(!status.mayRunZ);
    QCOMPARE(status.masterNumber, std::nullopt);
    QVERIFY(status.tills.isEmpty() && status.blockers.isEmpty());
  }

  void aFullAnswerIsRead() {
    // Some values are odd on purpose: the master's number is written 1.0, the expected cash has a
    // fraction, and a number stands among the earlier shift ids. Each is read without refusing the
    // answer.
    const Json answer = Json::parse(R"({
      "master": {"number": 1.0, "name": "Front"}, "isMaster": false, "masterOnline": true,
      "dayInBackOffice": false, "mayRunZ": false,
      "tills": [{"tillId": "t2", "number": 2, "name": "Back", "shiftId": "s2",
                 "openedAt": "2025-03-09T08:00:00Z", "openedBy": "st1", "openedByName": "Ann",
                 "floatPence": 10000, "expectedCashPence": 25050.9, "tillFloatPence": 5000,
                 "safeDropPence": 2000, "online": false, "xDone": false, "held": 1, "unsent": 3,
                 "xCount": {"countedPence": 24000, "at": "2025-03-09T17:30:00Z"},
                 "earlierShiftIds": ["s1", 7, "s0"], "dayFloatPence": 10000,
                 "dayExpectedCashPence": 30000, "daySafeDropPence": 4000}],
      "blockers": [{"number": 3, "name": "Till 3", "reason": "unsent"}]})");
    const StoreZStatus status = StoreZStatus::fromJson(answer);
    QCOMPARE(status.masterNumber, std::optional(1));
    QVERIFY(!status.mayRunZ);
    // QCOMPARE leaves the test when it fails, so front() below is not reached with an empty list.
    QCOMPARE(status.tills.size(), 1);
    const StoreZTill& t = status.tills.front();
    QCOMPARE(t.name, "Back");
    QCOMPARE(t.openedBy, std::optional<QString>("st1"));
    QCOMPARE(t.openedByName, std::optional<QString>("Ann"));
    // The fraction is cut off and not rounded: 25050.9 reads as 25050.
    QCOMPARE(t.expectedCashPence, 25050);
    QCOMPARE(t.tillFloatPence, std::optional<std::int64_t>(5000));
    QVERIFY(!t.online);
    QVERIFY(!t.xDone);
    QCOMPARE(t.held, 1);
    QCOMPARE(t.unsent, 3);
    // The time is compared as a parsed instant, not as text. parseIso gives an optional, which is
    // dereferenced because this literal is known to read.
    QCOMPARE(t.xCount, std::optional(XCount{.countedPence = 24000, .at = *parseIso("2025-03-09T17:30:00Z")}));
    // The 7 between "s1" and "s0" is skipped and the order of the others is kept. This is more
    // lenient than the ids in the answer to a Z close, where a number refuses everything.
    QCOMPARE(t.earlierShiftIds, (QStringList{"s1", "s0"}));
    QCOMPARE(t.daySafeDropPence, std::optional<std::int64_t>(4000));
    QCOMPARE(status.blockers, (QList<StoreZBlocker>{{.number = 3, .name = "Till 3", .reason = "unsent"}}));
  }

  void aTillWithOnlyItsRequiredMembersTakesDefaults() {
    const StoreZTill t = StoreZTill::fromJson(till());
    // A till the cloud says nothing of is neither online nor done with its X.
    QVERIFY(!t.online);
    QVERIFY(!t.xDone);
    QCOMPARE(t.name, "");
    QCOMPARE(t.openedBy, std::nullopt);
    QCOMPARE(t.floatPence, 0);
    // This amount stays without a value when it is missing, while floatPence becomes 0, so a
    // reader can tell "not told" from zero only for the optional ones.
    QCOMPARE(t.tillFloatPence, std::nullopt);
    QCOMPARE(t.xCount, std::nullopt);
    QVERIFY(t.earlierShiftIds.isEmpty());
    QCOMPARE(t.dayFloatPence, std::nullopt);
  }

  // A master in another shape is not an error: the status is read without a number. Even the text
  // "4" inside an object is not turned into one.
  void masterIsOnlyANumberInAnObject_data() {
    QTest::addColumn<QByteArray>("master");
    QTest::addColumn<std::optional<int>>("number");
    QTest::newRow("object with number") << QByteArray(R"({"number": 4})") << std::optional(4);
    QTest::newRow("object with text number") << QByteArray(R"({"number": "4"})") << std::optional<int>();
    QTest::newRow("bare number") << QByteArray("4") << std::optional<int>();
    QTest::newRow("null") << QByteArray("null") << std::optional<int>();
  }
  void masterIsOnlyANumberInAnObject() {
    QFETCH(QByteArray, master);
    QFETCH(std::optional<int>, number);
    QCOMPARE(StoreZStatus::fromJson(Json{{"master", Json::parse(master.constData())}}).masterNumber, number);
  }

  // Each row breaks one thing and keeps the rest valid, so the refusal can be traced to it. A
  // single bad till or blocker refuses the whole status, since no partial one is returned.
  void malformedAnswersAreRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("mayRunZ as text") << QByteArray(R"({"mayRunZ": "yes"})");
    // Flags must be JSON booleans: neither the number 1 nor the text "true" stands for true.
    QTest::newRow("isMaster as number") << QByteArray(R"({"isMaster": 1})");
    QTest::newRow("tills not a list") << QByteArray(R"({"tills": {}})");
    QTest::newRow("blockers not a list") << QByteArray(R"({"blockers": "none"})");
    QTest::newRow("blocker not an object") << QByteArray(R"({"blockers": [3]})");
    QTest::newRow("till without id") << QByteArray(R"({"tills": [{"number": 2, "shiftId": "s2",
                                                     "openedAt": "2025-03-09T08:00:00Z"}]})");
    QTest::newRow("till without number") << QByteArray(R"({"tills": [{"tillId": "t2", "shiftId": "s2",
                                                         "openedAt": "2025-03-09T08:00:00Z"}]})");
    // The opening time has to read as a time, as text alone is not enough.
    QTest::newRow("till opened at no time") << QByteArray(R"({"tills": [{"tillId": "t2", "number": 2,
                                                            "shiftId": "s2", "openedAt": "today"}]})");
    QTest::newRow("till online as text") << QByteArray(R"({"tills": [{"tillId": "t2", "number": 2, "shiftId": "s2",
                                             "openedAt": "2025-03-09T08:00:00Z", "online": "true"}]})");
    // xCount may be missing, but once it is present it needs its time as well as the amount.
    QTest::newRow("x count without time") << QByteArray(R"({"tills": [{"tillId": "t2", "number": 2, "shiftId": "s2",
                                             "openedAt": "2025-03-09T08:00:00Z", "xCount": {"countedPence": 5}}]})");
  }
  void malformedAnswersAreRefused() {
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, StoreZStatus::fromJson(Json::parse(answer.constData())));
  }

  void blockersAreWorded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("backOffice");
    // A name of spaces alone counts as missing, so the words fall back to the number, "Till 3".
    QTest::newRow("unsent, blank name") << "  "
                                        << "unsent"
                                        << "Till 3 has sales waiting to send. Close the day from the back office."
                                        << true;
    QTest::newRow("not connected") << " Back till "
                                   << "not_connected"
                                   << "Back till isn’t connected. Close the day from the back office." << true;
    // A missing X can be put right at the till, so this reason does not send staff to the back
    // office as the two above do.
    QTest::newRow("X missing") << "Front"
                               << "no_x"
                               << "Front has to run its X report first." << false;
    // With no reason given, the words are those for a missing X.
    QTest::newRow("no reason") << ""
                               << ""
                               << "Till 3 has to run its X report first." << false;
  }
  void blockersAreWorded() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(QString, words);
    QFETCH(bool, backOffice);
    // The number is 3 in every row, so "Till 3" appears in the words only where the name is blank.
    const StoreZBlocker blocker =
        StoreZBlocker::fromJson(Json{{"number", 3}, {"name", jsonText(name)}, {"reason", jsonText(reason)}});
    QCOMPARE(blocker.words(), words);
    QCOMPARE(blocker.inBackOffice(), backOffice);
  }

  // A blocker has no required members, unlike a till, so an empty object reads as the default one.
  void aBlockerMayBeEmpty() { QCOMPARE(StoreZBlocker::fromJson(Json::object()), StoreZBlocker{}); }
};

QTEST_GUILESS_MAIN(TestStoreZStatus)
#include "tst_store_z_status.moc"

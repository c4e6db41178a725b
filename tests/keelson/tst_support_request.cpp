// The support request's JSON form, written exactly and read back tolerantly,
// and the reasons' wire ids.
#include <QTest>

#include "keelson/support_request.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
// Checks that a support request keeps its values on the way to JSON and back, and that support
// reasons are recognised by their wire ids alone. Requests are built or parsed, turned into
// ordered JSON and compared as whole strings, so key order, nulls and the digits of the time all
// count. The reading rows pass through fromJson and then toJson, so they lean on the output form
// that the writing test pins down.
QString text(const Json& json) { return QString::fromStdString(json.dump()); }
}  // namespace

class TestSupportRequest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this slot once before the test functions, so the zone is set before any stored
  // time is parsed.
  void initTestCase() {
    // A zone with a half-hour offset shows how a time without a zone is read.
    qputenv("TZ", "Asia/Kolkata");
  }

  void writesExactJson() {
    // sys_days counts in UTC, so this instant stays the same whatever TZ says.
    const Instant sent = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 14h + 5min + 7s + 120ms;
    QCOMPARE(text(SupportRequest{12, sent, "07700 900123"}.toJson()),
             R"({"number":12,"sentAt":"2025-03-09T14:05:07.120Z","phone":"07700 900123"})");
    // Five more microseconds turn .120 into .120005: whole milliseconds are written with three
    // digits, finer times with six.
    QCOMPARE(text(SupportRequest{41, sent + 5us, std::nullopt}.toJson()),
             R"({"number":41,"sentAt":"2025-03-09T14:05:07.120005Z","phone":null})");
    const SupportRequest queued{std::nullopt, std::nullopt, "07700 900123"};
    QVERIFY(queued.queued());
    QCOMPARE(text(queued.toJson()), R"({"number":null,"sentAt":null,"phone":"07700 900123"})");
  }

  // Each stored form is read and written again, so the expectation shows every field.
  void readsStoredFormsTolerantly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("whole-valued fraction, unreadable time") << R"({"number":12.0,"sentAt":"yesterday"})"
                                                            << R"({"number":12,"sentAt":null,"phone":null})";
    QTest::newRow("fraction truncated") << R"({"number":12.9})"
                                        << R"({"number":12,"sentAt":null,"phone":null})";
    QTest::newRow("negative fraction truncated towards zero") << R"({"number":-3.7})"
                                                              << R"({"number":-3,"sentAt":null,"phone":null})";
    QTest::newRow("number as text is none") << R"({"number":"12","phone":7})"
                                            << R"({"number":null,"sentAt":null,"phone":null})";
    // 1e300 is a valid JSON number but far beyond any 64-bit integer, so it must read as none
    // instead of being converted.
    QTest::newRow("too big to hold") << R"({"number":1e300})"
                                     << R"({"number":null,"sentAt":null,"phone":null})";
    // The keys are stored in another order here; the output still comes out as number, sentAt,
    // phone.
    QTest::newRow("all present, microseconds kept")
        << R"({"phone":"07700 900123","sentAt":"2025-03-09T14:05:07.120005Z","number":41})"
        << R"({"number":41,"sentAt":"2025-03-09T14:05:07.120005Z","phone":"07700 900123"})";
    QTest::newRow("offset converted to UTC") << R"({"number":1,"sentAt":"2025-03-09T14:05:07+01:00"})"
                                             << R"({"number":1,"sentAt":"2025-03-09T13:05:07.000Z","phone":null})";
    // The zone is 5:30 ahead of UTC, so 14:05:07.5 becomes 08:35:07.500. A space in place of the T
    // is accepted too.
    QTest::newRow("no zone is the PC's local time")
        << R"({"number":1,"sentAt":"2025-03-09 14:05:07.5"})"
        << R"({"number":1,"sentAt":"2025-03-09T08:35:07.500Z","phone":null})";
    // The text is well formed but the day does not exist. It reads as no time, not as a day in
    // March, and the number beside it is kept.
    QTest::newRow("impossible date") << R"({"number":1,"sentAt":"2025-02-30T10:00:00Z"})"
                                     << R"({"number":1,"sentAt":null,"phone":null})";
    // Valid JSON of the wrong shape gives an empty request, not an exception.
    QTest::newRow("not an object") << "[1,2]"
                                   << R"({"number":null,"sentAt":null,"phone":null})";
  }
  void readsStoredFormsTolerantly() {
    QFETCH(QString, stored);
    QFETCH(QString, readBack);
    QCOMPARE(text(SupportRequest::fromJson(Json::parse(stored.toStdString())).toJson()), readBack);
  }

  void reasonsFromWireIdsOnly_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<SupportReason>>("reason");
    // The id says "updating" where the member says "working", so ids cannot be derived from member
    // names.
    QTest::newRow("till not working has its own id")
        << "till-not-updating" << std::optional(SupportReason::tillNotWorking);
    QTest::newRow("two-word id") << "account-and-billing" << std::optional(SupportReason::accountAndBilling);
    QTest::newRow("member name") << "tillNotWorking" << std::optional<SupportReason>();
    QTest::newRow("label") << "Receipt printer" << std::optional<SupportReason>();
    QTest::newRow("other case") << "Printer" << std::optional<SupportReason>();
    QTest::newRow("empty") << "" << std::optional<SupportReason>();
  }
  void reasonsFromWireIdsOnly() {
    QFETCH(QString, id);
    QFETCH(std::optional<SupportReason>, reason);
    QCOMPARE(supportReasonFromId(id), reason);
  }

  void everyReasonReadsBackFromItsIdInOfferOrder() {
    QStringList offered;
    for (SupportReason reason : kSupportReasons) {
      QCOMPARE(supportReasonFromId(wireId(reason)), std::optional(reason));
      offered << wireId(reason) + " = " + label(reason);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The list fixes order, ids and labels together, so a new reason needs an entry
    // here.
    QCOMPARE(offered, (QStringList{
                          "till-not-updating = Till not working",
                          "printer = Receipt printer",
                          "card-machine = Card machine",
                          "drawer = Cash drawer",
                          "scanner = Scanner",
                          "signing-in = Signing in",
                          "prices-and-products = Prices and products",
                          "stock = Stock",
                          "reports = Reports",
                          "payments = Payments and money",
                          "account-and-billing = Account and billing",
                          "other = Something else",
                      }));
  }
};

QTEST_GUILESS_MAIN(TestSupportRequest)
#include "tst_support_request.moc"

// The shop's hours of a day: special hours over the weekly timetable, slots
// that run past midnight and times that do not read.
#include <QTest>

#include "keelson/cash/opening_hours.h"

using Slots = std::optional<QList<OpeningSlot>>;
// Slots has two different empty answers. An empty list says the shop is closed that day, and no
// value says the hours are not known.
Q_DECLARE_METATYPE(Slots)

namespace {

// Wednesday to Friday are left out on purpose. Sunday's four slots each break one rule in a time:
// hour 25, a one-digit minute, minute 60, and a dot for the colon. Monday's "9:00" shows that a
// one-digit hour is accepted.
const QString kWeekly = QStringLiteral(
    R"({"mon": [{"open": "9:00", "close": "17:30"}], "tue": [], "sat": [{"open": "22:00", "close": "02:00"}],
        "sun": [{"open": "25:00", "close": "26:00"}, {"open": "9:5", "close": "10:00"},
                {"open": "09:60", "close": "11:00"}, {"open": "9.00", "close": "12:00"}]})");

}  // namespace

class TestOpeningHours : public QObject {
  Q_OBJECT
 private slots:
  void theSlotsOfADay_data() {
    QTest::addColumn<std::optional<QString>>("special");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<Slots>("expected");
    const std::optional<QString> none;
    // Weekday 1 is Monday, and slots are minutes since midnight: 9:00 is 540 and 17:30 is 17 * 60
    // + 30 = 1050.
    QTest::newRow("weekly hours") << none << 1 << Slots(QList<OpeningSlot>{{540, 1050}});
    QTest::newRow("closed by the timetable") << none << 2 << Slots(QList<OpeningSlot>{});
    QTest::newRow("day missing from the timetable") << none << 3 << Slots();
    // Saturday's close of 02:00 lies before its opening at 22:00 (1320), so the slot is cut at
    // midnight, 1440.
    QTest::newRow("open past midnight") << none << 6 << Slots(QList<OpeningSlot>{{1320, 1440}});
    // When every slot is dropped the day is unknown, not closed.
    QTest::newRow("no time that reads") << none << 7 << Slots();
    // An empty special list is an answer in itself and beats Monday's weekly slot.
    QTest::newRow("special hours close the day")
        << std::optional<QString>(QStringLiteral("[]")) << 1 << Slots(QList<OpeningSlot>{});
    QTest::newRow("special hours to midnight")
        << std::optional<QString>(QStringLiteral(R"([{"open": " 10:00 ", "close": "24:00"}])")) << 1
        << Slots(QList<OpeningSlot>{{600, 1440}});
    // 24:00 is the last time that reads, so 24:59 and 24:01 are dropped, as is a time in digits
    // other than 0 to 9. With no special slot left, Monday's weekly hours apply again.
    QTest::newRow("past the end of the day")
        << std::optional<QString>(
               QStringLiteral(R"([{"open": "10:00", "close": "24:59"}, {"open": "11:00", "close": "24:01"},
                                                     {"open": "12:00", "close": "١٧:00"}])"))
        << 1 << Slots(QList<OpeningSlot>{{540, 1050}});
    QTest::newRow("special hours that are no JSON")
        << std::optional<QString>(QStringLiteral("closed")) << 1 << Slots(QList<OpeningSlot>{{540, 1050}});
    QTest::newRow("special hours without both times")
        << std::optional<QString>(QStringLiteral(R"([{"open": "10:00"}])")) << 1
        << Slots(QList<OpeningSlot>{{540, 1050}});
  }
  void theSlotsOfADay() {
    QFETCH(std::optional<QString>, special);
    QFETCH(int, weekday);
    QFETCH(Slots, expected);
    QCOMPARE(hoursOfDay(special, weekday, kWeekly), expected);
  }

  // A list, broken JSON and no timetable at all give the same unknown answer, without an
  // exception.
  void aTimetableThatIsNoObjectTellsNothing() {
    QCOMPARE(hoursOfDay(std::nullopt, 1, QStringLiteral("[]")), Slots());
    QCOMPARE(hoursOfDay(std::nullopt, 1, QStringLiteral("{not json")), Slots());
    QCOMPARE(hoursOfDay(std::nullopt, 1, std::nullopt), Slots());
  }
};

QTEST_GUILESS_MAIN(TestOpeningHours)
#include "tst_opening_hours.moc"

// The shop's hours of a day: special hours over the weekly timetable, slots
// that run past midnight, times that do not read, and both texts read from a
// real till database.
#include <QJsonObject>
#include <QTest>

#include "core/db/till_db_fixture.h"
#include "core/updates/opening_hours.h"
#include "support/task_wait.h"

using Slots = std::optional<QList<OpeningSlot>>;
// The optional list has three meanings: no value when the hours are unknown, an empty list when
// the shop is closed, and slots when it opens. The macro lets such values sit in a data column.
Q_DECLARE_METATYPE(Slots)

namespace {

// Wednesday is left out on purpose. Each Sunday slot is unreadable in its own way: an hour past
// 24, a one-digit minute, minute 60, and a dot in place of the colon.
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
    // Weekdays count from 1 for Monday to 7 for Sunday, and times are minutes from midnight: 9:00
    // is 9 × 60 = 540 and 17:30 is 17 × 60 + 30 = 1050.
    QTest::newRow("weekly hours") << none << 1 << Slots(QList<OpeningSlot>{{540, 1050}});
    QTest::newRow("closed by the timetable") << none << 2 << Slots(QList<OpeningSlot>{});
    QTest::newRow("day missing from the timetable") << none << 3 << Slots();
    // Closing at 02:00 lies before opening at 22:00, so the slot runs into the next day. This
    // day's part is cut at midnight, giving 1320 to 1440.
    QTest::newRow("open past midnight") << none << 6 << Slots(QList<OpeningSlot>{{1320, 1440}});
    // When no slot can be read the answer is unknown, not closed, so damaged hours do not pass for
    // a day off.
    QTest::newRow("no time that reads") << none << 7 << Slots();
    QTest::newRow("special hours close the day")
        << std::optional<QString>(QStringLiteral("[]")) << 1 << Slots(QList<OpeningSlot>{});
    // Spaces around a time are ignored, and 24:00 is accepted as the end of the day, minute 1440.
    QTest::newRow("special hours to midnight")
        << std::optional<QString>(QStringLiteral(R"([{"open": " 10:00 ", "close": "24:00"}])")) << 1
        << Slots(QList<OpeningSlot>{{600, 1440}});
    // Special hours that cannot be read do not close the day: the weekly Monday slot applies, as
    // it does when a special slot lacks its closing time.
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

  // An array, broken JSON and no text at all each give no value instead of an error.
  void aTimetableThatIsNoObjectTellsNothing() {
    QCOMPARE(hoursOfDay(std::nullopt, 1, QStringLiteral("[]")), Slots());
    QCOMPARE(hoursOfDay(std::nullopt, 1, QStringLiteral("{not json")), Slots());
    QCOMPARE(hoursOfDay(std::nullopt, 1, std::nullopt), Slots());
  }

  // Special hours are matched by site and date, the weekly text by site alone. So Christmas Day
  // finds both texts, the 22nd finds no special hours, and a site that is not in the database
  // finds neither.
  void bothTextsComeFromTheTillDatabase() {
    TillDbFixture till;
    till.keep(QStringLiteral("sites"), QStringLiteral("site-1"), QJsonObject{{"opening_hours", kWeekly}});
    till.keep(QStringLiteral("site_special_hours"), QStringLiteral("sh-1"),
              QJsonObject{{"site_id", "site-1"}, {"date", "2025-12-25"}, {"slots", "[]"}});
    const OpeningHoursTexts christmas =
        awaitTask(readOpeningHours(*till.db, QStringLiteral("site-1"), QStringLiteral("2025-12-25")));
    QCOMPARE(christmas.special, std::optional<QString>(QStringLiteral("[]")));
    QCOMPARE(christmas.weekly, std::optional<QString>(kWeekly));
    const OpeningHoursTexts ordinary =
        awaitTask(readOpeningHours(*till.db, QStringLiteral("site-1"), QStringLiteral("2025-12-22")));
    QCOMPARE(ordinary.special, std::nullopt);
    const OpeningHoursTexts elsewhere =
        awaitTask(readOpeningHours(*till.db, QStringLiteral("site-2"), QStringLiteral("2025-12-22")));
    QCOMPARE(elsewhere, OpeningHoursTexts{});
  }
};

QTEST_GUILESS_MAIN(TestOpeningHours)
#include "tst_opening_hours.moc"

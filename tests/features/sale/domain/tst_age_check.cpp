// Age checks: born-by dates (leap days included), the tobacco rule, the texts
// that explain an answer, and the lines shown for several restrictions.
#include <QTest>

#include "features/sale/domain/age_check.h"

using Text = std::optional<QString>;
using Lines = QList<std::pair<QString, QString>>;

// The dates are passed in as arguments, so the results do not depend on the day the tests run.
// Text is optional: an empty one means there is nothing to explain or no code to store, which is
// not the same as an empty string.
class TestAgeCheck : public QObject {
  Q_OBJECT
 private slots:
  // The age is taken off the year and the day is kept where it exists. 29 February 2028 less 18
  // years falls in 2010, which has no such day, so it becomes the 28th; less 16 years it falls in
  // 2012, a leap year, and stays the 29th.
  void bornByKeepsTheDayOrTheMonthsLastDay_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("line");
    QTest::newRow("ordinary day") << QDate(2026, 12, 16) << 18 << "Born on or before 16/12/2008";
    QTest::newRow("leap day to a common year") << QDate(2028, 2, 29) << 18 << "Born on or before 28/02/2010";
    QTest::newRow("leap day to a leap year") << QDate(2028, 2, 29) << 16 << "Born on or before 29/02/2012";
    QTest::newRow("day after a leap day") << QDate(2028, 3, 1) << 18 << "Born on or before 01/03/2010";
    QTest::newRow("28 February in a leap year") << QDate(2024, 2, 28) << 21 << "Born on or before 28/02/2003";
    QTest::newRow("new year's eve") << QDate(2026, 12, 31) << 25 << "Born on or before 31/12/2001";
  }
  void bornByKeepsTheDayOrTheMonthsLastDay() {
    QFETCH(QDate, today);
    QFETCH(int, age);
    QFETCH(QString, line);
    QCOMPARE(ageDateLine(today, age), line);
  }

  // The youngest person who may buy was born on 31 December 2008, the last day before the ban.
  // They are 17 on 30 December 2026 and 18 a day later, and stay 18 on 1 January. By 29 February
  // 2028 they have had their birthday on 31 December 2027 and are 19.
  void youngestTobaccoBuyerTurnsAYearOlderOnNewYearsEve_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("age");
    QTest::newRow("30 December 2026") << QDate(2026, 12, 30) << 17;
    QTest::newRow("31 December 2026") << QDate(2026, 12, 31) << 18;
    QTest::newRow("1 January 2027") << QDate(2027, 1, 1) << 18;
    QTest::newRow("29 February 2028") << QDate(2028, 2, 29) << 19;
  }
  void youngestTobaccoBuyerTurnsAYearOlderOnNewYearsEve() {
    QFETCH(QDate, today);
    QFETCH(int, age);
    QCOMPARE(youngestTobaccoAge(today), age);
  }

  // A refusal reads as its reason followed by the ID that was shown. A pass leaves the second text
  // empty, and mostly the first as well.
  void answersExplainThemselves_data() {
    QTest::addColumn<AgeCheckAnswer>("answer");
    QTest::addColumn<Text>("passedBecause");
    QTest::addColumn<Text>("refusedBecause");
    QTest::newRow("under age with a passport")
        << AgeCheckAnswer{.idShown = IdShown::passport, .reason = RefusalReason::underAge} << Text()
        << Text("ID shows under 18 · Passport shown");
    QTest::newRow("invalid licence") << AgeCheckAnswer{.idShown = IdShown::drivingLicence,
                                                       .reason = RefusalReason::invalid}
                                     << Text() << Text("ID not valid · Driving licence shown");
    // An answer with nothing filled in counts as a refusal without ID, so a forgotten field cannot
    // turn into a pass.
    QTest::newRow("no reason and no ID") << AgeCheckAnswer{} << Text() << Text("No ID");
    QTest::newRow("dismissed") << dismissedAnswer() << Text() << Text("No ID");
    // A written reason replaces the label of the coded one. No ID was shown, so nothing is added
    // after it.
    QTest::newRow("reason text wins") << AgeCheckAnswer{.reason = RefusalReason::altered, .reasonText = "Torn"}
                                      << Text() << Text("Torn");
    QTest::newRow("born later") << bornLaterAnswer(IdShown::citizenCard) << Text()
                                << Text("Born 2009 or later, 18+ · Citizen card shown");
    // Looking 25 has an IdShown value of its own and needs no explanation. Another age, such as 30
    // in the next row, is spelled out so that the age used can be seen.
    QTest::newRow("looks 25") << looksOverAnswer(25) << Text() << Text();
    QTest::newRow("looks 30") << looksOverAnswer(30) << Text("Looks 30 or over") << Text();
    QTest::newRow("passport pass") << AgeCheckAnswer{.passed = true, .idShown = IdShown::passport} << Text() << Text();
  }
  void answersExplainThemselves() {
    QFETCH(AgeCheckAnswer, answer);
    QFETCH(Text, passedBecause);
    QFETCH(Text, refusedBecause);
    QCOMPARE(answer.passedBecause(), passedBecause);
    QCOMPARE(answer.refusedBecause(), refusedBecause);
  }

  // 25 maps to looks25 and other ages to looksOver, with the age kept in both cases. A born-later
  // refusal is marked as tobacco only; a dismissed check is not, and is recorded as no ID.
  void readyMadeAnswers() {
    QCOMPARE(looksOverAnswer(25), (AgeCheckAnswer{.passed = true, .idShown = IdShown::looks25, .lookedAge = 25}));
    QCOMPARE(looksOverAnswer(21), (AgeCheckAnswer{.passed = true, .idShown = IdShown::looksOver, .lookedAge = 21}));
    const AgeCheckAnswer later = bornLaterAnswer(IdShown::passport);
    QVERIFY(!later.passed);
    QVERIFY(later.tobaccoOnly);
    QCOMPARE(later.reason, std::optional(RefusalReason::born2009OrLater));
    QCOMPARE(later.reasonText, Text("Born 2009 or later, 18+"));
    const AgeCheckAnswer dismissed = dismissedAnswer();
    QVERIFY(!dismissed.passed);
    QVERIFY(!dismissed.tobaccoOnly);
    QCOMPARE(dismissed.idShown, IdShown::none);
    QCOMPARE(dismissed.reason, std::optional(RefusalReason::noId));
  }

  void codesAreStoredAndNoIdHasNone() {
    // Goes through the enum by number up to looksOver, so that has to stay the last value for the
    // loop to reach them all. Each one must read back from its own text.
    for (int i = 0; i <= static_cast<int>(IdShown::looksOver); ++i) {
      const auto id = static_cast<IdShown>(i);
      QCOMPARE(idShownFromText(toText(id)), std::optional(id));
    }
    QCOMPARE(toText(IdShown::drivingLicence), QString("driving_licence"));
    QCOMPARE(labelOf(IdShown::passCard), QString("PASS card"));
    // A missing ID has no code to store, and the name "noId" is not accepted as one when read
    // back.
    QCOMPARE(codeOf(RefusalReason::noId), Text());
    QCOMPARE(codeOf(RefusalReason::born2009OrLater), Text("born_2009_or_later"));
    QCOMPARE(refusalReasonFromText("under_age"), std::optional(RefusalReason::underAge));
    QCOMPARE(refusalReasonFromText("noId"), std::optional<RefusalReason>());
    // The label on show, the stored code and the reason text are three separate wordings for the
    // same refusal, so changing one must leave the others alone.
    QCOMPARE(labelOf(RefusalReason::born2009OrLater), QString("Decline 09"));
  }

  // The rows follow the order of choice. A born-by ban gives Tobacco even when the category speaks
  // of beer; then a drink word gives Alcohol; then the category itself is used, and failing that
  // the age.
  void kindsNameTheRestriction_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("bornBan");
    QTest::addColumn<Text>("category");
    QTest::addColumn<QString>("kind");
    QTest::newRow("tobacco first") << 18 << true << Text("Craft Beers") << "Tobacco";
    QTest::newRow("plural beer word") << 18 << false << Text("Craft Beers") << "Alcohol";
    QTest::newRow("upper case wine") << 18 << false << Text("WINE & SPIRITS") << "Alcohol";
    // "Sales" and "Pale things" both contain "ale", but not as a word by itself. Matching parts of
    // words would turn them into Alcohol, while the plural "Beers" and upper case "WINE" must
    // still match.
    QTest::newRow("needs a whole word") << 18 << false << Text("Sales") << "Sales";
    QTest::newRow("ale inside a word") << 18 << false << Text("Pale things") << "Pale things";
    QTest::newRow("other category") << 16 << false << Text("Knives") << "Knives";
    QTest::newRow("no category") << 16 << false << Text() << "16+";
    // A category of spaces counts as missing, so the age is shown and not a blank name.
    QTest::newRow("blank category") << 18 << false << Text("  ") << "18+";
  }
  void kindsNameTheRestriction() {
    QFETCH(int, age);
    QFETCH(bool, bornBan);
    QFETCH(Text, category);
    QFETCH(QString, kind);
    QCOMPARE(ageKind(age, bornBan, category), kind);
  }

  // With one kind the line stands as it is. With two, each gets its kind in front and "Born" turns
  // to lower case after the colon. Only the first line of a kind is kept, so the later Alcohol
  // lines, the one from 2000 and "x", do not show.
  void dateLinesArePrefixedOnlyForSeveralKinds_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QList<QString>>("shown");
    const QString alcohol = "Born on or before 16/12/2008";
    QTest::newRow("one kind twice") << Lines{{"Alcohol", alcohol}, {"Alcohol", "Born on or before 01/01/2000"}}
                                    << QList<QString>{alcohol};
    QTest::newRow("two kinds") << Lines{{"Alcohol", alcohol}, {"Tobacco", tobaccoDateLine()}, {"Alcohol", "x"}}
                               << QList<QString>{"Alcohol: born on or before 16/12/2008",
                                                 "Tobacco: born before 01/01/2009"};
    QTest::newRow("none") << Lines{} << QList<QString>{};
  }
  void dateLinesArePrefixedOnlyForSeveralKinds() {
    QFETCH(Lines, lines);
    QFETCH(QList<QString>, shown);
    QCOMPARE(ageDateLines(lines), shown);
  }

  // Fixes the full wording. The 18 passed in is the age the buyer must clearly look.
  void bornBanNoteNamesTheLookAge() {
    QCOMPARE(bornBanNote(18),
             QString("Born 2009 or later can never buy tobacco. Skip ID only if they clearly look 18 or over. In "
                     "doubt, check ID. A pass covers the rest of the sale."));
  }
};

// Runs without a display. The generated .moc file is included below because the test class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAgeCheck)
#include "tst_age_check.moc"

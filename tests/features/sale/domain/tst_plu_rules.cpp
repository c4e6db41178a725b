// PLUs: which texts are PLUs, every spelling of one number, clashes between
// products, the next free PLU and the six-digit display form.
#include <QTest>

#include "features/sale/domain/plu_rules.h"

using Number = std::optional<qint64>;
using Proposal = std::optional<QString>;

// Qt Test runs a function named X_data first, then X once for each row it added. Columns are
// fetched by name, so a QFETCH must use the name and type that addColumn gave.
class TestPluRules : public QObject {
  Q_OBJECT
 private slots:
  void validPlusAreOneToSixAsciiDigits_data() {
    QTest::addColumn<QString>("code");
    // An empty Number marks text that is no PLU. Zero is a PLU, so Number(0) and Number() must
    // stay apart even though both are shown as 000000.
    QTest::addColumn<Number>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("42") << "42" << Number(42) << "000042";
    QTest::newRow("leading zeros") << "0042" << Number(42) << "000042";
    QTest::newRow("single zero") << "0" << Number(0) << "000000";
    QTest::newRow("six zeros") << "000000" << Number(0) << "000000";
    QTest::newRow("six digits") << "999999" << Number(999999) << "999999";
    QTest::newRow("empty") << "" << Number() << "000000";
    QTest::newRow("seven digits") << "1234567" << Number() << "000000";
    QTest::newRow("leading blank") << " 42" << Number() << "000000";
    // A plain $ in a regular expression also matches before a final line break, so a pattern
    // anchored that way would let this row through.
    QTest::newRow("trailing newline") << "42\n" << Number() << "000000";
    QTest::newRow("inner blank") << "4 2" << Number() << "000000";
    QTest::newRow("minus") << "-42" << Number() << "000000";
    QTest::newRow("plus") << "+42" << Number() << "000000";
    // These are the digits 4 and 2 in another script. QChar::isDigit accepts them, so a check has
    // to compare with 0 to 9 itself.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0664\u0662") << Number() << "000000";
  }
  void validPlusAreOneToSixAsciiDigits() {
    QFETCH(QString, code);
    QFETCH(Number, number);
    QFETCH(QString, shown);
    QCOMPARE(PluRules::isValid(code), number.has_value());
    QCOMPARE(pluCodePattern().match(code).hasMatch(), number.has_value());
    QCOMPARE(PluRules::numberOf(code), number);
    QCOMPARE(PluRules::show(code), shown);
  }

  // The text as given comes first, then the other spellings from shortest to six digits, without
  // repeating the given one. Zero is a valid PLU but has no spellings to look for.
  void everySpellingIsLookedFor_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<QString>>("spellings");
    QTest::newRow("short") << "42" << QList<QString>{"42", "042", "0042", "00042", "000042"};
    QTest::newRow("given spelling first") << "0042" << QList<QString>{"0042", "42", "042", "00042", "000042"};
    QTest::newRow("five digits") << "12345" << QList<QString>{"12345", "012345"};
    QTest::newRow("six digits") << "250310" << QList<QString>{"250310"};
    QTest::newRow("all zeros") << "000000" << QList<QString>{};
    QTest::newRow("zero") << "0" << QList<QString>{};
    QTest::newRow("not a plu") << "12a" << QList<QString>{};
  }
  void everySpellingIsLookedFor() {
    QFETCH(QString, code);
    QFETCH(QList<QString>, spellings);
    QCOMPARE(PluRules::writtenAs(code), spellings);
  }

  void clashesCompareNumbersNotSpellings_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<QString>>("exceptId");
    QTest::addColumn<std::optional<QString>>("clashId");
    const std::optional<QString> none;
    QTest::newRow("other spelling clashes") << "042" << none << std::optional<QString>("apples");
    // 042 is held by apples as 42 and by pears as 000042; with apples excepted the search must go
    // on to pears instead of stopping.
    QTest::newRow("own product is skipped")
        << "042" << std::optional<QString>("apples") << std::optional<QString>("pears");
    QTest::newRow("first holder wins") << "7" << none << std::optional<QString>("bread");
    QTest::newRow("free number") << "43" << none << none;
    QTest::newRow("not a plu never clashes") << "4 2" << none << none;
  }
  void clashesCompareNumbersNotSpellings() {
    QFETCH(QString, code);
    QFETCH(std::optional<QString>, exceptId);
    QFETCH(std::optional<QString>, clashId);
    // PLU42 in the first holder is not a PLU, so it must be passed over rather than read as 42.
    // The order of the list matters: bread holds 0007 ahead of rolls with 7.
    const QList<PluHolder> holders{
        {"junk", "Old label", "PLU42", false}, {"apples", "Apples", "42", false}, {"pears", "Pears", "000042", false},
        {"bread", "Bread", "0007", false},     {"rolls", "Rolls", "7", true},
    };
    const auto clash = PluRules::clash(code, holders, exceptId);
    QCOMPARE(clash ? std::optional<QString>(clash->id) : std::nullopt, clashId);
  }

  // The proposal is one above the highest number in use, but at least 1000. With 999999 taken
  // there is nothing above it, and the first gap counted from 101 is used.
  void nextProposesAFreePlu_data() {
    QTest::addColumn<QList<QString>>("inUse");
    QTest::addColumn<Proposal>("next");
    QTest::newRow("none in use") << QList<QString>{} << Proposal("1000");
    QTest::newRow("below 1000") << QList<QString>{"0999", "42"} << Proposal("1000");
    QTest::newRow("after the highest") << QList<QString>{"1500", "not a plu", "0120"} << Proposal("1501");
    QTest::newRow("written plainly") << QList<QString>{"001499"} << Proposal("1500");
    QTest::newRow("top taken: first gap from 101") << QList<QString>{"999999"} << Proposal("101");
    QTest::newRow("top and 101 taken") << QList<QString>{"999999", "0101"} << Proposal("102");
  }
  void nextProposesAFreePlu() {
    QFETCH(QList<QString>, inUse);
    QFETCH(Proposal, next);
    QCOMPARE(PluRules::next(inUse), next);
  }

  void nextGivesNoneWhenEveryNumberIsTaken() {
    // Index i holds the number 101 + i, so the list has highest - 100 entries and removing index
    // 500 opens one gap, at 601.
    QList<QString> all;
    all.reserve(PluRules::highest - 100);
    for (qint64 number = 101; number <= PluRules::highest; ++number) all << QString::number(number);
    QCOMPARE(PluRules::next(all), Proposal());
    all.removeAt(500);  // 601 is free again
    QCOMPARE(PluRules::next(all), Proposal("601"));
  }
};

QTEST_GUILESS_MAIN(TestPluRules)
#include "tst_plu_rules.moc"
